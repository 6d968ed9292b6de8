// The row source "vnx_rows(?1)": an eponymous SQLite virtual table whose one hidden argument is
// a pointer (bound with sqlite3_bind_pointer) to an array of sorted rows in this process.
#include "runtime/sorted_rows.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "runtime/sqlite_statement.h"

namespace runtime::detail {
namespace {

constexpr int kMaxWidth = 8;
constexpr const char* kPointerType = "vnx_rows";

// What the bound pointer points at.
struct Rows {
  const void* data = nullptr;
  size_t count = 0;
  int width = 0;
  int64_t (*value)(const void* data, size_t row, int column) = nullptr;
};

struct Cursor {
  sqlite3_vtab_cursor base;
  const Rows* rows = nullptr;
  size_t row = 0;
};

int x_connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** vtab, char**) {
  int rc =
      sqlite3_declare_vtab(db, "CREATE TABLE x(c0, c1, c2, c3, c4, c5, c6, c7, source HIDDEN)");
  if (rc != SQLITE_OK) return rc;
  *vtab = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
  if (*vtab == nullptr) return SQLITE_NOMEM;
  std::memset(*vtab, 0, sizeof(sqlite3_vtab));
  return SQLITE_OK;
}

int x_disconnect(sqlite3_vtab* vtab) {
  sqlite3_free(vtab);
  return SQLITE_OK;
}

// Only a scan with the source given is possible.
int x_best_index(sqlite3_vtab*, sqlite3_index_info* info) {
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.iColumn == kMaxWidth && c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.usable) {
      info->aConstraintUsage[i].argvIndex = 1;
      info->aConstraintUsage[i].omit = 1;
      info->estimatedCost = 1;
      return SQLITE_OK;
    }
  }
  return SQLITE_CONSTRAINT;
}

int x_open(sqlite3_vtab*, sqlite3_vtab_cursor** cursor) {
  auto* c = new Cursor{};
  *cursor = &c->base;
  return SQLITE_OK;
}

int x_close(sqlite3_vtab_cursor* cursor) {
  delete reinterpret_cast<Cursor*>(cursor);
  return SQLITE_OK;
}

int x_filter(sqlite3_vtab_cursor* cursor, int, const char*, int argc, sqlite3_value** argv) {
  auto* c = reinterpret_cast<Cursor*>(cursor);
  c->rows =
      argc > 0 ? static_cast<const Rows*>(sqlite3_value_pointer(argv[0], kPointerType)) : nullptr;
  c->row = 0;
  return SQLITE_OK;
}

int x_next(sqlite3_vtab_cursor* cursor) {
  ++reinterpret_cast<Cursor*>(cursor)->row;
  return SQLITE_OK;
}

int x_eof(sqlite3_vtab_cursor* cursor) {
  auto* c = reinterpret_cast<Cursor*>(cursor);
  return c->rows == nullptr || c->row >= c->rows->count;
}

int x_column(sqlite3_vtab_cursor* cursor, sqlite3_context* ctx, int column) {
  auto* c = reinterpret_cast<Cursor*>(cursor);
  if (column < c->rows->width) {
    sqlite3_result_int64(ctx, c->rows->value(c->rows->data, c->row, column));
  } else {
    sqlite3_result_null(ctx);
  }
  return SQLITE_OK;
}

int x_rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
  *rowid = static_cast<sqlite3_int64>(reinterpret_cast<Cursor*>(cursor)->row);
  return SQLITE_OK;
}

sqlite3_module make_module() {
  sqlite3_module m{};
  m.xConnect = x_connect;  // no xCreate: usable only as vnx_rows(...)
  m.xBestIndex = x_best_index;
  m.xDisconnect = x_disconnect;
  m.xOpen = x_open;
  m.xClose = x_close;
  m.xFilter = x_filter;
  m.xNext = x_next;
  m.xEof = x_eof;
  m.xColumn = x_column;
  m.xRowid = x_rowid;
  return m;
}

const sqlite3_module kModule = make_module();

template <int W>
int64_t value_of(const void* data, size_t row, int column) {
  return static_cast<const std::array<int64_t, W>*>(data)[row][static_cast<size_t>(column)];
}

// Fills the empty table from the sorted rows in one statement.
template <int W>
int insert_all(sqlite3* db, const std::vector<std::array<int64_t, W>>& rows,
               const std::string& table) {
  std::string columns;
  for (int i = 0; i < W; ++i) columns += (i ? ", c" : "c") + std::to_string(i);
  const std::string insert = "INSERT INTO " + table + " SELECT " + columns + " FROM vnx_rows(?1)";
  Statement s(db, insert);
  if (!s.ok()) return s.prepare_rc();
  Rows source{rows.data(), rows.size(), W, &value_of<W>};
  sqlite3_bind_pointer(s.get(), 1, &source, kPointerType, nullptr);
  return s.step();
}

