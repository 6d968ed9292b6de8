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
