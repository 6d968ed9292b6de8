// Looking for damage in the storage of a keyed file. Everything is read in one read transaction,
// so that the file is seen as of one moment even when another program writes to it meanwhile.
// Passes, each over the whole file:
//  1. the database's own check of its pages and of its indexes against the table;
//  2. every record in record number order: its length, each packed decimal field, and the key
//     columns stored beside it against the values its bytes give;
//  3. every key in its own order (through its SQLite index): the key values must ascend, and
//     a key that refuses duplicates must never repeat one;
//  4. no record number may be both in use and free (a later add would then fail).
#include <sqlite3.h>

#include "runtime/packed.h"
#include "runtime/sqlite_store.h"

namespace runtime::detail {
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

  // One entry read: progress is told every 16384 of them.
  void step() {
    if (progress && (++done & 0x3FFF) == 0) progress(done, work);
  }
};

// Each pass answers SQLITE_DONE when it read the file to its end, else the failure.

// 1. The database's own structure.
int check_structure(Verification& v) {
  Statement check(v.db, "PRAGMA integrity_check(100)");
  if (!check.ok()) return check.prepare_rc();
  int rc;
  while ((rc = check.step()) == SQLITE_ROW) {
    const std::string line = check.column_text(0);
    if (line != "ok") v.problem("storage: " + line);
  }
  return rc;
}

// The problems of one record read with its stored key columns (from column 2 on, rn after
// them).
void check_record(Verification& v, const Statement& read, int64_t recno, const uint8_t* data) {
  for (const FieldDef& f : v.def.fields) {
    if (f.kind == FieldKind::kDecimal && !packed_valid(data + f.offset, f.digits())) {
      v.problem(record_name(recno) + ": field " + f.name + " holds no valid number");
    }
  }
  for (size_t c = 0; c < v.shape.columns.size(); ++c) {
    const KeyComponent& k = v.shape.columns[c];
    if (read.column_int(static_cast<int>(c) + 2) != unpack_decimal(data + k.offset, k.digits)) {
      v.problem(record_name(recno) + ": a stored key value differs from the record");
      break;
    }
  }
}

// 2. Every record and its stored key columns.
int check_records(Verification& v, const EachRecord& each_record) {
  std::string sql = "SELECT recno, data";
  for (const std::string& column : v.shape.key_columns()) sql += ", " + column;
  if (v.shape.has_rn) sql += ", rn";
  sql += " FROM records ORDER BY recno";
  Statement read(v.db, sql);
  if (!read.ok()) return read.prepare_rc();
  const int rn_column = static_cast<int>(v.shape.columns.size()) + 2;
  int rc;
  while ((rc = read.step()) == SQLITE_ROW) {
    v.step();
    const int64_t recno = read.column_int(0);
    const int length = read.column_bytes(1);
    const auto* data = static_cast<const uint8_t*>(read.column_blob(1));
    if (length != v.def.record_length || data == nullptr) {
      v.problem(record_name(recno) + ": " + std::to_string(length) + " bytes, " +
                std::to_string(v.def.record_length) + " expected");
      continue;
    }
    check_record(v, read, recno, data);
    if (each_record) each_record(recno, data);
    if (v.shape.has_rn && read.column_int(rn_column) != recno) {
      v.problem(record_name(recno) + ": the stored record number differs");
    }
  }
  return rc;
}

// 3. One key in its own order, read from its SQLite index alone: the stored values must ascend,
//    without repeats in a key that refuses duplicates. As pass 2 holds the stored values to the
//    record bytes, this is the order of the records' own values.
int check_key_order(Verification& v, size_t k) {
  const KeyDef& key = v.def.keys[k];
  const std::string cols = sql_list(v.shape.orders[k + 1].cols);
  Statement walk(v.db, "SELECT recno, " + cols + " FROM records INDEXED BY key_" +
                           std::to_string(k) + " ORDER BY " + cols);
  if (!walk.ok()) return walk.prepare_rc();
  const int components = static_cast<int>(key.components.size());
  std::vector<int64_t> previous;
  std::vector<int64_t> value(static_cast<size_t>(components));
  int64_t previous_recno = 0;
  int rc;
  while ((rc = walk.step()) == SQLITE_ROW) {
    v.step();
    const int64_t recno = walk.column_int(0);
    for (int i = 0; i < components; ++i) value[static_cast<size_t>(i)] = walk.column_int(i + 1);
    if (previous_recno != 0) {
      if (value < previous) {
        v.problem(record_name(recno) + ": out of order in " + key.name);
      } else if (key.unique && value == previous) {
        v.problem(record_name(previous_recno) + " and " + record_name(recno) +
                  " share one value of " + key.name);
      }
    }
    previous = value;
    previous_recno = recno;
  }
  return rc;
}

// 4. Record numbers both in use and free.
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

int Store::verify(const Problem& problem, const EachRecord& each_record,
                  const std::function<void(int64_t, int64_t)>& progress) {
  int rc = exec("BEGIN");
  if (rc != SQLITE_OK) return rc;
  ReadTransaction transaction{db_};
  Verification v{db_, def_, shape_, problem, progress};

  if ((rc = check_structure(v)) != SQLITE_DONE) return rc;
  int64_t total = 0;
  rc = count(-1, &total);
  if (rc != SQLITE_OK) return rc;
  int unique_keys = 0;
  for (const KeyDef& k : def_.keys) unique_keys += k.is_index ? 0 : 1;
  v.work = total * (1 + unique_keys);

  if ((rc = check_records(v, each_record)) != SQLITE_DONE) return rc;
  for (size_t k = 0; k < def_.keys.size(); ++k) {
    if (def_.keys[k].is_index) continue;
    if ((rc = check_key_order(v, k)) != SQLITE_DONE) return rc;
  }
  if ((rc = check_free_numbers(v)) != SQLITE_DONE) return rc;
  if (progress) progress(v.work, v.work);
  return SQLITE_OK;
}

}  // namespace runtime::detail
