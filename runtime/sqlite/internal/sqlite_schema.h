// The SQLite form of a record layout. A keyed file is one database holding
//  - meta(name, value): the record length and the layout text the file was made with (other
//    name/value rows kept with the file live there too);
//  - records(recno INTEGER PRIMARY KEY, data BLOB, c0, c1, ...[, rn]): each record's exact bytes
//    under its record number, plus one integer column per distinct key component (and rn, a copy
//    of the record number, when a key allows duplicates, so that the tie-break is indexable);
//  - key_<k>: an SQLite index on records per key, UNIQUE for a unique key, kept current;
//  - free_numbers(recno): numbers of deleted records (reused lowest first when reclaiming);
//  - record_count(n): one row, the number of records, written in the transaction of every add
//    and delete, so that the count is known without walking the table;
//  - history(seq, at, person, program, action, detail, recno, before, after, added, removed,
//    digest, undoes): the entries of the file's history (store.h), each written in the
//    transaction of its change.
// An index (a snapshot that changes only when it is built) has no table: it is built in memory
// from the records (runtime/storage/index_snapshot.h), so that building it never writes to the
// file. application_id marks the file as ours and user_version is the format version, 3. Format 2
// had no history; format 1 besides kept each index as a table index_<k>(k0, k1, ..., recno) and
// no count. Both are brought up to date when opened for writing (upgrade_sql) and read as they
// are when opened for reading only.
//
// An "order" is -1 (record numbers) or a key's index in the definition; each reads from its own
// columns: the key components, then the record number (rn for a key that allows duplicates),
// so that every entry of an order has a place of its own even in a damaged file where a unique
// key repeats a value. Internal to the keyed file services.
#pragma once

#include <string>
#include <vector>

#include "runtime/record/layout.h"
#include "runtime/storage/store_sql.h"

namespace runtime::internal {

inline constexpr int kApplicationId = 0x564E5845;  // "VNXE"
inline constexpr int kFormatVersion = 3;
inline constexpr int kOldestFormatVersion = 1;  // still opened, and upgraded when writable
inline constexpr int kCountedFormat = 2;        // the first format that keeps the record count
inline constexpr int kHistoryFormat = 3;        // the first that keeps a history

// How one order reads in SQL.
struct Order {
  std::string source;             // FROM clause
  std::vector<std::string> cols;  // the columns a position compares, in order
  int components = 0;             // the leading cols that make up the key value
  std::string recno;              // the record number column
  std::string data;               // the record bytes column
  bool index = false;             // an index: read from its snapshot, not through SQL
  bool unique = false;            // a key that refuses a second record with its value
};

// The tables and orders a definition gives.
struct Shape {
  explicit Shape(const FileDef& def);
  // The records column of a component ("c2").
  std::string column_of(const KeyComponent& c) const;
  // The key columns of records, c0, c1, ... (without rn).
  std::vector<std::string> key_columns() const;
  // The order of a key's index in the definition, or of the record numbers (-1).
  const Order& order(int key) const { return orders[static_cast<size_t>(key + 1)]; }

  std::vector<KeyComponent> columns;  // the distinct components, stored as c0, c1, ...
  bool has_rn = false;                // some key allows duplicates
  std::vector<Order> orders;          // record numbers first, then the keys
};

// The statements that make the tables and indexes of an empty file: the application id and the
// format version, then BEGIN and the tables; the caller fills meta and commits.
std::string schema_sql(const FileDef& def);
// The statement that makes the SQLite index of key k (not an index), as sqlite_master keeps it.
std::string key_index_sql(const FileDef& def, size_t k);
// The statements that bring a file of an older format up to date inside the caller's
// transaction: from format 1 the index tables go and the record count is counted once; the
// history table is made; the format version is set.
std::string upgrade_sql(const FileDef& def, int format);
// The statement that makes the history table, as sqlite_master keeps it.
std::string history_table_sql();

// "a, b, c" and "?first, ?first+1, ...", as both stores write them.
using store::sql_list;
using store::sql_placeholders;

}  // namespace runtime::internal
