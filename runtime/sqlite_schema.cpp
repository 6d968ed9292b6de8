// The tables, columns and orders of a keyed file in SQL.
#include "runtime/sqlite_schema.h"

namespace runtime::detail {

// With suffix " INTEGER NOT NULL", the parts k0 and recno become "k0 INTEGER NOT NULL, recno
// INTEGER NOT NULL"; no parts give an empty string.
std::string sql_list(const std::vector<std::string>& parts, const std::string& suffix) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i] + suffix;
  return out;
}

// The parameters are numbered, so first = 3 and count = 2 give "?3, ?4".
std::string sql_placeholders(int first, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i ? ", ?" : "?") + std::to_string(first + i);
  return out;
}

Shape::Shape(const FileDef& def) {
  for (const KeyDef& k : def.keys) {
    for (const KeyComponent& c : k.components) {
      bool known = false;
      // A component shared by several keys gets one column. First appearance decides its number,
      // so reordering keys or components in the definition renames the columns.
      for (const KeyComponent& have : columns) known = known || have == c;
      if (!known) columns.push_back(c);
    }
    // An index needs no rn, since its own table carries recno.
    if (!k.unique && !k.is_index) has_rn = true;
  }
  // The record numbers must come first: order(-1) reads slot 0 and key k reads slot k + 1.
  Order numbers;
  numbers.source = "records";
  numbers.cols = {"recno"};
  numbers.recno = "recno";
  numbers.data = "data";
  orders.push_back(numbers);
  for (size_t k = 0; k < def.keys.size(); ++k) {
    const KeyDef& key = def.keys[k];
    Order o;
    o.components = static_cast<int>(key.components.size());
    o.index = key.is_index;
    for (size_t i = 0; i < key.components.size(); ++i) {
      // column_of searches columns, so the loop above must have gathered every key's components
      // first.
      o.cols.push_back(key.is_index ? "i.k" + std::to_string(i) : column_of(key.components[i]));
    }
    if (key.is_index) {
      // SQLite does not reorder a CROSS JOIN, so the index table stays the outer loop and its
      // order leads.
      o.source =
          "index_" + std::to_string(k) + " AS i CROSS JOIN records AS r ON r.recno = i.recno";
      o.cols.push_back("i.recno");
      o.recno = "i.recno";
      o.data = "r.data";
    } else {
      o.source = "records";
      if (!key.unique) o.cols.push_back("rn");
      o.recno = "recno";
      o.data = "data";
    }
    orders.push_back(o);
  }
}

std::string Shape::column_of(const KeyComponent& c) const {
  // The component must be one of columns; for any other the result names a column one past the
  // last.
  size_t column = 0;
  while (column < columns.size() && !(columns[column] == c)) ++column;
  return "c" + std::to_string(column);
}

std::vector<std::string> Shape::key_columns() const {
  std::vector<std::string> names;
  for (size_t c = 0; c < columns.size(); ++c) names.push_back("c" + std::to_string(c));
  return names;
}

std::string schema_sql(const FileDef& def) {
  Shape shape(def);
  std::string sql = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                    "; PRAGMA user_version = " + std::to_string(kFormatVersion) +
                    "; BEGIN;"
                    " CREATE TABLE meta(name TEXT PRIMARY KEY, value) WITHOUT ROWID;"
                    " CREATE TABLE free_numbers(recno INTEGER PRIMARY KEY);"
                    " CREATE TABLE records(recno INTEGER PRIMARY KEY, data BLOB NOT NULL";
  for (size_t c = 0; c < shape.columns.size(); ++c) {
    sql += ", c" + std::to_string(c) + " INTEGER NOT NULL";
  }
  if (shape.has_rn) sql += ", rn INTEGER NOT NULL";
  sql += ");";
  for (size_t k = 0; k < def.keys.size(); ++k) {
    const KeyDef& key = def.keys[k];
    std::string n = std::to_string(k);
    if (key.is_index) {
      std::vector<std::string> cols;
      for (size_t i = 0; i < key.components.size(); ++i) cols.push_back("k" + std::to_string(i));
      // With recno in the primary key, records of equal values can stand side by side.
      cols.push_back("recno");
      sql += " CREATE TABLE index_" + n + "(" + sql_list(cols, " INTEGER NOT NULL") +
             ", PRIMARY KEY(" + sql_list(cols) + ")) WITHOUT ROWID;";
    } else {
      // For a key on c0 and c2 that allows duplicates, the list is "c0, c2, rn"; a unique key
      // leaves out rn, which would make every entry distinct.
      sql += std::string(" CREATE ") + (key.unique ? "UNIQUE " : "") + "INDEX key_" + n +
             " ON records(" + sql_list(shape.orders[k + 1].cols) + ");";
    }
  }
  return sql;
}

}  // namespace runtime::detail
