// The menu procedure's loop: clear the alert list and alert Ctrl-Esc and Ctrl-Enter; accept;
// leave at once on Ctrl-Esc; on Ctrl-Enter take all field values, check every field before the
// menu field and put the cursor on the menu field; then, for each field from the one that was
// left up to the last one to handle: the place-holder returns on Esc, a checked field may refuse
// its value, and the menu field carries out the chosen item's action.
#include "app/menu_procedure.h"

#include "runtime/accept.h"
#include "runtime/program.h"
#include "runtime/screen.h"
#include "runtime/window.h"
#include "model/keys.h"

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

// The field loop from field `first` to field `last`, after an accept that ended with `key`.
Outcome handle_fields(int first, int last, int key, int menu, std::span<const MenuChoice> choices,
                      const MenuOptions& options) {
  for (int n = first; n <= last; ++n) {
    if (n == 1) {
      if (key == keys::kEsc) return Outcome::kReturn;
    } else if (n == menu) {
      const int item = runtime::menu_choice();
      if (item < 1 || item > static_cast<int>(choices.size())) continue;
      const MenuChoice& choice = choices[static_cast<size_t>(item - 1)];
      if (choice.procedure.empty()) return Outcome::kReturn;
      runtime::call(choice.procedure);
    } else if (options.check && !options.check(n)) {
      runtime::beep();
      runtime::select(n);
      return Outcome::kGoOn;
    }
  }
  return Outcome::kGoOn;
}

}  // namespace

int menu_field_number(const screens::ScreenDef& screen) {
  const std::vector<int> fields = screens::field_elements(screen);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (screen.elements[static_cast<size_t>(fields[i])].kind == screens::ElementKind::kMenuField)
      return static_cast<int>(i) + 1;
  }
  return 0;
}

void run_menu(const screens::ScreenDef& screen, std::span<const MenuChoice> choices,
              const MenuOptions& options) {
  const int menu = menu_field_number(screen);
  runtime::Window window(screen);
  runtime::hide_cursor();
  for (;;) {
    show_clock(options);
    runtime::alert_clear();
    runtime::alert(keys::kCtrlEsc);
    runtime::alert(keys::kCtrlEnter);
    runtime::accept();
    const int left = runtime::field_left();
    const int key = runtime::last_key();
    if (key == keys::kCtrlEsc) return;
    int last = left;
    if (key == keys::kCtrlEnter) {
      runtime::update_fields();
      last = menu - 1;
      runtime::select(menu);
    }
    if (handle_fields(left, last, key, menu, choices, options) == Outcome::kReturn) return;
  }
}

}  // namespace app
