// Neighbour rules of the menu field.
#include "runtime/screen/internal/menu_neighbours.h"

#include <cstdlib>
#include <functional>

namespace runtime::internal {
namespace {

// Both column ranges include their ends: an item at column 10 with length 5 covers 10 to 14, so it
// overlaps one starting at 14 but not one starting at 15.
bool overlap(const MenuItemState& a, const MenuItemState& b) {
  return a.col <= b.col + b.len - 1 && b.col <= a.col + a.len - 1;
}

int distance(const MenuItemState& a, const MenuItemState& b) {
  // Multiplying before the integer division keeps the scale: 1 row counts as 3 columns, 5 rows as
  // 16.
  int dr = std::abs(a.row - b.row) * 80 / 25;
  int dc = a.col - b.col;
  return dr * dr + dc * dc;
}

// The item j != i that passes the filter with the smallest score; ties keep the first in
// definition order.
int best(const std::vector<MenuItemState>& items, int i,
         const std::function<bool(const MenuItemState&)>& pass,
         const std::function<long(const MenuItemState&)>& score) {
  int found = -1;
  long found_score = 0;
  for (int j = 0; j < static_cast<int>(items.size()); ++j) {
    if (j == i || !pass(items[static_cast<size_t>(j)])) continue;
    long s = score(items[static_cast<size_t>(j)]);
    // Scores can be negative, so found, not a special score, tells whether there is a candidate
    // yet. The strict comparison lets the earlier item win a tie.
    if (found < 0 || s < found_score) {
      found = j;
      found_score = s;
    }
  }
  return found;
}

}  // namespace

// Reads only row, col and len and writes only the links, so the order in which items are handled
// does not affect the result. Each fallback runs only while the link is still -1.
void link_neighbours(bool wrap, std::vector<MenuItemState>* items_ptr) {
  auto& items = *items_ptr;
  const int n = static_cast<int>(items.size());
  for (int i = 0; i < n; ++i) {
    MenuItemState& it = items[static_cast<size_t>(i)];
    auto col_diff = [&](const MenuItemState& o) {
      return static_cast<long>(std::abs(o.col - it.col));
    };
    // Rows weigh far more than columns in these scores: the row decides, the column breaks ties.
    auto nearest_row = [&](const MenuItemState& o) {
      return std::abs(o.row - it.row) * 1000L + col_diff(o);
    };
    auto dist = [&](const MenuItemState& o) { return static_cast<long>(distance(it, o)); };

    it.down = best(
        items, i, [&](const MenuItemState& o) { return overlap(it, o) && o.row > it.row; },
        nearest_row);
    // Wrapping comes before the search without overlap: an overlapping item higher up wins over a
    // lower one in other columns.
    if (it.down < 0 && wrap)
      it.down = best(
          items, i, [&](const MenuItemState& o) { return overlap(it, o) && o.row < it.row; },
          [&](const MenuItemState& o) { return o.row * 1000L + col_diff(o); });
    // Down stays -1 only when no item lies on a lower row and wrapping found none; edit_menu then
    // treats Down as leaving the field.
    if (it.down < 0)
      it.down = best(
          items, i, [&](const MenuItemState& o) { return o.row > it.row; }, dist);

    it.up = best(
        items, i, [&](const MenuItemState& o) { return overlap(it, o) && o.row < it.row; },
        nearest_row);
    // The negated row makes the lowest item win: row 20 scores about -20000, row 5 about -5000.
    if (it.up < 0 && wrap)
      it.up = best(
          items, i, [&](const MenuItemState& o) { return overlap(it, o) && o.row > it.row; },
          [&](const MenuItemState& o) { return -o.row * 1000L + col_diff(o); });
    if (it.up < 0)
      it.up = best(
          items, i, [&](const MenuItemState& o) { return o.row < it.row; }, dist);

    auto same_row = [&](const MenuItemState& o) { return o.row == it.row; };
    it.right = best(
        items, i, [&](const MenuItemState& o) { return same_row(o) && o.col > it.col; }, col_diff);
    // Going round within the row does not depend on wrap, unlike Up and Down.
    if (it.right < 0)
      it.right = best(
          items, i, [&](const MenuItemState& o) { return same_row(o) && o.col < it.col; },
          [&](const MenuItemState& o) { return static_cast<long>(o.col); });
    if (it.right < 0)
      it.right = best(
          items, i, [&](const MenuItemState& o) { return o.col > it.col; }, dist);
    // Accepts any other item, so right stays -1 only in a menu of one item.
    if (it.right < 0)
      it.right = best(
          items, i, [](const MenuItemState&) { return true; }, dist);

    it.left = best(
        items, i, [&](const MenuItemState& o) { return same_row(o) && o.col < it.col; }, col_diff);
    // The negated column picks the rightmost item of the row.
    if (it.left < 0)
      it.left = best(
          items, i, [&](const MenuItemState& o) { return same_row(o) && o.col > it.col; },
          [&](const MenuItemState& o) { return -static_cast<long>(o.col); });
    if (it.left < 0)
      it.left = best(
          items, i, [&](const MenuItemState& o) { return o.col < it.col; }, dist);
    if (it.left < 0)
      it.left = best(
          items, i, [](const MenuItemState&) { return true; }, dist);
  }
}

}  // namespace runtime::internal
