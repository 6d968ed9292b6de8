// Building an index in memory and finding entries in it.
#include "runtime/storage/index_snapshot.h"

#include <algorithm>
#include <cstring>

#include "runtime/storage/batch_worker.h"
#include "runtime/storage/internal/first_records.h"

namespace runtime::internal {
namespace {

// A build that reads more than this share of the file reads the records themselves.
constexpr double kMostOfTheFile = 0.5;
// Nor does it for fewer records than a long run of reading on looks up.
constexpr size_t kLongRun = 2048;
// Entries made room for at once at most (the list grows past them as it must).
constexpr int64_t kMostReserved = int64_t{1} << 24;

}  // namespace
IndexSnapshot::IndexSnapshot(const FileDef& def, int order)
    : order_(order),
      record_length_(def.record_length),
      entries_(def.keys[static_cast<size_t>(order)].components) {
  for (size_t k = 0; k < def.keys.size(); ++k) {
    const KeyDef& key = def.keys[k];
    if (!key.is_index && !key.components.empty()) {
      leading_.emplace_back(static_cast<int>(k), key.components.front());
    }
  }
}

bool IndexSnapshot::holds_every_record(store::Store& store, const store::Window& window) {
  for (const auto& [order, first_component] : leading_) {
    if (!(first_component == window.component)) continue;
    Entry least, greatest;
    const bool known = store.find(order, Seek::kFirst, {}, 0, &least, nullptr) == Status::kOk &&
                       store.find(order, Seek::kLast, {}, 0, &greatest, nullptr) == Status::kOk &&
                       !least.cols.empty() && !greatest.cols.empty();
    store.end_reading();  // what the look-ups read ahead goes back
    return known && least.cols[0] >= window.lo && greatest.cols[0] <= window.hi;
  }
  return false;
}

void IndexSnapshot::forget_position() {
  answered_ = SIZE_MAX;
  last_from_.clear();
  on_answered_ = false;
  asked_from_.clear();
}

Status IndexSnapshot::build(store::Store& store, RecordChunk& chunk, const store::Window* window) {
  entries_.clear();
  sorted_.reset();
  stale_ = false;
  forget_position();
  int64_t records = 0;
  Status status = store.count(&records);
  if (status != Status::kOk) return status;
  records = std::max<int64_t>(records, 0);
  // Room for every record at once (pages not filled are never taken from the system), short of
  // what a damaged count could ask for.
  entries_.reserve(static_cast<size_t>(std::min<int64_t>(records, kMostReserved)));
  // Built from most of a large file, it reads the records themselves and keeps the first chunk's
  // on the way: the pass that reading from the start would cost is saved.
  const size_t capacity = RecordChunk::capacity(record_length_) * 7 / 8;
  const bool large = entries_.packed() && records > static_cast<int64_t>(kLongRun);
  // A window that takes in every record is no window: the records are then read without a test
  // each against it.
  if (large && window != nullptr && holds_every_record(store, *window)) window = nullptr;
  // Inside a moment the records read now are those every later read would give: they are kept,
  // sorted with the entries, whatever share of the file the window holds (the store reads those
  // of a small one through a key).
  if (large && store.in_moment()) {
    bool classic = false;
    status = build_sorted(store, window, records, &classic);
    if (!classic) return status;
  }
  const bool with_records =
      large && (window == nullptr || store.window_share(*window) > kMostOfTheFile);
  FirstRecords first(with_records ? std::min(capacity, static_cast<size_t>(records)) : 0,
                     record_length_);
  bool keeping = with_records;
  // Each row read (its values, record number and record) is copied into a batch, and the
  // entries are made from the batches beside the reading of a large file.
  const size_t columns = static_cast<size_t>(entries_.components());
  const size_t values_bytes = (columns + 1) * sizeof(int64_t);
  const size_t row_bytes = values_bytes + (with_records ? static_cast<size_t>(record_length_) : 0);
  std::vector<int64_t> values(columns + 1);
  BatchWorker worker(row_bytes, kRowsABatch, records >= static_cast<int64_t>(kLongPass),
                     [&](const uint8_t* row) {
                       std::memcpy(values.data(), row, values_bytes);
                       entries_.push(values.data(), values[columns]);
                       keeping = keeping && entries_.packed();
                       if (keeping) {
                         first.offer(entries_.packed_entry(entries_.size() - 1),
                                     row + values_bytes);
                       }
                     });
  status =
      store.index_entries(order_, window, with_records,
                          [&](const int64_t* row_values, int64_t recno, const uint8_t* record) {
                            uint8_t* row = worker.next_row();
                            std::memcpy(row, row_values, columns * sizeof(int64_t));
                            std::memcpy(row + columns * sizeof(int64_t), &recno, sizeof recno);
                            if (record != nullptr) {
                              std::memcpy(row + values_bytes, record,
                                          static_cast<size_t>(record_length_));
                            }
                          });
  worker.finish();
  if (status != Status::kOk) {
    entries_.clear();
    return status;
  }
  entries_.sort();
  if (keeping) {
    first.into(chunk, this, entries_);
    run_ = chunk.count();
  }
  return Status::kOk;
}

size_t IndexSnapshot::bound(const std::vector<int64_t>& cols, size_t n, bool after) const {
  size_t first = 0, count = entries_.size();
  while (count > 0) {
    const size_t half = count / 2;
    const int c = entries_.compare(first + half, cols, n);
    if (c < 0 || (after && c == 0)) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first;
}

size_t IndexSnapshot::lower(const std::vector<int64_t>& cols, size_t n) const {
  return bound(cols, n, false);
}

size_t IndexSnapshot::upper(const std::vector<int64_t>& cols, size_t n) {
  // Reading on: the position is the entry found last, or the one searched from last (the eof
  // test looked ahead from it before next reads).
  const bool whole = n == cols.size();
  if (whole && cols == last_from_) return last_upper_;
  const size_t found = whole && answered_ < entries_.size() && cols == answered_cols_
                           ? answered_ + 1
                           : bound(cols, n, true);
  if (whole) {
    last_from_ = cols;
    last_upper_ = found;
  }
  return found;
}

Status IndexSnapshot::present(store::Store& store, RecordChunk& chunk, size_t i, bool forward,
                              const uint8_t** bytes) {
  if (!chunk.holds(this, i)) {
    // Reading on from the chunk before: the next one is larger.
    const bool reading_on = chunk.count() > 0 && chunk.holds(this, chunk.first()) &&
                            (forward ? chunk.end() == i : chunk.first() == i + 1);
    run_ = RecordChunk::next_run(reading_on ? run_ : 0, record_length_);
    const size_t n = entries_.size();
    const size_t first = forward ? i : (i + 1 >= run_ ? i + 1 - run_ : 0);
    const size_t end = forward ? std::min(n, i + run_) : i + 1;
    store.end_reading();  // the read-ahead of a key gives its memory back first
    const Status status = chunk.load(store, entries_, first, end - first, this);
    if (status != Status::kOk) return status;
  }
  *bytes = chunk.record(i);
  return *bytes != nullptr ? Status::kOk : Status::kNotFound;
}

Status IndexSnapshot::find(store::Store& store, RecordChunk& chunk, Seek seek,
                           const std::vector<int64_t>& from, int64_t offset, Entry* entry,
                           uint8_t* record) {
  if (sorted_) return find_sorted(store, seek, from, offset, entry, record);
  const size_t n = entries_.size();
  const size_t m = std::min(from.size(), static_cast<size_t>(entries_.components()));
  bool forward = true;
  size_t i = 0;  // where the search starts; n (or SIZE_MAX backwards) for nowhere
  switch (seek) {
    case Seek::kFirst:
      i = 0;
      break;
    case Seek::kLast:
      forward = false;
      i = n - 1;
      break;
    case Seek::kAfter:
      i = upper(from, from.size());
      break;
    case Seek::kBefore:
      forward = false;
      i = lower(from, from.size()) - 1;
      break;
    case Seek::kFrom:
      i = lower(from, from.size());
      break;
    case Seek::kAtOrAfter:
    case Seek::kEqual:
      i = lower(from, m);
      break;
    case Seek::kAtOrBefore:
      forward = false;
      i = upper(from, m) - 1;
      break;
  }
  // Passes over `offset` entries whose record is there, and over every entry whose record is
  // not, to the entry wanted. i wraps to SIZE_MAX going back past the first entry.
  for (; i < n; forward ? ++i : --i) {
    if (seek == Seek::kEqual && entries_.compare(i, from, m) != 0) return Status::kNotFound;
    const uint8_t* bytes = nullptr;
    const Status status = present(store, chunk, i, forward, &bytes);
    if (status == Status::kNotFound) continue;
    if (status != Status::kOk) return status;
    if (offset-- > 0) continue;
    // Reading on finds each entry twice (the look ahead of eof, then next): its columns are
    // taken from the first time.
    if (i == answered_) {
      entry->cols = answered_cols_;
    } else {
      entries_.cols(i, &entry->cols);
    }
    entry->recno = entries_.recno(i);
    if (record != nullptr) std::memcpy(record, bytes, static_cast<size_t>(record_length_));
    answered_ = i;
    answered_cols_ = entry->cols;
    return Status::kOk;
  }
  // Read to the end: the records read ahead go (a later read back loads what it needs again).
  if (forward && chunk.holds(this, n - 1)) chunk.clear();
  return Status::kNotFound;
}

}  // namespace runtime::internal
