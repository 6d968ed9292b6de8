// The reading of an import's entries on a thread of its own.
#include "tool/import/internal/entry_pipe.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tool {
namespace {

constexpr size_t kEntriesABatch = 512;

// What the reader and the caller share. The batches go back and forth, each entry of them
// assigned anew, so that the texts of an entry keep their room: no entry is made on one thread
// and freed on the other.
struct Pipe {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Entry> handed = std::vector<Entry>(kEntriesABatch);  // the batch taken next
  size_t handed_count = 0;
  bool full = false;     // handed holds a batch not taken yet
  bool done = false;     // the reader has ended
  bool read_all = true;  // what the reader answered
  bool stop = false;     // the caller wants no more
};

}  // namespace

bool read_beside(const EntryReader& read, const EntrySink& sink) {
  Pipe pipe;
  // Hands the reader's batch over once the caller has taken the one before; false once the
  // caller wants no more.
  const auto hand_over = [&pipe](std::vector<Entry>* batch, size_t* count) {
    std::unique_lock<std::mutex> lock(pipe.mutex);
    pipe.changed.wait(lock, [&] { return !pipe.full || pipe.stop; });
    if (pipe.stop) return false;
    pipe.handed.swap(*batch);
    pipe.handed_count = *count;
    pipe.full = true;
    pipe.changed.notify_all();
    *count = 0;
    return true;
  };
  std::thread reader;
  try {
    reader = std::thread([&] {
      std::vector<Entry> batch(kEntriesABatch);
      size_t count = 0;
      bool read_all = read([&](Entry& e) {
        batch[count++] = e;
        return count < kEntriesABatch || hand_over(&batch, &count);
      });
      if (count > 0 && !hand_over(&batch, &count)) read_all = false;
      std::lock_guard<std::mutex> lock(pipe.mutex);
      pipe.done = true;
      pipe.read_all = read_all;
      pipe.changed.notify_all();
    });
  } catch (const std::system_error&) {
    return read(sink);
  }
  bool stopped = false;
  std::vector<Entry> mine(kEntriesABatch);
  while (!stopped) {
    size_t count = 0;
    {
      std::unique_lock<std::mutex> lock(pipe.mutex);
      pipe.changed.wait(lock, [&] { return pipe.full || pipe.done; });
      if (!pipe.full) break;  // the reader has ended and everything was taken
      mine.swap(pipe.handed);
      count = pipe.handed_count;
      pipe.full = false;
      pipe.changed.notify_all();
    }
    for (size_t i = 0; i < count && !stopped; ++i) stopped = !sink(mine[i]);
  }
  if (stopped) {
    std::lock_guard<std::mutex> lock(pipe.mutex);
    pipe.stop = true;
    pipe.changed.notify_all();
  }
  reader.join();
  return !stopped && pipe.read_all;
}

}  // namespace tool
