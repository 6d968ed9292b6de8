// Reading on in batches: the entries from the order's SQLite index, then their records in
// storage order, all inside one read transaction.
#include "runtime/sqlite/internal/sqlite_read_ahead.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace runtime::internal {
namespace {

// A batch holds at most this many entries (and their records, about 3 MB of transactions).
constexpr size_t kMostABatch = size_t{1} << 16;

std::vector<KeyComponent> components_of(const FileDef& def, int order) {
  if (order < 0) return {};
  return def.keys[static_cast<size_t>(order)].components;
}

std::string record_name(int64_t recno) { return "record " + std::to_string(recno); }

}  // namespace

ReadAhead::ReadAhead(SqliteStore& store) : store_(store), chunk_(store.def_.record_length) {}

ReadAhead::~ReadAhead() { close(); }

void ReadAhead::close() {
  if (scan_ != nullptr) scan_->reset();
  scan_ = nullptr;
  if (began_) store_.exec("COMMIT");
  began_ = false;
  list_.reset();
  chunk_.clear();
  stream_.reset();
  stream_answered_ = false;
  scattered_ = 0;
}

int ReadAhead::after(int order, const std::vector<int64_t>& from, Entry* entry, uint8_t* record) {
  if (stream_ && scan_ != nullptr && order == order_) {
    int rc = SQLITE_NOTFOUND;
    if (stream_answered_ && from == answered_cols_) {
      rc = stream_answer(true, entry, record);
    } else if (from == before_cols_) {
      rc = stream_answer(false, entry, record);
    }
    if (rc != SQLITE_NOTFOUND) return rc;
    // A stream that ended at the bound of reading (or asked from elsewhere): read on from the
    // index.
    stream_.reset();
    scan_->reset();
    scan_ = nullptr;
  }
  size_t want = 0;
  bool going_on = false;
  if (scan_ != nullptr && order == order_) {
    if (answered_ >= 0 && from == answered_cols_) {
      want = static_cast<size_t>(answered_) + 1;
      going_on = true;
    } else if (from == before_cols_) {
      want = static_cast<size_t>(std::max<int64_t>(answered_, 0));  // asked again
      going_on = true;
    }
  }
  if (!going_on) {
    const int rc = start(order, from);
    if (rc != SQLITE_DONE) return rc;
  }
  if (want >= list_->size()) {
    if (at_end_) return SQLITE_DONE;
    const int rc = refill();
    if (rc != SQLITE_DONE) return rc;
    if (stream_) return stream_answer(false, entry, record);
    if (list_->empty()) return SQLITE_DONE;
    want = 0;
  }
  return answer(want, entry, record);
}

int ReadAhead::start(int order, const std::vector<int64_t>& from) {
  close();
  if (sqlite3_get_autocommit(store_.db_) != 0) {
    const int rc = store_.exec("BEGIN");
    if (rc != SQLITE_OK) return rc;
    began_ = true;
  }
  auto it = scans_.find(order);
  if (it == scans_.end()) {
    const Order& o = store_.shape_.order(order);
    const std::string cols = sql_list(o.cols);
    const std::string data = order < 0 ? ", data" : "";
    Statement stmt(store_.db_,
                   "SELECT " + cols + ", recno" + data + " FROM records WHERE (" + cols + ") > (" +
                       sql_placeholders(1, static_cast<int>(o.cols.size())) + ") ORDER BY " + cols,
                   Statement::Life::kKept);
    if (!stmt.ok()) {
      const int rc = sqlite3_errcode(store_.db_);
      close();
      return rc;
    }
    it = scans_.emplace(order, std::move(stmt)).first;
  }
  scan_ = &it->second;
  for (size_t i = 0; i < from.size(); ++i) scan_->bind(static_cast<int>(i) + 1, from[i]);
  order_ = order;
  at_end_ = false;
  base_ = from;
  base_read_ = false;
  before_cols_ = from;
  answered_cols_.clear();
  list_ = std::make_unique<EntryList>(components_of(store_.def_, order));
  batch_ = std::min(RecordChunk::next_run(0, store_.def_.record_length), kMostABatch);
  answered_ = -1;
  return SQLITE_DONE;
}

