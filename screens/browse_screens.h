// The screens of the three browse tables: the list of expense transactions (SHOW_TRANS), of
// transaction types (SHOW_TYPES) and of expense accounts (SHOW_ACCTS). Each is a framed window
// in black on blue with its title on a white-on-black band, the table of records from row 5
// whose values show in light cyan on blue, and a legend of four key hints below a single line.
// Field 1 is the place-holder at the end of the legend's second line, field 2 the list field
// (the bar) over the table rows; the columns are display fields of the record fields, repeated
// down the rows by the same repeat group as the list field, so that showing a record field in
// copy k writes table row k.
//
// The bar row is the list field's variable, and it belongs to the one call of the table that
// shows the screen: each definition is built for the variable the caller gives.
#pragma once

#include "model/screen_def.h"
#include "model/variable.h"

namespace screens {

// SHOW_TRANS: 19 x 49 at row 7, column 16; ten rows of date, type, reference and amount.
model::ScreenDef show_trans_screen(model::Variable* bar_row);
// SHOW_TRANS in the present style: 19 x 80 at row 7, column 1; ten rows of date, type,
// account, reference, amount and payee under their column names.
model::ScreenDef show_trans_wide_screen(model::Variable* bar_row);
// SHOW_TYPES: 16 x 50 at row 10, column 31; seven rows of type code and description.
model::ScreenDef show_types_screen(model::Variable* bar_row);
// SHOW_ACCTS: 19 x 50 at row 7, column 1; ten rows of account number and description.
model::ScreenDef show_accts_screen(model::Variable* bar_row);

}  // namespace screens
