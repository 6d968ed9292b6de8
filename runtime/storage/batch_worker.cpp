// Work on the rows of a pass beside it, batch by batch.
#include "runtime/storage/batch_worker.h"

#include <system_error>
#include <utility>

namespace runtime::internal {

BatchWorker::BatchWorker(size_t row_bytes, size_t rows, bool beside,
                         std::function<void(const uint8_t*)> work)
    : row_bytes_(row_bytes), rows_(rows > 0 ? rows : 1), work_(std::move(work)) {
  inline_ = !beside;
  if (beside) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      inline_ = true;
    }
  }
  if (inline_) rows_ = 1;
  filling_.resize(row_bytes_ * rows_);
}

BatchWorker::~BatchWorker() { finish(); }

uint8_t* BatchWorker::next_row() {
  if (filled_ == rows_) hand_over();
  return filling_.data() + row_bytes_ * filled_++;
}

void BatchWorker::hand_over() {
  if (filled_ == 0) return;
  if (inline_) {
    for (size_t i = 0; i < filled_; ++i) work_(filling_.data() + row_bytes_ * i);
    filled_ = 0;
    return;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_; });
    handed_.swap(filling_);
    handed_rows_ = filled_;
    waiting_ = true;
  }
  changed_.notify_all();
  filled_ = 0;
  filling_.resize(row_bytes_ * rows_);
}

void BatchWorker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return waiting_ || stopping_; });
    if (!waiting_) return;
    // Taken into locals: the work does not see the reader's side of the worker change under it,
    // and reading it row by row would pull the reader's data back and forth between the cores.
    const uint8_t* row = handed_.data();
    const size_t rows = handed_rows_;
    const size_t row_bytes = row_bytes_;
    const std::function<void(const uint8_t*)>& work = work_;
    lock.unlock();
    for (size_t i = 0; i < rows; ++i) work(row + row_bytes * i);
    lock.lock();
    waiting_ = false;
    changed_.notify_all();
  }
}

void BatchWorker::finish() {
  hand_over();
  if (!thread_.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_; });
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

}  // namespace runtime::internal
