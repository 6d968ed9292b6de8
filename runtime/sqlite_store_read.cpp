// Reading a keyed file's SQLite storage: the kept positional queries of every order, the forward
// scan that serves reading on, reads by record number and the counts.
#include <sqlite3.h>

#include <cstring>

#include "runtime/packed.h"
#include "runtime/sqlite_store.h"

namespace runtime::detail {

int Store::columns(int order) const { return static_cast<int>(shape_.order(order).cols.size()); }
int Store::components(int order) const { return shape_.order(order).components; }
bool Store::is_index(int order) const { return shape_.order(order).index; }

std::vector<int64_t> Store::key_value(int order, const uint8_t* record) const {
  std::vector<int64_t> value;
  if (order < 0) return value;
  for (const KeyComponent& c : def_.keys[static_cast<size_t>(order)].components) {
    value.push_back(unpack_decimal(record + c.offset, c.digits));
  }
  return value;
}

Statement* Store::statement(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return &it->second;
  Statement stmt(db_, sql, Statement::Life::kKept);
  if (!stmt.ok()) return nullptr;
  return &statements_.emplace(sql, std::move(stmt)).first->second;
}

int Store::query_number(const std::string& sql, int64_t* value) {
  Statement* stmt = statement(sql);
  if (stmt == nullptr) return sqlite3_errcode(db_);
  return stmt->number(value);
}

Statement* Store::find_statement(int order, Seek seek, int m) {
  int id = ((order + 1) * 16 + static_cast<int>(seek)) * 32 + m;
  auto it = finds_.find(id);
  if (it != finds_.end()) return &it->second;
  const Order& o = shape_.order(order);
  std::vector<std::string> value_cols(o.cols.begin(), o.cols.begin() + m);
  int n = static_cast<int>(o.cols.size());
  std::string where;
  switch (seek) {
    case Seek::kFirst:
    case Seek::kLast:
      break;
    case Seek::kAfter:
      where = "(" + sql_list(o.cols) + ") > (" + sql_placeholders(2, n) + ")";
      break;
    case Seek::kBefore:
      where = "(" + sql_list(o.cols) + ") < (" + sql_placeholders(2, n) + ")";
      break;
    case Seek::kFrom:
      where = "(" + sql_list(o.cols) + ") >= (" + sql_placeholders(2, n) + ")";
      break;
    case Seek::kAtOrAfter:
    case Seek::kAtOrBefore:
    case Seek::kEqual:
      if (m > 0) {
        const char* op = seek == Seek::kAtOrAfter ? ">=" : seek == Seek::kAtOrBefore ? "<=" : "=";
        where = "(" + sql_list(value_cols) + ") " + op + " (" + sql_placeholders(2, m) + ")";
      }
      break;
  }
  bool backwards = seek == Seek::kLast || seek == Seek::kBefore || seek == Seek::kAtOrBefore;
  std::string sql = "SELECT " + sql_list(o.cols) + ", " + o.recno + ", " + o.data + " FROM " +
                    o.source + (where.empty() ? "" : " WHERE " + where) + " ORDER BY " +
                    sql_list(o.cols, backwards ? " DESC" : "") + " LIMIT 1 OFFSET ?1";
  Statement stmt(db_, sql, Statement::Life::kKept);
  if (!stmt.ok()) return nullptr;
  return &finds_.emplace(id, std::move(stmt)).first->second;
}

int Store::find(int order, Seek seek, const std::vector<int64_t>& from, int64_t offset,
                Entry* entry, uint8_t* record) {
  if (seek == Seek::kAfter && offset == 0) return find_after(order, from, entry, record);
  const Order& o = shape_.order(order);
  bool by_value = seek == Seek::kAtOrAfter || seek == Seek::kAtOrBefore || seek == Seek::kEqual;
  int m = by_value ? static_cast<int>(from.size()) : 0;
  if (m > o.components) m = o.components;
  Statement* stmt = find_statement(order, seek, m);
  if (stmt == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset(*stmt);
  stmt->bind(1, offset);
  int bound = seek == Seek::kFirst || seek == Seek::kLast ? 0
              : by_value                                  ? m
                                                          : static_cast<int>(o.cols.size());
  for (int i = 0; i < bound; ++i) stmt->bind(i + 2, from[static_cast<size_t>(i)]);
  int rc = stmt->step();
  if (rc != SQLITE_ROW) return rc;
  int n = static_cast<int>(o.cols.size());
  entry->cols.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) entry->cols[static_cast<size_t>(i)] = stmt->column_int(i);
  entry->recno = stmt->column_int(n);
  if (record != nullptr) {
    if (stmt->column_bytes(n + 1) != def_.record_length) return SQLITE_CORRUPT;
    std::memcpy(record, stmt->column_blob(n + 1), static_cast<size_t>(def_.record_length));
  }
  return SQLITE_ROW;
}

void Store::end_scan() {
  if (scan_ != nullptr) scan_->reset();
  scan_ = nullptr;
}

int Store::take_scan_row(Entry* entry, uint8_t* record) {
  const int n = static_cast<int>(scan_row_.size());
  if (record != nullptr) {
    if (scan_->column_bytes(n + 1) != def_.record_length) {
      end_scan();
      return SQLITE_CORRUPT;
    }
    std::memcpy(record, scan_->column_blob(n + 1), static_cast<size_t>(def_.record_length));
  }
  entry->cols = scan_row_;
  entry->recno = scan_->column_int(n);
  return SQLITE_ROW;
}

int Store::find_after(int order, const std::vector<int64_t>& from, Entry* entry, uint8_t* record) {
  const bool open_here = scan_ != nullptr && scan_order_ == order;
  if (open_here && from == scan_after_) {
    // Asked again for the row the scan stands on (eof, then next).
    if (scan_at_end_) return SQLITE_DONE;
    return take_scan_row(entry, record);
  }
  if (!(open_here && !scan_at_end_ && from == scan_row_)) {
    end_scan();
    auto it = scans_.find(order);
    if (it == scans_.end()) {
      const Order& o = shape_.order(order);
      std::string sql = "SELECT " + sql_list(o.cols) + ", " + o.recno + ", " + o.data + " FROM " +
                        o.source + " WHERE (" + sql_list(o.cols) + ") > (" +
                        sql_placeholders(1, static_cast<int>(o.cols.size())) + ") ORDER BY " +
                        sql_list(o.cols);
      Statement stmt(db_, sql, Statement::Life::kKept);
      if (!stmt.ok()) return sqlite3_errcode(db_);
      it = scans_.emplace(order, std::move(stmt)).first;
    }
    for (size_t i = 0; i < from.size(); ++i) it->second.bind(static_cast<int>(i) + 1, from[i]);
    scan_ = &it->second;
    scan_order_ = order;
  }
  // One step on from the row the scan stood on (or from the fresh start).
  scan_after_ = from;
  const int rc = scan_->step();
  if (rc == SQLITE_DONE) {
    scan_at_end_ = true;
    return SQLITE_DONE;
  }
  if (rc != SQLITE_ROW) {
    end_scan();
    return rc;
  }
  scan_at_end_ = false;
  scan_row_.resize(from.size());
  for (size_t i = 0; i < from.size(); ++i) scan_row_[i] = scan_->column_int(static_cast<int>(i));
  return take_scan_row(entry, record);
}

int Store::read(int64_t recno, uint8_t* record) {
  Statement* stmt = statement("SELECT data FROM records WHERE recno = ?1");
  if (stmt == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset(*stmt);
  stmt->bind(1, recno);
  int rc = stmt->step();
  if (rc != SQLITE_ROW) return rc;
  if (stmt->column_bytes(0) != def_.record_length) return SQLITE_CORRUPT;
  std::memcpy(record, stmt->column_blob(0), static_cast<size_t>(def_.record_length));
  return SQLITE_ROW;
}

int Store::count(int order, int64_t* n) {
  const Order& o = shape_.order(order);
  int64_t* cached = o.index ? &entry_counts_[static_cast<size_t>(order)] : &record_count_;
  if (*cached < 0) {
    std::string sql = o.index ? "SELECT count(*) FROM index_" + std::to_string(order)
                              : std::string("SELECT count(*) FROM records");
    int64_t value = 0;
    int rc = query_number(sql, &value);
    if (rc != SQLITE_ROW) return rc;
    *cached = value;
  }
  *n = *cached;
  return SQLITE_OK;
}

}  // namespace runtime::detail
