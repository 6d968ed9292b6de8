// Refilling an index snapshot in memory: one scan of the records for the index's columns, a
// sort here, and only the entries that differ from the snapshot written. SQLite's own sort of
// the same rows takes several times as long, and refilling the whole table rewrites it all. Used
// when the entries fit a fixed memory budget and every value fits 32 bits (always so for dates,
// codes and record numbers); otherwise the caller lets SQLite sort, spilling to a temporary file,
// so that memory stays flat for any file.
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "runtime/sqlite_store.h"

namespace runtime::detail {
namespace {

constexpr int64_t kBudgetBytes = 48 << 20;

struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

// Reads the scan's rows and sorts them, then brings the snapshot to exactly those rows: the
// entries it holds (read in their order by `held`) are compared with the sorted rows, and only
// the differences are written (`erase` and `insert`), so a rebuild of an index that is already
// current writes nothing. SQLITE_DONE when done, SQLITE_TOOBIG when a value does not fit 32 bits
// (nothing written), else the failure.
template <int M>
int sort_and_write(sqlite3_stmt* scan, sqlite3_stmt* held, sqlite3_stmt* erase,
                   sqlite3_stmt* insert, int64_t expected, int64_t* written) {
  using Row = std::array<int32_t, M>;
  std::vector<Row> rows;
  rows.reserve(static_cast<size_t>(expected));
  int rc;
  while ((rc = sqlite3_step(scan)) == SQLITE_ROW) {
    Row row;
    for (int i = 0; i < M; ++i) {
      int64_t v = sqlite3_column_int64(scan, i);
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        return SQLITE_TOOBIG;
      }
      row[static_cast<size_t>(i)] = static_cast<int32_t>(v);
    }
    rows.push_back(row);
  }
  if (rc != SQLITE_DONE) return rc;
  std::sort(rows.begin(), rows.end());
  auto write = [](sqlite3_stmt* stmt, const std::array<int64_t, M>& values) {
    for (int i = 0; i < M; ++i) sqlite3_bind_int64(stmt, i + 1, values[static_cast<size_t>(i)]);
    int step = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return step;
  };
  auto wide = [](const Row& row) {
    std::array<int64_t, M> values;
    for (int i = 0; i < M; ++i) values[static_cast<size_t>(i)] = row[static_cast<size_t>(i)];
    return values;
  };
  // The held entries are read first and the differences written after, so that no write
  // happens under the open read of the snapshot; the differences are few when the index is
  // nearly current, and at most the whole index otherwise.
  std::vector<Row> gone;
  std::vector<uint32_t> missing;
  size_t next = 0;
  while ((rc = sqlite3_step(held)) == SQLITE_ROW) {
    Row entry;
    for (int i = 0; i < M; ++i) {
      int64_t v = sqlite3_column_int64(held, i);
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        sqlite3_reset(held);
        return SQLITE_TOOBIG;
      }
      entry[static_cast<size_t>(i)] = static_cast<int32_t>(v);
    }
    while (next < rows.size() && rows[next] < entry)
      missing.push_back(static_cast<uint32_t>(next++));
    if (next < rows.size() && rows[next] == entry) {
      ++next;
    } else {
      gone.push_back(entry);
    }
  }
  if (rc != SQLITE_DONE) return rc;
  sqlite3_reset(held);
  while (next < rows.size()) missing.push_back(static_cast<uint32_t>(next++));
  for (const Row& entry : gone) {
    if ((rc = write(erase, wide(entry))) != SQLITE_DONE) return rc;
  }
  for (uint32_t i : missing) {
    if ((rc = write(insert, wide(rows[i]))) != SQLITE_DONE) return rc;
  }
  *written = static_cast<int64_t>(rows.size());
  return SQLITE_DONE;
}

}  // namespace

int Store::rebuild_in_memory(int order, bool* handled) {
  *handled = false;
  const KeyDef& key = def_.keys[static_cast<size_t>(order)];
  const int m = static_cast<int>(key.components.size()) + 1;
  int64_t records = 0;
  int rc = count(-1, &records);
  if (rc != SQLITE_OK) return rc;
  // The sorted rows, the entries gone from the snapshot and the numbers of the missing ones.
  if (m > 6 || records * (m * 8 + 4) > kBudgetBytes) return SQLITE_OK;
  const std::string n = std::to_string(order);
  std::string cols;
  std::string marks;
  for (int i = 0; i < m; ++i) {
    cols += (i ? ", " : "") + (i + 1 < m ? shape_.column_of(key.components[static_cast<size_t>(i)])
                                         : std::string("recno"));
    marks += (i ? ", ?" : "?") + std::to_string(i + 1);
  }
  std::string index_cols;
  for (int i = 0; i < m; ++i) {
    index_cols += (i ? ", " : "") + (i + 1 < m ? "k" + std::to_string(i) : std::string("recno"));
  }
  Statement scan;
  Statement held;
  Statement erase;
  Statement insert;
  const std::string sql[] = {
      "SELECT " + cols + " FROM records",
      "SELECT " + index_cols + " FROM index_" + n + " ORDER BY " + index_cols,
      "DELETE FROM index_" + n + " WHERE (" + index_cols + ") = (" + marks + ")",
      "INSERT INTO index_" + n + " VALUES(" + marks + ")",
  };
  sqlite3_stmt** stmts[] = {&scan.stmt, &held.stmt, &erase.stmt, &insert.stmt};
  for (int i = 0; i < 4; ++i) {
    if (sqlite3_prepare_v2(db_, sql[i].c_str(), -1, stmts[i], nullptr) != SQLITE_OK) {
      return sqlite3_errcode(db_);
    }
  }
  int64_t written = 0;
  auto run = [&](auto rows) {
    return sort_and_write<decltype(rows)::value>(scan.stmt, held.stmt, erase.stmt, insert.stmt,
                                                 records, &written);
  };
  switch (m) {
    case 2:
      rc = run(std::integral_constant<int, 2>{});
      break;
    case 3:
      rc = run(std::integral_constant<int, 3>{});
      break;
    case 4:
      rc = run(std::integral_constant<int, 4>{});
      break;
    case 5:
      rc = run(std::integral_constant<int, 5>{});
      break;
    default:
      rc = run(std::integral_constant<int, 6>{});
      break;
  }
  if (rc == SQLITE_TOOBIG) return SQLITE_OK;  // not handled: SQLite sorts
  *handled = true;
  if (rc != SQLITE_DONE) return rc;
  entry_counts_[static_cast<size_t>(order)] = written;
  return SQLITE_DONE;
}

}  // namespace runtime::detail
