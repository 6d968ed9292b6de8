// The procedure table: every procedure of the program under its name. A procedure that is not
// built yet is left out, and calling it returns at once; its author adds one line here.
#include "app/procedures.h"

#include "app/report_menu.h"
#include "app/shell_procedures.h"
#include "maint/browse_procedures.h"
#include "maint/companies.h"
#include "maint/form_procedures.h"
#include "maint/purge.h"
#include "reports/expense_procedures.h"
#include "reports/journal_report.h"
#include "runtime/core/program.h"
#include "runtime/screen/help.h"
#include "runtime/screen/note.h"
#include "screens/refusals.h"
#include "screens/screen_help.h"

namespace app {

void register_procedures() {
  using runtime::register_procedure;
  register_procedure("EXPENSE", EXPENSE);
  register_procedure("TITLE", TITLE);
  register_procedure("MENU_EXP", MENU_EXP);
  register_procedure("FILE_MENU", FILE_MENU);
  register_procedure("UTIL_MENU", UTIL_MENU);
  register_procedure("SET_COMP", SET_COMP);
  register_procedure("SHOW_COMPS", SHOW_COMPS);
  register_procedure("COMPS_UPD", COMPS_UPD);
  register_procedure("REPORT_MENU", REPORT_MENU);
  register_procedure("EXP_RPT", EXP_RPT);
  register_procedure("EXP_TYPE_RPT", EXP_TYPE_RPT);
  register_procedure("ACCTS_UPD", ACCTS_UPD);
  register_procedure("TYPES_UPD", TYPES_UPD);
  register_procedure("TRANS_UPD", TRANS_UPD);
  register_procedure("SHOW_TRANS", SHOW_TRANS);
  register_procedure("SHOW_ACCTS", SHOW_ACCTS);
  register_procedure("SHOW_TYPES", SHOW_TYPES);
  register_procedure("JOURN_RPT", JOURN_RPT);
  register_procedure("PURGE", PURGE);
  // The help F1 opens over every screen of these procedures, and the words of the present
  // style's refusals.
  runtime::set_help_source(screens::help_lines);
  runtime::set_refusal_source(screens::refusal_text);
}

}  // namespace app
