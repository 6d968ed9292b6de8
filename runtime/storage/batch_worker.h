// Work done beside a pass over the store: the reader copies each row it reads (a fixed number
// of bytes) into a batch, and each full batch goes to a thread of its own, which does the work
// on its rows while the reader fills the next one. Two batches at most are held, so the memory
// stays bounded; the work is done on the rows in the order they were read. A thread that cannot
// be started leaves the work to the reader, row by row. Used by the keyed file services
// (building an index, loading a chunk) and by the storage engines (checking the records).
//
// Threads. next_row and finish are the reader's alone. The work runs on the thread of its own
// while the reader goes on, so it touches only the row it is given and what the reader leaves
// alone until finish returns (the entries of an index, the places of a chunk, the findings of a
// check); never a store, a keyed file or the program's globals.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace runtime::internal {

class BatchWorker {
 public:
  // Rows of row_bytes each, `rows` to a batch; work(row) is done on every row, by a thread of
  // its own when `beside` (a long pass), else by the reader.
  BatchWorker(size_t row_bytes, size_t rows, bool beside, std::function<void(const uint8_t*)> work);
  ~BatchWorker();  // finish()
  BatchWorker(const BatchWorker&) = delete;
  BatchWorker& operator=(const BatchWorker&) = delete;

  // Room for the next row, to be filled before the next call (or finish).
  uint8_t* next_row();
  // Hands over the last batch and waits until the work on every row is done.
  void finish();

 private:
  void hand_over();
  void run();

  size_t row_bytes_;
  size_t rows_;
  std::function<void(const uint8_t*)> work_;
  std::vector<uint8_t> filling_;
  size_t filled_ = 0;    // rows of filling_
  bool inline_ = false;  // no thread: each row's work is done as the next one is asked for
  // What the thread and the reader share, on cache lines of its own.
  alignas(64) std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint8_t> handed_;  // the batch the thread works on
  size_t handed_rows_ = 0;
  bool waiting_ = false;  // handed_ holds a batch not yet worked on
  bool stopping_ = false;
};

}  // namespace runtime::internal
