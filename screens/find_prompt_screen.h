// The question F3 asks on a table's message line in the present style: "Find:" and the text to
// find, over the table's note line, and the variable its field edits.
#pragma once

#include "model/screen_def.h"
#include "model/variable.h"

namespace screens {

// The longest text a find takes.
inline constexpr int kFindWidth = 30;

// FIND: one row of `width` cells at screen row `top`, column `left` (the note line of the table
// it asks for): "Find:" and field 1, the text (30 characters, left-justify).
model::ScreenDef find_prompt_screen(int top, int left, int width);
// The text field's variable (CP437, blank padded).
model::Variable& find_text();

}  // namespace screens
