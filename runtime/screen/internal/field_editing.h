// How each kind of field waits for keys during accept. Each routine edits field n of the top
// window until the field is left, forward or backward, and returns how and with which key.
// Keys in the alert list end any of them at once, forward, as Enter would.
#pragma once

#include "runtime/screen/internal/screen_state.h"

namespace runtime::internal {

struct Leave {
  bool forward = true;
  int key = 0;
};

Leave edit_entry(WindowState& w, int n);
Leave edit_menu(WindowState& w, int n);
Leave edit_list(WindowState& w, int n);
Leave edit_pause(WindowState& w, int n);

}  // namespace runtime::internal
