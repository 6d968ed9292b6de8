// The virtual frame and its services: painting primitives, blank, scroll, the cursor, sound and
// the clock.
#include "runtime/screen/screen.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "model/calendar.h"
#include "model/cp437.h"
#include "model/keys.h"
#include "runtime/core/program.h"
#include "runtime/screen/date_entry.h"
#include "runtime/screen/help.h"
#include "runtime/screen/internal/screen_state.h"
#include "runtime/screen/note.h"

namespace runtime {
namespace internal {

// The one State is built on the first call, so code running before main can use it too. Windows,
// frame, note and pending key all live in it and every function here works on that same object.
State& state() {
  static State s;
  return s;
}

Frame& frame() { return state().frame; }

WindowState* top() {
  auto& w = state().windows;
  return w.empty() ? nullptr : w.back().get();
}

void put_cell(int row, int col, uint8_t ch, uint8_t attr) {
  if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return;
  state().frame.cells[row][col] = Cell{ch, attr};
}

// Only the right side stops the loop; bytes left of the screen are passed over by put_cell. With
// col -2 the first two bytes are lost and the third lands in column 0.
void put_text(int row, int col, std::string_view bytes, uint8_t attr, int max_col) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (c > max_col) break;
    if (bytes[i] == model::kTransparent) continue;
    put_cell(row, c, static_cast<uint8_t>(bytes[i]), attr);
  }
}

// The rectangle is cut to the screen before the loops: row -1 with 3 rows paints rows 0 and 1. A
// zero or negative size leaves the loops empty.
void fill(int row, int col, int rows, int cols, uint8_t ch, uint8_t attr) {
  int r0 = std::max(row, 0), r1 = std::min(row + rows, kScreenRows);
  int c0 = std::max(col, 0), c1 = std::min(col + cols, kScreenCols);
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c < c1; ++c) state().frame.cells[r][c] = Cell{ch, attr};
}

uint8_t blank_colour() {
  if (state().default_colour) return *state().default_colour;
  if (WindowState* w = top()) return w->def->color;
  return 0x07;
}

void present() {
  Terminal* t = platform().terminal;
  if (t != nullptr) t->present(state().frame);
}

int read_key() {
  Terminal* t = platform().terminal;
  if (t == nullptr) return keys::kCtrlEsc;
  // The exchange empties the slot, so a key given back is read once. This path neither presents
  // the frame nor touches the note: a note still waiting stays for the next real wait.
  if (const std::optional<int> again = std::exchange(state().key_again, std::nullopt)) {
    return *again;  // counted when it was read first
  }
  for (;;) {
    // The note has to be in the frame before present, or the user would not see it during this
    // wait. After a help key the loop comes back here and presents the frame again.
    show_waiting_note();
    present();
    run_wait_work();
    const int key = t->read_key();
    ++state().keys_read;
    if (took_help_key(key)) continue;  // F1 in accept: the help box came and went
    take_note_away();                  // a note lasts until the next key
    return key;
  }
}

bool alerted(int key) {
  for (const auto& [from, to] : state().alerts)
    if (key >= from && key <= to) return true;
  return false;
}

}  // namespace internal

using internal::state;

const Frame& screen() { return state().frame; }

int64_t keys_read() { return state().keys_read; }

void read_again(int key) { state().key_again = key; }

void refresh() { internal::present(); }

void set_default_colour(uint8_t attr) { state().default_colour = attr; }

void reset_default_colour() { state().default_colour.reset(); }

void blank() { blank(1, 1, kScreenRows, kScreenCols); }

void blank(int row, int col, int rows, int cols) {
  internal::fill(row - 1, col - 1, rows, cols, ' ', internal::blank_colour());
}

void scroll(int row, int col, int rows, int cols, int n) {
  // This also bounds n before it is negated below.
  if (n == 0 || n > kScreenRows || n < -kScreenRows) n = 1;
  int r0 = std::max(row - 1, 0), r1 = std::min(row - 1 + rows, kScreenRows);
  int c0 = std::max(col - 1, 0), c1 = std::min(col - 1 + cols, kScreenCols);
  if (r0 >= r1 || c0 >= c1) return;
  int height = r1 - r0;
  int by = n > 0 ? n : -n;
  Cell empty{' ', internal::blank_colour()};
  auto& cells = state().frame.cells;
  // Either way a row is read before it is overwritten. Scrolling rows 4 to 8 up by 2, row 4 takes
  // row 6, while row 7 would take row 9, which lies outside the rectangle, and so becomes blank.
  for (int k = 0; k < height; ++k) {
    // Up: line r0 + k takes line r0 + k + by; down: walk from the bottom.
    int r = n > 0 ? r0 + k : r1 - 1 - k;
    int from = n > 0 ? r + by : r - by;
    bool inside = from >= r0 && from < r1;
    for (int c = c0; c < c1; ++c) cells[r][c] = inside ? cells[from][c] : empty;
  }
}

void hide_cursor() { state().frame.cursor = CursorShape::kHidden; }

void beep() { beep(150, 16); }

void beep(int hertz, int hundredths) {
  Terminal* t = platform().terminal;
  if (t == nullptr) return;
  // The terminal gets the current frame first, so the sound comes with the screen it belongs to.
  internal::present();
  t->beep(hertz, hundredths);
}

int64_t today() {
  Clock* c = platform().clock;
  return c == nullptr ? 0 : c->today();
}

int64_t time_of_day() {
  Clock* c = platform().clock;
  return c == nullptr ? 0 : c->time_of_day();
}

// Windows are dropped without restoring their saved cells, since the whole frame is replaced next.
// The window id counter keeps running, so a Window object that outlives the reset does not match a
// window opened later.
void reset_screen_state() {
  internal::State& s = state();
  s.windows.clear();
  s.frame = Frame{};
  s.default_colour.reset();
  s.insert_mode = false;
  s.alerts.clear();
  s.note = internal::NoteState{};
  s.keys_read = 0;
  s.key_again.reset();
  set_help_source({});
  set_refusal_source({});
  set_two_digit_years(model::kTwoDigitYearsFrom);
}

}  // namespace runtime
