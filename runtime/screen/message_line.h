// Message lines: a text shown centred in a string field of fixed width, by one rule for every
// screen of the program (the update forms' message line, the purge form's, the outcome lines of
// the choice of books), and a long text laid out over a few lines of fixed width.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/record/fields.h"

namespace runtime {

// The text centred in width characters: its leading and trailing blanks dropped, then
// (width - L + 1) / 2 blanks before the remaining L characters (an odd blank goes in front) and
// blanks after them up to the width; a text longer than the width is cut to it.
std::string centred(std::string_view text, int width);

// Puts the text, centred in the field's width, into the field and shows it wherever the top
// window shows the field.
void show_centred(StringField& field, std::string_view text);

// The text laid out over at most `lines` lines of `width` characters, broken between words. A
// word too long to share a line (a path, mostly) keeps its end, which names the file: its start
// gives way to "...". When the words do not fit even so, the longest words are shortened further
// (to no less than a quarter of the width, or 8), and what still does not fit ends the last line in
// "...". Answers the lines, none longer than the width.
std::vector<std::string> fit_lines(std::string_view text, int width, int lines);

}  // namespace runtime
