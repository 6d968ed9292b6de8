// The SQL text both stores read by: lists of columns, numbered placeholders in the store's own
// mark ('?' for SQLite, '$' for PostgreSQL) and the statement that finds one entry of an order
// from a position. Both servers compare row values alike, so one text serves both.
#pragma once

#include <string>
#include <vector>

#include "runtime/storage/store.h"

namespace runtime::store {

// "a, b, c" (each part followed by suffix).
std::string sql_list(const std::vector<std::string>& parts, const std::string& suffix = "");

// "?first, ?first+1, ..." (count of them), with '$' or '?' as mark.
std::string sql_placeholders(int first, int count, char mark = '?');

// The columns, record number and record bytes of an order, and where it reads them from.
struct SqlOrder {
  const std::string& source;
  const std::vector<std::string>& cols;
  const std::string& recno;
  const std::string& data;
};

// SELECT cols, recno, data of the entry `offset` (parameter 1) past the position of the seek:
// after, before or from the whole position (parameters 2 ... 1 + cols), or at, at or before and
// at or after the value of its first m columns (parameters 2 ... 1 + m; none when m is 0).
std::string seek_sql(const SqlOrder& o, Seek seek, int m, char mark);

}  // namespace runtime::store
