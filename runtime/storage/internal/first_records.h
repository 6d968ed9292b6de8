// The records of the first chunk of an index, kept while the index is built from a pass over
// the records themselves, so that reading the index from its start costs no pass of its own.
// Of the entries offered it keeps those below a bound, with their records, in a pool of a fixed
// number of places: the bound starts above every entry and, each time the pool is full, falls to
// about the twentieth part of the pool from its top (estimated from a sample of the entries
// kept), the entries at or above it leaving the pool and their places taken by the next ones
// kept (no record is moved). So it always holds exactly the entries offered that lie below the
// bound: the first entries of the index, between 95% and all of its capacity of them. Internal
// to the keyed file services. Not safe from two threads at once: the batch worker that builds
// the index offers the entries, and the thread that built it takes them when the work is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/storage/entry_list.h"
#include "runtime/storage/record_chunk.h"

namespace runtime::internal {

class FirstRecords {
 public:
  FirstRecords(size_t capacity, int record_length);

  // Offers an entry in its 128-bit form (EntryList::packed_entry) with its record.
  void offer(unsigned __int128 entry, const uint8_t* record);
  // Hands the records kept over to the chunk as those of entries 0, 1, ... of `sorted`, the
  // index's entries sorted (packed), which they are; the pool then holds nothing.
  void into(RecordChunk& chunk, const void* owner, const EntryList& sorted);

 private:
  // Lowers the bound so that about a twentieth of the pool leaves it.
  void shrink();
  // Moves the records kept into places 0 ... kept_ - 1.
  void close_gaps();
  // The place of the record of each of the first kept_ entries of `sorted`; the entries kept
  // go on the way. Empty when those are not the entries kept.
  std::vector<uint32_t> places(const EntryList& sorted);

  size_t capacity_;
  size_t length_;
  size_t room_;  // the records the pool has room for: the capacity or more
  // The records kept: the record of entries_[i] at place i; a place whose entry left holds
  // kFree until another entry takes it.
  std::unique_ptr<uint8_t[]> pool_;
  std::vector<unsigned __int128> entries_;
  std::vector<uint32_t> free_;  // the places whose entries left
  size_t kept_ = 0;
  unsigned __int128 bound_;  // entries not below it are not kept
};

}  // namespace runtime::internal
