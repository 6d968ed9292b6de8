// The receipts of the transaction under the bar of the present style's table of transactions
// (F6): a box lists them, and Enter opens one with the viewer of $EXPENSE_VIEWER or the
// desktop's, or writes it into a file whose name the box shows.
#pragma once

namespace maint {

// Lists the receipts of the transaction in TRA's record buffer in a box over the screen until
// the user leaves it; a transaction without receipts (or receipts that cannot be read) says so
// on the message line of the table instead.
void show_receipts();

}  // namespace maint
