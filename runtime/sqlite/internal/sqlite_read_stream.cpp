// Reading on as a stream (see sqlite_read_ahead.h): when the records of a long run of reading
// on lie spread over the file, the rest of the run comes from one pass over the records in
// storage order, sorted by a record sorter.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "runtime/sqlite/internal/sqlite_errors.h"
#include "runtime/sqlite/internal/sqlite_read_ahead.h"
#include "runtime/storage/batch_worker.h"

namespace runtime::internal {
namespace {

using u128 = RecordSorter::u128;

// A batch at least this long is looked at for spread records.
constexpr size_t kLongRun = 2048;
// A batch whose records span more than this many times its size is spread.
constexpr int64_t kSpread = 4;
// A batch this much sparser than the numbers it spans is read by look-ups (as read_many does),
// else by a pass over the numbers it spans.
constexpr int64_t kLookupSpread = 16;
// Look-ups cost about this share of a pass over the file, counted in records of the file.
constexpr int64_t kLookupsForAPass = 64;
constexpr size_t kRowsABatch = 1024;
constexpr int64_t kLongPass = int64_t{1} << 16;

}  // namespace

bool ReadAhead::stream_pays() {
  const size_t n = list_->size();
  if (n < kLongRun || order_ < 0 || !list_->packed() || !store_.in_moment()) return false;
  int64_t least = list_->recno(0), greatest = least;
  for (size_t i = 1; i < n; ++i) {
    least = std::min(least, list_->recno(i));
    greatest = std::max(greatest, list_->recno(i));
  }
  const int64_t span = greatest - least + 1;
  const auto entries = static_cast<int64_t>(n);
  if (span <= kSpread * entries) return false;  // read as a range of the file
  int64_t total = 0;
  if (store_.count_rc(&total) != SQLITE_OK) return false;
  // A batch read as a pass over the numbers it spans costs about a pass of the file already;
  // look-ups are worth it while they have not cost as much as a pass (a short run stops soon).
  scattered_ += entries;
  return span / kLookupSpread <= entries || scattered_ > total / kLookupsForAPass;
}

int ReadAhead::start_stream() {
  const Order& o = store_.shape_.order(order_);
  const EntryList& form = *list_;
  u128 bound = 0;
  if (!form.upper_bound_of(base_, base_.size(), &bound)) return SQLITE_NOTFOUND;
  // Reading stops at a bound: the stream holds what lies up to it.
  u128 above = ~u128{0};
  stream_limited_ = store_.limit_order_ == order_;
  if (stream_limited_ && !form.upper_bound_of({store_.limit_highest_}, 1, &above)) {
    above = ~u128{0};
  }
  Statement stmt(store_.db_,
                 "SELECT " + sql_list(o.cols) + ", recno, data FROM records NOT INDEXED");
  if (!stmt.ok()) return stmt.prepare_rc();
  auto sorter = std::make_unique<RecordSorter>(store_.def_.record_length, form.recno_bits());
  // Each row (the order's columns, the record number and the bytes) is copied into a batch; the
  // rows after the position are kept, sorted, beside the reading.
  const size_t width = o.cols.size();
  const size_t components = static_cast<size_t>(o.components);
  const size_t values_bytes = (width + 1) * sizeof(int64_t);
  const size_t length = static_cast<size_t>(store_.def_.record_length);
  int64_t total = 0;
  store_.count_rc(&total);
  std::vector<int64_t> values(width + 1);
  bool usable = true;
  BatchWorker worker(values_bytes + length, kRowsABatch, total >= kLongPass,
                     [&](const uint8_t* row) {
                       if (!usable) return;
                       std::memcpy(values.data(), row, values_bytes);
                       u128 entry = 0;
                       // A value beyond its digits (damage from outside) has no packed form.
                       if (!form.pack(values.data(), values[width], &entry)) {
                         usable = false;
                       } else if (!(entry < bound) && entry < above) {
                         usable = sorter->add(entry, row + values_bytes);
                       }
                     });
  int rc;
  while ((rc = stmt.step()) == SQLITE_ROW) {
    const int64_t recno = stmt.column_int(static_cast<int>(width));
    if (stmt.column_int(static_cast<int>(width) - 1) != recno) {
      store_.damage_ = "record " + std::to_string(recno) + ": the stored record number differs";
      rc = SQLITE_CORRUPT;
      break;
    }
    if (stmt.column_bytes(static_cast<int>(width) + 1) != store_.def_.record_length) {
      rc = store_.wrong_length(recno, stmt.column_bytes(static_cast<int>(width) + 1));
      break;
    }
    uint8_t* row = worker.next_row();
    auto* to = reinterpret_cast<int64_t*>(row);
    for (size_t c = 0; c <= width; ++c) {
      const int64_t v = c < components ? stmt.column_int(static_cast<int>(c)) : recno;
      std::memcpy(to + c, &v, sizeof v);
    }
    std::memcpy(row + values_bytes, stmt.column_blob(static_cast<int>(width) + 1), length);
    ++store_.records_read_;
  }
  worker.finish();
  if (rc != SQLITE_DONE) {
    close();
    return rc;
  }
  if (!usable || !sorter->finish()) return SQLITE_NOTFOUND;
  stream_ = std::move(sorter);
  stream_answered_ = false;
  stream_first_ = true;
  before_cols_ = base_;
  answered_cols_.clear();
  answered_ = -1;
  at_end_ = true;  // the index is read no further
  list_->clear();
  chunk_.clear();
  return SQLITE_DONE;
}

int ReadAhead::stream_answer(bool on, Entry* entry, uint8_t* record) {
  // The first entry of the stream follows the position the stream was made after; each other
  // one the entry before it, which this scan read.
  if (on) {
    stream_first_ = false;
    before_cols_.swap(answered_cols_);
    if (!stream_->advance()) {
      store_.damage_ = "the sorted records of reading on cannot be read back: " + stream_->why();
      close();
      return kTemporaryFileFailed;
    }
  }
  if (stream_->at_end()) {
    if (stream_limited_) {
      // What lies beyond the bound is read from the index, from the entry answered last.
      stream_.reset();
      return SQLITE_NOTFOUND;
    }
    answered_cols_.clear();
    return SQLITE_DONE;
  }
  const u128 found = stream_->entry();
  list_->cols_of(found, &entry->cols);
  entry->recno = list_->recno_of(found);
  const int rc = repeats(before_cols_, !stream_first_ || base_read_, *entry);
  if (rc != SQLITE_OK) {
    close();
    return rc;
  }
  if (record != nullptr) {
    std::memcpy(record, stream_->record(), static_cast<size_t>(store_.def_.record_length));
  }
  stream_answered_ = true;
  answered_cols_ = entry->cols;
  return SQLITE_ROW;
}

}  // namespace runtime::internal
