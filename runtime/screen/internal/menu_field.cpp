// The menu field during accept: the current item in its highlight colour, the keys that move
// between the items, and the choice.
#include <cctype>

#include "model/keys.h"
#include "runtime/screen/internal/field_editing.h"
#include "runtime/screen/screen.h"

namespace runtime::internal {
namespace {

// Draws the item at its first copy's position, up to the window's last column.
void draw_item(const WindowState& w, const MenuItemState& item, bool current) {
  const ElementState& s = w.elements[static_cast<size_t>(item.element)];
  const Pos& p = s.copies.front();
  put_text(p.row, p.col, w.element(item.element).text, current ? s.highlight : s.normal,
           w.left + w.cols - 1);
}

// Folds only A to Z, so every other key code passes through unchanged.
int fold(int key) { return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key; }

// The first item after the current one (going round) whose letter is the key; -1 if none.
int find_letter(const WindowState& w, const FieldState& f, int current, int key) {
  // The last step comes back to the current item itself: with 3 items and current 1, the order is
  // 2, 0, 1. A letter that only the current item has therefore finds it again instead of giving
  // -1.
  int count = static_cast<int>(f.items.size());
  for (int step = 1; step <= count; ++step) {
    int j = (current + step) % count;
    const std::string& text = w.element(f.items[static_cast<size_t>(j)].element).text;
    if (!text.empty() && fold(static_cast<unsigned char>(text[0])) == fold(key)) return j;
  }
  return -1;
}

}  // namespace

// The menu needs at least one item, since the first is used without a check. Arrow keys follow the
// links that link_neighbours worked out, while Tab and Shift-Tab go by definition order.
Leave edit_menu(WindowState& w, int n) {
  const FieldState& f = w.fields[static_cast<size_t>(n - 1)];
  const model::FieldOptions& options = w.element(f.element).options;
  const int count = static_cast<int>(f.items.size());
  // Stays 0 unless choose runs, so leaving by Esc, by an alert key or past an edge records no
  // choice.
  w.menu_choice = 0;
  hide_cursor();
  int current = 0;
  auto choose = [&](int key) {
    w.menu_choice = current + 1;
    return Leave{true, key};
  };
  for (;;) {
    const MenuItemState& item = f.items[static_cast<size_t>(current)];
    draw_item(w, item, true);
    int key = read_key();
    // The highlight comes off before the key is acted on, while item still names the old item, so
    // each way out leaves the menu without a highlighted item.
    draw_item(w, item, false);
    if (alerted(key)) return {true, key};
    switch (key) {
      case keys::kEnter:
        return choose(key);
      case keys::kEsc:
        return {false, key};
      case keys::kUp:
        if (item.up < 0) return {false, key};
        current = item.up;
        break;
      case keys::kDown:
        // With nothing below, Down chooses the current item under wrap; otherwise it leaves
        // forward with menu_choice still 0.
        if (item.down < 0) return options.wrap ? choose(key) : Leave{true, key};
        current = item.down;
        break;
      case keys::kLeft:
        if (item.left >= 0) current = item.left;
        break;
      case keys::kRight:
        if (item.right >= 0) current = item.right;
        break;
      case keys::kHome:
        current = 0;
        break;
      case keys::kEnd:
        current = count - 1;
        break;
      case keys::kTab:
        if (current + 1 < count)
          ++current;
        else if (options.wrap)
          current = 0;
        else
          return {true, key};
        break;
      case keys::kShiftTab:
        if (current > 0)
          --current;
        else if (options.wrap)
          current = count - 1;
        else
          return {false, key};
        break;
      default: {
        int found = find_letter(w, f, current, key);
        if (found < 0) {
          beep();
          break;
        }
        current = found;
        if (options.choose_on_letter) return choose(key);
      }
    }
  }
}

}  // namespace runtime::internal
