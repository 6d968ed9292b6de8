// Screen definitions as data: a window and the ordered list of its elements. The order of the
// elements decides the painting, the field numbers (entry, place-holder, menu, pause and list
// fields count 1, 2, 3 ...) and which menu items belong to which menu field (those that follow
// it). Definitions are written as constant data with the builder functions below, one element
// per line in definition order, for example
//
//   const ScreenDef kForm = {12, 42, 14, 1, 0x1B, {
//       colour_area(2, 14, 1, 17, 0x0F),
//       text(1, 1, "╔" + repeat(40, "═") + "╗"),
//       repeat_group(2, 1, 10),                 // element 3
//       text(2, 1, "║" + repeat(40, "·") + "║").repeated_by(3),
//       place_holder(4, 37),                    // field 1
//       entry(6, 19, number_picture(5), &NUMBER, {.num_lock = true, .insert = true}),
//   }};
//
// Rows and columns are 1-based and relative to the window; element numbers (for repeated_by and
// for the runtime's show_element) are 1-based positions in the element list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/cp437.h"
#include "model/picture.h"
#include "model/variable.h"

namespace model {

enum class ElementKind {
  kColourArea,    // a rectangle of blanks in its own colour
  kText,          // a fixed CP437 text, kTransparent cells not drawn
  kMessageArea,   // a string variable shown in a fixed width
  kRepeatGroup,   // repeats the elements that name it
  kDisplayField,  // a variable through a picture, never edited
  kEntryField,    // a variable through a picture, edited by the user (field)
  kPlaceHolder,   // nothing; passed over at once (field)
  kMenuField,     // the menu items that follow it (field)
  kMenuItem,      // one choice of the menu field before it
  kPauseField,    // a prompt; waits for one key (field)
  kListField,     // the highlight bar of a browse table (field)
};

// True for the kinds that get a field number.
constexpr bool is_field(ElementKind k) {
  return k == ElementKind::kEntryField || k == ElementKind::kPlaceHolder ||
         k == ElementKind::kMenuField || k == ElementKind::kPauseField ||
         k == ElementKind::kListField;
}

// Field options; those of a menu field are wrap and choose_on_letter, the others belong to
// entry fields. Written with designated initialisers: {.num_lock = true, .insert = true}.
struct FieldOptions {
  bool left_justify = false;        // leading blanks are removed when the value is stored
  bool num_lock = false;            // Num Lock on while the field is edited
  bool complete_when_full = false;  // typing into the last position completes the field
  bool overwrite = false;           // typing replaces, whatever the insert state
  bool insert = false;              // typing inserts, whatever the insert state
  bool wrap = false;                // menu: moving past the last item comes back to the first
  bool choose_on_letter = false;    // menu: typing an item's letter chooses it at once
  // Typing: a letter the PC character set lacks goes in as the letter a search takes for it
  // (model::search_letter: Ô as ô), for the texts a search looks for.
  bool search = false;
};

// Changes to the colour an element takes from the screen. Swapping comes first, then bright
// (bit 3) and blinking (bit 7), so that a swapped bright element is still bright.
struct Modifiers {
  bool bright = false;
  bool blink = false;
  bool swapped = false;
};

struct Element {
  ElementKind kind = ElementKind::kText;
  int row = 1;  // 1-based, within the window
  int col = 1;
  int height = 1;                    // colour area
  int width = 0;                     // colour area, message area; bar width of a list field
  uint8_t colour = 0;                // colour area (the only element with a colour of its own)
  Modifiers modifiers;               // every element but the colour area
  std::string text;                  // CP437: text, menu item, pause prompt
  Picture picture;                   // display and entry fields
  Variable* variable = nullptr;      // display, entry, list fields and message areas
  FieldOptions options;              // entry and menu fields
  std::optional<uint8_t> highlight;  // fields and menu items: the colour while current
  int items = 0;                     // menu field: how many of the following items are its own
  int group = 0;  // element number (1-based) of the repeat group that repeats this one; 0 none
  int rows_down = 1, cols_across = 1, row_step = 1, col_step = 1;  // repeat group

  // Copies with one property changed, for writing definitions as data.
  Element repeated_by(int group_element) const;
  Element bright() const;
  Element blinking() const;
  Element swapped() const;
  Element highlighted(uint8_t colour) const;

  // The number of cells the element covers on one row (0 for groups and place-holders).
  int span() const;
};

struct ScreenDef {
  int rows = 25;  // window size
  int cols = 80;
  int top = 1;  // screen row and column of the window's top-left cell, 1-based
  int left = 1;
  uint8_t color = 0x07;  // the colour the whole window is filled with when it opens
  std::vector<Element> elements;
  // The name the help key finds the screen's help under (its procedure's name, "TRANS_UPD");
  // empty for a window without help of its own. Painting never looks at it.
  std::string_view topic = {};
  // The message line on which the window shows a note (why a value was refused, what a key has
  // done) until the next key: row, column and width within the window; width 0, none. Painting
  // never looks at it.
  struct NoteLine {
    int row = 0;
    int col = 0;
    int width = 0;
  } note = {};
};

// Builders, one per kind. Texts are given in UTF-8 ("╔", "·" for a transparent cell) and kept as
// CP437 bytes.
Element colour_area(int row, int col, int height, int width, uint8_t colour);
Element text(int row, int col, std::string_view utf8);
Element text_bytes(int row, int col, std::string cp437_bytes);
Element message_area(int row, int col, int width, Variable* variable);
Element repeat_group(int row, int col, int rows_down, int cols_across = 1, int row_step = 1,
                     int col_step = 1);
Element display(int row, int col, Picture picture, Variable* variable);
Element entry(int row, int col, Picture picture, Variable* variable, FieldOptions options = {});
Element place_holder(int row, int col);
Element menu_field(int row, int col, int items, FieldOptions options = {.wrap = true});
Element menu_item(int row, int col, std::string_view utf8);
Element pause_field(int row, int col, std::string_view prompt_utf8 = {});
Element list_field(int row, int col, int group_element, int bar_width, Variable* bar_row);

// The definition with its help topic set ("TRANS_UPD"), for writing a screen's accessor as
// `static const ScreenDef def = with_topic(build(), "TRANS_UPD");`.
ScreenDef with_topic(ScreenDef def, std::string_view topic);
// The definition with its note line set (row, column and width within the window).
ScreenDef with_note(ScreenDef def, int row, int col, int width);

// Colour rules: the reverse of a colour exchanges foreground and background, drops the
// foreground's brightness and keeps blinking (0x1B gives 0x31, 0x31 gives 0x13).
uint8_t reverse_colour(uint8_t attr);
uint8_t apply_modifiers(uint8_t attr, const Modifiers& m);

// The field numbers of a definition: element index (0-based) of each field, in field order.
std::vector<int> field_elements(const ScreenDef& def);

// The field numbers (1-based) of the fields of one kind, in field order: procedures find their
// menu field, commit place-holder or confirmation pause field by it rather than by a number
// written beside the screen.
std::vector<int> fields_of_kind(const ScreenDef& def, ElementKind kind);

// Checks a definition for mistakes that would paint or number it wrongly: a window off the
// screen, an element outside its window, a repeat reference that is not a repeat group (or that
// repeats a field other than the list field), a menu field without its items, a field or text
// without what it shows. Returns an empty string for a sound definition, else the first problem
// with its element number.
std::string validate(const ScreenDef& def);

}  // namespace model
