// The help texts of the screens: what F1 shows over each screen of the program (the runtime's
// help box, runtime/screen/help.h). A screen's help says what the screen is for and which keys work
// on it (Ctrl-Enter and Ctrl-Esc with the stand-ins every terminal can send: Ctrl-S or Ctrl-J,
// Ctrl-Q), and then the rules of the field the cursor is in: for a date the dates the books take
// (their date window) and the forms a date is typed in, for a code what it must be and what a
// code that does not exist does, for an amount its largest value, for a text its length. Where
// a screen refuses a value with a bare beep, its help says what the beep means.
//
// A screen is found by its definition's topic (the name of its procedure); a field's rules by
// its picture and the variable it edits, so that the same field reads the same on every screen.
#pragma once

#include <string>
#include <vector>

#include "model/screen_def.h"

namespace screens {

// The help of field `field` (1-based; 0 for a window that waits for keys of its own) of the
// screen, as lines of CP437 text no wider than the help box (runtime::kHelpWidth) and no more
// than it shows (runtime::kHelpLines). A screen without a topic the help knows still gets the
// keys and rules of the field in hand; with field 0 it gets none.
std::vector<std::string> help_lines(const model::ScreenDef& screen, int field);

}  // namespace screens
