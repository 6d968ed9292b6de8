// The choice tables of the program's menus, as the menu procedures run them: the title screen,
// the main menu, the file maintenance and utility menus, and the report menu.
#pragma once

#include <span>
#include <vector>

#include "app/menu_procedure.h"

namespace app {

// Every menu's choice table (the procedure table must hold each name in them).
std::vector<std::span<const MenuChoice>> menu_choice_tables();

}  // namespace app
