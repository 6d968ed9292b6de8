// Looking for damage in a keyed file in PostgreSQL. Everything is read in one read-only
// transaction of repeatable read, so that the file is seen as of one moment even while other
// programs write to it. Passes:
//  1. every record in record number order (through a cursor, a batch at a time): its length,
//     each packed decimal field, and the key columns stored beside it against its bytes;
//  2. every key that refuses duplicates: its unique index must be there (the server refuses
//     duplicates only through it), and no value may be held twice; every other key's index
//     must be there too;
//  3. no record number may be both in use and free;
//  4. the counts: the records counted must be the records there, and the next new number must
//     be above every number in use.
#include "runtime/pg/pg_store.h"
#include "runtime/record/packed.h"

namespace runtime::pg {

using store::Status;

namespace {

constexpr int kBatch = 10000;

std::string record_name(int64_t recno) { return "record " + std::to_string(recno); }

// Rolls the read transaction back on every way out.
struct ReadTransaction {
  Connection& conn;
  ~ReadTransaction() {
    if (conn.in_transaction() && !conn.broken()) conn.rollback();
  }
};

}  // namespace

Status PgStore::verify(const store::Problem& problem, const store::EachRecord& each_record,
                       const store::Progress& progress) {
  end_read();
  if (conn_->in_transaction()) return refuse(Status::kFailed, "a transaction is open");
  Result r = conn_->run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  if (!r.ok()) return failed(r);
  ReadTransaction transaction{*conn_};
  const std::string records = schema_ + ".records";

  r = conn_->query("SELECT count(*), coalesce(max(recno), 0) FROM " + records, Params());
  if (!r.ok()) return failed(r);
  const int64_t total = r.number(0, 0), highest = r.number(0, 1);

  // 1. Every record and its stored key columns.
  std::string cols;
  for (size_t c = 0; c < columns_.size(); ++c) cols += ", c" + std::to_string(c);
  r = conn_->run("DECLARE verify_records BINARY NO SCROLL CURSOR FOR SELECT recno, data" + cols +
                 " FROM " + records + " ORDER BY recno");
  if (!r.ok()) return failed(r);
  int64_t done = 0;
  do {
    r = conn_->run("FETCH " + std::to_string(kBatch) + " FROM verify_records", Format::kBinary);
    if (!r.ok()) return failed(r);
    for (int row = 0; row < r.rows(); ++row) {
      const int64_t recno = r.number(row, 0);
      const std::string_view bytes = r.bytes(row, 1);
      if (progress && (++done % kBatch) == 0) progress(done, total);
      if (bytes.size() != static_cast<size_t>(def_.record_length)) {
        problem(record_name(recno) + ": " + std::to_string(bytes.size()) + " bytes, " +
                std::to_string(def_.record_length) + " expected");
        continue;
      }
      const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
      for (const FieldDef& f : def_.fields) {
        if (f.kind == FieldKind::kDecimal && !packed_valid(data + f.offset, f.digits())) {
          problem(record_name(recno) + ": field " + f.name + " holds no valid number");
        }
      }
      for (size_t c = 0; c < columns_.size(); ++c) {
        const KeyComponent& k = columns_[c];
        if (r.number(row, static_cast<int>(c) + 2) != unpack_decimal(data + k.offset, k.digits)) {
          problem(record_name(recno) + ": a stored key value differs from the record");
          break;
        }
      }
      if (each_record) each_record(recno, data);
    }
  } while (r.rows() == kBatch);

  // 2. The keys: their indexes, and no value twice where duplicates are refused.
  for (size_t k = 0; k < def_.keys.size(); ++k) {
    const KeyDef& key = def_.keys[k];
    if (key.is_index) continue;
    r = conn_->query("SELECT i.indisunique FROM pg_index AS i WHERE i.indexrelid = to_regclass($1)",
                     Params().add_text(schema_ + ".key_" + std::to_string(k)), Format::kText);
    if (!r.ok()) return failed(r);
    if (r.rows() == 0) {
      problem(key.name + ": its index key_" + std::to_string(k) + " is missing");
    } else if (key.unique && r.bytes(0, 0) != "t") {
      problem(key.name + ": its index does not refuse duplicates");
    }
    if (!key.unique) continue;
    std::string group;
    for (size_t i = 0; i < key.components.size(); ++i) {
      for (size_t c = 0; c < columns_.size(); ++c) {
        if (columns_[c] == key.components[i]) group += (i ? ", c" : "c") + std::to_string(c);
      }
    }
    r = conn_->query("SELECT min(recno), max(recno) FROM " + records + " GROUP BY " + group +
                         " HAVING count(*) > 1 ORDER BY 1",
                     Params());
    if (!r.ok()) return failed(r);
    for (int row = 0; row < r.rows(); ++row) {
      problem(record_name(r.number(row, 0)) + " and " + record_name(r.number(row, 1)) +
              " share one value of " + key.name);
    }
  }

  // 3. Record numbers both in use and free.
  r = conn_->query("SELECT f.recno FROM " + schema_ + ".free_numbers AS f JOIN " + records +
                       " AS r ON r.recno = f.recno ORDER BY 1",
                   Params());
  if (!r.ok()) return failed(r);
  for (int row = 0; row < r.rows(); ++row) {
    problem(record_name(r.number(row, 0)) + ": its number is also listed as free");
  }

  // 4. The counts.
  r = conn_->query("SELECT name, n FROM " + schema_ + ".counts WHERE name IN ($1, $2)",
                   Params().add_text("records").add_text("next"));
  if (!r.ok()) return failed(r);
  for (int row = 0; row < r.rows(); ++row) {
    const int64_t n = r.number(row, 1);
    if (r.bytes(row, 0) == "records" && n != total) {
      problem("the file counts " + std::to_string(n) + " records and holds " +
              std::to_string(total));
    } else if (r.bytes(row, 0) == "next" && n <= highest) {
      problem("the next new record number " + std::to_string(n) + " is in use already");
    }
  }
  if (r.rows() != 2) problem("the file's counts of records and of record numbers are missing");
  if (progress) progress(total, total);
  return Status::kOk;
}

}  // namespace runtime::pg
