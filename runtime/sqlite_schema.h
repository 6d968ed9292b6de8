// The SQLite form of a record layout. A keyed file is one database holding
//  - meta(name, value): the record length and the layout text the file was made with;
//  - records(recno INTEGER PRIMARY KEY, data BLOB, c0, c1, ...[, rn]): each record's exact bytes
//    under its record number, plus one integer column per distinct key component (and rn, a copy
//    of the record number, when a key allows duplicates, so that the tie-break is indexable);
//  - key_<k>: an SQLite index on records per key, UNIQUE for a unique key, kept current;
//  - index_<k>(k0, k1, ..., recno) WITHOUT ROWID: the snapshot of an index, refilled by build;
//  - free_numbers(recno): numbers of deleted records (reused lowest first when reclaiming).
// application_id marks the file as ours and user_version is the format version.
//
// An "order" is -1 (record numbers) or a key's index in the definition; each reads from its own
// columns (the key components, then the record number where the components alone do not tell
// entries apart). Internal to the keyed file services.
#pragma once

#include <string>
#include <vector>

#include "runtime/layout.h"

namespace runtime::detail {

inline constexpr int kApplicationId = 0x564E5845;  // "VNXE"
inline constexpr int kFormatVersion = 1;

// How one order reads in SQL.
struct Order {
  std::string source;             // FROM clause
  std::vector<std::string> cols;  // the columns a position compares, in order
  int components = 0;             // the leading cols that make up the key value
  std::string recno;              // the record number column
  std::string data;               // the record bytes column
  bool index = false;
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

// "a, b, c" (each part followed by suffix).
std::string sql_list(const std::vector<std::string>& parts, const std::string& suffix = "");
// "?first, ?first+1, ..." (count of them).
std::string sql_placeholders(int first, int count);

}  // namespace runtime::detail
