// Reading a keyed file in PostgreSQL: one kept statement per order and kind of seek (an indexed
// range from a row value), reads by record number (one, or many in batches), the kept count,
// the entries an index is built from (one streamed query) and moments of reading.
#include <algorithm>
#include <cstring>

#include "runtime/pg/pg_store.h"
#include "runtime/storage/store_sql.h"

namespace runtime::pg {

using store::Seek;
using store::Status;

namespace {

// Seeks that may be given only the leading values of an order. The others take either a whole
// position (after, before) or no value at all (first, last).
bool by_value(Seek seek) {
  return seek == Seek::kAtOrAfter || seek == Seek::kAtOrBefore || seek == Seek::kEqual;
}

}  // namespace

// The statement text is made once for each order, seek and number of compared values, then kept.
// The three are packed into one id: order 1, a seek of value 3 and m of 2 give ((1 + 1) * 16 + 3)
// * 32 + 2 = 1122. Two statements share no id only while seek values stay below 16 and m below 32.
const std::string& PgStore::find_sql(int order_index, Seek seek, int m) {
  const int id = ((order_index + 1) * 16 + static_cast<int>(seek)) * 32 + m;
  auto it = finds_.find(id);
  if (it != finds_.end()) return it->second;
  const Order& o = order(order_index);
  std::string sql = store::seek_sql({o.source, o.cols, o.recno, o.data}, seek, m, '$');
  return finds_.emplace(id, std::move(sql)).first->second;
}

// No handed flag goes along: a repeated attempt simply fills entry and record again, so starting
// over after a lost connection does no harm.
Status PgStore::find(int order_index, Seek seek, const std::vector<int64_t>& from, int64_t offset,
                     store::Entry* entry, uint8_t* record) {
  return reading([&] { return find_once(order_index, seek, from, offset, entry, record); });
}

Status PgStore::find_once(int order_index, Seek seek, const std::vector<int64_t>& from,
                          int64_t offset, store::Entry* entry, uint8_t* record) {
  if (is_index(order_index)) {
    return refuse(Status::kFailed, "an index is not read through the store");
  }
  // A plain step to the neighbouring entry is answered from the batches of read_on. A step with an
  // offset runs its own statement below.
  if (offset == 0 && (seek == Seek::kAfter || seek == Seek::kBefore)) {
    return read_on(order_index, seek == Seek::kBefore, from, entry, record);
  }
  const Order& o = order(order_index);
  const int n = static_cast<int>(o.cols.size());
  // The leading values compared: as many as the caller gave, but no more than the order has
  // components.
  int m = by_value(seek) ? static_cast<int>(from.size()) : 0;
  if (m > components(order_index)) m = components(order_index);
  // In an order of three columns and three components, two given values bind two for kEqual, while
  // kAfter needs all three and is refused. As m is never above from.size(), only kAfter and
  // kBefore can fail the check that follows.
  const int bound = seek == Seek::kFirst || seek == Seek::kLast ? 0 : by_value(seek) ? m : n;
  if (static_cast<int>(from.size()) < bound) {
    return refuse(Status::kFailed, "a position of " + std::to_string(from.size()) +
                                       " values where the order compares " + std::to_string(n));
  }
  Params p;
  // The offset is $1, a negative one counting as 0, and the compared values follow from $2.
  p.add(offset < 0 ? 0 : offset);
  for (int i = 0; i < bound; ++i) p.add(from[static_cast<size_t>(i)]);
  Result r = conn_->query(find_sql(order_index, seek, m), p);
  if (!r.ok()) return failed(r);
  if (r.rows() == 0) return Status::kNotFound;
  if (record != nullptr) {
    // A row holds the n order columns first, then the record number at n and the record at n + 1.
    const std::string_view data = r.bytes(0, n + 1);
    if (data.size() != static_cast<size_t>(def_.record_length)) {
      return refuse(Status::kDamaged, "record " + std::to_string(r.number(0, n)) + " holds " +
                                          std::to_string(data.size()) + " bytes, " +
                                          std::to_string(def_.record_length) + " expected");
    }
    std::memcpy(record, data.data(), data.size());
    ++records_read_;
  }
  // The entry is filled last, so neither a missing nor a damaged record changes what the caller
  // had in it.
  entry->cols.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) entry->cols[static_cast<size_t>(i)] = r.number(0, i);
  entry->recno = r.number(0, n);
  return Status::kOk;
}

