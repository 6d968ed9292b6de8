// The find question over a table's message line.
#include "maint/find_prompt.h"

#include <algorithm>

#include "model/keys.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "screens/find_prompt_screen.h"

namespace maint {

bool ask_find(const model::ScreenDef& table, std::string* text) {
  model::Variable& typed = screens::find_text();
  typed.set_text(*text);
  const model::ScreenDef def = screens::find_prompt_screen(
      table.top + table.note.row - 1, table.left + table.note.col - 1, table.note.width);
  runtime::Window window(def);
  // Esc gives up at once, whatever was typed (in a field it would first put back the text).
  const runtime::Accepted step = runtime::accept_pass({keys::kF3, keys::kEsc});
  runtime::hide_cursor();
  switch (step.key) {
    case keys::kEnter:
    case keys::kTab:
    case keys::kDown:
    case keys::kF3:
    case keys::kCtrlEnter: {
      std::string found = typed.text();
      found.erase(found.find_last_not_of(' ') + 1);
      found.erase(0, std::min(found.find_first_not_of(' '), found.size()));
      *text = found;
      return true;
    }
    default:
      return false;  // Esc, Up, Shift-Tab, Ctrl-Esc: given up
  }
}

}  // namespace maint
