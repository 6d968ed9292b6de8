// The report menu's screen: a box over the main menu's menu box where the user gives the
// report period (a beginning and an ending date, WRK::FROM_DATE and WRK::TO_DATE) and chooses
// one of the three reports.
#pragma once

#include "model/screen_def.h"

namespace screens {

// REPORT_MENU: 15 x 34 at row 8, column 24. Field 1 the place-holder, fields 2 and 3 the
// beginning and ending dates, field 4 the menu of the three reports.
const model::ScreenDef& report_menu_screen();

// The field numbers the report menu's procedure checks.
inline constexpr int kFromDateField = 2;
inline constexpr int kToDateField = 3;

}  // namespace screens
