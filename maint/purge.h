// Purging old transactions: the transactions dated before a date the user gives are copied to
// the archive ARCHIVE.DAT beside the books (the layout of TRANSACT.DAT; made when missing, added
// to when it exists) and deleted from TRANSACT.DAT, in one atomic commit over both files, so a
// crash at any moment leaves either everything as it was or the purge complete.
#pragma once

#include <cstdint>

#include "runtime/keyed_file.h"

namespace maint {

// ARCHIVE.DAT: the purged transactions, with TRANSACT.DAT's layout, keys and indexes.
runtime::KeyedFile& archive_file();

// The number of transactions dated before the day number `date`. Reads through TRA::TRANS_KEY
// into the transaction record buffer (opening the file when it is closed).
int64_t count_before(int64_t date);

// Moves every transaction dated before `date` into the archive, whole or not at all, and closes
// the archive again. Answers how many were purged (0 when none was dated before it, the files
// then untouched), or -1 with the file error left in runtime::error(): the archive could not be
// opened or made, a transaction's key value is in the archive already (40), or the storage
// failed; nothing is purged then.
int64_t purge_before(int64_t date);

}  // namespace maint

// The purge form: asks for a date, shows how many transactions are dated before it, and purges
// them when the user presses Enter at "Press Enter to Purge" (Esc there leaves without a change);
// then says how many were purged. A blank date is refused with a beep.
void PURGE();
