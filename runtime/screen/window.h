// Windows opened from screen definitions, and the fields of the window on top. Opening a window
// saves what lies beneath and paints the definition; closing it puts back exactly what was
// there. Procedures hold a Window for as long as their screen is up, so that every way out of
// the procedure closes it. Field numbers count 1, 2, 3 ... in definition order; rows and
// columns returned are screen positions, 1-based.
#pragma once

#include "model/screen_def.h"

namespace runtime {

// Opens a window over the screen and paints it: the window filled with its colour, the colour
// areas in order, every other element's colour taken from the cell at its first position (with
// its modifiers), then texts, menu items, prompts and the values of display fields, message
// areas and entry fields. The last key becomes 0, the menu choice 0, and the next accept starts
// at field 1. The definition must outlive the window. Returns the window's id.
int open_window(const model::ScreenDef& def);

// Closes the window on top, restoring the cells beneath; nothing when no window is open.
void close_window();

// The number of open windows.
int window_depth();

// Opens a window for the lifetime of the object; closing it also closes any window that was
// left open above it.
class Window {
 public:
  explicit Window(const model::ScreenDef& def);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  // Closes the window now (the destructor then does nothing).
  void close();

 private:
  int id_;
};

// The number of fields of the top window (0 without one).
int field_count();

// Shows the variables of fields first ... last through their pictures, in their normal colour
// (entry fields; the other kinds show no variable). Without arguments: every field.
void show_fields();
void show_fields(int first, int last);

// Moves what the screen shows in entry fields first ... last into their variables, through
// their pictures (left-justify applied); a field whose contents form no value of its picture
// leaves its variable as it was. Without arguments: every field.
void update_fields();
void update_fields(int first, int last);

// Shows the variable of a display field, message area or entry field given by its element
// number (1-based, definition order). For an element in a repeat group, copy k (1-based) is
// drawn; copy 0 means the row the group's list field stands on (its bar row variable), or copy
// 1 when the group has no list field. Each copy keeps what was shown in it last.
void show_element(int element, int copy = 0);

// The same for every element of the top window that shows this variable.
void show_variable(const model::Variable* variable, int copy = 0);

// Screen row and column of field n (of its first copy) and its height (1: a list field's bar is
// one line). 0 for a field number the top window does not have.
int field_row(int n);
int field_col(int n);
int field_height(int n);

}  // namespace runtime
