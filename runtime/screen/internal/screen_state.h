// The runtime's screen state, shared by the files that implement windows, painting and field
// editing (not for procedures: they use screen.h, window.h and accept.h; the painting itself is
// paint.h). One virtual 80 x 25
// frame, the stack of open windows with what each one covers, the default colour, the insert
// state of the field editor and the alert list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/screen_def.h"
#include "runtime/core/platform.h"
#include "runtime/screen/paint.h"

namespace runtime::internal {

// A screen position, 0-based.
struct Pos {
  int row = 0;
  int col = 0;
};

// One menu item of a menu field with its neighbours (indices into the field's items, -1: none).
struct MenuItemState {
  int element = 0;  // index into the definition's elements
  int row = 0, col = 0, len = 0;
  int up = -1, down = -1, left = -1, right = -1;
};

struct ElementState {
  uint8_t normal = 0;
  uint8_t highlight = 0;
  std::vector<Pos> copies;  // screen position of each copy (one for an element not repeated)
};

struct FieldState {
  int element = 0;                   // index into the definition's elements
  std::vector<MenuItemState> items;  // menu field only
};

struct WindowState {
  int id = 0;
  const model::ScreenDef* def = nullptr;
  int top = 0, left = 0, rows = 0, cols = 0;  // the part of the screen it covers, 0-based
  std::vector<Cell> saved;                    // what lay beneath, row by row
  std::vector<ElementState> elements;
  std::vector<FieldState> fields;  // field n is fields[n - 1]
  std::vector<bool> visited;       // fields the user has been in, by field number - 1
  int next_start = 1;
  int last_key = 0;
  int field_left = 0;
  int menu_choice = 0;
  int in_hand = 0;  // the field accept is in now (0 outside accept), for the help key

  const model::Element& element(int index) const {
    return def->elements[static_cast<size_t>(index)];
  }
  const model::Element& field_element(int n) const {
    return element(fields[static_cast<size_t>(n - 1)].element);
  }
  int field_count() const { return static_cast<int>(fields.size()); }
};

// A note for the message line of a window (note.h): waiting to be shown at the next wait for a
// key, or shown over the cells it saved until the key comes.
struct NoteState {
  std::string text;  // waiting to be shown; "" none
  int window = 0;    // the id of the window it was given for
  bool shown = false;
  std::string shown_text;   // the text shown
  int row = 0, col = 0;     // screen position of the shown note, 0-based
  std::vector<Cell> saved;  // the cells it covers
};

struct State {
  Frame frame;
  std::vector<std::unique_ptr<WindowState>> windows;
  std::optional<uint8_t> default_colour;
  bool insert_mode = false;
  std::vector<std::pair<int, int>> alerts;
  int next_window_id = 1;
  NoteState note;
  int64_t keys_read = 0;
  std::optional<int> key_again;  // runtime::read_again: the key read_key gives next
  int bar_window = 0;            // the window whose list bar frame.bar_row names
};

State& state();
// The window on top; nullptr when none is open.
WindowState* top();

// The colour blanks and scrolled-in lines get: the default colour, else the top window's.
uint8_t blank_colour();

// True when the key is in the alert list.
bool alerted(int key);

// The note waiting for the top window is drawn on its message line (the key reader does so just
// before it waits); and taken away again when the key has come, the cells beneath put back.
void show_waiting_note();
void take_note_away();

}  // namespace runtime::internal
