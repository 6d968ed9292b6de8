// The records of a run of consecutive entries of an order, read from the store together and in
// storage order: reading a million records this way costs a few passes over the file instead of
// a million look-ups, however the records lie in it. A chunk holds a bounded number of records
// (30 MB with what it takes to read them), so what the program holds stays flat however large
// the file. Internal to the keyed file services. Not safe from two threads at once: a batch
// worker fills a chunk while load reads on, and load waits for it before it returns; from then
// on only the thread of the chunk's keyed file reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/storage/entry_list.h"
#include "runtime/storage/store.h"

namespace runtime::internal {

class RecordChunk {
 public:
  explicit RecordChunk(int record_length) : record_length_(record_length) {}

  // The most entries one chunk holds.
  static size_t capacity(int record_length);
  // The size of the next chunk of a run of reading on after one of `last` entries: a page's
  // worth at first, four times larger while the run is short (each record then looked up),
  // then at once as large as a chunk may be, so that a long run passes over the file as few
  // times as it can.
  static size_t next_run(size_t last, int record_length);

  // Reads the records of entries first ... first + n - 1 of the list from the store; `owner`
  // names the list (a chunk serves one list at a time). kOk, or a failure after which it holds
  // nothing.
  store::Status load(store::Store& store, const EntryList& list, size_t first, size_t n,
                     const void* owner);
  // Starts a chunk of n entries from `first` on whose records come one by one (put), in any
  // order; entries not put have no record.
  void start(const void* owner, size_t first, size_t n);
  void put(size_t i, const uint8_t* record);
  // Takes over records read elsewhere as those of entries first ... first + n - 1: the record
  // of entry first + j lies at bytes + place[j] * record length (place a permutation of 0 ...
  // n - 1), in room for `room` records (n or more). The records are put in their entries' order
  // where they lie.
  void adopt(const void* owner, size_t first, size_t n, std::unique_ptr<uint8_t[]> bytes,
             const std::vector<uint32_t>& place, size_t room);
  // Whether entry i of the owner's list is in the chunk.
  bool holds(const void* owner, size_t i) const {
    return owner == owner_ && i >= first_ && i - first_ < count_;
  }
  // The record of a held entry; nullptr when the entry's record is not in the file.
  const uint8_t* record(size_t i) const {
    return present_[i - first_] ? bytes_.get() + (i - first_) * static_cast<size_t>(record_length_)
                                : nullptr;
  }
  size_t first() const { return first_; }
  size_t end() const { return first_ + count_; }
  size_t count() const { return count_; }
  // Holds nothing any more (the memory goes back).
  void clear();

 private:
  int record_length_;
  const void* owner_ = nullptr;
  size_t first_ = 0;
  size_t count_ = 0;
  std::unique_ptr<uint8_t[]> bytes_;  // not cleared: pages never filled are never taken
  size_t room_ = 0;                   // the records bytes_ has room for
  std::vector<uint8_t> present_;
};

}  // namespace runtime::internal