int ReadAhead::refill() {
  if (!list_->empty()) {
    list_->cols(list_->size() - 1, &base_);
    base_read_ = true;
  }
  before_cols_ = base_;
  answered_cols_.clear();
  list_->clear();
  chunk_.clear();
  answered_ = -1;
  const int components = list_->components();
  const int width = components + 1;
  const bool with_data = order_ < 0;
  if (with_data) chunk_.start(list_.get(), 0, batch_);
  values_.resize(static_cast<size_t>(width));
  int rc = SQLITE_ROW;
  // Read no further than the first entry above the bound reading stops at, when one is set.
  const bool limited = store_.limit_order_ == order_ && order_ >= 0;
  bool beyond = false;
  while (!beyond && list_->size() < batch_ && (rc = scan_->step()) == SQLITE_ROW) {
    for (int c = 0; c < width; ++c) values_[static_cast<size_t>(c)] = scan_->column_int(c);
    const int64_t recno = scan_->column_int(width);
    if (values_.back() != recno) {
      store_.damage_ = record_name(recno) + ": the stored record number differs";
      close();
      return SQLITE_CORRUPT;
    }
    if (with_data) {
      if (scan_->column_bytes(width + 1) != store_.def_.record_length) {
        const int bytes = scan_->column_bytes(width + 1);
        close();
        return store_.wrong_length(recno, bytes);
      }
      chunk_.put(list_->size(), static_cast<const uint8_t*>(scan_->column_blob(width + 1)));
    }
    list_->push(values_.data(), recno);
    beyond = limited && values_[0] > store_.limit_highest_;
  }
  if (rc == SQLITE_DONE) {
    at_end_ = true;
  } else if (rc != SQLITE_ROW) {
    close();
    return rc;
  }
  store_.records_read_ += static_cast<int64_t>(list_->size());
  batch_ = std::min(RecordChunk::next_run(batch_, store_.def_.record_length), kMostABatch);
  if (with_data) return SQLITE_DONE;
  if (stream_pays()) {
    const int rc = start_stream();
    if (rc != SQLITE_NOTFOUND) return rc;
  }
  return read_records();
}

int ReadAhead::read_records() {
  const Status status = chunk_.load(store_, *list_, 0, list_->size(), list_.get());
  if (status != Status::kOk) {
    close();
    if (status != Status::kDamaged) return store_.last_rc_;
    // The damage the store's message tells is kept as found here, for the answer to tell again.
    const std::string& told = store_.message();
    store_.damage_ = told.substr(std::min(told.size(), store_.path_.size() + 2));
    return SQLITE_CORRUPT;
  }
  for (size_t i = 0; i < list_->size(); ++i) {
    if (chunk_.record(i) == nullptr) {
      store_.damage_ = record_name(list_->recno(i)) + " is listed in the SQLite index of " +
                       store_.def_.keys[static_cast<size_t>(order_)].name + " but not in the file";
      close();
      return SQLITE_CORRUPT;
    }
  }
  return SQLITE_DONE;
}

int ReadAhead::repeats(const std::vector<int64_t>& before, bool before_read, const Entry& found) {
  // Two entries of one value in a unique key, read one after the other: the file is damaged.
  // Both read by this scan, they are two records; against the position asked from, the store
  // looks whether its record is still there with that value.
  const Order& o = store_.shape_.order(order_);
  if (!o.unique || order_ < 0) return SQLITE_OK;
  if (!before_read) return store_.repeated_value(order_, before, found);
  const size_t n = static_cast<size_t>(o.components);
  if (before.size() < n ||
      !std::equal(before.begin(), before.begin() + static_cast<long>(n), found.cols.begin())) {
    return SQLITE_OK;
  }
  store_.damage_ = record_name(before.back()) + " and " + record_name(found.recno) +
                   " share one value of " + store_.def_.keys[static_cast<size_t>(order_)].name +
                   ", which allows none";
  return SQLITE_CORRUPT;
}

int ReadAhead::answer(size_t i, Entry* entry, uint8_t* record) {
  list_->cols(i, &entry->cols);
  entry->recno = list_->recno(i);
  // The position the entry follows, for the check below and for a second question from it.
  if (i == 0) {
    before_cols_ = base_;
  } else if (answered_ == static_cast<int64_t>(i) - 1) {
    before_cols_.swap(answered_cols_);
  } else if (answered_ != static_cast<int64_t>(i)) {
    list_->cols(i - 1, &before_cols_);
  }
  const int rc = repeats(before_cols_, i > 0 || base_read_, *entry);
  if (rc != SQLITE_OK) {
    close();
    return rc;
  }
  if (record != nullptr) {
    std::memcpy(record, chunk_.record(i), static_cast<size_t>(store_.def_.record_length));
  }
  answered_ = static_cast<int64_t>(i);
  answered_cols_ = entry->cols;
  return SQLITE_ROW;
}

}  // namespace runtime::internal
