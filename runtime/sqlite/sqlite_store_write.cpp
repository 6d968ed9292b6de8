// Writing a keyed file's SQLite storage: each write whole inside a transaction that holds the
// file's write lock (its own, or the open one of bulk work), new record numbers and the record
// count read inside it, changes and deletes that touch a record only while it holds the bytes
// that were read, the settings, and the transactions of bulk work. Every write first closes the
// read-ahead, so that reading on afterwards sees what was written.
//
// Each write is one statement that either changes what it should or, refused (a duplicate key
// value, a record that is gone or changed), changes nothing, so that bulk work needs no savepoint
// a step: SQLite undoes a refused statement by itself. A write that takes or gives back a free
// number runs a second statement; should that one fail, everything the transaction wrote is
// rolled back. What the transaction knows (the count, the next number) is known only while it
// holds the lock: another program may write as soon as it ends.
#include <sqlite3.h>

#include "runtime/record/packed.h"
#include "runtime/sqlite/sqlite_store.h"

namespace runtime::internal {

int SqliteStore::exec(const char* sql) {
  Statement* stmt = statement(sql);
  if (stmt == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset(*stmt);
  int rc = stmt->step();
  while (rc == SQLITE_ROW) rc = stmt->step();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void SqliteStore::bind_columns(Statement& stmt, int first, const uint8_t* record, int64_t recno) {
  int i = first;
  for (const KeyComponent& c : shape_.columns) {
    stmt.bind(i++, unpack_decimal(record + c.offset, c.digits));
  }
  if (shape_.has_rn) stmt.bind(i, recno);
}

// ---- One write ----

Status SqliteStore::write(const std::function<Status()>& body) {
  if (options_.read_only) return refuse(Status::kDenied, "opened for reading only");
  end_scan();
  const bool own = !write_open_;
  if (own) {
    const int rc = begin_write();
    if (rc != SQLITE_OK) return failed(rc);
  }
  const Status status = body();
  if (status == Status::kOk) {
    if (!own) return Status::kOk;
    return commit_write();
  }
  const bool refused =
      status == Status::kDuplicate || status == Status::kGone || status == Status::kChanged;
  if (refused && !own && sqlite3_get_autocommit(db_) == 0) return status;  // the work goes on
  rollback_write();
  return status;
}

// The lowest free number when reclaiming, else one past the highest ever used. Known once read
// inside the transaction: it holds the file, so no other program takes a number meanwhile.
int SqliteStore::new_number(int64_t* recno, bool* from_free) {
  *from_free = false;
  if (def_.reclaim && have_free_ != 0) {
    int64_t lowest = 0;
    int rc = query_number("SELECT min(recno) FROM free_numbers", &lowest);
    if (rc == SQLITE_ROW) {
      *recno = lowest;
      *from_free = true;
      return SQLITE_OK;
    }
    if (rc != SQLITE_DONE) return rc;
    have_free_ = 0;
  }
  if (next_number_ < 0) {
    int64_t highest = 0;
    const char* sql = def_.reclaim ? "SELECT max(recno) FROM records"
                                   : "SELECT max((SELECT coalesce(max(recno), 0) FROM records),"
                                     " (SELECT coalesce(max(recno), 0) FROM free_numbers))";
    int rc = query_number(sql, &highest);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
    next_number_ = highest + 1;
  }
  *recno = next_number_;
  return SQLITE_OK;
}

Status SqliteStore::gone_or_changed(int64_t recno) {
  int64_t there = 0;
  Statement* stmt = statement("SELECT count(*) FROM records WHERE recno = ?1");
  if (stmt == nullptr) return failed(sqlite3_errcode(db_));
  stmt->bind(1, recno);
  const int rc = stmt->number(&there);
  if (rc != SQLITE_ROW) return failed(rc);
  const std::string name = "record " + std::to_string(recno);
  if (there == 0) return refuse(Status::kGone, name + " is no longer there (deleted by another user)");
  return refuse(Status::kChanged, name + " was changed by another user since it was read");
}

Status SqliteStore::insert_step(const uint8_t* record, int64_t* recno) {
  int64_t count = 0;
  int rc = count_rc(&count);  // known before the transaction changes it
  if (rc != SQLITE_OK) return failed(rc);
  int64_t number = 0;
  bool from_free = false;
  rc = new_number(&number, &from_free);
  if (rc != SQLITE_OK) return failed(rc);
  if (insert_ == nullptr && (insert_ = statement(insert_sql_)) == nullptr) {
    return failed(sqlite3_errcode(db_));
  }
  if (defer_keys_ && (rc = note_deferred_add(record)) != SQLITE_OK) return failed(rc);
  {
    ResetOnExit reset(*insert_);
    insert_->bind(1, number);
    insert_->bind_blob(2, record, def_.record_length);
    bind_columns(*insert_, 3, record, number);
    rc = insert_->step();
    if (rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
      damage_ = "record number " + std::to_string(number) + " is listed as free but is in use";
      return failed(SQLITE_CORRUPT);
    }
    if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
      return refuse(Status::kDuplicate, "a unique key already holds this value");
    }
    if (rc != SQLITE_DONE) return failed(rc);
  }
  if (from_free) {
    Statement* take = statement("DELETE FROM free_numbers WHERE recno = ?1");
    if (take == nullptr) return failed(sqlite3_errcode(db_));
    ResetOnExit reset(*take);
    take->bind(1, number);
    rc = take->step();
    if (rc != SQLITE_DONE) return failed(rc);
  } else {
    ++next_number_;
  }
  ++record_count_;
  *recno = number;
  return Status::kOk;
}

Status SqliteStore::update_step(int64_t recno, const uint8_t* was, const uint8_t* record) {
  if (update_ == nullptr && (update_ = statement(update_sql_)) == nullptr) {
    return failed(sqlite3_errcode(db_));
  }
  int rc;
  {
    ResetOnExit reset(*update_);
    update_->bind(1, recno);
    update_->bind_blob(2, record, def_.record_length);
    int i = 3;
    for (const KeyComponent& c : shape_.columns) {
      update_->bind(i++, unpack_decimal(record + c.offset, c.digits));
    }
    update_->bind_blob(i, was, def_.record_length);
    rc = update_->step();
  }
  if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
    return refuse(Status::kDuplicate, "a unique key already holds this value");
  }
  if (rc != SQLITE_DONE) return failed(rc);
  return sqlite3_changes(db_) == 0 ? gone_or_changed(recno) : Status::kOk;
}

Status SqliteStore::remove_step(int64_t recno, const uint8_t* was) {
  int64_t count = 0;
  int rc = count_rc(&count);
  if (rc != SQLITE_OK) return failed(rc);
  Statement* stmt = statement("DELETE FROM records WHERE recno = ?1 AND data = ?2");
  if (stmt == nullptr) return failed(sqlite3_errcode(db_));
  {
    ResetOnExit reset(*stmt);
    stmt->bind(1, recno);
    stmt->bind_blob(2, was, def_.record_length);
    rc = stmt->step();
    if (rc != SQLITE_DONE) return failed(rc);
  }
  if (sqlite3_changes(db_) == 0) return gone_or_changed(recno);
  // Without reclaiming the table still keeps the number, so that it is never handed out again.
  Statement* keep = statement("INSERT OR IGNORE INTO free_numbers(recno) VALUES(?1)");
  if (keep == nullptr) return failed(sqlite3_errcode(db_));
  ResetOnExit reset(*keep);
  keep->bind(1, recno);
  rc = keep->step();
  if (rc != SQLITE_DONE) return failed(rc);
  --record_count_;
  have_free_ = 1;
  return Status::kOk;
}

// Each write keeps the entry it was given in the history, as one more statement of its
// transaction: should that fail, the write is rolled back with it.
Status SqliteStore::insert(const uint8_t* record, int64_t* recno) {
  store::HistoryEntry* entry = take_next_entry();
  int64_t number = 0;
  const Status status = write([&] {
    const Status st = insert_step(record, &number);
    return st == Status::kOk ? kept_with_write(entry, number) : st;
  });
  if (status == Status::kOk) *recno = number;
  return status;
}

Status SqliteStore::update(int64_t recno, const uint8_t* was, const uint8_t* record) {
  store::HistoryEntry* entry = take_next_entry();
  return write([&] {
    const Status st = update_step(recno, was, record);
    return st == Status::kOk ? kept_with_write(entry, recno) : st;
  });
}

Status SqliteStore::remove(int64_t recno, const uint8_t* was) {
  store::HistoryEntry* entry = take_next_entry();
  return write([&] {
    const Status st = remove_step(recno, was);
    return st == Status::kOk ? kept_with_write(entry, recno) : st;
  });
}

// ---- Settings ----
// One row of meta per setting, its name prefixed "setting:" so that it can never meet the rows
// of the layout (record_length, layout).

namespace {
std::string setting_row(const std::string& name) { return "setting:" + name; }
}  // namespace

Status SqliteStore::setting(const std::string& name, std::optional<std::string>* value) {
  Statement* stmt = statement("SELECT value FROM meta WHERE name = ?1");
  if (stmt == nullptr) return failed(sqlite3_errcode(db_));
  stmt->bind_text(1, setting_row(name));
  std::string text;
  const int rc = stmt->text(&text);
  if (rc == SQLITE_DONE) {
    value->reset();
  } else if (rc == SQLITE_ROW) {
    *value = std::move(text);
  } else {
    return failed(rc);
  }
  return Status::kOk;
}

Status SqliteStore::put_setting(const std::string& name, const std::string& value) {
  return write([&] {
    Statement* stmt = statement(
        "INSERT INTO meta(name, value) VALUES(?1, ?2)"
        " ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    if (stmt == nullptr) return failed(sqlite3_errcode(db_));
    ResetOnExit reset(*stmt);
    stmt->bind_text(1, setting_row(name));
    stmt->bind_text(2, value);
    const int rc = stmt->step();
    return rc == SQLITE_DONE ? Status::kOk : failed(rc);
  });
}

Status SqliteStore::remove_setting(const std::string& name) {
  return write([&] {
    Statement* stmt = statement("DELETE FROM meta WHERE name = ?1");
    if (stmt == nullptr) return failed(sqlite3_errcode(db_));
    ResetOnExit reset(*stmt);
    stmt->bind_text(1, setting_row(name));
    const int rc = stmt->step();
    return rc == SQLITE_DONE ? Status::kOk : failed(rc);
  });
}

// ---- Transactions ----

int SqliteStore::begin_write() {
  end_scan();
  end_read();  // a write ends a moment of reading first
  const int rc = exec("BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return rc;
  write_open_ = true;
  // Another program may have written since our last transaction: nothing is known yet.
  next_number_ = -1;
  have_free_ = -1;
  if (format_ < kFormatVersion) {
    // A file used as it is in an older format may have been brought up to date by another
    // program since: from then on the count and the history it keeps are kept here too.
    int64_t version = 0;
    if (query_number("PRAGMA user_version", &version) == SQLITE_ROW && version == kFormatVersion) {
      format_ = kFormatVersion;
    }
  }
  if (format_ >= kCountedFormat) {
    record_count_ = -1;
    count_in_file_ = -1;
  }
  return SQLITE_OK;
}

Status SqliteStore::commit_write() {
  end_scan();
  int rc = restore_keys();
  if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
    const Status status = refuse(Status::kDuplicate, "a unique key would hold a value twice");
    rollback_write();
    return status;
  }
  if (rc == SQLITE_OK && format_ >= kCountedFormat && record_count_ >= 0 &&
      record_count_ != count_in_file_) {
    Statement* put = statement("UPDATE record_count SET n = ?1");
    rc = put == nullptr ? sqlite3_errcode(db_) : put->run({record_count_});
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (rc == SQLITE_OK) rc = exec("COMMIT");
  if (rc != SQLITE_OK) {
    const Status status = failed(rc);
    rollback_write();
    return status;
  }
  end_deferral();
  write_open_ = false;
  count_in_file_ = record_count_;
  if (format_ >= kCountedFormat) forget_cache();  // from now on another program may write
  return Status::kOk;
}

void SqliteStore::rollback_write() {
  end_scan();
  end_deferral();
  if (sqlite3_get_autocommit(db_) == 0) exec("ROLLBACK");
  write_open_ = false;
  forget_cache();
  if ((last_rc_ & 0xFF) == SQLITE_FULL) give_back_log();
}

// Work that filled the disk has grown the log with pages that were never committed, and the
// log keeps its length: the committed pages go into the file and the log is cut to nothing, so
// that the room is there again for what comes next (the undoing of a move, say). Only when no
// other program reads the file at this moment (nothing is waited for): otherwise the log stays.
void SqliteStore::give_back_log() {
  last_rc_ = SQLITE_OK;
  sqlite3_busy_timeout(db_, 0);
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db_, options_.lock_wait_ms);
}

Status SqliteStore::begin() {
  if (options_.read_only) return refuse(Status::kDenied, "opened for reading only");
  if (write_open_) return refuse(Status::kFailed, "a transaction is open already");
  const int rc = begin_write();
  return rc == SQLITE_OK ? Status::kOk : failed(rc);
}

Status SqliteStore::commit() {
  if (!in_transaction()) {
    if (write_open_) rollback_write();  // ended by a failure of the storage
    return refuse(Status::kFailed, "no transaction to commit");
  }
  return commit_write();
}

Status SqliteStore::rollback() {
  rollback_write();
  return Status::kOk;
}

bool SqliteStore::in_transaction() const {
  return write_open_ && sqlite3_get_autocommit(db_) == 0;
}

void SqliteStore::bulk_hint(bool bulk) {
  // Bulk work keeps more of the key indexes in memory (adds into a key's middle read its pages
  // back); everything else reads through a small one. Two files in bulk work at once (a move)
  // stay well inside what a program may hold; many adds in no order defer their keys instead.
  exec(bulk ? "PRAGMA cache_size = -8192" : "PRAGMA cache_size = -1024");
}

void SqliteStore::forget_cache() {
  end_scan();
  next_number_ = -1;
  have_free_ = -1;
  record_count_ = -1;
  count_in_file_ = -1;
}

}  // namespace runtime::internal