Status PgStore::read(int64_t recno, uint8_t* record) {
  return reading([&] { return read_once(recno, record); });
}

Status PgStore::read_once(int64_t recno, uint8_t* record) {
  Result r = conn_->query("SELECT data FROM " + schema_ + ".records WHERE recno = $1",
                          Params().add(recno));
  if (!r.ok()) return failed(r);
  if (r.rows() == 0) return Status::kNotFound;
  const std::string_view data = r.bytes(0, 0);
  // The length is checked before the copy, which fills exactly record_length bytes of the caller's
  // buffer.
  if (data.size() != static_cast<size_t>(def_.record_length)) {
    return refuse(Status::kDamaged, "record " + std::to_string(recno) + " holds " +
                                        std::to_string(data.size()) + " bytes, " +
                                        std::to_string(def_.record_length) + " expected");
  }
  std::memcpy(record, data.data(), data.size());
  ++records_read_;
  return Status::kOk;
}

namespace {

// Record numbers asked for by one statement of read_many at most.
constexpr size_t kNumbersAStatement = 8192;

Status wrong_length(PgStore& store, int64_t recno, size_t bytes, int length) {
  return store.damaged("record " + std::to_string(recno) + " holds " + std::to_string(bytes) +
                       " bytes, " + std::to_string(length) + " expected");
}

}  // namespace

// The numbers must ascend, as they are merged with rows in record number order. The low tag_bits
// of each are the caller's and are shifted away. With tag_bits 2, the numbers 20, 21 and 28 mean
// records 5, 5 and 7: the statement asks for {5,7}, and each is called with k 0 and 1 for the
// first row, then 2 for the second. Numbers without a record are passed over silently.
Status PgStore::read_many(const int64_t* numbers, size_t n, int tag_bits,
                          const store::EachNumbered& each) {
  const auto recno = [&](size_t k) { return numbers[k] >> tag_bits; };
  bool handed = false;
  return reading(
      [&] {
        // One snapshot covers all batches, so a write by another program between two statements
        // cannot show in one batch and not in the other.
        return in_one_moment([&] {
          const std::string sql = "SELECT recno, data FROM " + schema_ +
                                  ".records WHERE recno = ANY($1::text::bigint[]) ORDER BY recno";
          for (size_t k = 0; k < n;) {
            const size_t end = std::min(n, k + kNumbersAStatement);
            std::string list = "{";
            for (size_t i = k; i < end; ++i) {
              // Repeats are listed once. The first number of a batch is listed even when it equals
              // the last of the batch before, since that row is no longer at hand.
              if (i > k && recno(i) == recno(i - 1)) continue;
              if (list.size() > 1) list += ',';
              list += std::to_string(recno(i));
            }
            Result r = conn_->query(sql, Params().add_text(list + "}"));
            if (!r.ok()) return failed(r);
            for (int row = 0; row < r.rows(); ++row) {
              const int64_t number = r.number(row, 0);
              while (k < end && recno(k) < number) ++k;  // numbers without a record
              if (k == end || recno(k) != number) continue;
              const std::string_view data = r.bytes(row, 1);
              if (data.size() != static_cast<size_t>(def_.record_length)) {
                return wrong_length(*this, number, data.size(), def_.record_length);
              }
              ++records_read_;
              for (; k < end && recno(k) == number; ++k) {
                // Set before the call, so that reading does not start over and hand the same
                // records out twice.
                handed = true;
                each(k, reinterpret_cast<const uint8_t*>(data.data()));
              }
            }
            // Numbers left after the last row have no record. Without this step a batch that found
            // no rows would be asked for again without end.
            k = end;
          }
          return Status::kOk;
        });
      },
      &handed);
}

