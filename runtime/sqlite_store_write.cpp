// Writing a keyed file's SQLite storage: new record numbers, adds, changes and deletes with
// their key columns, the transactions and the record count written with them. Every write first
// closes the read-ahead, so that reading on afterwards sees what was written.
//
// Each write is one statement that either changes what it should or, refused (a duplicate key
// value, a record that is gone), changes nothing, so that bulk work needs no savepoint a step:
// SQLite undoes a refused statement by itself. A write that takes or gives back a free number
// runs a second statement; should that one fail the caller rolls everything back.
#include <sqlite3.h>

#include "runtime/packed.h"
#include "runtime/sqlite_store.h"

namespace runtime::detail {

int Store::exec(const char* sql) {
  Statement* stmt = statement(sql);
  if (stmt == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset(*stmt);
  int rc = stmt->step();
  while (rc == SQLITE_ROW) rc = stmt->step();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void Store::bind_columns(Statement& stmt, int first, const uint8_t* record, int64_t recno) {
  int i = first;
  for (const KeyComponent& c : shape_.columns) {
    stmt.bind(i++, unpack_decimal(record + c.offset, c.digits));
  }
  if (shape_.has_rn) stmt.bind(i, recno);
}

// The lowest free number when reclaiming, else one past the highest ever used.
int Store::new_number(int64_t* recno, bool* from_free) {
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

int Store::insert(const uint8_t* record, int64_t* recno) {
  end_scan();
  int64_t count = 0;
  int rc = this->count(&count);  // known before the transaction changes it
  if (rc != SQLITE_OK) return rc;
  int64_t number = 0;
  bool from_free = false;
  rc = new_number(&number, &from_free);
  if (rc != SQLITE_OK) return rc;
  if (insert_ == nullptr && (insert_ = statement(insert_sql_)) == nullptr) {
    return sqlite3_errcode(db_);
  }
  {
    ResetOnExit reset(*insert_);
    insert_->bind(1, number);
    insert_->bind_blob(2, record, def_.record_length);
    bind_columns(*insert_, 3, record, number);
    rc = insert_->step();
    if (rc != SQLITE_DONE) return (rc & 0xFF) == SQLITE_CONSTRAINT ? SQLITE_CONSTRAINT : rc;
  }
  if (from_free) {
    Statement* take = statement("DELETE FROM free_numbers WHERE recno = ?1");
    if (take == nullptr) return sqlite3_errcode(db_);
    ResetOnExit reset(*take);
    take->bind(1, number);
    rc = take->step();
    if (rc != SQLITE_DONE) return rc;
  } else {
    ++next_number_;
  }
  ++record_count_;
  *recno = number;
  return SQLITE_DONE;
}

int Store::update(int64_t recno, const uint8_t* record) {
  end_scan();
  if (update_ == nullptr && (update_ = statement(update_sql_)) == nullptr) {
    return sqlite3_errcode(db_);
  }
  ResetOnExit reset(*update_);
  update_->bind(1, recno);
  update_->bind_blob(2, record, def_.record_length);
  int i = 3;
  for (const KeyComponent& c : shape_.columns) {
    update_->bind(i++, unpack_decimal(record + c.offset, c.digits));
  }
  int rc = update_->step();
  if (rc != SQLITE_DONE) return (rc & 0xFF) == SQLITE_CONSTRAINT ? SQLITE_CONSTRAINT : rc;
  return sqlite3_changes(db_) == 0 ? SQLITE_NOTFOUND : SQLITE_DONE;
}

int Store::remove(int64_t recno) {
  end_scan();
  int64_t count = 0;
  int rc = this->count(&count);
  if (rc != SQLITE_OK) return rc;
  Statement* stmt = statement("DELETE FROM records WHERE recno = ?1");
  if (stmt == nullptr) return sqlite3_errcode(db_);
  {
    ResetOnExit reset(*stmt);
    stmt->bind(1, recno);
    rc = stmt->step();
    if (rc != SQLITE_DONE) return rc;
    if (sqlite3_changes(db_) == 0) return SQLITE_NOTFOUND;
  }
  // Without reclaiming the table still keeps the number, so that it is never handed out again.
  Statement* keep = statement("INSERT OR IGNORE INTO free_numbers(recno) VALUES(?1)");
  if (keep == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset(*keep);
  keep->bind(1, recno);
  rc = keep->step();
  if (rc != SQLITE_DONE) return rc;
  --record_count_;
  have_free_ = 1;
  return SQLITE_DONE;
}

int Store::begin_write() {
  end_scan();
  const int rc = exec("BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return rc;
  write_open_ = true;
  if (format_ < kFormatVersion) {
    // A file used as it is in its older format may have been brought up to date by another
    // program since: from then on the count it keeps is kept here too.
    int64_t version = 0;
    if (query_number("PRAGMA user_version", &version) == SQLITE_ROW && version == kFormatVersion) {
      format_ = kFormatVersion;
      forget_cache();
    }
  }
  return SQLITE_OK;
}

int Store::commit() {
  end_scan();
  if (format_ >= kFormatVersion && record_count_ >= 0 && record_count_ != count_in_file_) {
    Statement* put = statement("UPDATE record_count SET n = ?1");
    if (put == nullptr) return sqlite3_errcode(db_);
    const int rc = put->run({record_count_});
    if (rc != SQLITE_DONE) return rc;
  }
  const int rc = exec("COMMIT");
  if (rc != SQLITE_OK) return rc;
  write_open_ = false;
  count_in_file_ = record_count_;
  return SQLITE_OK;
}

void Store::rollback() {
  end_scan();
  if (sqlite3_get_autocommit(db_) == 0) exec("ROLLBACK");
  write_open_ = false;
  forget_cache();
}

bool Store::in_transaction() const { return write_open_ && sqlite3_get_autocommit(db_) == 0; }

void Store::use_bulk_cache(bool bulk) {
  // Bulk work keeps the key indexes of a large file in memory (a million random inserts into a
  // key spill and crawl with a small cache); everything else reads through a small one.
  exec(bulk ? "PRAGMA cache_size = -32768" : "PRAGMA cache_size = -1024");
}

void Store::forget_cache() {
  end_scan();
  record_count_ = -1;
  count_in_file_ = -1;
  next_number_ = -1;
  have_free_ = -1;
}

}  // namespace runtime::detail
