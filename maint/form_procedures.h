// The update forms, called by name from their browse tables with WRK::REQUEST 1 (add), 2 (change)
// or 3 (delete); each leaves WRK::REQUEST 0 when it has written its file.
#pragma once

// One expense account of ACCOUNTS.DAT.
void ACCTS_UPD();
// One transaction type of TYPES.DAT.
void TYPES_UPD();
