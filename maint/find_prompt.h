// The question of a table's F3 in the present style: "Find:" on the table's message line, the
// last text found offered again (typing replaces it, Enter keeps it).
#pragma once

#include <string>

#include "model/screen_def.h"

namespace maint {

// Asks for the text over the note line of the table's screen, starting from *text. True with the
// text typed (CP437, blanks at its ends left out) on Enter, Tab, Down, F3 or Ctrl-Enter; false,
// *text as it was, on Esc (whatever was typed), Up, Shift-Tab or Ctrl-Esc. A letter the PC
// character set lacks goes in as its search letter (Ô as ô).
bool ask_find(const model::ScreenDef& table, std::string* text);

}  // namespace maint
