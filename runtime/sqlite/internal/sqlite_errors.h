// The text that tells the user why SQLite failed: its own message, except for a full disk, which
// SQLite reports in more than one way (SQLITE_FULL from a write, an I/O error whose system error
// is ENOSPC when a side file such as the shared-memory index cannot grow) and always as "the
// disk is full" here, so that the user knows what to do about it.
#pragma once

#include <sqlite3.h>

#include <string>

namespace runtime::internal {

// The failure of a temporary file of the store's own (the sorted runs of a check or of reading
// on), which SQLite knows nothing of: its words are the store's damage_ text.
inline constexpr int kTemporaryFileFailed = SQLITE_IOERR | (200 << 8);

// True when the failure rc (an SQLite result code, extended or not) comes from a full disk or
// an exhausted quota. db may be null; the system error is read only when rc is db's last error.
bool disk_full(sqlite3* db, int rc);

// The text of the failure rc: "the disk is full" for a full disk, else db's message when rc is
// its last error, else SQLite's text of the code.
std::string sqlite_message(sqlite3* db, int rc);

// The same for db's last error.
std::string sqlite_message(sqlite3* db);

}  // namespace runtime::internal
