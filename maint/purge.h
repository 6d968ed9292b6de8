// Purging old transactions: the transactions dated before a date the user gives are moved to
// the archive ARCHIVE.DAT beside the books (data/archive.h), whole or not at all, whatever
// happens meanwhile: a purge a crash interrupts is finished when the books are next opened.
#pragma once

#include <cstdint>

#include "runtime/files/keyed_file.h"

namespace maint {

// The number of transactions dated before the day number `date`. Reads through TRA::TRANS_KEY
// into the transaction record buffer (opening the file when it is closed). The purge itself is
// data::purge_transactions.
int64_t count_before(int64_t date);

}  // namespace maint

// The purge form: asks for a date, shows how many transactions are dated before it, and purges
// them when the user presses Enter at "Press Enter to Purge" (Esc there leaves without a change);
// then says how many were purged. A blank date is refused with a beep.
void PURGE();
