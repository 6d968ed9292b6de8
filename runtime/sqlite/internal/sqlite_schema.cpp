// The tables, columns and orders of a keyed file in SQL.
#include "runtime/sqlite/internal/sqlite_schema.h"

namespace runtime::internal {

// Turns a file's definition into column names, orders and the SQL text that makes or upgrades its
// tables; nothing here runs that SQL. The constructor collects the distinct components of all keys
// first, so that their columns are numbered before the orders name them. Keys share columns: (A,
// B) and (B) give c0 and c1, and the second, if it allows duplicates, reads c1, rn. New tables and
// key indexes are built from this Shape, so the sequence of keys and components in the definition
// fixes the names in the file.
Shape::Shape(const FileDef& def) {
  for (const KeyDef& k : def.keys) {
    for (const KeyComponent& c : k.components) {
      bool known = false;
      for (const KeyComponent& have : columns) known = known || have == c;
      if (!known) columns.push_back(c);
    }
    // An index needs no rn, as its order ends in recno.
    if (!k.unique && !k.is_index) has_rn = true;
  }
  Order numbers;
  numbers.source = "records";
  numbers.cols = {"recno"};
  numbers.recno = "recno";
  numbers.data = "data";
  numbers.unique = true;
  // Goes in first, so that key k stands at orders[k + 1] and order(-1) finds the record numbers.
  orders.push_back(numbers);
  for (const KeyDef& key : def.keys) {
    Order o;
    o.components = static_cast<int>(key.components.size());
    o.index = key.is_index;
    o.unique = key.unique && !key.is_index;
    for (const KeyComponent& c : key.components) o.cols.push_back(column_of(c));
    // The tie-break: rn is indexed with a key that allows duplicates; a unique key's SQLite
    // index ends in the record number itself.
    o.cols.push_back(key.unique || key.is_index ? "recno" : "rn");
    o.source = "records";
    o.recno = "recno";
    o.data = "data";
    orders.push_back(o);
  }
}

// The component's place in columns is its number. It must come from the definition: an unknown one
// would get the name after the last column, which the table does not have.
std::string Shape::column_of(const KeyComponent& c) const {
  size_t column = 0;
  while (column < columns.size() && !(columns[column] == c)) ++column;
  return "c" + std::to_string(column);
}

std::vector<std::string> Shape::key_columns() const {
  std::vector<std::string> names;
  for (size_t c = 0; c < columns.size(); ++c) names.push_back("c" + std::to_string(c));
  return names;
}

std::string key_index_sql(const FileDef& def, size_t k) {
  const Shape shape(def);
  const KeyDef& key = def.keys[k];
  std::vector<std::string> cols = shape.orders[k + 1].cols;
  // With recno left in, UNIQUE would compare (c0, recno), which never repeats, and two records of
  // one value would be accepted.
  if (key.unique) cols.pop_back();  // the record number ends every SQLite index by itself
  return std::string("CREATE ") + (key.unique ? "UNIQUE " : "") + "INDEX key_" + std::to_string(k) +
         " ON records(" + sql_list(cols) + ")";
}

std::string schema_sql(const FileDef& def) {
  Shape shape(def);
  std::string sql = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                    "; PRAGMA user_version = " + std::to_string(kFormatVersion) +
                    "; BEGIN;"
                    " CREATE TABLE meta(name TEXT PRIMARY KEY, value) WITHOUT ROWID;"
                    " CREATE TABLE free_numbers(recno INTEGER PRIMARY KEY);"
                    " CREATE TABLE record_count(n INTEGER NOT NULL);"
                    " INSERT INTO record_count VALUES(0);"
                    " CREATE TABLE records(recno INTEGER PRIMARY KEY, data BLOB NOT NULL";
  for (size_t c = 0; c < shape.columns.size(); ++c) {
    sql += ", c" + std::to_string(c) + " INTEGER NOT NULL";
  }
  if (shape.has_rn) sql += ", rn INTEGER NOT NULL";
  sql += ");";
  for (size_t k = 0; k < def.keys.size(); ++k) {
    // Numbers follow the definition, so gaps occur: of three keys with key 1 an index, key_0 and
    // key_2 are made.
    if (!def.keys[k].is_index) sql += " " + key_index_sql(def, k) + ";";
  }
  return sql + " " + history_table_sql() + ";";
}

std::string history_table_sql() {
  return "CREATE TABLE history(seq INTEGER PRIMARY KEY, at INTEGER NOT NULL,"
         " person TEXT NOT NULL, program TEXT NOT NULL, action TEXT NOT NULL,"
         " detail TEXT NOT NULL, recno INTEGER NOT NULL, before BLOB, after BLOB,"
         " added TEXT NOT NULL, removed TEXT NOT NULL, digest INTEGER NOT NULL,"
         " undoes INTEGER NOT NULL)";
}

std::string upgrade_sql(const FileDef& def, int format) {
  std::string sql;
  // The steps add up: format 1 runs both, format 2 makes the history alone.
  if (format < kCountedFormat) {
    for (size_t k = 0; k < def.keys.size(); ++k) {
      if (def.keys[k].is_index) sql += "DROP TABLE IF EXISTS index_" + std::to_string(k) + "; ";
    }
    sql +=
        "CREATE TABLE record_count(n INTEGER NOT NULL);"
        " INSERT INTO record_count SELECT count(*) FROM records; ";
  }
  if (format < kHistoryFormat) sql += history_table_sql() + "; ";
  return sql + "PRAGMA user_version = " + std::to_string(kFormatVersion) + ";";
}

}  // namespace runtime::internal
