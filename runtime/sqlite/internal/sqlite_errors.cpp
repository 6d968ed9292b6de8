// The user's text of an SQLite failure.
#include "runtime/sqlite/internal/sqlite_errors.h"

#include <cerrno>

namespace runtime::internal {
namespace {

constexpr char kDiskFull[] = "the disk is full";

// True when rc is the last error db recorded, so that its message and system error belong to it.
bool is_last_error(sqlite3* db, int rc) {
  if (db == nullptr) return false;
  return (sqlite3_extended_errcode(db) & 0xFF) == (rc & 0xFF);
}

}  // namespace

bool disk_full(sqlite3* db, int rc) {
  const int primary = rc & 0xFF;
  if (primary == SQLITE_FULL) return true;
  if (primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN) return false;
  if (!is_last_error(db, rc)) return false;
  const int system = sqlite3_system_errno(db);
  return system == ENOSPC || system == EDQUOT;
}

std::string sqlite_message(sqlite3* db, int rc) {
  if (disk_full(db, rc)) return kDiskFull;
  if (is_last_error(db, rc)) return sqlite3_errmsg(db);
  return sqlite3_errstr(rc);
}

std::string sqlite_message(sqlite3* db) {
  return db == nullptr ? std::string(sqlite3_errstr(SQLITE_ERROR))
                       : sqlite_message(db, sqlite3_extended_errcode(db));
}

}  // namespace runtime::internal
