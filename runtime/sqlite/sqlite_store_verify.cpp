// Looking for damage in the storage of a keyed file. Everything is read in one read transaction,
// so that the file is seen as of one moment even when another program writes to it meanwhile.
// Passes:
//  1. the database's own check of its pages (quick_check: the structure of every b-tree; the
//     contents of the key indexes are compared with the records below, at far less cost than
//     SQLite's own comparison, one look-up a record and index);
//  2. the SQLite index of every key: there, and made as the layout says;
//  3. every record in record number order: its length, each packed decimal field, and the key
//     columns stored beside it against the values its bytes give; the entries every key should
//     hold are gathered on the way (gathered_entries.h: sorted runs of 16 bytes a record and
//     key, those that do not fit in memory in a temporary file outside the books);
//  4. every key: the entries gathered, sorted, must never repeat a value of a key that refuses
//     duplicates, and its SQLite index, read in its own order, must hold exactly those entries
//     in that order;
//  5. the record count kept in the file against the records counted;
//  6. no record number may be both in use and free (a later add would then fail).
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "runtime/record/packed.h"
#include "runtime/sqlite/internal/sqlite_errors.h"
#include "runtime/sqlite/sqlite_store.h"
#include "runtime/storage/batch_worker.h"
#include "runtime/storage/gathered_entries.h"

namespace runtime::internal {
namespace {

using Problem = std::function<void(const std::string&)>;
using EachRecord = std::function<void(int64_t, const uint8_t*)>;

// Ends the read transaction on every way out.
struct ReadTransaction {
  sqlite3* db;
  ~ReadTransaction() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
};

std::string record_name(int64_t recno) { return "record " + std::to_string(recno); }

// What the passes share: the file, where problems go, and the count of entries read.
struct Verification {
  sqlite3* db;
  const FileDef& def;
  const Shape& shape;
  const Problem& problem;
  const std::function<void(int64_t, int64_t)>& progress;
  int64_t work = 0;  // entries to read over every pass
  int64_t done = 0;
  int64_t records = 0;
  // Per key (nullptr for an index): the entries its records give, and whether its SQLite index
  // can be read as the layout makes it.
  std::vector<std::unique_ptr<GatheredEntries>> entries;
  std::vector<std::vector<int>> entry_columns;  // per key: its components' stored columns
  std::vector<bool> index_sound;

