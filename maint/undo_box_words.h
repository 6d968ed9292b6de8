// The words of the Ctrl-Z box: what an undo of this run's newest change does, in the screens'
// own forms (dates mm/dd/yy, codes with their leading zeros, amounts as the tables show them),
// with the payee or description and, for a change, each value that goes back.
#pragma once

#include <string>
#include <vector>

#include "data/history.h"

namespace maint {

// The box's lines (CP437): the question, the record, what goes back, and when the change was
// made ("Your change of 18:05:43.").
std::vector<std::string> undo_box_lines(const data::BooksEntry& entry);

}  // namespace maint
