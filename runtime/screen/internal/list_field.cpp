// The list field during accept: the highlight bar over the rows of a browse table. The bar
// passes over blank rows, leaves forward on the keys the table acts on, and keeps the table's
// bar row variable in step with where it stood when it was left forward.
#include <optional>
#include <vector>

#include "model/keys.h"
#include "runtime/screen/internal/field_editing.h"
#include "runtime/screen/screen.h"

namespace runtime::internal {
namespace {

class Bar {
 public:
  Bar(const WindowState& w, const FieldState& f)
      : copies_(w.elements[static_cast<size_t>(f.element)].copies),
        highlight_(w.elements[static_cast<size_t>(f.element)].highlight),
        width_(w.element(f.element).width),
        right_(w.left + w.cols - 1),
        window_(w.id) {}

  int rows() const { return static_cast<int>(copies_.size()); }

  // Every cell under the bar on this row is a blank.
  bool blank(int row) const {
    const Pos& p = copies_[static_cast<size_t>(row - 1)];
    const Frame& f = screen();
    for (int c = p.col; c < p.col + width_ && c <= right_ && c < kScreenCols; ++c) {
      uint8_t ch = f.cells[p.row][c].ch;
      if (ch != ' ' && ch != 0 && ch != 0xFF) return false;
    }
    return true;
  }

  void show(int row) {
    const Pos& p = copies_[static_cast<size_t>(row - 1)];
    auto& cells = state().frame.cells;
    saved_.clear();
    for (int c = p.col; c < p.col + width_ && c <= right_ && c < kScreenCols; ++c) {
      saved_.push_back(cells[p.row][c].attr);
      cells[p.row][c].attr = highlight_;
    }
    Frame& frame = state().frame;
    frame.bar_row = p.row;
    frame.bar_col = p.col;
    frame.bar_width = static_cast<int>(saved_.size());
    frame.bar_attr = highlight_;
    state().bar_window = window_;
    shown_ = row;
  }

  void hide() {
    if (shown_ == 0) return;
    const Pos& p = copies_[static_cast<size_t>(shown_ - 1)];
    auto& cells = state().frame.cells;
    for (size_t k = 0; k < saved_.size(); ++k)
      cells[p.row][p.col + static_cast<int>(k)].attr = saved_[k];
    state().frame.bar_row = -1;
    shown_ = 0;
  }

 private:
  const std::vector<Pos>& copies_;
  uint8_t highlight_;
  int width_;
  int right_;
  int window_;  // the list's window: when it closes, its bar goes with it
  std::vector<uint8_t> saved_;
  int shown_ = 0;
};

bool leaves_forward(int key) {
  switch (key) {
    case keys::kEnter:
    case keys::kBackspace:
    case keys::kPgUp:
    case keys::kPgDn:
    case keys::kIns:
    case keys::kDel:
    case keys::kCtrlPgUp:
    case keys::kCtrlPgDn:
      return true;
    default:
      return keys::is_printable(key);
  }
}

}  // namespace

Leave edit_list(WindowState& w, int n) {
  const FieldState& f = w.fields[static_cast<size_t>(n - 1)];
  model::Variable* bar_row = w.element(f.element).variable;
  Bar bar(w, f);
  hide_cursor();
  int row = static_cast<int>(bar_row->number());
  if (row < 1 || row > bar.rows()) row = 1;
  if (bar.blank(row))
    for (int r = 1; r <= bar.rows(); ++r)
      if (!bar.blank(r)) {
        row = r;
        break;
      }
  auto forward = [&](int key) {
    bar_row->set_number(row);
    return Leave{true, key};
  };
  // One step up or down, repeated over blank rows; at the edge the field is left.
  auto step = [&](int key, int delta, bool back_at_top) -> std::optional<Leave> {
    for (;;) {
      if (delta < 0 && row == 1) {
        if (back_at_top) return Leave{false, key};
        return forward(key);
      }
      if (delta > 0 && row == bar.rows()) return forward(key);
      row += delta;
      if (!bar.blank(row)) return std::nullopt;
    }
  };
  for (;;) {
    bar.show(row);
    int key = read_key();
    bar.hide();
    if (alerted(key) || leaves_forward(key)) return forward(key);
    std::optional<Leave> left;
    switch (key) {
      case keys::kUp:
        left = step(key, -1, false);
        break;
      case keys::kDown:
      case keys::kTab:
      case keys::kRight:
        left = step(key, +1, false);
        break;
      case keys::kLeft:
      case keys::kShiftTab:
        left = step(key, -1, true);
        break;
      case keys::kHome:
        row = 1;
        break;
      case keys::kEnd:
        row = bar.rows();
        while (row > 1 && bar.blank(row)) --row;
        break;
      case keys::kEsc:
        return {false, key};
      default:
        beep();
    }
    if (left) return *left;
  }
}

}  // namespace runtime::internal
