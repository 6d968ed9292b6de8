// The update forms, called by name from their browse tables with WRK::REQUEST 1 (add), 2 (change)
// or 3 (delete); each leaves WRK::REQUEST 0 when it has written its file.
#pragma once

// One expense account of ACCOUNTS.DAT.
void ACCTS_UPD();
// One transaction type of TYPES.DAT.
void TYPES_UPD();
// One expense transaction of TRANSACT.DAT, with the descriptions of its type and account and
// the pick lists SHOW_TYPES and SHOW_ACCTS for a code that does not exist.
void TRANS_UPD();

namespace maint {

// The present style's starts of a new transaction, for the transactions' table: Ins gives the
// cleared buffer today's date (when the books' date window takes it; else none) and the type of
// the last transaction added in this run; F5 gives the transaction under the bar today's date.
void fill_new_transaction();
void fill_copied_transaction();
// Forgets the type of the last transaction added (a fresh program state, for tests).
void forget_last_added();

}  // namespace maint
