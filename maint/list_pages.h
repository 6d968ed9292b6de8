// The pages of a list a box shows a few rows of at once (the payees of the recent transactions,
// a transaction's receipts): the keys on the list's bar that move the row shown at the top.
#pragma once

#include <algorithm>
#include <cstddef>

#include "model/keys.h"

namespace maint {

// Moves *top for a key on the bar of a list that shows `rows` rows, last_top being the top that
// shows the last page: Down on the last row and Up on row 1 by one row, PgDn and PgUp by a page,
// never before the first row or past last_top. False (and *top as it was) for any other key.
inline bool move_list_page(int key, size_t rows, size_t last_top, size_t* top) {
  switch (key) {
    case keys::kDown:  // on the last row
      if (*top < last_top) ++*top;
      return true;
    case keys::kUp:  // on row 1
      if (*top > 0) --*top;
      return true;
    case keys::kPgDn:
      *top = std::min(*top + rows, last_top);
      return true;
    case keys::kPgUp:
      *top = *top > rows ? *top - rows : 0;
      return true;
    default:
      return false;
  }
}

}  // namespace maint
