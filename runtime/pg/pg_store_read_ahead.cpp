// Reading on in an order of a PostgreSQL store: a page of the browse table, a report or an export
// reads entry after entry (find of the entry after, or before, the last one), and a round trip to
// the server for each would cost more than the page. So the entries after a position come a batch
// at a time, with their records, in one statement: first a page's worth, each next batch four
// times larger, up to 1024. A batch is served only while nothing else ran on the connection since
// it was read (no write of this program, no moment of reading begun or ended: any statement
// ends it) and only to a caller going on from where the last answer left it; asked again from the
// same position (the end test, then the read) it answers the same entry. What other programs
// write meanwhile is seen from the next batch on, or at once after end_reading, which the keyed
// files call whenever the program waits for the user.
#include <cstring>

#include "runtime/pg/pg_store.h"
#include "runtime/storage/store_sql.h"

namespace runtime::pg {

using store::Status;

namespace {

constexpr size_t kFirstBatch = 24;
constexpr size_t kLargestBatch = 1024;

}  // namespace

struct ReadAhead {
  int order = 0;
  bool backwards = false;
  int64_t stamp = -1;                 // the connection's statements when it was read
  std::vector<store::Entry> entries;  // the batch
  std::string records;                // their records, one after the other
  size_t next = 0;                    // the entry answered next
  bool at_end = false;                // nothing after the batch
  size_t batch = kFirstBatch;         // the size of the next batch
  std::vector<int64_t> after;         // the position the last answer was asked from
  bool answered = false;
};

void ReadAheadEnd::operator()(ReadAhead* ahead) const { delete ahead; }

void PgStore::end_reading() { ahead_.reset(); }

Status PgStore::read_on(int order_index, bool backwards, const std::vector<int64_t>& from,
                        store::Entry* entry, uint8_t* record) {
  const Order& o = order(order_index);
  const size_t n = o.cols.size();
  if (from.size() < n) {
    return refuse(Status::kFailed, "a position of " + std::to_string(from.size()) +
                                       " values where the order compares " + std::to_string(n));
  }
  const std::vector<int64_t> position(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
  const auto length = static_cast<size_t>(def_.record_length);
  ReadAhead* a = ahead_.get();
  const bool going_on = a != nullptr && a->order == order_index && a->backwards == backwards &&
                        a->stamp == conn_->statements();
  auto answer = [&](size_t i) {
    *entry = a->entries[i];
    if (record != nullptr) std::memcpy(record, a->records.data() + i * length, length);
    return Status::kOk;
  };
  if (going_on && a->answered && position == a->after) return answer(a->next - 1);  // again
  const bool from_last =
      going_on && (a->next == 0 ? position == a->after : position == a->entries[a->next - 1].cols);
  if (from_last && a->next < a->entries.size()) {
    a->after = position;
    a->answered = true;
    return answer(a->next++);
  }
  if (from_last && a->at_end) return Status::kNotFound;
  // A batch from the position: the first one of a page's size, each next one larger.
  const size_t batch = from_last ? std::min(a->batch * 4, kLargestBatch) : kFirstBatch;
  if (a == nullptr) {
    ahead_.reset(new ReadAhead);
    a = ahead_.get();
  }
  a->order = order_index;
  a->backwards = backwards;
  a->batch = batch;
  a->entries.clear();
  a->records.clear();
  a->next = 0;
  a->answered = false;
  a->after = position;
  std::string placeholders;
  for (size_t i = 0; i < n; ++i) placeholders += (i ? ", $" : "$") + std::to_string(i + 2);
  const std::string sql = "SELECT " + store::sql_list(o.cols) + ", " + o.recno + ", " + o.data +
                          " FROM " + o.source + " WHERE (" + store::sql_list(o.cols) + ") " +
                          (backwards ? "<" : ">") + " (" + placeholders + ") ORDER BY " +
                          store::sql_list(o.cols, backwards ? " DESC" : "") + " LIMIT $1";
  Params p;
  p.add(static_cast<int64_t>(batch));
  for (int64_t v : position) p.add(v);
  Result r = conn_->query(sql, p);
  a->stamp = conn_->statements();
  if (!r.ok()) {
    ahead_.reset();
    return failed(r);
  }
  const int cols = static_cast<int>(n);
  for (int row = 0; row < r.rows(); ++row) {
    const std::string_view data = r.bytes(row, cols + 1);
    if (data.size() != length) {
      const std::string recno = std::to_string(r.number(row, cols));
      ahead_.reset();
      return refuse(Status::kDamaged, "record " + recno + " holds " + std::to_string(data.size()) +
                                          " bytes, " + std::to_string(length) + " expected");
    }
    store::Entry e;
    e.cols.resize(n);
    for (int c = 0; c < cols; ++c) e.cols[static_cast<size_t>(c)] = r.number(row, c);
    e.recno = r.number(row, cols);
    a->entries.push_back(std::move(e));
    a->records.append(data);
    ++records_read_;
  }
  a->at_end = a->entries.size() < batch;
  if (a->entries.empty()) return Status::kNotFound;
  a->answered = true;
  return answer(a->next++);
}

}  // namespace runtime::pg
