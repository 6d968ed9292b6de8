// The report menu procedure, called by name from the main menu, and its choice table.
#pragma once

#include <span>

#include "app/menu_procedure.h"

// Asks for the report period (both dates must be given: a blank or invalid date beeps and the
// cursor goes back to it) and calls the chosen report: EXP_RPT, EXP_TYPE_RPT or JOURN_RPT. The
// period stays in WRK::FROM_DATE and WRK::TO_DATE for the reports and for the next visit.
void REPORT_MENU();

namespace app {
// The report menu's choice table: the three reports.
std::span<const MenuChoice> report_choices();
}  // namespace app
