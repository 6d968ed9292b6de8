// The browse tables as procedures, called by name through the procedure table: the list of
// expense transactions from the main menu, and the lists of transaction types and expense
// accounts from the file maintenance menu and, as pick lists, from the transaction form.
#pragma once

void SHOW_TRANS();
void SHOW_TYPES();
void SHOW_ACCTS();
