// The screens of the sets of books: SET_COMP, which shows the books that are open and the
// outcome of choosing others, and (with the browse table and the update form) SHOW_COMPS over
// the list of directories. Each is constant data built once on first use.
#pragma once

#include "runtime/fields.h"
#include "screens/model/screen_def.h"

namespace screens {

// SET_COMP: 9 x 80 at row 17, column 1, below the pick list of directories. Field 1 is a
// place-holder, field 2 a pause field on the legend line ("ENTER to Select Books", "ESC to
// Quit").
const ScreenDef& set_comp_screen();

// What SET_COMP shows: the name of the open books (30), their directory (62), a message line
// shown bright (76) and a line of detail under it (76). The procedure fills them.
runtime::StringField& set_comp_name();
runtime::StringField& set_comp_directory();
runtime::StringField& set_comp_message();
runtime::StringField& set_comp_detail();

}  // namespace screens
