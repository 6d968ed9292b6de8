// The report menu: the menu procedure over the report menu's screen, with a check on each of
// the two dates. A date field left forward with a zero date (blank, or what the date picture
// made zero) beeps and keeps the cursor there; Ctrl-Enter checks both dates in order and goes on
// to the report choice only when both are given. Ctrl-Enter on the report choice checks nothing
// and chooses nothing. The ending date may lie before the beginning date: the report then finds
// no transaction and prints its one page with a grand total of 0.00.
#include "app/report_menu.h"

#include <string>

#include "app/menu_procedure.h"
#include "data/records.h"
#include "screens/refusals.h"
#include "screens/report_menu_screen.h"

namespace {

constexpr app::MenuChoice kReportChoices[] = {
    {"EXP_RPT"},       // 1 "Detailed Expense Report"
    {"EXP_TYPE_RPT"},  // 2 "Expense Summary By Type"
    {"JOURN_RPT"},     // 3 "Expense Journal Entry"
};

bool date_given(int field) {
  switch (field) {
    case screens::kFromDateField:
      return WRK::FROM_DATE.number() != 0;
    case screens::kToDateField:
      return WRK::TO_DATE.number() != 0;
  }
  return true;
}

}  // namespace

std::span<const app::MenuChoice> app::report_choices() { return kReportChoices; }

void REPORT_MENU() {
  static const std::string refusal = screens::any_date_refusal(true);
  app::run_menu(screens::report_menu_screen(), kReportChoices,
                {.check = date_given, .refusal = refusal});
}
