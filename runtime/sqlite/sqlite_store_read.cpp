// Reading a keyed file's SQLite storage: the kept positional queries of every key, reads by
// record number (one, or many in storage order), the entries an index is built from and the
// record count.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "runtime/record/packed.h"
#include "runtime/sqlite/internal/sqlite_errors.h"
#include "runtime/sqlite/internal/sqlite_read_ahead.h"
#include "runtime/sqlite/sqlite_store.h"

namespace runtime::internal {
namespace {

// A run of wanted records this much sparser than the numbers it spans is read by look-ups; a
// denser one by one pass over the numbers it spans.
constexpr int64_t kLookupSpread = 16;

// Keeps a read transaction open for a piece of work when none is, so that every statement of it
// sees the file as of one moment and the file is locked once, not once a statement.
class ReadTransaction {
 public:
  explicit ReadTransaction(sqlite3* db) : db_(db) {
    if (sqlite3_get_autocommit(db_) != 0) {
      began_ = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
  }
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

Status SqliteStore::failed(int rc) {
  const int primary = rc & 0xFF;
  std::string words = (primary == SQLITE_CORRUPT || rc == kTemporaryFileFailed) && !damage_.empty()
                          ? damage_
                          : sqlite_message(db_, rc);
  Status status = Status::kFailed;
  switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      status = Status::kBusy;
      words = "the books are in use by another program, which held the file for longer than " +
              store::lock_wait_words(options_.lock_wait_ms) + " (" + words + ")";
      break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      status = Status::kDamaged;
      break;
    case SQLITE_CONSTRAINT:
      status = Status::kDuplicate;
      break;
    default:
      break;
  }
  message_ = path_ + ": " + words;
  last_rc_ = rc;
  return status;
}

Status SqliteStore::refuse(Status status, const std::string& why) {
  message_ = path_ + ": " + why;
  return status;
}

Statement* SqliteStore::statement(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return &it->second;
  Statement stmt(db_, sql, Statement::Life::kKept);
  if (!stmt.ok()) return nullptr;
  return &statements_.emplace(sql, std::move(stmt)).first->second;
}

int SqliteStore::query_number(const std::string& sql, int64_t* value) {
  Statement* stmt = statement(sql);
  if (stmt == nullptr) return sqlite3_errcode(db_);
  return stmt->number(value);
}

Statement* SqliteStore::find_statement(int order, Seek seek, int m) {
  int id = ((order + 1) * 16 + static_cast<int>(seek)) * 32 + m;
  auto it = finds_.find(id);
  if (it != finds_.end()) return &it->second;
  const Order& o = shape_.order(order);
  const std::string sql = store::seek_sql({o.source, o.cols, o.recno, o.data}, seek, m, '?');
  Statement stmt(db_, sql, Statement::Life::kKept);
  if (!stmt.ok()) return nullptr;
  return &finds_.emplace(id, std::move(stmt)).first->second;
}

int SqliteStore::columns(int order) const {
  return static_cast<int>(shape_.order(order).cols.size());
}

Status SqliteStore::find(int order, Seek seek, const std::vector<int64_t>& from, int64_t offset,
                         Entry* entry, uint8_t* record) {
  if (is_index(order)) return refuse(Status::kFailed, "an index is not read through the store");
  const int rc = find_rc(order, seek, from, offset, entry, record);
  if (rc == SQLITE_ROW) return Status::kOk;
  return rc == SQLITE_DONE ? Status::kNotFound : failed(rc);
}

int SqliteStore::find_rc(int order, Seek seek, const std::vector<int64_t>& from, int64_t offset,
                         Entry* entry, uint8_t* record) {
  damage_.clear();
  if (seek == Seek::kAfter && offset == 0) {
    if (!ahead_) ahead_ = std::make_unique<ReadAhead>(*this);
    return ahead_->after(order, from, entry, record);
  }
  const Order& o = shape_.order(order);
  bool by_value = seek == Seek::kAtOrAfter || seek == Seek::kAtOrBefore || seek == Seek::kEqual;
  int m = by_value ? static_cast<int>(from.size()) : 0;
  if (m > o.components) m = o.components;
  Statement* stmt = find_statement(order, seek, m);
  if (stmt == nullptr) return sqlite3_errcode(db_);
  ResetOnExit reset(*stmt);
  stmt->bind(1, offset);
  int bound = seek == Seek::kFirst || seek == Seek::kLast ? 0
              : by_value                                  ? m
                                                          : static_cast<int>(o.cols.size());
  for (int i = 0; i < bound; ++i) stmt->bind(i + 2, from[static_cast<size_t>(i)]);
  int rc = stmt->step();
  if (rc != SQLITE_ROW) return rc;
  rc = take_row(*stmt, order, entry, record);
  if (rc == SQLITE_ROW && offset == 0 && (seek == Seek::kAfter || seek == Seek::kBefore)) {
    const int damage = repeated_value(order, from, *entry);
    if (damage != SQLITE_OK) return damage;
  }
  return rc;
}

int SqliteStore::repeated_value(int order, const std::vector<int64_t>& from, const Entry& found) {
  const Order& o = shape_.order(order);
  const size_t n = static_cast<size_t>(o.components);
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
  damage_ = "record " + std::to_string(std::min(from.back(), found.recno)) + " and record " +
            std::to_string(std::max(from.back(), found.recno)) + " share one value of " +
            def_.keys[static_cast<size_t>(order)].name + ", which allows none";
  return SQLITE_CORRUPT;
}

int SqliteStore::take_row(Statement& stmt, int order, Entry* entry, uint8_t* record) {
  const int n = columns(order);
  entry->cols.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) entry->cols[static_cast<size_t>(i)] = stmt.column_int(i);
  entry->recno = stmt.column_int(n);
  if (record != nullptr) {
    if (stmt.column_bytes(n + 1) != def_.record_length) {
      return wrong_length(entry->recno, stmt.column_bytes(n + 1));
    }
    std::memcpy(record, stmt.column_blob(n + 1), static_cast<size_t>(def_.record_length));
    ++records_read_;
  }
  return SQLITE_ROW;
}

int SqliteStore::wrong_length(int64_t recno, int bytes) {
  damage_ = "record " + std::to_string(recno) + ": " + std::to_string(bytes) + " bytes, " +
            std::to_string(def_.record_length) + " expected";
  return SQLITE_CORRUPT;
}

void SqliteStore::end_scan() {
  if (ahead_) ahead_->close();
}

Status SqliteStore::read(int64_t recno, uint8_t* record) {
  damage_.clear();
  Statement* stmt = statement("SELECT data FROM records WHERE recno = ?1");
  if (stmt == nullptr) return failed(sqlite3_errcode(db_));
  ResetOnExit reset(*stmt);
  stmt->bind(1, recno);
  const int rc = stmt->step();
  if (rc == SQLITE_DONE) return Status::kNotFound;
  if (rc != SQLITE_ROW) return failed(rc);
  if (stmt->column_bytes(0) != def_.record_length) {
    return failed(wrong_length(recno, stmt->column_bytes(0)));
  }
  std::memcpy(record, stmt->column_blob(0), static_cast<size_t>(def_.record_length));
  ++records_read_;
  return Status::kOk;
}

Status SqliteStore::read_many(const int64_t* numbers, size_t n, int tag_bits,
                              const store::EachNumbered& each) {
  const int rc = read_many_rc(numbers, n, tag_bits, each);
  return rc == SQLITE_DONE ? Status::kOk : failed(rc);
}

int SqliteStore::read_many_rc(const int64_t* numbers, size_t n, int tag_bits,
                              const store::EachNumbered& each) {
  damage_.clear();
  if (n == 0) return SQLITE_DONE;
  const auto recno = [&](size_t k) { return numbers[k] >> tag_bits; };
  ReadTransaction transaction(db_);
  const int64_t lowest = recno(0);
  const int64_t highest = recno(n - 1);
  const bool by_lookups = (highest - lowest) / kLookupSpread > static_cast<int64_t>(n);
  Statement* stmt =
      statement(by_lookups ? "SELECT recno, data FROM records WHERE recno = ?1"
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
    if (k < n && recno(k) == number) {
      if (stmt->column_bytes(1) != def_.record_length) {
        return wrong_length(number, stmt->column_bytes(1));
      }
      const auto* bytes = static_cast<const uint8_t*>(stmt->column_blob(1));
      ++records_read_;
      for (; k < n && recno(k) == number; ++k) each(k, bytes);
    }
  }
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_DONE : rc;
}

Status SqliteStore::count(int64_t* n) {
  const int rc = count_rc(n);
  return rc == SQLITE_OK ? Status::kOk : failed(rc);
}

int SqliteStore::count_rc(int64_t* n) {
  // Another program may add and delete between two transactions of ours: the count is read
  // from the file each time, except inside our own write transaction (which holds the file) and
  // in a file of the older format read as it is (counted once).
  const bool kept = write_open_ || format_ < kCountedFormat;
  if (!kept || record_count_ < 0) {
    int64_t value = 0;
    int rc = query_number(
        format_ >= kCountedFormat ? "SELECT n FROM record_count" : "SELECT count(*) FROM records",
        &value);
    if (rc != SQLITE_ROW) {
      if (rc == SQLITE_DONE) damage_ = "the record count kept in the file is missing";
      return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
    }
    *n = value;
    if (kept) {
      record_count_ = value;
      count_in_file_ = value;
    }
    return SQLITE_OK;
  }
  *n = record_count_;
  return SQLITE_OK;
}

Status SqliteStore::index_entries(int order, const Window* window, bool with_records,
                                  const store::EachEntry& each) {
  const int rc = index_entries_rc(order, window, with_records, each);
  return rc == SQLITE_DONE ? Status::kOk : failed(rc);
}

int SqliteStore::index_entries_rc(int order, const Window* window, bool with_records,
                                  const store::EachEntry& each) {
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
    // The records of a small share of the file are found through a key that leads with the
    // window's component: only their pages are read.
    if (with_records && window_share(*window) <= 0.5) {
      for (size_t k = 0; k < def_.keys.size(); ++k) {
        const KeyDef& leading = def_.keys[k];
        if (leading.is_index || !(leading.components.front() == window->component)) continue;
        sql = "SELECT recno, data FROM records INDEXED BY key_" + std::to_string(k);
        break;
      }
    }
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
    each(values.data(), recno, record);
  }
  return rc;
}

double SqliteStore::window_share(const Window& window) {
  bool leading = false;
  for (const KeyDef& key : def_.keys) {
    leading = leading || (!key.is_index && key.components.front() == window.component);
  }
  if (!leading) return 1;
  const std::string column = shape_.column_of(window.component);
  int64_t least = 0, greatest = 0;
  if (query_number("SELECT min(" + column + ") FROM records", &least) != SQLITE_ROW ||
      query_number("SELECT max(" + column + ") FROM records", &greatest) != SQLITE_ROW) {
    return 0;  // no records
  }
  const double span = static_cast<double>(greatest) - static_cast<double>(least) + 1;
  const double overlap = static_cast<double>(std::min(window.hi, greatest)) -
                         static_cast<double>(std::max(window.lo, least)) + 1;
  return overlap <= 0 ? 0 : overlap / span;
}

Status SqliteStore::begin_read() {
  if (write_open_ || read_open_) return Status::kOk;  // one moment already
  end_scan();
  int rc = exec("BEGIN");
  if (rc != SQLITE_OK) return failed(rc);
  // The moment of a deferred transaction is that of its first read: it is taken now.
  int64_t ignored = 0;
  rc = query_number("SELECT count(*) FROM meta", &ignored);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    exec("ROLLBACK");
    return failed(rc);
  }
  read_open_ = true;
  return Status::kOk;
}

void SqliteStore::end_read() {
  if (!read_open_) return;
  end_scan();
  read_open_ = false;
  if (!write_open_ && sqlite3_get_autocommit(db_) == 0) exec("COMMIT");
}

}  // namespace runtime::internal