Status PgStore::count(int64_t* n) {
  return reading([&] { return count_once(n); });
}

// The number comes from the row kept in counts, not from counting the records, so a missing row is
// damage and not a count of zero.
Status PgStore::count_once(int64_t* n) {
  Result r = conn_->query("SELECT n FROM " + schema_ + ".counts WHERE name = $1",
                          Params().add_text("records"));
  if (!r.ok()) return failed(r);
  if (r.rows() != 1) return refuse(Status::kDamaged, "the file is damaged (no 'records' count)");
  *n = r.number(0, 0);
  return Status::kOk;
}

// Once an entry has been handed over, a lost connection ends the read with kLost, as a second
// attempt would repeat entries.
Status PgStore::index_entries(int order_index, const store::Window* window, bool with_records,
                              const store::EachEntry& each) {
  bool handed = false;
  return reading(
      [&] {
        return index_entries_once(order_index, window, with_records, [&](auto... a) {
          handed = true;
          each(a...);
        });
      },
      &handed);
}

// Entries come in whatever order the server sends them. The values array is reused from row to row
// and the record points into the current result, so the receiver must copy what it keeps. A window
// takes in both its ends.
Status PgStore::index_entries_once(int order_index, const store::Window* window, bool with_records,
                                   const store::EachEntry& each) {
  const KeyDef& key = def_.keys[static_cast<size_t>(order_index)];
  std::vector<std::string> cols;
  for (const KeyComponent& c : key.components) cols.push_back(column_of(c));
  std::string sql = "SELECT " + store::sql_list(cols) + ", recno" + (with_records ? ", data" : "") +
                    " FROM " + schema_ + ".records";
  Params p;
  if (window != nullptr) {
    const std::string column = column_of(window->component);
    if (column.empty()) {
      return refuse(Status::kFailed, "no key holds the component an index is built from");
    }
    sql += " WHERE " + column + " BETWEEN $1 AND $2";
    p.add(window->lo).add(window->hi);
  }
  const int n = static_cast<int>(cols.size());
  std::vector<int64_t> values(cols.size());
  // The row callback returns nothing, so after the first damaged record the remaining rows are
  // only skipped. Entries before it have been handed over already.
  Status damage = Status::kOk;
  Result r = conn_->stream_batches(sql, p, [&](const Result& rows, int row) {
    if (damage != Status::kOk) return;
    for (int i = 0; i < n; ++i) values[static_cast<size_t>(i)] = rows.number(row, i);
    const int64_t recno = rows.number(row, n);
    const uint8_t* record = nullptr;
    if (with_records) {
      const std::string_view data = rows.bytes(row, n + 1);
      if (data.size() != static_cast<size_t>(def_.record_length)) {
        damage = wrong_length(*this, recno, data.size(), def_.record_length);
        return;
      }
      record = reinterpret_cast<const uint8_t*>(data.data());
      ++records_read_;
    }
    each(values.data(), recno, record);
  });
  if (!r.ok()) return failed(r);
  return damage;
}

// An estimate from the range of values, not from a count of rows. With values from 1 to 100, a
// window of 91 to 120 overlaps in 100 - 91 + 1 = 10 of 100, giving 0.1. The answer is 1 when no
// key starts with the component, as the least and greatest values could then not be read from the
// ends of an index.
double PgStore::window_share(const store::Window& window) {
  bool leading = false;
  for (const KeyDef& key : def_.keys) {
    leading = leading || (!key.is_index && key.components.front() == window.component);
  }
  const std::string column = column_of(window.component);
  if (!leading || column.empty()) return 1;
  Result r = conn_->query(
      "SELECT min(" + column + "), max(" + column + ") FROM " + schema_ + ".records", Params());
  if (!r.ok() || r.rows() != 1 || r.is_null(0, 0)) return 0;  // no records (or no answer)
  const int64_t least = r.number(0, 0), greatest = r.number(0, 1);
  // Converted before subtracting, as the difference of two far apart 64-bit values could overflow.
  const double span = static_cast<double>(greatest) - static_cast<double>(least) + 1;
  const double overlap = static_cast<double>(std::min(window.hi, greatest)) -
                         static_cast<double>(std::max(window.lo, least)) + 1;
  return overlap <= 0 ? 0 : overlap / span;
}

