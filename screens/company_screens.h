// The screens of the sets of books: SET_COMP, which shows the books that are open and the
// outcome of choosing others, and (with the browse table and the update form) SHOW_COMPS over
// the list of directories. Each is constant data built once on first use.
#pragma once

#include "model/screen_def.h"
#include "model/variable.h"
#include "runtime/record/fields.h"

namespace screens {

// SET_COMP: 11 x 80 at row 15, column 1, below the pick list of directories. Field 1 is a
// place-holder, field 2 a pause field on the legend line ("ENTER to Select Books", "ESC to
// Quit").
const model::ScreenDef& set_comp_screen();

// What SET_COMP shows: the name of the open books (30), their directory (62), a message line
// shown bright (76) and three lines of detail under it (76 each, line 0 ... 2). The procedure
// fills them.
inline constexpr int kSetCompDetailLines = 3;
runtime::StringField& set_comp_name();
runtime::StringField& set_comp_directory();
runtime::StringField& set_comp_message();
runtime::StringField& set_comp_detail(int line);

// CMP::DIRECTORY as the screens show and edit it: a URI that holds a password shows the mask
// (runtime::pg::masked) in its place; a directory, or a URI without a password, reads exactly as
// stored. A store goes into CMP::DIRECTORY as it is. The record buffer keeps the entry as read.
model::Variable& shown_directory();

// SHOW_COMPS: 16 x 80 at row 1, column 1, a browse table of seven rows of code, name and
// directory (its first 35 characters) in code order; built for the call's bar row.
model::ScreenDef show_comps_screen(model::Variable* bar_row);

// COMPS_UPD: 13 x 80 at row 12, column 1; fields 2 CMP::CODE, 3 CMP::NAME, 4 shown_directory(),
// commit field 5, confirmation field 6.
const model::ScreenDef& comps_upd_screen();

// The question whether to create a directory that does not exist: 8 x 72 at row 9, column 5;
// the directory on row 5 (comps_new_directory, 66), field 1 a place-holder and field 2 a pause
// field on the legend line ("ENTER to Create it", "ESC to Go Back").
const model::ScreenDef& comps_create_screen();
runtime::StringField& comps_new_directory();

}  // namespace screens
