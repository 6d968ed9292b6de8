// Writing a keyed file's SQLite storage: new record numbers, adds, changes and deletes with
// their key columns, the rebuild of a key or index, and the transaction statements. Every write
// first closes the forward scan, so that reading on afterwards sees what was written.
#include <sqlite3.h>

#include "runtime/packed.h"
#include "runtime/sorted_rows.h"
#include "runtime/sqlite_store.h"

namespace runtime::detail {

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
  int64_t number = 0;
  bool from_free = false;
  int rc = new_number(&number, &from_free);
  if (rc != SQLITE_OK) return rc;
  Statement* stmt = statement(insert_sql_);
  if (stmt == nullptr) return sqlite3_errcode(db_);
  {
    ResetOnExit reset(*stmt);
    stmt->bind(1, number);
    stmt->bind_blob(2, record, def_.record_length);
    bind_columns(*stmt, 3, record, number);
    rc = stmt->step();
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
  if (record_count_ >= 0) ++record_count_;
  *recno = number;
  return SQLITE_DONE;
}

int Store::update(int64_t recno, const uint8_t* record) {
  end_scan();
  Statement* stmt = statement(update_sql_);
  if (stmt == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset(*stmt);
  stmt->bind(1, recno);
  stmt->bind_blob(2, record, def_.record_length);
  int i = 3;
  for (const KeyComponent& c : shape_.columns) {
    stmt->bind(i++, unpack_decimal(record + c.offset, c.digits));
  }
  int rc = stmt->step();
  if (rc != SQLITE_DONE) return (rc & 0xFF) == SQLITE_CONSTRAINT ? SQLITE_CONSTRAINT : rc;
  return sqlite3_changes(db_) == 0 ? SQLITE_NOTFOUND : SQLITE_DONE;
}

int Store::remove(int64_t recno) {
  end_scan();
  Statement* stmt = statement("DELETE FROM records WHERE recno = ?1");
  if (stmt == nullptr) return sqlite3_errcode(db_);
  {
    ResetOnExit reset(*stmt);
    stmt->bind(1, recno);
    int rc = stmt->step();
    if (rc != SQLITE_DONE) return rc;
    if (sqlite3_changes(db_) == 0) return SQLITE_NOTFOUND;
  }
  // Without reclaiming the table still keeps the number, so that it is never handed out again.
  Statement* keep = statement("INSERT OR IGNORE INTO free_numbers(recno) VALUES(?1)");
  if (keep == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset(*keep);
  keep->bind(1, recno);
  int rc = keep->step();
  if (rc != SQLITE_DONE) return rc;
  if (record_count_ >= 0) --record_count_;
  have_free_ = 1;
  return SQLITE_DONE;
}

int Store::rebuild(int order) {
  end_scan();
  const KeyDef& key = def_.keys[static_cast<size_t>(order)];
  std::string n = std::to_string(order);
  if (!key.is_index) {
    std::string sql = "REINDEX key_" + n;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? SQLITE_DONE : rc;
  }
  std::vector<std::string> record_cols;
  for (const KeyComponent& c : key.components) record_cols.push_back(shape_.column_of(c));
  record_cols.push_back("recno");
  const std::string table = "index_" + n;
  int64_t entries = 0;
  int rc = count(-1, &entries);  // room for every entry at once, so the sort area is made once
  if (rc != SQLITE_OK) return rc;
  rc = fill_sorted(db_, "SELECT " + sql_list(record_cols) + " FROM records", table,
                   static_cast<int>(record_cols.size()), &entries);
  if (rc == SQLITE_TOOBIG) {  // too many components to sort here: let SQLite sort
    std::string sql = "DELETE FROM " + table + "; INSERT INTO " + table + " SELECT " +
                      sql_list(record_cols) + " FROM records ORDER BY " + sql_list(record_cols);
    rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    entries = sqlite3_changes64(db_);
    rc = SQLITE_DONE;
  }
  if (rc != SQLITE_DONE) return rc;
  entry_counts_[static_cast<size_t>(order)] = entries;
  return SQLITE_DONE;
}

int Store::exec(const char* sql) {
  end_scan();
  Statement* stmt = statement(sql);
  if (stmt == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset(*stmt);
  int rc = stmt->step();
  while (rc == SQLITE_ROW) rc = stmt->step();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool Store::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

void Store::forget_cache() {
  end_scan();
  record_count_ = -1;
  entry_counts_.assign(def_.keys.size(), -1);
  next_number_ = -1;
  have_free_ = -1;
}

}  // namespace runtime::detail
