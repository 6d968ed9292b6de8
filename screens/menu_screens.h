// The screens of the application shell: the title screen and the three menus. Each is constant
// data built once on first use, element by element in definition order, so that the field
// numbers come out as the procedures expect them (field 1 the place-holder, field 2 the menu).
// One file per screen holds its definition.
#pragma once

#include "model/screen_def.h"
#include "model/variable.h"

namespace screens {

// TITLE: 24 x 78 at row 2, column 2; the title panel, the notice and the "ENTER" prompt.
const model::ScreenDef& title_screen();
// The number of text lines the title screen's notice has (they follow element 16).
int title_notice_lines();

// MENU_EXP: the whole screen; today's date and the time in the top corners, five items.
const model::ScreenDef& main_menu_screen();
// The variables of the main menu's date and time display fields: a day number and seconds since
// midnight. The main menu fills them each time it is about to wait for a choice.
model::Variable& main_menu_date();
model::Variable& main_menu_time();

// FILE_MENU: 15 x 34 at row 8, column 24, over the main menu's box; three items.
const model::ScreenDef& file_menu_screen();

// UTIL_MENU: 15 x 34 at row 8, column 24, over the main menu's box; two items.
const model::ScreenDef& util_menu_screen();

}  // namespace screens
