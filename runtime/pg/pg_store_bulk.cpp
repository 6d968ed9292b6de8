// Adding records in bulk work on a PostgreSQL server: an import of a million rows cannot wait
// for the server a few times per row, so the records a bulk transaction adds are held back and
// sent together by COPY, a few thousand at a time, while every add is still answered at once:
//  - the numbers: bulk work holds the whole file for writing (begin locks its tables), so no
//    other program adds or deletes until it ends; the first add reads the next number and the
//    free numbers once (under the lock on the count of records, as every add takes it), and the
//    adds then take them in turn, lowest free first, exactly as one add at a time would;
//  - the keys that refuse duplicates: each value added is remembered (a 64-bit hash of it), and a
//    value is looked for on the server (one indexed look-up) only while the file's own values
//    are not known here; after as many look-ups as it takes to read them all, the values of the
//    records on the server are read once and looked up here from then on. A value that may be
//    there (its hash is known) is looked for on the server after the held-back records were sent;
//  - every other statement on the connection (a read, a change, a delete, the commit) first sends
//    what is held back, so it sees the file as one add at a time would have left it;
//  - with the keys deferred (an import), no value is looked up or remembered: the records go to
//    the server in one COPY that stays open while the adds come, so that the server stores them
//    while the next ones are read and made, and a value twice fails the commit (kDuplicate).
// Sending may still fail (the server refuses a record, runs out of room, goes away): the
// statement that sent it fails then, nothing of the bulk work stays, and the failure says why.
#include <libpq-fe.h>

#include <algorithm>
#include <unordered_set>

#include "runtime/pg/pg_store.h"
#include "runtime/record/packed.h"

