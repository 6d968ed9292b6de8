// Accept: the user edits the fields of the top window, starting at the field where the last
// accept left off, until a field is left forward or a key of the alert list is pressed. Then
// the procedure reads the last key, the number of the field that was left and, for a menu, the
// chosen item, and can select the field where the next accept starts.
//
//  - Fields with nothing to edit (place-holders, entry fields without picture or variable) never
//    wait: reached forward they end the accept at once with the last key unchanged; reached
//    backward they end it with the key that went back. A window's first accept thus ends at
//    once on field 1 with last key 0.
//  - The next accept starts at the field after the one left (the last field stays the last)
//    unless select(n) was called.
//  - Going back (Esc on an unchanged entry field, Up, Esc on a menu, ...) leads to the field
//    with the highest number below the current one that the user has been in since the window
//    opened, or to field 1 when there is none.
//  - Entry fields: Enter, Down and Tab store the value and leave forward (a value that the
//    picture cannot take beeps and stays); Up and Shift-Tab undo the changes and leave backward;
//    Esc undoes the changes, or on an unchanged field leaves backward.
//  - An alerted key ends any field at once as Enter would (an entry field's value is stored when
//    it forms one), chooses no menu item and becomes the last key.
#pragma once

#include <initializer_list>

#include "model/keys.h"

namespace runtime {

void accept();

// After accept: the key that ended it (0 after opening a window), the field that was left, the
// item chosen in the menu field (0: none).
int last_key();
int field_left();
int menu_choice();

// The next accept starts at field n (kept within the fields of the top window).
void select(int n);

// The alert list: up to 16 keys or key ranges. alert answers false, adding nothing, when the
// list is full.
void alert_clear();
bool alert(int key);
bool alert(int from, int to);

// What one wait of a procedure's main loop ended with.
struct Accepted {
  int key = 0;    // the last key
  int field = 0;  // the field that was left

  // Ctrl-Esc: the procedure returns at once.
  bool quit() const { return key == keys::kCtrlEsc; }
  // Esc worked back to field 1, the place-holder every such screen starts with: the procedure
  // ends.
  bool backed_out() const { return field == 1 && key == keys::kEsc; }
  // Either way of leaving.
  bool leave() const { return quit() || backed_out(); }
};

// The wait every menu, browse table and form runs at the top of its main loop: clears the alert
// list, alerts Ctrl-Esc and Ctrl-Enter and then the keys in `more` (a question that ends on Esc
// or Up alerts them too), and accepts. What Ctrl-Enter means is the procedure's own.
Accepted accept_pass(std::initializer_list<int> more = {});

// The insert state of the field editor (Ins switches it; it lasts from field to field).
bool insert_state();

}  // namespace runtime
