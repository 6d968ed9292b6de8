// The row source "vnx_rows(?1)": an eponymous SQLite virtual table whose one hidden argument is
// a pointer (bound with sqlite3_bind_pointer) to an array of sorted rows in this process.
#include "runtime/sorted_rows.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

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

template <int W>
int fill(sqlite3* db, const std::string& select_sql, const std::string& table, int64_t* entries) {
  std::vector<std::array<int64_t, W>> rows;
  rows.reserve(static_cast<size_t>(std::max<int64_t>(*entries, 0)));
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, select_sql.c_str(), -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::array<int64_t, W> row;
    for (int i = 0; i < W; ++i) row[static_cast<size_t>(i)] = sqlite3_column_int64(stmt, i);
    rows.push_back(row);
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) return rc;
  std::sort(rows.begin(), rows.end());

  std::string columns;
  for (int i = 0; i < W; ++i) columns += (i ? ", c" : "c") + std::to_string(i);
  std::string insert = "INSERT INTO " + table + " SELECT " + columns + " FROM vnx_rows(?1)";
  rc = sqlite3_prepare_v2(db, insert.c_str(), -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  Rows source{rows.data(), rows.size(), W, &value_of<W>};
  sqlite3_bind_pointer(stmt, 1, &source, kPointerType, nullptr);
  rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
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
