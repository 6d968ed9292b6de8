// The report menu: the menu procedure over the report menu's screen, with a check on each of
// the two dates. A date field left forward with a zero date (blank, or what the date picture
// made zero) beeps and keeps the cursor there; Ctrl-Enter checks both dates in order and goes on
// to the report choice only when both are given. Ctrl-Enter on the report choice checks nothing
// and chooses nothing. The ending date may lie before the beginning date: the report then finds
// no transaction and prints its one page with a grand total of 0.00. In the present style the
// message line then says where the report went.
#include "app/report_menu.h"

#include <string>

#include "app/menu_procedure.h"
#include "data/records.h"
#include "data/style.h"
#include "reports/report_model.h"
#include "runtime/core/platform.h"
#include "runtime/print/print_job.h"
#include "runtime/screen/note.h"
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

// The jobs the printer had ended before the report was chosen.
int64_t g_jobs_before = 0;

void note_jobs() { g_jobs_before = runtime::last_job().number; }

// The present style: once a report has gone whole to a file, a device or a command, the message
// line names where and how many pages ("3 pages to PRINTOUT.TXT") until the next key. A report
// shown in the viewer, or one not printed whole (whose notice has said so), gets none.
void say_where_it_went() {
  if (!data::present_style()) return;
  const runtime::JobOutcome job = runtime::last_job();
  const runtime::Printer* printer = runtime::platform().printer;
  if (job.number == g_jobs_before || !job.whole || printer == nullptr) return;
  const std::string where = printer->destination();
  if (where.empty()) return;
  const int64_t pages = (job.lines + reports::kPrintedPageLines - 1) / reports::kPrintedPageLines;
  const std::string said = std::to_string(pages) + (pages == 1 ? " page to " : " pages to ");
  const size_t room = static_cast<size_t>(screens::report_menu_screen().note.width);
  // A long destination keeps its end, which names the file or the command.
  std::string shown = where;
  if (said.size() + shown.size() > room && room > said.size() + 3) {
    shown = "..." + where.substr(where.size() - (room - said.size() - 3));
  }
  runtime::note(said + shown);
}

}  // namespace

std::span<const app::MenuChoice> app::report_choices() { return kReportChoices; }

void REPORT_MENU() {
  static const std::string refusal = screens::any_date_refusal(true);
  app::run_menu(screens::report_menu_screen(), kReportChoices,
                {.check = date_given,
                 .refusal = refusal,
                 .before_call = note_jobs,
                 .after_call = say_where_it_went});
}