  // One entry read: progress is told every 16384 of them.
  void step() {
    if (progress && (++done & 0x3FFF) == 0) progress(done, work);
  }
  const std::string& key_name(size_t k) const { return def.keys[k].name; }
};

// Each pass answers SQLITE_DONE when it read the file to its end, else the failure.

// 1. The database's own structure.
int check_structure(Verification& v) {
  Statement check(v.db, "PRAGMA quick_check(100)");
  if (!check.ok()) return check.prepare_rc();
  int rc;
  while ((rc = check.step()) == SQLITE_ROW) {
    const std::string line = check.column_text(0);
    if (line != "ok") v.problem("storage: " + line);
  }
  return rc;
}

// Spaces and letter case aside, the statements that made two SQLite objects are the same.
std::string plain(const std::string& sql) {
  std::string out;
  for (char c : sql) {
    if (c != ' ' && c != '\n' && c != '\t') out += static_cast<char>(std::tolower(c));
  }
  return out;
}

// 2. Every key's SQLite index, and the tables of the record count and the history.
int check_schema(Verification& v, int format) {
  Statement made(v.db, "SELECT sql FROM sqlite_master WHERE type = ?1 AND name = ?2");
  if (!made.ok()) return made.prepare_rc();
  v.index_sound.assign(v.def.keys.size(), false);
  for (size_t k = 0; k < v.def.keys.size(); ++k) {
    if (v.def.keys[k].is_index) continue;
    made.bind_text(1, "index");
    made.bind_text(2, "key_" + std::to_string(k));
    std::string sql;
    const int rc = made.text(&sql);
    if (rc == SQLITE_DONE) {
      v.problem("the ordering of " + v.key_name(k) + " (its SQLite index key_" + std::to_string(k) +
                ") is missing");
    } else if (rc != SQLITE_ROW) {
      return rc;
    } else if (plain(sql) != plain(key_index_sql(v.def, k))) {
      v.problem("the ordering of " + v.key_name(k) + " is not made as the layout says (" + sql +
                ")");
    } else {
      v.index_sound[k] = true;
    }
  }
  if (format >= kCountedFormat) {
    made.bind_text(1, "table");
    made.bind_text(2, "record_count");
    std::string sql;
    const int rc = made.text(&sql);
    if (rc == SQLITE_DONE) v.problem("the record count kept in the file is missing");
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return rc;
  }
  if (format >= kHistoryFormat) {
    made.bind_text(1, "table");
    made.bind_text(2, "history");
    std::string sql;
    const int rc = made.text(&sql);
    if (rc == SQLITE_DONE) v.problem("the history kept in the file is missing");
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return rc;
    if (rc == SQLITE_ROW && plain(sql) != plain(history_table_sql())) {
      v.problem("the history kept in the file is not made as this program makes it (" + sql + ")");
    }
  }
  return SQLITE_DONE;
}

// The problems of one record, given its stored key columns.
void check_record(Verification& v, const std::vector<int64_t>& stored, int64_t recno,
                  const uint8_t* data) {
  for (const FieldDef& f : v.def.fields) {
    if (f.kind == FieldKind::kDecimal && !packed_valid(data + f.offset, f.digits())) {
      v.problem(record_name(recno) + ": field " + f.name + " holds no valid number");
    }
  }
  for (size_t c = 0; c < v.shape.columns.size(); ++c) {
    const KeyComponent& k = v.shape.columns[c];
    if (stored[c] != unpack_decimal(data + k.offset, k.digits)) {
      v.problem(record_name(recno) + ": a stored key value differs from the record");
      break;
    }
  }
}

// Adds the record's entry (its stored key columns) to every key's list.
void gather(Verification& v, const std::vector<int64_t>& stored, int64_t recno,
            std::vector<int64_t>* values) {
  for (size_t k = 0; k < v.def.keys.size(); ++k) {
    if (!v.entries[k]) continue;
    values->clear();
    for (int column : v.entry_columns[k]) values->push_back(stored[static_cast<size_t>(column)]);
    v.entries[k]->push(values->data(), recno);
  }
}

// The checks of one record read (its number, the length of its bytes or -1 for none, its
// stored key columns and rn), gathering its entries.
void check_one(Verification& v, const EachRecord& each_record, int64_t recno, int64_t length,
               const std::vector<int64_t>& stored, int64_t rn, const uint8_t* data,
               std::vector<int64_t>* values) {
  v.step();
  gather(v, stored, recno, values);
  if (length != v.def.record_length) {
    v.problem(record_name(recno) + ": " + std::to_string(std::max<int64_t>(length, 0)) +
              " bytes, " + std::to_string(v.def.record_length) + " expected");
    return;
  }
  check_record(v, stored, recno, data);
  if (each_record) each_record(recno, data);
  if (v.shape.has_rn && rn != recno) {
    v.problem(record_name(recno) + ": the stored record number differs");
  }
}

// 3. Every record and its stored key columns. The reading goes on while a batch worker checks
// the rows read before (and hands on what it finds, in their order).
int check_records(Verification& v, const EachRecord& each_record) {
  std::string sql = "SELECT recno, data";
  for (const std::string& column : v.shape.key_columns()) sql += ", " + column;
  if (v.shape.has_rn) sql += ", rn";
  sql += " FROM records ORDER BY recno";
  Statement read(v.db, sql);
  if (!read.ok()) return read.prepare_rc();
  const size_t columns = v.shape.columns.size();
  const int rn_column = static_cast<int>(columns) + 2;
  const size_t length = static_cast<size_t>(v.def.record_length);
  // A row: the record number, the length, the stored columns, rn, the bytes (when of the
  // record's length).
  const size_t numbers = 3 + columns;
  const size_t row_bytes = numbers * sizeof(int64_t) + length;
  constexpr size_t kRowsABatch = 1024;
  constexpr int64_t kLongPass = int64_t{1} << 16;
  std::vector<int64_t> values;
  std::vector<int64_t> stored(columns);
  BatchWorker worker(row_bytes, kRowsABatch, v.work >= kLongPass, [&](const uint8_t* row) {
    int64_t head[3];
    std::memcpy(head, row, sizeof head);
    std::memcpy(stored.data(), row + 3 * sizeof(int64_t), columns * sizeof(int64_t));
    check_one(v, each_record, head[0], head[1], stored, head[2], row + numbers * sizeof(int64_t),
              &values);
  });
  int rc;
  while ((rc = read.step()) == SQLITE_ROW) {
    ++v.records;
    uint8_t* row = worker.next_row();
    const auto* data = static_cast<const uint8_t*>(read.column_blob(1));
    const int64_t bytes = data == nullptr ? -1 : read.column_bytes(1);
    const int64_t head[3] = {read.column_int(0), bytes,
                             v.shape.has_rn ? read.column_int(rn_column) : 0};
    std::memcpy(row, head, sizeof head);
    auto* to = reinterpret_cast<int64_t*>(row + sizeof head);
    for (size_t c = 0; c < columns; ++c) {
      const int64_t value = read.column_int(static_cast<int>(c) + 2);
      std::memcpy(to + c, &value, sizeof value);
    }
    if (bytes == static_cast<int64_t>(length)) {
      std::memcpy(row + numbers * sizeof(int64_t), data, length);
    }
  }
  worker.finish();
  return rc;
}

// 4a. A key that refuses duplicates never repeats a value. False (*why tells why) when the
// entries gathered cannot be read back.
bool check_unique(Verification& v, size_t k, GatheredEntries& entries, std::string* why) {
  if (!v.def.keys[k].unique) return true;
  const size_t n = v.def.keys[k].components.size();
  std::vector<int64_t> previous, current;
  int64_t previous_recno = 0;
  for (bool read = true; read && !entries.at_end(); read = entries.advance()) {
    entries.cols(&current);
    if (!previous.empty() &&
        std::equal(previous.begin(), previous.begin() + static_cast<long>(n), current.begin())) {
      v.problem(record_name(previous_recno) + " and " + record_name(entries.recno()) +
                " share one value of " + v.key_name(k));
    }
    previous.swap(current);
    previous_recno = entries.recno();
  }
  if (!entries.why().empty()) {
    *why = entries.why();
    return false;
  }
  return true;
}

// 4b. The key's SQLite index holds exactly the sorted entries, in their order. Answers
// SQLITE_DONE, a failure of the walk, or kTemporaryFileFailed when the entries gathered cannot be
// read back (*why tells why).
int check_key_index(Verification& v, size_t k, GatheredEntries& entries, std::string* why) {
  const Order& o = v.shape.orders[k + 1];
  const std::string cols = sql_list(o.cols);
  Statement walk(v.db, "SELECT " + cols + " FROM records INDEXED BY key_" + std::to_string(k) +
                           " ORDER BY " + cols);
  if (!walk.ok()) return walk.prepare_rc();
  const size_t width = o.cols.size();
  const std::string& name = v.key_name(k);
  std::vector<int64_t> held(width), previous;
  int reported = 0;  // a broken index is told once a record for its first hundred records
  auto tell = [&](const std::string& line) {
    if (++reported <= 100) v.problem(line);
  };
  const auto take = [&] {
    if (entries.advance()) return true;
    *why = entries.why();
    return false;
  };
  int rc;
  while ((rc = walk.step()) == SQLITE_ROW) {
    v.step();
    for (size_t c = 0; c < width; ++c) held[c] = walk.column_int(static_cast<int>(c));
    if (!previous.empty() && held < previous) {
      tell(record_name(held.back()) + ": out of order in the ordering of " + name);
    }
    previous.swap(held);
    held.resize(width);
    const std::vector<int64_t>& here = previous;
    // Compared in the 128-bit form where both sides have it, else column by column.
    GatheredEntries::u128 packed = 0;
    const bool fast = entries.packed() && entries.packed_position(here, &packed);
    const auto order = [&] {
      return fast ? entries.compare_packed(packed) : entries.compare(here, width);
    };
    while (!entries.at_end() && order() < 0) {
      tell(record_name(entries.recno()) + ": missing from the ordering of " + name);
      if (!take()) return kTemporaryFileFailed;
    }
    if (!entries.at_end() && order() == 0) {
      if (!take()) return kTemporaryFileFailed;
    } else {
      tell(record_name(here.back()) + ": the ordering of " + name +
           " holds a value the record does not have");
    }
  }
  if (rc != SQLITE_DONE) return rc;
  while (!entries.at_end()) {
    tell(record_name(entries.recno()) + ": missing from the ordering of " + name);
    if (!take()) return kTemporaryFileFailed;
  }
  return rc;
}

// 5. The record count kept in the file.
int check_count(Verification& v) {
  Statement kept(v.db, "SELECT n FROM record_count");
  if (!kept.ok()) return SQLITE_DONE;  // told in pass 2
  int64_t n = 0;
  const int rc = kept.number(&n);
  if (rc == SQLITE_DONE) {
    v.problem("the record count kept in the file is missing");
  } else if (rc != SQLITE_ROW) {
    return rc;
  } else if (n != v.records) {
    v.problem("the record count kept in the file is " + std::to_string(n) + ", but " +
              std::to_string(v.records) + " records are in it");
  }
  return SQLITE_DONE;
}

// 6. Record numbers both in use and free.
int check_free_numbers(Verification& v) {
  Statement overlap(v.db,
                    "SELECT f.recno FROM free_numbers AS f JOIN records AS r ON r.recno = f.recno");
  if (!overlap.ok()) return overlap.prepare_rc();
  int rc;
  while ((rc = overlap.step()) == SQLITE_ROW) {
    v.problem(record_name(overlap.column_int(0)) + ": its number is also listed as free");
  }
  return rc;
}

}  // namespace

Status SqliteStore::verify(const store::Problem& problem, const store::EachRecord& each_record,
                           const store::Progress& progress) {
  if (write_open_) return refuse(Status::kFailed, "a transaction is open");
  const int rc = verify_rc(problem, each_record, progress);
  return rc == SQLITE_OK ? Status::kOk : failed(rc);
}

int SqliteStore::verify_rc(const store::Problem& problem, const store::EachRecord& each_record,
                           const store::Progress& progress) {
  end_scan();
  end_read();
  damage_.clear();
  int rc = exec("BEGIN");
  if (rc != SQLITE_OK) return rc;
  ReadTransaction transaction{db_};
  Verification v{db_, def_, shape_, problem, progress, 0, 0, 0, {}, {}, {}};

  if ((rc = check_structure(v)) != SQLITE_DONE) return rc;
  if ((rc = check_schema(v, format_)) != SQLITE_DONE) return rc;
  // The records expected (for the progress, and room for the entries at once): the count kept,
  // unless the highest record number says it cannot be right.
  int64_t total = 0, highest = 0;
  if (count_rc(&total) != SQLITE_OK) total = 0;
  query_number("SELECT max(recno) FROM records", &highest);
  total = std::max<int64_t>(0, std::min({total, highest, int64_t{1} << 24}));
  int keys = 0;
  v.entries.resize(def_.keys.size());
  v.entry_columns.resize(def_.keys.size());
  for (size_t k = 0; k < def_.keys.size(); ++k) {
    if (def_.keys[k].is_index) continue;
    ++keys;
    v.entries[k] = std::make_unique<GatheredEntries>(def_.keys[k].components);
    for (const KeyComponent& c : def_.keys[k].components) {
      v.entry_columns[k].push_back(std::stoi(shape_.column_of(c).substr(1)));
    }
  }
  v.work = total * (1 + keys);

  if ((rc = check_records(v, each_record)) != SQLITE_DONE) return rc;
  for (size_t k = 0; k < def_.keys.size(); ++k) {
    if (!v.entries[k]) continue;
    GatheredEntries& entries = *v.entries[k];
    std::string why;
    const bool read_back =
        entries.finish() && check_unique(v, k, entries, &why) && entries.rewind() &&
        (!v.index_sound[k] || (rc = check_key_index(v, k, entries, &why)) != kTemporaryFileFailed);
    if (!read_back) {
      damage_ = "the entries of " + def_.keys[k].name +
                " gathered in a temporary file cannot be "
                "read back: " +
                (why.empty() ? entries.why() : why);
      return kTemporaryFileFailed;
    }
    if (v.index_sound[k] && rc != SQLITE_DONE) return rc;
    v.entries[k].reset();
  }
  if (format_ >= kCountedFormat && (rc = check_count(v)) != SQLITE_DONE) return rc;
  if ((rc = check_free_numbers(v)) != SQLITE_DONE) return rc;
  if (progress) progress(v.work, v.work);
  return SQLITE_OK;
}

}  // namespace runtime::internal
