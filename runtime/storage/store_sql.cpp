// The SQL text both stores read by.
#include "runtime/storage/store_sql.h"

namespace runtime::store {

std::string sql_list(const std::vector<std::string>& parts, const std::string& suffix) {
  std::string out;
  // The suffix is repeated for each part because SQL applies DESC to a single column, so ("a",
  // "b") with " DESC" gives "a DESC, b DESC".
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i] + suffix;
  return out;
}

std::string sql_placeholders(int first, int count, char mark) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ", ";
    out += mark + std::to_string(first + i);
  }
  return out;
}

std::string seek_sql(const SqlOrder& o, Seek seek, int m, char mark) {
  const int n = static_cast<int>(o.cols.size());
  // Copied for every seek, so m must lie in 0 ... n even where the seek ignores it.
  const std::vector<std::string> value_cols(o.cols.begin(), o.cols.begin() + m);
  std::string where;
  switch (seek) {
    case Seek::kFirst:
    case Seek::kLast:
      break;
    case Seek::kAfter:
      where = "(" + sql_list(o.cols) + ") > (" + sql_placeholders(2, n, mark) + ")";
      break;
    case Seek::kBefore:
      where = "(" + sql_list(o.cols) + ") < (" + sql_placeholders(2, n, mark) + ")";
      break;
    case Seek::kFrom:
      where = "(" + sql_list(o.cols) + ") >= (" + sql_placeholders(2, n, mark) + ")";
      break;
    case Seek::kAtOrAfter:
    case Seek::kAtOrBefore:
    case Seek::kEqual:
      // With m of 0 there is no value to compare, so the seek covers the whole order and kEqual
      // finds its first entry.
      if (m > 0) {
        const char* op = seek == Seek::kAtOrAfter ? ">=" : seek == Seek::kAtOrBefore ? "<=" : "=";
        where = "(" + sql_list(value_cols) + ") " + op + " (" + sql_placeholders(2, m, mark) + ")";
      }
      break;
  }
  // Descending order puts the nearest entry below the position first, so LIMIT 1 picks it and
  // OFFSET counts away from it. With columns k0, recno, m = 1 and '$', kAtOrBefore gives "(k0) <=
  // ($2) ORDER BY k0 DESC, recno DESC", the highest recno among ties.
  const bool backwards = seek == Seek::kLast || seek == Seek::kBefore || seek == Seek::kAtOrBefore;
  return "SELECT " + sql_list(o.cols) + ", " + o.recno + ", " + o.data + " FROM " + o.source +
         (where.empty() ? "" : " WHERE " + where) + " ORDER BY " +
         sql_list(o.cols, backwards ? " DESC" : "") + " LIMIT 1 OFFSET " + mark + "1";
}

}  // namespace runtime::store
