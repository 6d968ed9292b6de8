// The title screen and the three menus, each the menu procedure over its screen and its choice
// table. The main menu also shows today's date and the time each time it waits. The list of
// every menu's choice table.
#include "app/menus.h"

#include "app/menu_procedure.h"
#include "app/report_menu.h"
#include "app/shell_procedures.h"
#include "screens/menu_screens.h"

namespace {

constexpr app::MenuChoice kTitleChoices[] = {
    {"MENU_EXP"},  // 1 "ENTER"
};

constexpr app::MenuChoice kMainChoices[] = {
    {"SHOW_TRANS"},   // 1 "Enter Expenses"
    {"FILE_MENU"},    // 2 "File Maintenance"
    {"REPORT_MENU"},  // 3 "Reports Menu"
    {"UTIL_MENU"},    // 4 "Utility Menu"
    app::kLeaveMenu,  // 5 "Quit": back to the title screen
};

constexpr app::MenuChoice kFileChoices[] = {
    {"SHOW_ACCTS"},  // 1 "Expense  Accounts"
    {"SHOW_TYPES"},  // 2 "Transaction Types"
    {"SHOW_COMPS"},  // 3 "Directories"
};

constexpr app::MenuChoice kUtilChoices[] = {
    {"SET_COMP"},  // 1 "Select Directory"
    {"PURGE"},     // 2 "Purge Old Transactions"
};

}  // namespace

std::vector<std::span<const app::MenuChoice>> app::menu_choice_tables() {
  return {kTitleChoices, kMainChoices, kFileChoices, kUtilChoices, report_choices()};
}

void TITLE() { app::run_menu(screens::title_screen(), kTitleChoices); }

void MENU_EXP() {
  app::run_menu(
      screens::main_menu_screen(), kMainChoices,
      {.today = &screens::main_menu_date(), .time = &screens::main_menu_time(), .check = nullptr});
}

void FILE_MENU() { app::run_menu(screens::file_menu_screen(), kFileChoices); }

void UTIL_MENU() { app::run_menu(screens::util_menu_screen(), kUtilChoices); }