namespace runtime::pg {

using store::Status;

namespace {

// Records held back before they are sent.
constexpr int64_t kRowsPerSend = 8192;
constexpr size_t kBytesPerSend = 4 << 20;
// Hashes of added values kept apart (and looked up in a hash set) before they join the sorted
// ones.
constexpr size_t kRecentHashes = 1 << 16;
// Look-ups on the server before the values of the records there are read here instead: reading
// a value costs about a thirtieth of a look-up.
constexpr int64_t kLookupsAtLeast = 1024;
constexpr int64_t kValuesPerLookup = 32;

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h ^= h >> 31;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 29;
  return h;
}

void put_u16(std::string& out, uint16_t v) {
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

void put_u32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>(v >> s);
}

void put_i64(std::string& out, int64_t value) {
  put_u32(out, 8);
  const auto v = static_cast<uint64_t>(value);
  for (int s = 56; s >= 0; s -= 8) out += static_cast<char>(v >> s);
}

// The words of the last failure of libpq on one line.
std::string words_of(PGconn* conn, PGresult* result) {
  const char* primary =
      result != nullptr ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string text = primary != nullptr ? primary : PQerrorMessage(conn);
  const char* detail =
      result != nullptr ? PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL) : nullptr;
  if (detail != nullptr) text += std::string(" (") + detail + ")";
  for (char& c : text) {
    if (c == '\n' || c == '\t' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// A key that refuses duplicates, as the bulk work looks its values up.
struct UniqueKey {
  std::vector<KeyComponent> components;
  std::string lookup_sql;               // one indexed look-up of a value on the server
  std::vector<uint64_t> known;          // sorted hashes of values there
  std::unordered_set<uint64_t> recent;  // hashes of values added since

  bool may_hold(uint64_t h) const {
    return recent.count(h) != 0 || std::binary_search(known.begin(), known.end(), h);
  }
  void remember(uint64_t h) {
    recent.insert(h);
    if (recent.size() < kRecentHashes) return;
    const size_t before = known.size();
    known.insert(known.end(), recent.begin(), recent.end());
    std::sort(known.begin() + static_cast<std::ptrdiff_t>(before), known.end());
    std::inplace_merge(known.begin(), known.begin() + static_cast<std::ptrdiff_t>(before),
                       known.end());
    recent.clear();
  }
};

struct BulkLoad {
  bool accepting = true;  // adds are held back (until the bulk work ends)
  bool deferred = false;  // the keys are not looked up (defer_unique_keys)
  bool copying = false;   // a COPY is open, holding copied_ records sent so far
  int64_t copied = 0;
  bool quiet = false;     // the load's own statements: nothing is sent before them
  // The numbers, read once under the lock on the count of records.
  bool claimed = false;
  bool stale = false;   // a delete of the bulk work freed a number: read them again
  int64_t records = 0;  // on the server when claimed
  int64_t next = 0;
  std::vector<int64_t> free;  // ascending
  size_t free_used = 0;
  // What is held back.
  std::string rows;
  int64_t held = 0;
  int64_t next_sent = 0;  // the next number as last sent
  size_t free_sent = 0;   // free numbers taken as last sent
  // The keys refusing duplicates.
  std::vector<UniqueKey> keys;
  bool values_read = false;  // the values of the records on the server are known here
  int64_t lookups = 0;
  std::string copy_sql;

  // Forgets what is held back and the numbers (the transaction ended without them).
  void forget() {
    rows.clear();
    held = 0;
    claimed = false;
  }
};

void BulkLoadEnd::operator()(BulkLoad* load) const { delete load; }

bool PgStore::bulk_loading() const {
  return bulk_ != nullptr && bulk_->accepting && !options_.read_only && conn_->in_transaction() &&
         !conn_->transaction_failed();
}

void PgStore::bulk_hint(bool bulk) {
  if (!bulk) {
    if (bulk_ != nullptr) bulk_->accepting = false;  // what is held back goes with the commit
    return;
  }
  bulk_drop();
  if (options_.read_only) return;
  bulk_.reset(new BulkLoad);
  BulkLoad& b = *bulk_;
  std::string cols = "recno, data";
  for (size_t c = 0; c < columns_.size(); ++c) cols += ", c" + std::to_string(c);
  b.copy_sql = "COPY " + schema_ + ".records(" + cols + ") FROM STDIN (FORMAT binary)";
  for (const KeyDef& key : def_.keys) {
    if (!key.unique || key.is_index) continue;
    UniqueKey u;
    u.components = key.components;
    u.lookup_sql = "SELECT 1 FROM " + schema_ + ".records WHERE ";
    for (size_t i = 0; i < key.components.size(); ++i) {
      u.lookup_sql +=
          (i ? " AND " : "") + column_of(key.components[i]) + " = $" + std::to_string(i + 1);
    }
    u.lookup_sql += " LIMIT 1";
    b.keys.push_back(std::move(u));
  }
  // Every other statement sends what is held back first.
  conn_->set_before_statement([this](Result* failure) {
    if (bulk_ == nullptr || bulk_->quiet) return true;
    if (!conn_->in_transaction() || conn_->transaction_failed()) {  // nothing of it can stay
      bulk_->forget();
      return true;
    }
    return bulk_send(failure);
  });
}

void PgStore::defer_unique_keys() {
  if (bulk_ != nullptr) bulk_->deferred = true;
}

void PgStore::bulk_drop() {
  if (bulk_ == nullptr) return;
  conn_->set_before_statement({});
  bulk_.reset();
}

void PgStore::bulk_wrote(const uint8_t* record) {
  if (bulk_ == nullptr) return;
  if (record == nullptr) {
    bulk_->stale = true;  // read the free numbers again after the delete
    return;
  }
  // A change may give a key a value no add remembered: remember it (a value remembered that
  // is not there costs one look-up more, never a wrong answer).
  for (UniqueKey& key : bulk_->keys) {
    uint64_t h = 0;
    for (const KeyComponent& c : key.components)
      h = mix(h, static_cast<uint64_t>(unpack_decimal(record + c.offset, c.digits)));
    key.remember(h);
  }
}

// Reads the numbers under the lock on the count of records. kOk or a failure.
Status PgStore::bulk_claim() {
  BulkLoad& b = *bulk_;
  Result r = conn_->query("UPDATE " + schema_ + ".counts SET n = n WHERE name = $1 RETURNING n",
                          Params().add_text("records"));
  if (!r.ok()) return failed(r);
  if (r.rows() != 1) return refuse(Status::kDamaged, "the file is damaged (no 'records' count)");
  b.records = r.number(0, 0);
  r = conn_->query("SELECT n FROM " + schema_ + ".counts WHERE name = $1",
                   Params().add_text("next"));
  if (!r.ok()) return failed(r);
  if (r.rows() != 1) return refuse(Status::kDamaged, "the file is damaged (no 'next' count)");
  b.next = b.next_sent = r.number(0, 0);
  b.free.clear();
  b.free_used = b.free_sent = 0;
  if (def_.reclaim) {
    r = conn_->stream("SELECT recno FROM " + schema_ + ".free_numbers ORDER BY recno", Params(),
                      [&](const Result& row) { b.free.push_back(row.number(0, 0)); });
    if (!r.ok()) return failed(r);
  }
  b.claimed = true;
  b.stale = false;
  return Status::kOk;
}

// Reads the values of every key refusing duplicates of the records on the server.
Status PgStore::bulk_read_values() {
  BulkLoad& b = *bulk_;
  for (UniqueKey& key : b.keys) {
    std::string cols;
    for (const KeyComponent& c : key.components) cols += (cols.empty() ? "" : ", ") + column_of(c);
    const size_t before = key.known.size();
    Result r = conn_->stream("SELECT " + cols + " FROM " + schema_ + ".records", Params(),
                             [&](const Result& row) {
                               uint64_t h = 0;
                               for (int i = 0; i < row.columns(); ++i)
                                 h = mix(h, static_cast<uint64_t>(row.number(0, i)));
                               key.known.push_back(h);
                             });
    if (!r.ok()) return failed(r);
    std::sort(key.known.begin() + static_cast<std::ptrdiff_t>(before), key.known.end());
    std::inplace_merge(key.known.begin(), key.known.begin() + static_cast<std::ptrdiff_t>(before),
                       key.known.end());
  }
  b.values_read = true;
  return Status::kOk;
}

Status PgStore::bulk_insert(const uint8_t* record, int64_t* recno) {
  BulkLoad& b = *bulk_;
  end_read();
  if (b.stale) {
    Result failure;
    if (!bulk_send(&failure)) return failed(failure);
  }
  b.quiet = true;
  struct Loud {
    BulkLoad& b;
    ~Loud() { b.quiet = false; }
  } const loud{b};
  if (!b.claimed) {
    if (Status st = bulk_claim(); st != Status::kOk) return st;
  }
  if (!b.values_read && !b.keys.empty() &&
      b.lookups >= std::max(kLookupsAtLeast, b.records / kValuesPerLookup)) {
    if (Status st = bulk_read_values(); st != Status::kOk) return st;
  }
  // The keys refusing duplicates (unless deferred to the commit).
  std::vector<uint64_t> hashes(b.deferred ? 0 : b.keys.size());
  for (size_t k = 0; k < hashes.size(); ++k) {
    UniqueKey& key = b.keys[k];
    Params values;
    uint64_t h = 0;
    for (const KeyComponent& c : key.components) {
      const int64_t v = unpack_decimal(record + c.offset, c.digits);
      h = mix(h, static_cast<uint64_t>(v));
      values.add(v);
    }
    hashes[k] = h;
    const bool may_hold = key.may_hold(h);
    if (!may_hold && b.values_read) continue;
    if (may_hold && b.held > 0) {
      // The value may be among the records held back: send them first.
      Result failure;
      b.quiet = false;
      const bool sent = bulk_send(&failure);
      b.quiet = true;
      if (!sent) return failed(failure);
    }
    ++b.lookups;
    Result r = conn_->query(key.lookup_sql, values);
    if (!r.ok()) return failed(r);
    if (r.rows() > 0) {
      key.remember(h);
      return refuse(Status::kDuplicate,
                    "a unique key of " + file_name_ + " already holds this value");
    }
  }
  for (size_t k = 0; k < hashes.size(); ++k) b.keys[k].remember(hashes[k]);
  // The number: the lowest free one, else the next.
  int64_t number = 0;
  if (def_.reclaim && b.free_used < b.free.size()) {
    number = b.free[b.free_used++];
  } else {
    number = b.next++;
  }
  const int fields = 2 + static_cast<int>(columns_.size());
  put_u16(b.rows, static_cast<uint16_t>(fields));
  put_i64(b.rows, number);
  put_u32(b.rows, static_cast<uint32_t>(def_.record_length));
  b.rows.append(reinterpret_cast<const char*>(record), static_cast<size_t>(def_.record_length));
  for (const KeyComponent& c : columns_)
    put_i64(b.rows, unpack_decimal(record + c.offset, c.digits));
  ++b.held;
  *recno = number;
  if (b.held >= kRowsPerSend || b.rows.size() >= kBytesPerSend) {
    Result failure;
    b.quiet = false;
    const bool sent = bulk_send(&failure, /*end=*/!b.deferred);
    b.quiet = true;
    if (!sent) return failed(failure);
  }
  return Status::kOk;
}

bool PgStore::bulk_send(Result* failure, bool end) {
  BulkLoad& b = *bulk_;
  if (b.quiet) return true;
  b.quiet = true;
  struct Loud {
    BulkLoad& b;
    ~Loud() { b.quiet = false; }
  } const loud{b};
  auto fail = [&](PGresult* result, const std::string& what) {
    const std::string words = words_of(conn_->handle(), result);
    const std::string why =
        where() + ": " + what + " (" + words + "); nothing of the bulk work stays";
    // With the keys deferred, a value twice is told as the refusal it is (the import does its
    // rows again one by one); otherwise as the failure that ended the bulk work.
    if (b.deferred && result != nullptr) {
      *failure = Result(result, Format::kText, why);
      result = nullptr;
    } else {
      *failure = Result(nullptr, Format::kText, why);
    }
    if (result != nullptr) PQclear(result);
    // Drain what libpq still has of the statement.
    while (PGresult* rest = PQgetResult(conn_->handle())) PQclear(rest);
    b.forget();
    b.copying = false;
    b.copied = 0;
    b.accepting = false;
    return false;
  };
  PGconn* pg = conn_->handle();
  if (b.held > 0 && !b.copying) {
    PGresult* started = PQexec(pg, b.copy_sql.c_str());
    if (started == nullptr || PQresultStatus(started) != PGRES_COPY_IN) {
      return fail(started, "the records added could not be sent");
    }
    PQclear(started);
    std::string head("PGCOPY\n\377\r\n\0", 11);
    put_u32(head, 0);
    put_u32(head, 0);
    if (PQputCopyData(pg, head.data(), static_cast<int>(head.size())) != 1) {
      return fail(nullptr, "the records added could not be sent");
    }
    b.copying = true;
  }
  if (b.held > 0) {
    if (PQputCopyData(pg, b.rows.data(), static_cast<int>(b.rows.size())) != 1) {
      return fail(nullptr, "the records added could not be sent");
    }
    b.copied += b.held;
    b.rows.clear();
    b.held = 0;
  }
  if (b.copying && end) {
    std::string tail;
    put_u16(tail, 0xFFFF);
    if (PQputCopyData(pg, tail.data(), static_cast<int>(tail.size())) != 1 ||
        PQputCopyEnd(pg, nullptr) != 1) {
      return fail(nullptr, "the records added could not be sent");
    }
    b.copying = false;
    PGresult* done = PQgetResult(pg);
    if (done == nullptr || PQresultStatus(done) != PGRES_COMMAND_OK) {
      const bool taken =
          done != nullptr && std::string_view(PQresultErrorField(done, PG_DIAG_SQLSTATE) != nullptr
                                                  ? PQresultErrorField(done, PG_DIAG_SQLSTATE)
                                                  : "") == "23505";
      return fail(done, taken ? "a record added holds a key value that a stored record has"
                              : "the records added could not be stored");
    }
    PQclear(done);
    while (PGresult* rest = PQgetResult(pg)) PQclear(rest);
    const int64_t held = b.copied;
    b.copied = 0;
    Result r = conn_->query("UPDATE " + schema_ + ".counts SET n = n + $1 WHERE name = $2",
                            Params().add(held).add_text("records"));
    if (!r.ok()) {
      *failure = std::move(r);
      return false;
    }
    b.records += held;
  }
  if (b.copying) return true;  // the COPY goes on: nothing else may be sent meanwhile
  if (b.claimed && b.next != b.next_sent) {
    Result r = conn_->query("UPDATE " + schema_ + ".counts SET n = $1 WHERE name = $2",
                            Params().add(b.next).add_text("next"));
    if (!r.ok()) {
      *failure = std::move(r);
      return false;
    }
    b.next_sent = b.next;
  }
  if (b.claimed && b.free_used != b.free_sent) {
    Result r = conn_->query("DELETE FROM " + schema_ + ".free_numbers WHERE recno <= $1",
                            Params().add(b.free[b.free_used - 1]));
    if (!r.ok()) {
      *failure = std::move(r);
      return false;
    }
    b.free_sent = b.free_used;
  }
  if (b.stale) b.claimed = false;  // a delete comes next: read the numbers again after it
  return true;
}

}  // namespace runtime::pg
