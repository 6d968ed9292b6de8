// The menu procedure's loop: the wait of every main loop (runtime::accept_pass), which leaves on
// Ctrl-Esc and on Esc worked back to the place-holder; on Ctrl-Enter take all field values, check
// every field before the menu field and put the cursor on the menu field; then, for each field
// from the one that was left up to the last one to handle: a checked field may refuse its value,
// and the menu field carries out the chosen item's action.
#include "app/menu_procedure.h"

#include <algorithm>

#include "data/style.h"
#include "model/keys.h"
#include "runtime/core/program.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/note.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"

namespace app {
namespace {

void show_clock(const MenuOptions& options) {
  if (options.today != nullptr) {
    options.today->set_number(runtime::today());
    runtime::show_variable(options.today);
  }
  if (options.time != nullptr) {
    options.time->set_number(runtime::time_of_day());
    runtime::show_variable(options.time);
  }
}

enum class Outcome { kGoOn, kReturn };

// The field loop from field `first` to field `last`. The place-holder (field 1) has nothing
// left to do: Esc worked back to it has ended the menu before the loop.
Outcome handle_fields(int first, int last, int menu, std::span<const MenuChoice> choices,
                      const MenuOptions& options) {
  for (int n = std::max(first, 2); n <= last; ++n) {
    if (n == menu) {
      const int item = runtime::menu_choice();
      if (item < 1 || item > static_cast<int>(choices.size())) continue;
      const MenuChoice& choice = choices[static_cast<size_t>(item - 1)];
      if (choice.procedure.empty()) return Outcome::kReturn;
      if (options.before_call != nullptr) options.before_call();
      runtime::call(choice.procedure);
      if (options.after_call != nullptr) options.after_call();
    } else if (options.check && !options.check(n)) {
      runtime::beep();
      if (data::present_style() && !options.refusal.empty()) runtime::note(options.refusal);
      runtime::select(n);
      return Outcome::kGoOn;
    }
  }
  return Outcome::kGoOn;
}

}  // namespace

int menu_field_number(const model::ScreenDef& screen) {
  const std::vector<int> menus = model::fields_of_kind(screen, model::ElementKind::kMenuField);
  return menus.empty() ? 0 : menus.front();
}

void run_menu(const model::ScreenDef& screen, std::span<const MenuChoice> choices,
              const MenuOptions& options) {
  const int menu = menu_field_number(screen);
  runtime::Window window(screen);
  runtime::hide_cursor();
  for (;;) {
    show_clock(options);
    const runtime::Accepted step = runtime::accept_pass();
    if (step.leave()) return;
    int last = step.field;
    if (step.key == keys::kCtrlEnter) {
      runtime::update_fields();
      last = menu - 1;
      runtime::select(menu);
    }
    if (handle_fields(step.field, last, menu, choices, options) == Outcome::kReturn) return;
  }
}

}  // namespace app
