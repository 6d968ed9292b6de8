// The help box: a framed window in black on light grey across the middle of the screen, the
// title "Help" over a single line, the lines of the help source, and "any key goes back" in the
// bottom border. It is a runtime window like the boxes of boxes.cpp, so closing it puts back
// every cell beneath; the cursor is put back by hand, since windows keep cells only.
#include <algorithm>
#include <utility>

#include "model/cp437.h"
#include "model/keys.h"
#include "runtime/screen/help.h"
#include "runtime/screen/internal/screen_state.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"

namespace runtime {
namespace {

using namespace model;

constexpr int kBoxCols = kHelpWidth + 4;
constexpr uint8_t kBoxColour = 0x70;    // black on light grey
constexpr uint8_t kTitleColour = 0x71;  // blue on light grey

HelpSource& source() {
  static HelpSource s;
  return s;
}

ScreenDef help_box(const std::vector<std::string>& lines) {
  const int shown = std::min(static_cast<int>(lines.size()), kHelpLines);
  const int rows = shown + 4;
  const int inner = kBoxCols - 2;
  const std::string footer = " any key goes back ";
  const int footer_col = (kBoxCols - static_cast<int>(footer.size())) / 2 + 1;
  ScreenDef def{
      rows,       kBoxCols, (kScreenRows - rows) / 2 + 1, (kScreenCols - kBoxCols) / 2 + 1,
      kBoxColour, {}};
  def.elements = {
      colour_area(2, 3, 1, kBoxCols - 4, kTitleColour),
      text(1, 1, "╔" + repeat(inner, "═") + "╗"),
      repeat_group(2, 1, rows - 2),
      text(2, 1, "║" + repeat(inner, "·") + "║").repeated_by(3),
      text(3, 1, "╟" + repeat(inner, "─") + "╢"),
      text(rows, 1, "╚" + repeat(inner, "═") + "╝"),
      text(2, 3, "Help"),
      text(rows, footer_col, footer),
  };
  for (int i = 0; i < shown; ++i) {
    std::string line = lines[static_cast<size_t>(i)].substr(0, kHelpWidth);
    def.elements.push_back(text_bytes(4 + i, 3, std::move(line)));
  }
  return def;
}

}  // namespace

void set_help_source(HelpSource s) { source() = std::move(s); }

int show_help(const std::vector<std::string>& lines) {
  Terminal* terminal = platform().terminal;
  Frame& frame = internal::state().frame;
  const int row = frame.cursor_row, col = frame.cursor_col;
  const CursorShape cursor = frame.cursor;
  const ScreenDef def = help_box(lines);
  int key = keys::kCtrlEsc;
  {
    Window box(def);
    hide_cursor();
    if (terminal != nullptr) {
      internal::present();
      key = terminal->read_key();
    }
  }
  frame.cursor_row = row;
  frame.cursor_col = col;
  frame.cursor = cursor;
  return key;
}

namespace internal {

bool took_help_key(int key) {
  if (key != keys::kF1 || !source()) return false;
  const WindowState* w = top();
  if (w == nullptr || (w->in_hand == 0 && w->def->topic.empty())) return false;
  const std::vector<std::string> lines = source()(*w->def, w->in_hand);
  if (lines.empty()) return false;
  show_help(lines);
  return true;
}

}  // namespace internal
}  // namespace runtime
