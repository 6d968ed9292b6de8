// Message lines: a text shown centred in a string field of fixed width, by one rule for every
// screen of the program (the update forms' message line, the purge form's, the outcome lines of
// the choice of books).
#pragma once

#include <string>
#include <string_view>

#include "runtime/fields.h"

namespace runtime {

// The text centred in width characters: its leading and trailing blanks dropped, then
// (width - L + 1) / 2 blanks before the remaining L characters (an odd blank goes in front) and
// blanks after them up to the width; a text longer than the width is cut to it.
std::string centred(std::string_view text, int width);

// Puts the text, centred in the field's width, into the field and shows it wherever the top
// window shows the field.
void show_centred(StringField& field, std::string_view text);

}  // namespace runtime
