// Opening, painting and closing windows; showing fields and moving screen contents into
// variables.
#include "runtime/screen/window.h"

#include <algorithm>

#include "runtime/screen/internal/field_value.h"
#include "runtime/screen/internal/menu_neighbours.h"
#include "runtime/screen/internal/screen_state.h"
#include "runtime/screen/screen.h"

namespace runtime {

using internal::ElementState;
using internal::FieldState;
using internal::Pos;
using internal::WindowState;
using model::Element;
using model::ElementKind;

namespace {

// Screen positions of each copy of an element, i (rows down) running fastest.
std::vector<Pos> copies_of(const model::ScreenDef& def, const WindowState& w, const Element& e) {
  // The window's origin is 0-based and the element's place in it 1-based, hence the -1: top 4 and
  // row 3 give screen row 6.
  Pos first{w.top + e.row - 1, w.left + e.col - 1};
  if (e.group == 0) return {first};
  // A group is named by its 1-based element number, with 0 for none. Copy k comes from k = j *
  // rows_down + i + 1: with 3 rows down, copy 5 is the second row of the second column. Callers
  // take the first entry unasked, so a group needs at least one row and one column.
  const Element& g = def.elements[static_cast<size_t>(e.group - 1)];
  std::vector<Pos> out;
  for (int j = 0; j < g.cols_across; ++j)
    for (int i = 0; i < g.rows_down; ++i)
      out.push_back({first.row + i * g.row_step, first.col + j * g.col_step});
  return out;
}

// The last column inside the window, inclusive as put_text expects it: left 10 and 20 columns give
// 29.
int right_edge(const WindowState& w) { return w.left + w.cols - 1; }

// The value an element shows, exactly as wide as the element.
std::string shown_text(const Element& e) {
  // An element without a variable gives an empty text, so painting it leaves the cells as they
  // are.
  if (e.variable == nullptr) return {};
  if (e.kind == ElementKind::kMessageArea) {
    // A message area is formatted by its width alone, through a text picture made here; its own
    // picture is not consulted.
    model::Picture p = model::text_picture(e.width);
    if (e.variable->is_text()) return model::format_text(p, e.variable->text());
    return model::format(p, *e.variable);
  }
  return model::format(e.picture, *e.variable);
}

// Three passes whose order matters: areas lay down the colours, the second pass reads them back
// from the frame, and the third draws with what was read.
void paint(WindowState& w) {
  const auto& els = w.def->elements;
  // Colour areas first, in order.
  for (size_t i = 0; i < els.size(); ++i) {
    const Element& e = els[i];
    if (e.kind != ElementKind::kColourArea) continue;
    for (const Pos& p : w.elements[i].copies) {
      // Areas are cut to the window because fill cuts only to the screen. Cells painted outside
      // the window would not be among its saved cells, and closing it would leave them behind.
      int r0 = std::max(p.row, w.top), c0 = std::max(p.col, w.left);
      int r1 = std::min(p.row + e.height, w.top + w.rows);
      int c1 = std::min(p.col + e.width, w.left + w.cols);
      if (r1 > r0 && c1 > c0) internal::fill(r0, c0, r1 - r0, c1 - c0, ' ', e.colour);
    }
  }
  // Every other element takes its colour from the cell at its first position.
  const Frame& f = screen();
  // Colours are settled for all elements before any text is drawn; otherwise an element
  // overlapping an earlier one would pick up that one's modified colour.
  for (size_t i = 0; i < els.size(); ++i) {
    const Element& e = els[i];
    ElementState& s = w.elements[i];
    if (e.kind == ElementKind::kColourArea) {
      s.normal = s.highlight = e.colour;
      continue;
    }
    // The first copy decides the colours of the whole group, even where other copies lie on a
    // different background.
    const Pos& p = s.copies.front();
    // A copy may lie off the screen, where there is no cell to read; the window's own colour then
    // stands in.
    bool on_screen = p.row >= 0 && p.row < kScreenRows && p.col >= 0 && p.col < kScreenCols;
    uint8_t under = on_screen ? f.cells[p.row][p.col].attr : w.def->color;
    s.normal = model::apply_modifiers(under, e.modifiers);
    s.highlight = e.highlight ? *e.highlight : model::reverse_colour(s.normal);
  }
  // Texts, items, prompts and values, in element order.
  for (size_t i = 0; i < els.size(); ++i) {
    const Element& e = els[i];
    const ElementState& s = w.elements[i];
    std::string shown;
    switch (e.kind) {
      case ElementKind::kText:
      case ElementKind::kMenuItem:
      case ElementKind::kPauseField:
        shown = e.text;
        break;
      case ElementKind::kDisplayField:
      case ElementKind::kMessageArea:
      case ElementKind::kEntryField:
        shown = shown_text(e);
        break;
      // The remaining kinds have nothing to draw here; the continue goes on with the next element
      // of the outer loop.
      default:
        continue;
    }
    for (const Pos& p : s.copies) internal::put_text(p.row, p.col, shown, s.normal, right_edge(w));
  }
}

// Builds the field list in definition order, so that field n is fields[n - 1] everywhere below.
void enter_fields(WindowState& w) {
  const auto& els = w.def->elements;
  for (size_t i = 0; i < els.size(); ++i) {
    if (!model::is_field(els[i].kind)) continue;
    FieldState f;
    f.element = static_cast<int>(i);
    if (els[i].kind == ElementKind::kMenuField) {
      // A menu takes the next menu items after it, up to its item count, passing over elements of
      // other kinds. If the definition runs out first, the menu simply has fewer items.
      for (size_t j = i + 1; j < els.size() && static_cast<int>(f.items.size()) < els[i].items;
           ++j) {
        if (els[j].kind != ElementKind::kMenuItem) continue;
        internal::MenuItemState item;
        item.element = static_cast<int>(j);
        // Item positions stay as the definition gives them, relative to the window and 1-based,
        // unlike the screen positions in copies.
        item.row = els[j].row;
        item.col = els[j].col;
        item.len = static_cast<int>(els[j].text.size());
        f.items.push_back(item);
      }
      internal::link_neighbours(els[i].options.wrap, &f.items);
    }
    w.fields.push_back(std::move(f));
  }
  // One flag per field, so this must follow the loop that fills the list.
  w.visited.assign(w.fields.size(), false);
}

// On a miss *index is left untouched, so callers must test the returned pointer before using it.
WindowState* window_with_id(int id, size_t* index) {
  auto& ws = internal::state().windows;
  for (size_t i = 0; i < ws.size(); ++i)
    if (ws[i]->id == id) {
      *index = i;
      return ws[i].get();
    }
  return nullptr;
}

// The element of the top window (0-based index), nullptr when out of range.
const Element* element_at(const WindowState* w, int index) {
  if (w == nullptr || index < 0 || index >= static_cast<int>(w->def->elements.size()))
    return nullptr;
  return &w->element(index);
}

// Copy 0: the row of the group's list field, else the first copy.
int default_copy(const WindowState& w, const Element& e) {
  if (e.group == 0) return 1;
  // The list field's variable holds the bar row and may have any value; the caller checks the
  // number against the copies that exist.
  for (const FieldState& f : w.fields) {
    const Element& fe = w.element(f.element);
    if (fe.kind == ElementKind::kListField && fe.group == e.group && fe.variable != nullptr)
      return static_cast<int>(fe.variable->number());
  }
  return 1;
}

void show_element_copy(WindowState& w, int index, int copy) {
  const Element& e = w.element(index);
  if (e.kind != ElementKind::kDisplayField && e.kind != ElementKind::kMessageArea &&
      e.kind != ElementKind::kEntryField)
    return;
  const ElementState& s = w.elements[static_cast<size_t>(index)];
  // Copy 0 is resolved before the range check, so a bar row of 0 or one past the last copy draws
  // nothing.
  if (copy == 0) copy = default_copy(w, e);
  if (copy < 1 || copy > static_cast<int>(s.copies.size())) return;
  const Pos& p = s.copies[static_cast<size_t>(copy - 1)];
  // The colour is the one settled when the window was painted, not read from the screen again, so
  // repeated showing does not apply the modifiers twice.
  internal::put_text(p.row, p.col, shown_text(e), s.normal, right_edge(w));
}

// Corrects both ends in place and tells whether any field is left: with 4 fields, 0 to 9 becomes 1
// to 4, while 3 to 2 is refused. A window without fields gives last = 0 and is refused too.
bool clamp_fields(const WindowState* w, int* first, int* last) {
  if (w == nullptr) return false;
  *first = std::max(*first, 1);
  *last = std::min(*last, w->field_count());
  return *first <= *last;
}

}  // namespace

int open_window(const model::ScreenDef& def) {
  auto w = std::make_unique<WindowState>();
  w->id = internal::state().next_window_id++;
  w->def = &def;
  w->top = std::clamp(def.top - 1, 0, kScreenRows - 1);
  w->left = std::clamp(def.left - 1, 0, kScreenCols - 1);
  w->rows = std::clamp(def.rows, 0, kScreenRows - w->top);
  w->cols = std::clamp(def.cols, 0, kScreenCols - w->left);
  const Frame& f = screen();
  // The cells beneath are saved before the fill overwrites them, row by row; close_window reads
  // them back in the same order.
  w->saved.reserve(static_cast<size_t>(w->rows * w->cols));
  for (int r = 0; r < w->rows; ++r)
    for (int c = 0; c < w->cols; ++c) w->saved.push_back(f.cells[w->top + r][w->left + c]);
  // The fill comes before paint, which reads the colours under the elements from the frame.
  internal::fill(w->top, w->left, w->rows, w->cols, ' ', def.color);
  w->elements.resize(def.elements.size());
  for (size_t i = 0; i < def.elements.size(); ++i)
    w->elements[i].copies = copies_of(def, *w, def.elements[i]);
  enter_fields(*w);
  paint(*w);
  // The id is copied out first because the move on the next line leaves w empty. Until that push,
  // top() still answers the window beneath.
  int id = w->id;
  internal::state().windows.push_back(std::move(w));
  return id;
}

void close_window() {
  auto& ws = internal::state().windows;
  if (ws.empty()) return;
  const WindowState& w = *ws.back();
  auto& cells = internal::state().frame.cells;
  size_t k = 0;
  // Saved cells are right only when windows close from the top down, since each holds the picture
  // of the windows below it as it was on opening.
  for (int r = 0; r < w.rows; ++r)
    for (int c = 0; c < w.cols; ++c) cells[w.top + r][w.left + c] = w.saved[k++];
  // The bar goes only with the window that owns it. This must come before pop_back, which destroys
  // the window w refers to.
  if (w.id == internal::state().bar_window) internal::state().frame.bar_row = -1;
  ws.pop_back();
  hide_cursor();
}

int window_depth() { return static_cast<int>(internal::state().windows.size()); }

Window::Window(const model::ScreenDef& def) : id_(open_window(def)) {}

Window::~Window() { close(); }

void Window::close() {
  size_t index = 0;
  // The window is looked up by id because close_window may already have closed it; then there is
  // nothing to do. An id of 0 marks this object as closed.
  if (id_ == 0 || window_with_id(id_, &index) == nullptr) {
    id_ = 0;
    return;
  }
  while (internal::state().windows.size() > index) close_window();
  id_ = 0;
}

int field_count() {
  WindowState* w = internal::top();
  return w == nullptr ? 0 : w->field_count();
}

void show_fields() { show_fields(1, field_count()); }

void show_fields(int first, int last) {
  WindowState* w = internal::top();
  if (!clamp_fields(w, &first, &last)) return;
  // Only copy 1 of a field in a repeat group is drawn here; the other copies keep what they show.
  for (int n = first; n <= last; ++n)
    show_element_copy(*w, w->fields[static_cast<size_t>(n - 1)].element, 1);
}

void update_fields() { update_fields(1, field_count()); }

void update_fields(int first, int last) {
  WindowState* w = internal::top();
  if (!clamp_fields(w, &first, &last)) return;
  const Frame& f = screen();
  for (int n = first; n <= last; ++n) {
    const FieldState& fs = w->fields[static_cast<size_t>(n - 1)];
    const Element& e = w->element(fs.element);
    // Only entry fields with a variable and a picture have characters to take back.
    if (e.kind != ElementKind::kEntryField || e.variable == nullptr ||
        e.picture.kind == model::PictureKind::kNone)
      continue;
    // The characters come from the frame at the first copy, whatever other copies show.
    const Pos& p = w->elements[static_cast<size_t>(fs.element)].copies.front();
    std::string typed;
    // As many cells as the picture is wide, blanks included, are read as raw CP437 bytes; a field
    // running over the right edge gives a shorter text.
    for (int c = 0; c < e.picture.width && p.col + c < kScreenCols; ++c)
      typed += static_cast<char>(f.cells[p.row][p.col + c].ch);
    internal::store_value(e.picture, e.options, typed, e.variable);
  }
}

void show_element(int element, int copy) {
  WindowState* w = internal::top();
  // The element number is 1-based, so 0 becomes -1 here and is turned away with the other numbers
  // out of range.
  if (element_at(w, element - 1) == nullptr) return;
  show_element_copy(*w, element - 1, copy);
}

void show_variable(const model::Variable* variable, int copy) {
  WindowState* w = internal::top();
  if (w == nullptr || variable == nullptr) return;
  // Elements match by the variable's address, not by equal values. With copy 0 each match finds
  // the row of its own group.
  for (size_t i = 0; i < w->def->elements.size(); ++i)
    if (w->def->elements[i].variable == variable &&
        w->def->elements[i].kind != ElementKind::kListField)
      show_element_copy(*w, static_cast<int>(i), copy);
}

int field_row(int n) {
  WindowState* w = internal::top();
  if (w == nullptr || n < 1 || n > w->field_count()) return 0;
  // Copies are kept 0-based, so the 1 added turns the row back into a screen position and leaves 0
  // free to mean no such field.
  return w->elements[static_cast<size_t>(w->fields[static_cast<size_t>(n - 1)].element)]
             .copies.front()
             .row +
         1;
}

int field_col(int n) {
  WindowState* w = internal::top();
  if (w == nullptr || n < 1 || n > w->field_count()) return 0;
  return w->elements[static_cast<size_t>(w->fields[static_cast<size_t>(n - 1)].element)]
             .copies.front()
             .col +
         1;
}

int field_height(int n) {
  WindowState* w = internal::top();
  if (w == nullptr || n < 1 || n > w->field_count()) return 0;
  // The field number is only checked; the height does not depend on the field's kind.
  return 1;
}

}  // namespace runtime