// ---- Moments of reading ----

Status PgStore::in_one_moment(const std::function<Status()>& work) {
  // Inside a transaction already open the work joins it, and ending it stays with whoever began
  // it.
  if (conn_->in_transaction()) return work();
  Result r = conn_->run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  if (!r.ok()) return failed(r);
  const Status status = work();
  // Nothing was written, so a rollback is enough to end the moment, whether the work succeeded or
  // not.
  if (!conn_->broken() && conn_->in_transaction()) conn_->rollback();
  return status;
}

Status PgStore::begin_read() {
  // read_open_ is left as it is, so end_read will not roll back a transaction that begin_read did
  // not start.
  if (conn_->in_transaction()) return Status::kOk;  // one moment already
  return reading([&] { return begin_read_once(); });
}

Status PgStore::begin_read_once() {
  Result r = conn_->run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  if (!r.ok()) return failed(r);
  // The moment of the transaction is that of its first statement: it is taken now.
  r = conn_->run("SELECT 1");
  if (!r.ok()) {
    // The status and message are taken from the failed statement before the rollback runs.
    const Status status = failed(r);
    if (!conn_->broken()) conn_->rollback();
    return status;
  }
  read_open_ = true;
  return Status::kOk;
}

void PgStore::end_read() {
  if (!read_open_) return;
  read_open_ = false;
  if (!conn_->broken() && conn_->in_transaction()) conn_->rollback();
}

}  // namespace runtime::pg

namespace runtime::pg {

// ---- A connection lost ----

bool PgStore::reconnect() {
  // The handler is asked before each attempt, with the latest message and the attempt's number
  // from 0. The loop ends when it declines, or at once when there is none.
  const store::LostConnection& handler = store::lost_connection_handler();
  for (int attempt = 0; handler && handler(message_, attempt); ++attempt) {
    std::string why;
    std::unique_ptr<Connection> again =
        Connection::connect(uri_, &why, options_.read_only, options_.lock_wait_ms);
    if (again != nullptr) {
      bulk_drop();  // nothing held back or read ahead outlives its connection
      ahead_.reset();
      conn_ = std::move(again);
      // The transaction of the moment went with the old connection.
      read_open_ = false;
      return true;
    }
    message_ = file_name_ + ": the connection was lost and " + why;
  }
  return false;
}

// Runs the read and repeats it on a new connection when the old one was lost, unless the caller
// depends on an open transaction or has already received part of the answer.
Status PgStore::reading(const std::function<Status()>& read, const bool* handed) {
  if (conn_->broken()) {
    if (read_open_) return refuse(Status::kLost, "the connection was lost in a moment of reading");
    if (bulk_open_)
      return refuse(Status::kLost, "the connection was lost in the middle of bulk work");
    message_ = where() + ": the connection was lost";
    if (!reconnect()) return Status::kLost;
  }
  for (;;) {
    // Noted before the read runs: a transaction the read opens for itself, as in_one_moment does,
    // does not prevent a repeat, while one that was open before does.
    const bool in_work = read_open_ || bulk_open_ || conn_->in_transaction();
    const Status st = read();
    // reconnect comes last, so the handler is asked only when the read may be repeated.
    if (st != Status::kLost || in_work || (handed != nullptr && *handed) || !reconnect()) {
      return st;
    }
  }
}

}  // namespace runtime::pg
