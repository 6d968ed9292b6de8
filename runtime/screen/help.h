// The help key. While a procedure waits in accept, F1 opens a help box over the screen: the
// lines that the program's help source gives for the window on top and the field in hand. So
// it does over a window with a help topic that waits for keys of its own (the report viewer),
// with no field in hand. Any key closes the box; the screen beneath comes back exactly as it
// was (every cell, its attribute and the cursor), the field being edited goes on where it was,
// and the key that closed the box goes nowhere else. Without a help source, or over a window
// without a topic that waits outside accept (the boxes of boxes.h, whose keys are their own),
// F1 is a key like any other.
//
// The runtime knows no help text of its own: the source belongs to the screens of the program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/screen_def.h"

namespace runtime {

// The help of one field: the screen definition of the window on top and the number of the field
// the user is in (1-based, as accept counts them; 0 for a window waiting outside accept). Answers
// lines of CP437 text; an empty answer shows no box and leaves F1 to the field, as without a
// source.
using HelpSource =
    std::function<std::vector<std::string>(const model::ScreenDef& screen, int field)>;

// Installs the source (an empty function removes it).
void set_help_source(HelpSource source);

// The most lines a help box shows and the widest line; longer answers are cut.
inline constexpr int kHelpLines = 21;
inline constexpr int kHelpWidth = 72;

// Shows the lines in a help box over the screen, waits for one key and closes the box again,
// putting the screen and the cursor back as they were. Answers the key that closed it (Ctrl-Esc
// without a terminal).
int show_help(const std::vector<std::string>& lines);

namespace internal {
// Called by the key reader with every key: true when the key was F1 where help is given (see
// above) and the box has been shown and closed (the caller then reads the next key).
bool took_help_key(int key);
}  // namespace internal

}  // namespace runtime
