// The box of a transaction's receipts that F6 on the present style's table of transactions opens
// (maint/receipts_box.h), and the variables its rows and its status line show.
#pragma once

#include "model/screen_def.h"
#include "model/variable.h"

namespace screens {

// The rows the box shows at once.
inline constexpr int kReceiptRows = 10;
// The width of the status line, in characters.
inline constexpr int kReceiptStatusWidth = 61;

// RECEIPTS: 19 x 66 at row 6, column 8, over the table. Field 1 the place-holder, field 2 the
// list field over the ten rows, whose bar row is `bar_row`.
model::ScreenDef receipts_box_screen(model::Variable* bar_row);

// The variables of the row being shown (the receipt's name, 46 characters, and its size, 12,
// right-aligned), and of the two status lines under the rows (61 characters each): what became
// of the receipt opened, and the file it was written into.
struct ReceiptRow {
  model::Variable& name;
  model::Variable& size;
};
ReceiptRow receipt_row();
model::Variable& receipt_status();
model::Variable& receipt_path();

}  // namespace screens
