// The menu procedure: the one loop behind every menu of the program (the title screen, the main
// menu, the file and utility menus, the report menu). It opens the menu's screen, lets the user
// move in it, and acts on the chosen item by the menu's choice table until the user leaves with
// Esc (worked back to the place-holder, field 1) or Ctrl-Esc. Ctrl-Enter accepts the screen:
// the fields before the menu field are checked and the cursor goes to the menu field, but no
// item is chosen.
//
// A menu screen has the place-holder as field 1 and one menu field with the wrap option; the
// fields between them (the report menu's dates) are checked by the menu's check hook, each time
// the user leaves one forward and for all of them on Ctrl-Enter.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "model/screen_def.h"
#include "model/variable.h"

namespace app {

// One line of a choice table: what the menu item of that number does. A procedure name calls
// that procedure and waits for its return (a name not in the procedure table returns at once);
// an empty name makes the menu return ("Quit").
struct MenuChoice {
  std::string_view procedure;
};
inline constexpr MenuChoice kLeaveMenu{};

struct MenuOptions {
  // The main menu's clock: when set, these get today's day number and the time of day (seconds
  // since midnight) and are shown each time the menu is about to wait.
  model::Variable* today = nullptr;
  model::Variable* time = nullptr;
  // The check of field n, for every field between the place-holder and the menu field: true
  // when its value may stand. A refused field gets the standard beep, the next accept starts on
  // it, and the remaining fields are not looked at.
  std::function<bool(int field)> check;
  // What the present style's note says of a refused field (the message line, until the next
  // key); empty: the beep alone.
  std::string_view refusal = {};
  // Runs around each procedure a menu item calls: `before` just before the call, `after` when
  // it has returned (the report menu's word on where a report went); nullptr: nothing.
  void (*before_call)() = nullptr;
  void (*after_call)() = nullptr;
};

// Runs the menu until the user leaves it. choices[i] is the action of item i + 1; an item
// number outside the table does nothing. The screen must have a place-holder as field 1 and a
// menu field; it stays open while a called procedure runs and closes when the menu returns.
void run_menu(const model::ScreenDef& screen, std::span<const MenuChoice> choices,
              const MenuOptions& options = {});

// The field number of the screen's menu field (0 when it has none).
int menu_field_number(const model::ScreenDef& screen);

}  // namespace app
