// Refilling an index snapshot fast: the entries are read from the records and sorted in memory;
// when the snapshot already holds most of them only the differences are written, otherwise
// they are handed to SQLite as one INSERT ... SELECT from a row source (an SQLite table-valued
// function over the sorted array), which costs far less than sorting inside SQLite or inserting
// the entries one statement at a time. Internal to the keyed file services.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

namespace runtime::detail {

// Makes the row source known to a connection. SQLITE_OK or the failure.
int register_row_source(sqlite3* db);

// Runs select_sql (yielding `width` integer columns), sorts its rows ascending and makes
// `table` (which has exactly those columns, its primary key in that order) hold exactly those
// rows, inside the caller's transaction. When the table already holds most of them (an index
// rebuilt again after a few changes) only the differences are written; otherwise it is emptied
// and refilled in one statement. *entries comes in as the number of rows expected (room is made
// for them) and goes out as the number the table holds. SQLITE_DONE on success; SQLITE_TOOBIG
// when the width is beyond what is supported here (the caller then sorts in SQL; the table is
// untouched); else the failure.
int fill_sorted(sqlite3* db, const std::string& select_sql, const std::string& table, int width,
                int64_t* entries);

}  // namespace runtime::detail
