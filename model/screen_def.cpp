// Builders, colour rules, field numbering and the consistency check of screen definitions.
#include "model/screen_def.h"

namespace model {

// Works on a copy, so calls can be chained on a builder's result and the element it is called on
// stays as it was. The number is stored unchecked; validate() later tests that it names a repeat
// group.
Element Element::repeated_by(int group_element) const {
  Element e = *this;
  e.group = group_element;
  return e;
}

Element Element::bright() const {
  Element e = *this;
  e.modifiers.bright = true;
  return e;
}

Element Element::blinking() const {
  Element e = *this;
  e.modifiers.blink = true;
  return e;
}

Element Element::swapped() const {
  Element e = *this;
  e.modifiers.swapped = true;
  return e;
}

// Any value given here, 0 included, counts as a highlight, since the optional then holds a value.
Element Element::highlighted(uint8_t c) const {
  Element e = *this;
  e.highlight = c;
  return e;
}

// Texts are held as CP437, one byte to a cell, so their byte count is their width on the screen. A
// pause field without a prompt gives 0, as do the kinds that fall to the default.
int Element::span() const {
  switch (kind) {
    case ElementKind::kColourArea:
    case ElementKind::kMessageArea:
    case ElementKind::kListField:
      return width;
    case ElementKind::kText:
    case ElementKind::kMenuItem:
    case ElementKind::kPauseField:
      return static_cast<int>(text.size());
    case ElementKind::kDisplayField:
    case ElementKind::kEntryField:
      return picture.width;
    default:
      return 0;
  }
}

namespace {

// An element of the kind at its place in the window; the builders below fill in the rest.
Element placed(ElementKind kind, int row, int col) {
  // Whatever a builder does not set keeps its default from Element: group 0 (not repeated), no
  // highlight, no variable.
  Element e;
  e.kind = kind;
  e.row = row;
  e.col = col;
  return e;
}

}  // namespace

Element colour_area(int row, int col, int height, int width, uint8_t colour) {
  Element e = placed(ElementKind::kColourArea, row, col);
  e.height = height;
  e.width = width;
  e.colour = colour;
  return e;
}

Element text(int row, int col, std::string_view utf8) { return text_bytes(row, col, cp437(utf8)); }

// The bytes must already be CP437, as nothing is converted here; text() converts its UTF-8 first
// and then comes through this builder.
Element text_bytes(int row, int col, std::string bytes) {
  Element e = placed(ElementKind::kText, row, col);
  e.text = std::move(bytes);
  return e;
}

Element message_area(int row, int col, int width, Variable* variable) {
  Element e = placed(ElementKind::kMessageArea, row, col);
  e.width = width;
  e.variable = variable;
  return e;
}

Element repeat_group(int row, int col, int rows_down, int cols_across, int row_step, int col_step) {
  Element e = placed(ElementKind::kRepeatGroup, row, col);
  e.rows_down = rows_down;
  e.cols_across = cols_across;
  e.row_step = row_step;
  e.col_step = col_step;
  return e;
}

Element display(int row, int col, Picture picture, Variable* variable) {
  Element e = placed(ElementKind::kDisplayField, row, col);
  e.picture = picture;
  e.variable = variable;
  return e;
}

Element entry(int row, int col, Picture picture, Variable* variable, FieldOptions options) {
  Element e = placed(ElementKind::kEntryField, row, col);
  e.picture = picture;
  e.variable = variable;
  e.options = options;
  return e;
}

Element place_holder(int row, int col) { return placed(ElementKind::kPlaceHolder, row, col); }

Element menu_field(int row, int col, int items, FieldOptions options) {
  Element e = placed(ElementKind::kMenuField, row, col);
  e.items = items;
  e.options = options;
  return e;
}

Element menu_item(int row, int col, std::string_view utf8) {
  Element e = placed(ElementKind::kMenuItem, row, col);
  e.text = cp437(utf8);
  return e;
}

Element pause_field(int row, int col, std::string_view prompt_utf8) {
  Element e = placed(ElementKind::kPauseField, row, col);
  e.text = cp437(prompt_utf8);
  return e;
}

// The group goes in directly, so a list field needs no repeated_by(); validate() refuses one whose
// group is 0.
Element list_field(int row, int col, int group_element, int bar_width, Variable* bar_row) {
  Element e = placed(ElementKind::kListField, row, col);
  e.group = group_element;
  e.width = bar_width;
  e.variable = bar_row;
  return e;
}

uint8_t reverse_colour(uint8_t a) {
  // The masks keep three bits of each half, which loses the brightness bit 3. For example 0x9E has
  // foreground 6 and background 1, and with the blink bit kept the result is 0xE1.
  uint8_t fg = a & 0x07, bg = (a >> 4) & 0x07;
  return static_cast<uint8_t>((a & 0x80) | (fg << 4) | bg);
}

uint8_t apply_modifiers(uint8_t a, const Modifiers& m) {
  // Swapping must precede the bright bit, because reverse_colour() clears bit 3: 0x1B swapped and
  // bright becomes 0x31, then 0x39.
  if (m.swapped) a = reverse_colour(a);
  if (m.bright) a |= 0x08;
  if (m.blink) a |= 0x80;
  return a;
}

// Field number n is found at position n - 1 of the result. In the header's kForm example the
// place-holder and the entry are elements 5 and 6, so the result is {4, 5}.
std::vector<int> field_elements(const ScreenDef& def) {
  std::vector<int> out;
  for (size_t i = 0; i < def.elements.size(); ++i)
    if (is_field(def.elements[i].kind)) out.push_back(static_cast<int>(i));
  return out;
}

std::vector<int> fields_of_kind(const ScreenDef& def, ElementKind kind) {
  std::vector<int> out;
  int number = 0;
  for (const Element& e : def.elements) {
    if (!is_field(e.kind)) continue;
    // Counted before the kind is compared, so the number is the place among all fields and not
    // among those of the wanted kind.
    ++number;
    if (e.kind == kind) out.push_back(number);
  }
  return out;
}

namespace {

// Turns the 0-based index into the 1-based element number that repeated_by() uses.
std::string problem(size_t index, const std::string& what) {
  return "element " + std::to_string(index + 1) + ": " + what;
}

}  // namespace

std::string validate(const ScreenDef& def) {
  // The last row and column are inclusive, hence the - 1: 12 rows from row 14 end on row 25 and
  // just fit.
  if (def.rows < 1 || def.cols < 1 || def.top < 1 || def.left < 1 || def.top + def.rows - 1 > 25 ||
      def.left + def.cols - 1 > 80)
    return "window does not fit on the 25 x 80 screen";
  // A width of 0 means no note line, so its row and column are then not looked at.
  if (def.note.width > 0 && (def.note.row < 1 || def.note.col < 1 || def.note.row > def.rows ||
                             def.note.col + def.note.width - 1 > def.cols))
    return "the note line lies outside the window";
  const auto& els = def.elements;
  for (size_t i = 0; i < els.size(); ++i) {
    const Element& e = els[i];
    // The last cell covered, inclusive: a picture 5 wide at column 6 ends at column 10. An element
    // with span 0 is still tested as one cell, so its own position must lie in the window.
    int last_row = e.row, last_col = e.col + (e.span() > 0 ? e.span() - 1 : 0);
    if (e.kind == ElementKind::kColourArea) last_row = e.row + e.height - 1;
    if (e.group != 0) {
      // The range is tested first, so that the lookup after it never indexes outside the list.
      if (e.group < 1 || e.group > static_cast<int>(els.size()) ||
          els[static_cast<size_t>(e.group - 1)].kind != ElementKind::kRepeatGroup)
        return problem(i, "repeated by an element that is no repeat group");
      if (is_field(e.kind) && e.kind != ElementKind::kListField)
        return problem(i, "only the list field among the fields can be repeated");
      if (e.kind == ElementKind::kMenuItem || e.kind == ElementKind::kRepeatGroup)
        return problem(i, "menu items and repeat groups cannot be repeated");
      const Element& g = els[static_cast<size_t>(e.group - 1)];
      // Moves the end to that of the last copy, so the window test below covers the whole
      // repetition: 10 rows down from row 2 with step 1 end on row 11.
      last_row += (g.rows_down - 1) * g.row_step;
      last_col += (g.cols_across - 1) * g.col_step;
    }
    if (e.kind == ElementKind::kListField && e.group == 0)
      return problem(i, "a list field needs the repeat group of its rows");
    if (e.kind == ElementKind::kRepeatGroup) {
      if (e.rows_down < 1 || e.cols_across < 1) return problem(i, "empty repeat group");
      // A group draws nothing itself, so its own position is not tested; its extent counts through
      // the elements that name it.
      continue;
    }
    if (e.row < 1 || e.col < 1 || last_row > def.rows || last_col > def.cols)
      return problem(i, "lies outside the window");
    // An entry field with no picture shows nothing and may therefore go without a variable.
    bool shows_value = e.kind == ElementKind::kDisplayField ||
                       e.kind == ElementKind::kMessageArea ||
                       (e.kind == ElementKind::kEntryField && e.picture.kind != PictureKind::kNone);
    if (shows_value && e.variable == nullptr) return problem(i, "shows no variable");
    if (e.kind == ElementKind::kListField && e.variable == nullptr)
      return problem(i, "a list field needs its bar row variable");
    if (e.kind == ElementKind::kMenuField) {
      int found = 0;
      // Other elements may stand between the menu field and its items; the search passes over them
      // and stops once enough items are found.
      for (size_t j = i + 1; j < els.size() && found < e.items; ++j)
        if (els[j].kind == ElementKind::kMenuItem) ++found;
      if (e.items < 1 || found < e.items) return problem(i, "menu field without its items");
    }
    if (e.kind == ElementKind::kMenuItem && e.text.empty()) return problem(i, "empty menu item");
  }
  return {};
}

// The topic is kept as a view, not a copy, so its characters must outlive the definition; a string
// literal does.
ScreenDef with_topic(ScreenDef def, std::string_view topic) {
  def.topic = topic;
  return def;
}

ScreenDef with_note(ScreenDef def, int row, int col, int width) {
  def.note = {row, col, width};
  return def;
}

}  // namespace model
