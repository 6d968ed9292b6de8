// The neighbours of the items of a menu field, worked out once from their positions when the
// screen opens: which item Up, Down, Left and Right lead to.
#pragma once

#include <vector>

#include "runtime/screen/internal/screen_state.h"

namespace runtime::internal {

// Fills up, down, left and right of every item (index into items, -1 when there is none).
//  - Below: among the items whose columns overlap and whose rows are greater, the nearest row;
//    a tie goes to the smaller difference of start columns. With wrap, when none lies below,
//    the overlapping item with the smallest row. Above: the same the other way.
//  - Right (left): the nearest item to the right (left) on the same row, else the farthest on
//    the other side of the same row.
//  - Still missing: the nearest item by (row difference * 80 / 25)^2 + (column difference)^2
//    among those below (above, left of, right of) it; left and right then fall back to the
//    nearest item of all.
void link_neighbours(bool wrap, std::vector<MenuItemState>* items);

}  // namespace runtime::internal