// Runs a prepared statement once with the row's values bound to ?1 ... ?W.
template <int W>
int run_with(Statement& stmt, const std::array<int64_t, W>& row) {
  for (int i = 0; i < W; ++i) stmt.bind(i + 1, row[static_cast<size_t>(i)]);
  const int rc = stmt.step();
  stmt.reset();
  return rc;
}

// Brings the table to the sorted rows by writing only the differences: the table is read in its
// own order beside the rows, entries it holds that the rows lack are deleted and rows it lacks
// are inserted. SQLITE_DONE; SQLITE_FULL when the differences are too many for that to pay (the
// table is left as it was and the caller refills it whole); else the failure.
template <int W>
int write_differences(sqlite3* db, const std::vector<std::array<int64_t, W>>& rows,
                      const std::string& table) {
  std::string columns, marks;
  {
    Statement names(db, "SELECT * FROM " + table);
    if (!names.ok()) return names.prepare_rc();
    if (sqlite3_column_count(names.get()) != W) return SQLITE_MISMATCH;
    for (int i = 0; i < W; ++i) {
      columns += (i ? ", " : "") + std::string(sqlite3_column_name(names.get(), i));
      marks += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
  }
  Statement read(db, "SELECT " + columns + " FROM " + table + " ORDER BY " + columns);
  if (!read.ok()) return read.prepare_rc();

  // More differences than this and a refill costs less.
  const size_t limit = rows.size() / 4 + 16;
  std::vector<std::array<int64_t, W>> gone, added;
  size_t next = 0;
  int rc;
  while ((rc = read.step()) == SQLITE_ROW) {
    std::array<int64_t, W> held;
    for (int i = 0; i < W; ++i) held[static_cast<size_t>(i)] = read.column_int(i);
    while (next < rows.size() && rows[next] < held) {
      added.push_back(rows[next++]);
      if (gone.size() + added.size() > limit) return SQLITE_FULL;
    }
    if (next < rows.size() && rows[next] == held) {
      ++next;
    } else {
      gone.push_back(held);
    }
    if (gone.size() + added.size() > limit) return SQLITE_FULL;
  }
  if (rc != SQLITE_DONE) return rc;
  if (gone.size() + added.size() + (rows.size() - next) > limit) return SQLITE_FULL;
  added.insert(added.end(), rows.begin() + static_cast<std::ptrdiff_t>(next), rows.end());
  read = Statement();  // the read ends before the writes

  Statement erase(db, "DELETE FROM " + table + " WHERE (" + columns + ") = (" + marks + ")");
  if (!erase.ok()) return erase.prepare_rc();
  Statement insert(db, "INSERT INTO " + table + "(" + columns + ") VALUES(" + marks + ")");
  if (!insert.ok()) return insert.prepare_rc();
  for (const auto& row : gone) {
    if ((rc = run_with<W>(erase, row)) != SQLITE_DONE) return rc;
  }
  for (const auto& row : added) {
    if ((rc = run_with<W>(insert, row)) != SQLITE_DONE) return rc;
  }
  return SQLITE_DONE;
}

template <int W>
int fill(sqlite3* db, const std::string& select_sql, const std::string& table, int64_t* entries) {
  std::vector<std::array<int64_t, W>> rows;
  rows.reserve(static_cast<size_t>(std::max<int64_t>(*entries, 0)));
  {
    Statement select(db, select_sql);
    if (!select.ok()) return select.prepare_rc();
    int rc;
    while ((rc = select.step()) == SQLITE_ROW) {
      std::array<int64_t, W> row;
      for (int i = 0; i < W; ++i) row[static_cast<size_t>(i)] = select.column_int(i);
      rows.push_back(row);
    }
    if (rc != SQLITE_DONE) return rc;
  }
  std::sort(rows.begin(), rows.end());
  int rc = write_differences<W>(db, rows, table);
  if (rc == SQLITE_FULL) {
    rc = sqlite3_exec(db, ("DELETE FROM " + table).c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = insert_all<W>(db, rows, table);
  }
  if (rc != SQLITE_DONE) return rc;
  *entries = static_cast<int64_t>(rows.size());
  return SQLITE_DONE;
}

}  // namespace

int register_row_source(sqlite3* db) {
  return sqlite3_create_module_v2(db, "vnx_rows", &kModule, nullptr, nullptr);
}

int fill_sorted(sqlite3* db, const std::string& select_sql, const std::string& table, int width,
                int64_t* entries) {
  switch (width) {
    case 1:
      return fill<1>(db, select_sql, table, entries);
    case 2:
      return fill<2>(db, select_sql, table, entries);
    case 3:
      return fill<3>(db, select_sql, table, entries);
    case 4:
      return fill<4>(db, select_sql, table, entries);
    case 5:
      return fill<5>(db, select_sql, table, entries);
    case 6:
      return fill<6>(db, select_sql, table, entries);
    case 7:
      return fill<7>(db, select_sql, table, entries);
    case 8:
      return fill<8>(db, select_sql, table, entries);
    default:
      return SQLITE_TOOBIG;
  }
}

}  // namespace runtime::detail
