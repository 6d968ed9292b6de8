// The cursor of a keyed file's storage: reading on in one order through one open query. The
// answers are those of the single query "the first entry after this one" (Store::find with
// Seek::kAfter): the open query is that same query without its limit, stepped forward.
#include <sqlite3.h>

#include <cstring>

#include "runtime/sqlite_store.h"

namespace runtime::detail {

void Store::end_cursor() {
  if (cursor_.stmt != nullptr) sqlite3_reset(cursor_.stmt);
  cursor_.order = -2;
  cursor_.stmt = nullptr;
  cursor_.at_end = false;
}

// Steps the open query once: the row becomes ahead, or at_end. SQLITE_OK or the failure.
int Store::step_cursor() {
  int rc = sqlite3_step(cursor_.stmt);
  if (rc == SQLITE_DONE) {
    cursor_.at_end = true;
    return SQLITE_OK;
  }
  if (rc != SQLITE_ROW) return rc;
  const Order& o = shape_.orders[cursor_.order + 1];
  const int n = static_cast<int>(o.cols.size());
  cursor_.ahead.cols.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    cursor_.ahead.cols[static_cast<size_t>(i)] = sqlite3_column_int64(cursor_.stmt, i);
  }
  cursor_.ahead.recno = sqlite3_column_int64(cursor_.stmt, n);
  if (sqlite3_column_bytes(cursor_.stmt, n + 1) != def_.record_length) return SQLITE_CORRUPT;
  cursor_.ahead_record.resize(static_cast<size_t>(def_.record_length));
  std::memcpy(cursor_.ahead_record.data(), sqlite3_column_blob(cursor_.stmt, n + 1),
              static_cast<size_t>(def_.record_length));
  cursor_.at_end = false;
  return SQLITE_OK;
}

int Store::find_after(int order, const std::vector<int64_t>& from, Entry* entry, uint8_t* record) {
  const bool same_order = cursor_.order == order && cursor_.stmt != nullptr;
  if (same_order && !cursor_.at_end && from == cursor_.ahead.cols) {
    // Reading on: the entry ahead becomes the anchor and the query steps once more.
    cursor_.anchor = cursor_.ahead.cols;
    int rc = step_cursor();
    if (rc != SQLITE_OK) {
      end_cursor();
      return rc;
    }
  } else if (!(same_order && from == cursor_.anchor)) {
    end_cursor();
    auto it = cursor_statements_.find(order);
    sqlite3_stmt* stmt = it == cursor_statements_.end() ? nullptr : it->second;
    if (stmt == nullptr) {
      const Order& o = shape_.orders[order + 1];
      std::string cols;
      std::string marks;
      for (size_t i = 0; i < o.cols.size(); ++i) {
        cols += (i ? ", " : "") + o.cols[i];
        marks += (i ? ", ?" : "?") + std::to_string(i + 1);
      }
      std::string sql = "SELECT " + cols + ", " + o.recno + ", " + o.data + " FROM " + o.source +
                        " WHERE (" + cols + ") > (" + marks + ") ORDER BY " + cols;
      if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
          SQLITE_OK) {
        return sqlite3_errcode(db_);
      }
      cursor_statements_[order] = stmt;
    }
    for (size_t i = 0; i < from.size(); ++i) {
      sqlite3_bind_int64(stmt, static_cast<int>(i) + 1, from[i]);
    }
    cursor_.order = order;
    cursor_.stmt = stmt;
    cursor_.anchor = from;
    int rc = step_cursor();
    if (rc != SQLITE_OK) {
      end_cursor();
      return rc;
    }
  }
  if (cursor_.at_end) return SQLITE_DONE;
  *entry = cursor_.ahead;
  if (record != nullptr) {
    std::memcpy(record, cursor_.ahead_record.data(), static_cast<size_t>(def_.record_length));
  }
  return SQLITE_ROW;
}

}  // namespace runtime::detail
