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

#include <cstring>

#include "runtime/packed.h"
#include "runtime/sqlite_store.h"

namespace runtime::detail {
namespace {

// Ends the read transaction on every way out.
struct ReadTransaction {
  sqlite3* db;
  ~ReadTransaction() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
};

// A statement finalized on every way out.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

std::string record_name(int64_t recno) { return "record " + std::to_string(recno); }

}  // namespace

int Store::verify(const std::function<void(const std::string&)>& problem,
                  const std::function<void(int64_t, const uint8_t*)>& each_record,
                  const std::function<void(int64_t, int64_t)>& progress) {
  int rc = exec("BEGIN");
  if (rc != SQLITE_OK) return rc;
  ReadTransaction transaction{db_};

  // 1. The database's own structure.
  {
    Statement check;
    rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check(100)", -1, &check.stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(check.stmt)) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(check.stmt, 0);
      std::string line = text ? reinterpret_cast<const char*>(text) : "";
      if (line != "ok") problem("storage: " + line);
    }
    if (rc != SQLITE_DONE) return rc;
  }

  int64_t total = 0;
  rc = count(-1, &total);
  if (rc != SQLITE_OK) return rc;
  int unique_keys = 0;
  for (const KeyDef& k : def_.keys) unique_keys += k.is_index ? 0 : 1;
  const int64_t work = total * (1 + unique_keys);
  int64_t done = 0;
  auto step = [&] {
    if (progress && (++done & 0x3FFF) == 0) progress(done, work);
  };

  // 2. Every record and its stored key columns.
  {
    std::string sql = "SELECT recno, data";
    for (size_t c = 0; c < shape_.columns.size(); ++c) sql += ", c" + std::to_string(c);
    if (shape_.has_rn) sql += ", rn";
    sql += " FROM records ORDER BY recno";
    Statement read;
    rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &read.stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(read.stmt)) == SQLITE_ROW) {
      step();
      const int64_t recno = sqlite3_column_int64(read.stmt, 0);
      const int length = sqlite3_column_bytes(read.stmt, 1);
      const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(read.stmt, 1));
      if (length != def_.record_length || data == nullptr) {
        problem(record_name(recno) + ": " + std::to_string(length) + " bytes, " +
                std::to_string(def_.record_length) + " expected");
        continue;
      }
      for (const FieldDef& f : def_.fields) {
        if (f.kind == FieldKind::kDecimal && !packed_valid(data + f.offset, f.digits())) {
          problem(record_name(recno) + ": field " + f.name + " holds no valid number");
        }
      }
      for (size_t c = 0; c < shape_.columns.size(); ++c) {
        const KeyComponent& k = shape_.columns[c];
        if (sqlite3_column_int64(read.stmt, static_cast<int>(c) + 2) !=
            unpack_decimal(data + k.offset, k.digits)) {
          problem(record_name(recno) + ": a stored key value differs from the record");
          break;
        }
      }
      if (each_record) each_record(recno, data);
      if (shape_.has_rn &&
          sqlite3_column_int64(read.stmt, static_cast<int>(shape_.columns.size()) + 2) != recno) {
        problem(record_name(recno) + ": the stored record number differs");
      }
    }
    if (rc != SQLITE_DONE) return rc;
  }

  // 3. Every key in its own order, read from its SQLite index alone: the stored values must
  //    ascend, without repeats in a key that refuses duplicates. As pass 2 holds the stored
  //    values to the record bytes, this is the order of the records' own values.
  for (size_t k = 0; k < def_.keys.size(); ++k) {
    const KeyDef& key = def_.keys[k];
    if (key.is_index) continue;
    const Order& o = shape_.orders[k + 1];
    std::string cols;
    for (size_t i = 0; i < o.cols.size(); ++i) cols += (i ? ", " : "") + o.cols[i];
    std::string sql = "SELECT recno, " + cols + " FROM records INDEXED BY key_" +
                      std::to_string(k) + " ORDER BY " + cols;
    Statement walk;
    rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &walk.stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    const int components = static_cast<int>(key.components.size());
    std::vector<int64_t> previous;
    std::vector<int64_t> value(static_cast<size_t>(components));
    int64_t previous_recno = 0;
    while ((rc = sqlite3_step(walk.stmt)) == SQLITE_ROW) {
      step();
      const int64_t recno = sqlite3_column_int64(walk.stmt, 0);
      for (int i = 0; i < components; ++i) {
        value[static_cast<size_t>(i)] = sqlite3_column_int64(walk.stmt, i + 1);
      }
      if (previous_recno != 0) {
        if (value < previous) {
          problem(record_name(recno) + ": out of order in " + key.name);
        } else if (key.unique && value == previous) {
          problem(record_name(previous_recno) + " and " + record_name(recno) +
                  " share one value of " + key.name);
        }
      }
      previous = value;
      previous_recno = recno;
    }
    if (rc != SQLITE_DONE) return rc;
  }

  // 4. Record numbers both in use and free.
  {
    Statement overlap;
    rc = sqlite3_prepare_v2(
        db_, "SELECT f.recno FROM free_numbers AS f JOIN records AS r ON r.recno = f.recno", -1,
        &overlap.stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(overlap.stmt)) == SQLITE_ROW) {
      problem(record_name(sqlite3_column_int64(overlap.stmt, 0)) +
              ": its number is also listed as free");
    }
    if (rc != SQLITE_DONE) return rc;
  }
  if (progress) progress(work, work);
  return SQLITE_OK;
}

}  // namespace runtime::detail
