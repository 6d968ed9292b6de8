// Reading a keyed file's SQLite storage: the kept positional queries of every key, reads by
// record number (one, or many in storage order), the entries an index is built from and the
// record count.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "runtime/packed.h"
#include "runtime/sqlite_read_ahead.h"
#include "runtime/sqlite_store.h"

namespace runtime::detail {
namespace {

// A run of wanted records this much sparser than the numbers it spans is read by look-ups; a
// denser one by one pass over the numbers it spans.
constexpr int64_t kLookupSpread = 16;

// Keeps a read transaction open for a piece of work when none is, so that every statement of it
// sees the file as of one moment and the file is locked once, not once a statement.
class ReadTransaction {
 public:
  // A nonzero autocommit flag means that no transaction is open. If BEGIN fails, began_ stays
  // false and the work goes on with each statement locking for itself.
  explicit ReadTransaction(sqlite3* db) : db_(db) {
    if (sqlite3_get_autocommit(db_) != 0) {
      began_ = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
  }
  // Ends only a transaction begun here; one that was already open stays open for whoever began it.
  ~ReadTransaction() {
    if (began_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  sqlite3* db_;
  bool began_ = false;
};

}  // namespace

int Store::columns(int order) const { return static_cast<int>(shape_.order(order).cols.size()); }
int Store::components(int order) const { return shape_.order(order).components; }
bool Store::is_index(int order) const { return shape_.order(order).index; }

// The values come from the record's own bytes, one for each component in key order. A negative
// order has no key definition and gives an empty value.
std::vector<int64_t> Store::key_value(int order, const uint8_t* record) const {
  std::vector<int64_t> value;
  if (order < 0) return value;
  for (const KeyComponent& c : def_.keys[static_cast<size_t>(order)].components) {
    value.push_back(unpack_decimal(record + c.offset, c.digits));
  }
  return value;
}

// Statements are kept by their SQL text, so the text must hold placeholders and not values, or
// each value would add a statement. One that fails to prepare is not kept: the next call tries
// again, and callers fetch the reason with sqlite3_errcode.
Statement* Store::statement(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return &it->second;
  Statement stmt(db_, sql, Statement::Life::kKept);
  if (!stmt.ok()) return nullptr;
  return &statements_.emplace(sql, std::move(stmt)).first->second;
}

int Store::query_number(const std::string& sql, int64_t* value) {
  Statement* stmt = statement(sql);
  if (stmt == nullptr) return sqlite3_errcode(db_);
  return stmt->number(value);
}

// Builds the query for one order, way of seeking and number of compared values, and keeps it under
// a number made of the three. For order 0, a seek numbered 3 and m = 2 the number is ((0 + 1) * 16
// + 3) * 32 + 2 = 610. Numbers stay distinct while seeks are below 16 and m is below 32; the + 1
// leaves room for order -1. In the SQL ?1 is the offset, and the compared values start at ?2.
Statement* Store::find_statement(int order, Seek seek, int m) {
  int id = ((order + 1) * 16 + static_cast<int>(seek)) * 32 + m;
  auto it = finds_.find(id);
  if (it != finds_.end()) return &it->second;
  const Order& o = shape_.order(order);
  std::vector<std::string> value_cols(o.cols.begin(), o.cols.begin() + m);
  int n = static_cast<int>(o.cols.size());
  std::string where;
  switch (seek) {
    case Seek::kFirst:
    case Seek::kLast:
      break;
    // The position is compared as a row value over all columns, the first difference deciding:
    // after (5, 7) come (5, 8) and (6, 0), but not (4, 9).
    case Seek::kAfter:
      where = "(" + sql_list(o.cols) + ") > (" + sql_placeholders(2, n) + ")";
      break;
    case Seek::kBefore:
      where = "(" + sql_list(o.cols) + ") < (" + sql_placeholders(2, n) + ")";
      break;
    case Seek::kFrom:
      where = "(" + sql_list(o.cols) + ") >= (" + sql_placeholders(2, n) + ")";
      break;
    // These compare the first m columns only. With m = 0 there is no WHERE, so the ordering alone
    // decides: the first entry for kAtOrAfter, the last for kAtOrBefore.
    case Seek::kAtOrAfter:
    case Seek::kAtOrBefore:
    case Seek::kEqual:
      if (m > 0) {
        const char* op = seek == Seek::kAtOrAfter ? ">=" : seek == Seek::kAtOrBefore ? "<=" : "=";
        where = "(" + sql_list(value_cols) + ") " + op + " (" + sql_placeholders(2, m) + ")";
      }
      break;
  }
  // Going backwards, the nearest entry must come first for LIMIT 1 to take it: with values 3, 5
  // and 9, before 9 gives 5 at offset 0 and 3 at offset 1.
  bool backwards = seek == Seek::kLast || seek == Seek::kBefore || seek == Seek::kAtOrBefore;
  // take_row reads the result by position, so the order of the selected columns (the order's own,
  // the record number, the data) must match it.
  std::string sql = "SELECT " + sql_list(o.cols) + ", " + o.recno + ", " + o.data + " FROM " +
                    o.source + (where.empty() ? "" : " WHERE " + where) + " ORDER BY " +
                    sql_list(o.cols, backwards ? " DESC" : "") + " LIMIT 1 OFFSET ?1";
  Statement stmt(db_, sql, Statement::Life::kKept);
  if (!stmt.ok()) return nullptr;
  return &finds_.emplace(id, std::move(stmt)).first->second;
}

// Returns SQLITE_ROW with the entry filled, SQLITE_DONE when nothing lies there, or an error code.
// For damage found here, damage_ holds the text.
int Store::find(int order, Seek seek, const std::vector<int64_t>& from, int64_t offset,
                Entry* entry, uint8_t* record) {
  damage_.clear();
  // A plain step forward goes to the read-ahead, which is made at the first such step and kept for
  // the next ones.
  if (seek == Seek::kAfter && offset == 0) {
    if (!ahead_) ahead_ = std::make_unique<ReadAhead>(*this);
    return ahead_->after(order, from, entry, record);
  }
  const Order& o = shape_.order(order);
  bool by_value = seek == Seek::kAtOrAfter || seek == Seek::kAtOrBefore || seek == Seek::kEqual;
  // A value may be shorter than the key, and then matches as a prefix. A longer one is cut to the
  // components: three numbers for a key of two components compare as two.
  int m = by_value ? static_cast<int>(from.size()) : 0;
  if (m > o.components) m = o.components;
  Statement* stmt = find_statement(order, seek, m);
  if (stmt == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset(*stmt);
  stmt->bind(1, offset);
  // Must equal the number of placeholders find_statement wrote after ?1. For the seeks by
  // position, from must therefore hold a number for every column of the order, as its size is not
  // tested.
  int bound = seek == Seek::kFirst || seek == Seek::kLast ? 0
              : by_value                                  ? m
                                                          : static_cast<int>(o.cols.size());
  for (int i = 0; i < bound; ++i) stmt->bind(i + 2, from[static_cast<size_t>(i)]);
  int rc = stmt->step();
  if (rc != SQLITE_ROW) return rc;
  rc = take_row(*stmt, order, entry, record);
  // Two records sharing a value of a unique key lie side by side in its order, so a step to the
  // direct neighbour is where they show.
  if (rc == SQLITE_ROW && offset == 0 && (seek == Seek::kAfter || seek == Seek::kBefore)) {
    const int damage = repeated_value(order, from, *entry);
    if (damage != SQLITE_OK) return damage;
  }
  return rc;
}

// Tells whether the entry stepped from and the one found hold the same value of a key that allows
// no duplicates. Say from is (5, 12) and found is (5, 17): if record 12 still has the value 5, the
// file is damaged and both records are named; if it has not, the step is a normal one.
int Store::repeated_value(int order, const std::vector<int64_t>& from, const Entry& found) {
  const Order& o = shape_.order(order);
  const size_t n = static_cast<size_t>(o.components);
  // from must be longer than the components, because its last number is taken below as the record
  // number of the position.
  if (!o.unique || order < 0 || from.size() <= n || found.cols.size() <= n ||
      !std::equal(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n),
                  found.cols.begin())) {
    return SQLITE_OK;
  }
  // The position may be the place of a record deleted since (or changed to another value): then
  // the value is no one else's.
  std::vector<std::string> value_cols(o.cols.begin(), o.cols.begin() + o.components);
  Statement* there =
      statement("SELECT count(*) FROM records WHERE recno = ?1 AND (" + sql_list(value_cols) +
                ") = (" + sql_placeholders(2, o.components) + ")");
  if (there == nullptr) return sqlite3_errcode(db_);
  there->bind(1, from.back());
  for (size_t i = 0; i < n; ++i) there->bind(static_cast<int>(i) + 2, from[i]);
  int64_t count = 0;
  const int rc = there->number(&count);
  if (rc != SQLITE_ROW) return rc;
  if (count == 0) return SQLITE_OK;
  // Lower number first, so that the text is the same whichever of the two records the step came
  // from.
  damage_ = "record " + std::to_string(std::min(from.back(), found.recno)) + " and record " +
            std::to_string(std::max(from.back(), found.recno)) + " share one value of " +
            def_.keys[static_cast<size_t>(order)].name + ", which allows none";
  return SQLITE_CORRUPT;
}

// Expects the column order of find_statement's SELECT. With a null record the data is neither
// tested nor counted as read. On a wrong length the entry is already filled, but the record is
// left as it was.
int Store::take_row(Statement& stmt, int order, Entry* entry, uint8_t* record) {
  const int n = columns(order);
  entry->cols.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) entry->cols[static_cast<size_t>(i)] = stmt.column_int(i);
  entry->recno = stmt.column_int(n);
  if (record != nullptr) {
    // The copy below takes record_length bytes whatever the stored length is, so a shorter blob
    // must be turned away first.
    if (stmt.column_bytes(n + 1) != def_.record_length) {
      return wrong_length(entry->recno, stmt.column_bytes(n + 1));
    }
    std::memcpy(record, stmt.column_blob(n + 1), static_cast<size_t>(def_.record_length));
    ++records_read_;
  }
  return SQLITE_ROW;
}

// Leaves the text in damage_ and returns the code, so that a caller can return the call itself.
int Store::wrong_length(int64_t recno, int bytes) {
  damage_ = "record " + std::to_string(recno) + ": " + std::to_string(bytes) + " bytes, " +
            std::to_string(def_.record_length) + " expected";
  return SQLITE_CORRUPT;
}

void Store::end_scan() {
  if (ahead_) ahead_->close();
}

// SQLITE_DONE means there is no such record; the buffer is then untouched.
int Store::read(int64_t recno, uint8_t* record) {
  damage_.clear();
  Statement* stmt = statement("SELECT data FROM records WHERE recno = ?1");
  if (stmt == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset(*stmt);
  stmt->bind(1, recno);
  int rc = stmt->step();
  if (rc != SQLITE_ROW) return rc;
  if (stmt->column_bytes(0) != def_.record_length)
    return wrong_length(recno, stmt->column_bytes(0));
  std::memcpy(record, stmt->column_blob(0), static_cast<size_t>(def_.record_length));
  ++records_read_;
  return SQLITE_ROW;
}

// The numbers must ascend once their low tag_bits are shifted off: with 4 tag bits, 115 is record
// 7 with tag 3. The callback gets the index into numbers, through which the caller finds its tag
// again. A repeated record is read once and reported for each index, and one that does not exist
// is passed over silently. The bytes last only for the call.
int Store::read_many(const int64_t* numbers, size_t n, int tag_bits,
                     const std::function<void(size_t, const uint8_t*)>& each) {
  damage_.clear();
  if (n == 0) return SQLITE_DONE;
  const auto recno = [&](size_t k) { return numbers[k] >> tag_bits; };
  // Made before the statement's reset guard and so destroyed after it: COMMIT runs when the guard
  // has already gone.
  ReadTransaction transaction(db_);
  const int64_t lowest = recno(0);
  const int64_t highest = recno(n - 1);
  // Ten numbers between 1 and 1000 give 999 / 16 = 62, more than 10, so each is looked up; a
  // hundred in the same span are read in one pass.
  const bool by_lookups = (highest - lowest) / kLookupSpread > static_cast<int64_t>(n);
  Statement* stmt = statement(by_lookups
                                  ? "SELECT recno, data FROM records WHERE recno = ?1"
                                  : "SELECT recno, data FROM records WHERE recno BETWEEN ?1 AND ?2");
  if (stmt == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset(*stmt);
  size_t k = 0;
  int rc = SQLITE_DONE;
  if (!by_lookups) {
    stmt->bind(1, lowest);
    stmt->bind(2, highest);
  }
  while (k < n) {
    if (by_lookups) {
      stmt->reset();
      stmt->bind(1, recno(k));
    }
    rc = stmt->step();
    if (rc == SQLITE_DONE && by_lookups) {
      ++k;  // no such record
      continue;
    }
    if (rc != SQLITE_ROW) break;
    const int64_t number = stmt->column_int(0);
    while (k < n && recno(k) < number) ++k;  // numbers without a record
    // Not so for a record in the span that nobody asked for. With numbers 3, 3, 8 and records 3,
    // 5, 8, record 3 serves indexes 0 and 1, record 5 is passed over and record 8 serves index 2.
    if (k < n && recno(k) == number) {
      if (stmt->column_bytes(1) != def_.record_length) {
        return wrong_length(number, stmt->column_bytes(1));
      }
      const auto* bytes = static_cast<const uint8_t*>(stmt->column_blob(1));
      ++records_read_;
      for (; k < n && recno(k) == number; ++k) each(k, bytes);
    }
  }
  // The loop may stop on a row, once the last number is served; that is success as much as running
  // out of rows.
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_DONE : rc;
}

// Kept in memory after the first call, a negative record_count_ meaning not known. A count table
// without a row is reported as damage.
int Store::count(int64_t* n) {
  if (record_count_ < 0) {
    int64_t value = 0;
    int rc = query_number(
        format_ >= kFormatVersion ? "SELECT n FROM record_count" : "SELECT count(*) FROM records",
        &value);
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
    record_count_ = value;
    // commit compares the two counts and writes the count only when they differ.
    count_in_file_ = value;
  }
  *n = record_count_;
  return SQLITE_OK;
}

// Passes each entry to the callback in whatever order SQLite yields them. Returns SQLITE_DONE at
// the end, or SQLITE_ABORT when the callback returns false. The values and the record are
// overwritten or released by the next step, so the callback must copy what it keeps. The order
// must be a key's, not negative.
int Store::index_entries(int order, const Window* window, bool with_records,
                         const std::function<bool(const int64_t*, int64_t, const uint8_t*)>& each) {
  damage_.clear();
  const KeyDef& key = def_.keys[static_cast<size_t>(order)];
  std::vector<std::string> cols;
  for (const KeyComponent& c : key.components) cols.push_back(shape_.column_of(c));
  // Without the records SQLite reads these through a key's index that holds every column
  // wanted (the index of a key leading with the window's component, for a window); with them,
  // through the records themselves, whose bytes then give the values (the columns kept beside
  // them hold the same; verify tells when they do not).
  std::string sql = with_records ? "SELECT recno, data FROM records NOT INDEXED"
                                 : "SELECT " + sql_list(cols) + ", recno FROM records";
  if (window != nullptr) {
    bool known = false;
    for (const KeyComponent& c : shape_.columns) known = known || c == window->component;
    if (!known) return SQLITE_MISUSE;  // no column of its own: it cannot limit the read
    sql += " WHERE " + shape_.column_of(window->component) + " BETWEEN ?1 AND ?2";
  }
  Statement stmt(db_, sql);
  if (!stmt.ok()) return stmt.prepare_rc();
  if (window != nullptr) {
    stmt.bind(1, window->lo);
    stmt.bind(2, window->hi);
  }
  std::vector<int64_t> values(cols.size());
  const int n = static_cast<int>(cols.size());
  int rc;
  while ((rc = stmt.step()) == SQLITE_ROW) {
    const uint8_t* record = nullptr;
    int64_t recno = 0;
    if (with_records) {
      recno = stmt.column_int(0);
      if (stmt.column_bytes(1) != def_.record_length)
        return wrong_length(recno, stmt.column_bytes(1));
      record = static_cast<const uint8_t*>(stmt.column_blob(1));
      for (int i = 0; i < n; ++i) {
        const KeyComponent& c = key.components[static_cast<size_t>(i)];
        values[static_cast<size_t>(i)] = unpack_decimal(record + c.offset, c.digits);
      }
      ++records_read_;
    } else {
      for (int i = 0; i < n; ++i) values[static_cast<size_t>(i)] = stmt.column_int(i);
      recno = stmt.column_int(n);
    }
    if (!each(values.data(), recno, record)) return SQLITE_ABORT;
  }
  return rc;
}

// Estimates which part of the records falls in the window, as if their values were spread evenly.
// With values from 1 to 100 and a window of 91 to 200, the overlap is 10 of 100, so 0.1. Without a
// key leading with the component the answer is 1, the whole file.
double Store::window_share(const Window& window) {
  bool leading = false;
  for (const KeyDef& key : def_.keys) {
    leading = leading || (!key.is_index && key.components.front() == window.component);
  }
  if (!leading) return 1;
  const std::string column = shape_.column_of(window.component);
  int64_t least = 0, greatest = 0;
  // Asked one at a time, since SQLite can take a lone min or max from the end of an index but not
  // both in one query.
  if (query_number("SELECT min(" + column + ") FROM records", &least) != SQLITE_ROW ||
      query_number("SELECT max(" + column + ") FROM records", &greatest) != SQLITE_ROW) {
    return 0;  // no records
  }
  // Converted before subtracting, as the difference of two far apart 64-bit numbers could
  // overflow.
  const double span = static_cast<double>(greatest) - static_cast<double>(least) + 1;
  const double overlap = static_cast<double>(std::min(window.hi, greatest)) -
                         static_cast<double>(std::max(window.lo, least)) + 1;
  return overlap <= 0 ? 0 : overlap / span;
}

}  // namespace runtime::detail
