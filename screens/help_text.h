// The pieces every help text is made of (screens/screen_help.cpp, field_help.cpp): entries of a
// label and a text, laid out as lines of the help box, the label in a column of its own and the
// text wrapped at word boundaries beside it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/screen_def.h"

namespace screens::help {

// The width of the label column, and of a line of the help box.
inline constexpr int kLabelWidth = 10;
inline constexpr int kLineWidth = 72;

// One entry: "Keys" and what they do; an entry without a label is a paragraph of its own
// (the screen's title, say) that starts at the left edge.
struct Entry {
  std::string label;
  std::string text;  // UTF-8
};

// The entries as CP437 lines: each label padded to the label column, its text wrapped beside
// it (a label too long for the column stands on a line of its own, the text under it); a text
// with "\n" starts a new line there, and blanks after it indent that line. An entry with neither
// label nor text is an empty line.
std::vector<std::string> lay_out(const std::vector<Entry>& entries);

// The rules of an entry field, a menu field, a list field or a pause field of the screen, by
// the variable and the picture it shows: entries to add after the screen's own. The screen's
// topic matters too: a date field of the report menu reads otherwise than one of a form.
std::vector<Entry> field_rules(const model::ScreenDef& screen, const model::Element& field);

// The dates the open books take, as a form's date field states them, and which window the books
// keep and how to set another: for a screen that leads to the forms (the title screen).
std::vector<Entry> window_rules();

// The label the screen shows beside a field: the text nearest to its left on its row, without
// its colon and padding ("Date", "Amount"); "" when there is none.
std::string label_of(const model::ScreenDef& screen, const model::Element& field);

}  // namespace screens::help
