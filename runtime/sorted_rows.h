// Filling an index snapshot fast: the entries are read from the records, sorted in memory and
// handed to SQLite as one INSERT ... SELECT from a row source (an SQLite table-valued function
// over the sorted array), which costs far less than sorting inside SQLite or inserting the
// entries one statement at a time. Internal to the keyed file services.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

namespace runtime::detail {

// Makes the row source known to a connection. SQLITE_OK or the failure.
int register_row_source(sqlite3* db);

// Runs select_sql (yielding `width` integer columns), sorts its rows ascending and inserts them
// into `table` (which has exactly those columns), inside the caller's transaction. *entries
// comes in as the number of rows expected (room is made for them) and goes out as the number
// inserted. SQLITE_DONE on success; SQLITE_TOOBIG when the width is beyond what is
// supported here (the caller then sorts in SQL); else the failure.
int fill_sorted(sqlite3* db, const std::string& select_sql, const std::string& table, int width,
                int64_t* entries);

}  // namespace runtime::detail
