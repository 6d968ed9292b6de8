// Reading a keyed file in PostgreSQL: one kept statement per order and kind of seek (an indexed
// range from a row value), reads by record number and the kept counts.
#include <cstring>

#include "runtime/pg_store.h"

namespace runtime::pg {

using store::Seek;
using store::Status;

namespace {

// Joins the parts with commas and puts the suffix after each one: a and b with " DESC" give "a
// DESC, b DESC". SQL applies a direction to a single column, so a backwards order has to repeat
// it.
std::string list(const std::vector<std::string>& parts, const std::string& suffix = "") {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i] + suffix;
  return out;
}

// "$first, $first+1, ..." (count of them).
std::string placeholders(int first, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i ? ", $" : "$") + std::to_string(first + i);
  return out;
}

// These seeks compare as many leading columns as the caller gives values for. kAfter, kBefore and
// kFrom compare every column of the order, kFirst and kLast none.
bool by_value(Seek seek) {
  return seek == Seek::kAtOrAfter || seek == Seek::kAtOrBefore || seek == Seek::kEqual;
}

}  // namespace

// Builds the statement on first use and keeps it in finds_. $1 is the offset and the compared
// values start at $2, an order find() has to follow when it binds. m must not exceed the number of
// columns in the order.
const std::string& PgStore::find_sql(int order_index, Seek seek, int m) {
  // Packs the three choices into one key: order 0, seek number 2 and m 3 give (16 + 2) * 32 + 3 =
  // 579. Keys stay distinct only while seek numbers are below 16 and m is below 32.
  const int id = ((order_index + 1) * 16 + static_cast<int>(seek)) * 32 + m;
  auto it = finds_.find(id);
  if (it != finds_.end()) return it->second;
  const Order& o = order(order_index);
  const int n = static_cast<int>(o.cols.size());
  const std::vector<std::string> value_cols(o.cols.begin(), o.cols.begin() + m);
  std::string where;
  switch (seek) {
    case Seek::kFirst:
    case Seek::kLast:
      break;
    case Seek::kAfter:
      where = "(" + list(o.cols) + ") > (" + placeholders(2, n) + ")";
      break;
    case Seek::kBefore:
      where = "(" + list(o.cols) + ") < (" + placeholders(2, n) + ")";
      break;
    case Seek::kFrom:
      where = "(" + list(o.cols) + ") >= (" + placeholders(2, n) + ")";
      break;
    case Seek::kAtOrAfter:
    case Seek::kAtOrBefore:
    case Seek::kEqual:
      // Without values there is no condition: kAtOrAfter and kEqual then take the first row of the
      // order, kAtOrBefore the last.
      if (m > 0) {
        const char* op = seek == Seek::kAtOrAfter ? ">=" : seek == Seek::kAtOrBefore ? "<=" : "=";
        where = "(" + list(value_cols) + ") " + op + " (" + placeholders(2, m) + ")";
      }
      break;
  }
  // Descending order makes LIMIT 1 take the row nearest below the position. When only leading
  // columns are compared, kAtOrBefore lands on the last row that shares them.
  const bool backwards = seek == Seek::kLast || seek == Seek::kBefore || seek == Seek::kAtOrBefore;
  std::string sql = "SELECT " + list(o.cols) + ", " + o.recno + ", " + o.data + " FROM " +
                    o.source + (where.empty() ? "" : " WHERE " + where) + " ORDER BY " +
                    list(o.cols, backwards ? " DESC" : "") + " LIMIT 1 OFFSET $1";
  return finds_.emplace(id, std::move(sql)).first->second;
}

Status PgStore::find(int order_index, Seek seek, const std::vector<int64_t>& from, int64_t offset,
                     store::Entry* entry, uint8_t* record) {
  const Order& o = order(order_index);
  const int n = static_cast<int>(o.cols.size());
  int m = by_value(seek) ? static_cast<int>(from.size()) : 0;
  if (m > components(order_index)) m = components(order_index);
  const int bound = seek == Seek::kFirst || seek == Seek::kLast ? 0 : by_value(seek) ? m : n;
  // Only kAfter, kBefore and kFrom can be refused here, because m never exceeds from.size().
  if (static_cast<int>(from.size()) < bound) {
    return refuse(Status::kFailed, "a position of " + std::to_string(from.size()) +
                                       " values where the order compares " + std::to_string(n));
  }
  Params p;
  // PostgreSQL rejects a negative OFFSET, so one counts as 0. It is added first because it is $1.
  p.add(offset < 0 ? 0 : offset);
  for (int i = 0; i < bound; ++i) p.add(from[static_cast<size_t>(i)]);
  Result r = conn_->query(find_sql(order_index, seek, m), p);
  if (!r.ok()) return failed(r);
  if (r.rows() == 0) return Status::kNotFound;
  // Columns 0 to n - 1 are the order's, n is the record number and n + 1 the data. The copy comes
  // before entry is filled, so a damaged record leaves entry untouched; a null record skips both
  // check and copy.
  if (record != nullptr) {
    const std::string_view data = r.bytes(0, n + 1);
    if (data.size() != static_cast<size_t>(def_.record_length)) {
      return refuse(Status::kDamaged, "record " + std::to_string(r.number(0, n)) + " holds " +
                                          std::to_string(data.size()) + " bytes, " +
                                          std::to_string(def_.record_length) + " expected");
    }
    std::memcpy(record, data.data(), data.size());
  }
  entry->cols.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) entry->cols[static_cast<size_t>(i)] = r.number(0, i);
  entry->recno = r.number(0, n);
  return Status::kOk;
}

Status PgStore::read(int64_t recno, uint8_t* record) {
  Result r = conn_->query("SELECT data FROM " + schema_ + ".records WHERE recno = $1",
                          Params().add(recno));
  if (!r.ok()) return failed(r);
  if (r.rows() == 0) return Status::kNotFound;
  const std::string_view data = r.bytes(0, 0);
  // The copy below takes its length from the row, so a row of another length must be refused
  // before it reaches the caller's buffer.
  if (data.size() != static_cast<size_t>(def_.record_length)) {
    return refuse(Status::kDamaged, "record " + std::to_string(recno) + " holds " +
                                        std::to_string(data.size()) + " bytes, " +
                                        std::to_string(def_.record_length) + " expected");
  }
  std::memcpy(record, data.data(), data.size());
  return Status::kOk;
}

Status PgStore::count(int order_index, int64_t* n) {
  const std::string name =
      is_index(order_index) ? "index_" + std::to_string(order_index) : "records";
  Result r =
      conn_->query("SELECT n FROM " + schema_ + ".counts WHERE name = $1", Params().add_text(name));
  if (!r.ok()) return failed(r);
  // A missing count row is reported as damage, not as a count of zero.
  if (r.rows() != 1)
    return refuse(Status::kDamaged, "the file is damaged (no '" + name + "' count)");
  *n = r.number(0, 0);
  return Status::kOk;
}

}  // namespace runtime::pg
