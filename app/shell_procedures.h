// The procedures of the application shell, called by name through the procedure table: the main
// procedure, the title screen and the three menus. They take no parameters and return nothing.
#pragma once

// Clears the screen, opens (or creates) the three data files and runs the title screen.
void EXPENSE();
// The title screen: ENTER leads to the main menu, Esc leaves the program.
void TITLE();
// The main menu and its two submenus.
void MENU_EXP();
void FILE_MENU();
void UTIL_MENU();
