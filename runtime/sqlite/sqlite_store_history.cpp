// The history of a keyed file's SQLite storage: the table history (sqlite_schema.h) of the
// entries the keyed files write, each inserted inside the transaction of the change it tells of
// (a write's own, or the open one of bulk work), numbered by the table's rowid (the next one
// inside the write lock, so two programs never take one number), and read newest first.
#include <sqlite3.h>

#include <cstdint>
#include <limits>

#include "runtime/sqlite/sqlite_store.h"

namespace runtime::internal {
namespace {

constexpr const char* kInsertEntry =
    "INSERT INTO history(seq, at, person, program, action, detail, recno, before, after, added,"
    " removed, digest, undoes) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";

constexpr const char* kReadEntries =
    "SELECT seq, at, person, program, action, detail, recno, before, after, added, removed,"
    " digest, undoes FROM history WHERE seq < ?1 AND at BETWEEN ?2 AND ?3 ORDER BY seq DESC";

// Binds bytes, or NULL for none, so that sqlite3 shows no record as NULL.
void bind_bytes(Statement& stmt, int index, const std::string& bytes) {
  if (bytes.empty()) {
    sqlite3_bind_null(stmt.get(), index);
  } else {
    stmt.bind_blob(index, bytes.data(), static_cast<int>(bytes.size()));
  }
}

std::string column_bytes(const Statement& stmt, int column) {
  const auto* data = static_cast<const char*>(stmt.column_blob(column));
  return data == nullptr ? std::string() : std::string(data, stmt.column_bytes(column));
}

}  // namespace

Status SqliteStore::history_step(store::HistoryEntry* entry) {
  if (format_ < kHistoryFormat) {
    return refuse(Status::kFailed, "the file keeps no history yet (format " +
                                       std::to_string(format_) +
                                       "): it could not be brought up to date when it was opened");
  }
  Statement* stmt = statement(kInsertEntry);
  if (stmt == nullptr) return failed(sqlite3_errcode(db_));
  ResetOnExit reset(*stmt);
  if (entry->seq > 0) {
    stmt->bind(1, entry->seq);
  } else {
    sqlite3_bind_null(stmt->get(), 1);
  }
  stmt->bind(2, entry->at);
  stmt->bind_text(3, entry->person);
  stmt->bind_text(4, entry->program);
  stmt->bind_text(5, entry->action);
  stmt->bind_text(6, entry->detail);
  stmt->bind(7, entry->recno);
  bind_bytes(*stmt, 8, entry->before);
  bind_bytes(*stmt, 9, entry->after);
  // The runs are bound where they lie (they outlive the step, and the bindings are cleared).
  sqlite3_bind_text(stmt->get(), 10, entry->added.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(stmt->get(), 11, entry->removed.c_str(), -1, SQLITE_STATIC);
  stmt->bind(12, entry->digest);
  stmt->bind(13, entry->undoes);
  const int rc = stmt->step();
  sqlite3_clear_bindings(stmt->get());
  if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
    return refuse(Status::kDuplicate,
                  "the history holds an entry numbered " + std::to_string(entry->seq) + " already");
  }
  if (rc != SQLITE_DONE) return failed(rc);
  entry->seq = sqlite3_last_insert_rowid(db_);
  return Status::kOk;
}

Status SqliteStore::kept_with_write(store::HistoryEntry* entry, int64_t recno) {
  if (entry == nullptr) return Status::kOk;
  // A copy: a write tried again (after a deadlock, a lost connection) numbers it afresh.
  store::HistoryEntry kept = *entry;
  kept.seq = 0;
  kept.recno = recno;
  const Status status = history_step(&kept);
  if (status == Status::kOk) {
    entry->seq = kept.seq;
    entry->recno = recno;
  }
  return status;
}

Status SqliteStore::add_history(store::HistoryEntry* entry) {
  // Written from the entry itself: the runs of bulk work over records spread through a large
  // file are megabytes of text, never copied on their way (the number is the one thing set).
  const int64_t seq = entry->seq;
  const Status status = write([&] { return history_step(entry); });
  if (status != Status::kOk) entry->seq = seq;
  return status;
}

Status SqliteStore::history(int64_t below, int64_t from, int64_t to,
                            const store::EachHistory& each) {
  end_scan();
  if (format_ < kHistoryFormat) {
    // Read as it is, the file may have been brought up to date by another program since.
    int64_t version = 0;
    if (query_number("PRAGMA user_version", &version) != SQLITE_ROW || version < kHistoryFormat) {
      return Status::kOk;
    }
  }
  // A statement of its own: `each` may stop the reading half way, and nothing else shares it.
  Statement read(db_, kReadEntries);
  if (!read.ok()) return failed(read.prepare_rc());
  read.bind(1, below > 0 ? below : std::numeric_limits<int64_t>::max());
  read.bind(2, from);
  read.bind(3, to);
  int rc;
  while ((rc = read.step()) == SQLITE_ROW) {
    store::HistoryEntry e;
    e.seq = read.column_int(0);
    e.at = read.column_int(1);
    e.person = read.column_text(2);
    e.program = read.column_text(3);
    e.action = read.column_text(4);
    e.detail = read.column_text(5);
    e.recno = read.column_int(6);
    e.before = column_bytes(read, 7);
    e.after = column_bytes(read, 8);
    e.added = read.column_text(9);
    e.removed = read.column_text(10);
    e.digest = read.column_int(11);
    e.undoes = read.column_int(12);
    if (!each(e)) return Status::kOk;
  }
  return rc == SQLITE_DONE ? Status::kOk : failed(rc);
}

}  // namespace runtime::internal
