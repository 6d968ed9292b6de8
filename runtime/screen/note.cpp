// Notes on the message line of the top window, and the field editor's notes of refusal.
#include "runtime/screen/note.h"

#include <algorithm>
#include <utility>

#include "runtime/core/style.h"
#include "runtime/screen/internal/screen_state.h"
#include "runtime/screen/message_line.h"

namespace runtime {
namespace {

RefusalSource& refusal_source() {
  static RefusalSource s;
  return s;
}

}  // namespace

void note(std::string_view text) {
  internal::WindowState* w = internal::top();
  internal::NoteState& n = internal::state().note;
  if (w == nullptr || w->def->note.width <= 0) {
    n.text.clear();
    return;
  }
  n.text = std::string(text);
  n.window = w->id;
}

std::string note_text() {
  const internal::NoteState& n = internal::state().note;
  return n.text.empty() ? n.shown_text : n.text;
}

void set_refusal_source(RefusalSource source) { refusal_source() = std::move(source); }

namespace internal {

void note_refusal(int n, const Refused& refused) {
  if (!present_style() || !refusal_source()) return;
  const WindowState* w = top();
  if (w == nullptr) return;
  Refused without_blanks = refused;  // the characters as typed, without the blanks after them
  const size_t end = refused.typed.find_last_not_of(' ');
  without_blanks.typed = end == std::string_view::npos ? "" : refused.typed.substr(0, end + 1);
  const std::string why = refusal_source()(*w->def, n, without_blanks);
  if (!why.empty()) note(why);
}

void show_waiting_note() {
  NoteState& n = state().note;
  if (n.text.empty()) return;
  const std::string text = std::move(n.text);
  n.text.clear();
  const WindowState* w = top();
  if (w == nullptr || w->id != n.window || n.shown) return;
  const model::ScreenDef::NoteLine& line = w->def->note;
  n.row = w->top + line.row - 1;
  n.col = w->left + line.col - 1;
  const int width = std::min(line.width, kScreenCols - n.col);
  if (n.row < 0 || n.row >= kScreenRows || width <= 0) return;
  Cell* cells = state().frame.cells[n.row];
  n.saved.assign(cells + n.col, cells + n.col + width);
  // The background the line has at its start, with a text that stands out from the screen's:
  // yellow, or red on the light backgrounds (cyan, light grey) where yellow would not show.
  const uint8_t background = n.saved.front().attr & 0x70;
  const bool light = background == 0x30 || background == 0x70;
  const uint8_t attr = static_cast<uint8_t>(background | (light ? 0x04 : 0x0E));
  const std::string shown = centred(text, width);
  for (int k = 0; k < width; ++k) {
    cells[n.col + k] = Cell{static_cast<uint8_t>(shown[static_cast<size_t>(k)]), attr};
  }
  n.shown = true;
  n.shown_text = text;
}

void take_note_away() {
  NoteState& n = state().note;
  if (!n.shown) return;
  Cell* cells = state().frame.cells[n.row];
  std::copy(n.saved.begin(), n.saved.end(), cells + n.col);
  n.saved.clear();
  n.shown = false;
  n.shown_text.clear();
}

}  // namespace internal
}  // namespace runtime
