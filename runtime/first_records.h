// The records of the first chunk of an index, kept while the index is built from a pass over
// the records themselves, so that reading the index from its start costs no pass of its own.
// Of the entries offered it keeps those below a bound, with their records, in a pool of a fixed
// size: the bound starts above every entry and, each time the pool is full, falls to about the
// twentieth part of the pool from its top (estimated from a sample of the entries kept), the
// entries at or above it leaving the pool. So it always holds exactly the entries offered that
// lie below the bound: the first entries of the index, between 95% and all of its capacity of
// them. Internal to the keyed file services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/record_chunk.h"

namespace runtime::detail {

class FirstRecords {
 public:
  FirstRecords(size_t capacity, int record_length);

  // Offers an entry in its 128-bit form (EntryList::packed_entry) with its record.
  void offer(unsigned __int128 entry, const uint8_t* record);
  // Hands the records kept over to the chunk as those of entries 0, 1, ... of the index's sorted
  // entries, which they are; the pool then holds nothing.
  void into(RecordChunk& chunk, const void* owner);

 private:
  // Lowers the bound so that about a twentieth of the pool leaves it.
  void shrink();

  size_t capacity_;
  size_t length_;
  // The records kept, the record of entries_[i] at place i: leaving the pool closes the gap.
  std::unique_ptr<uint8_t[]> pool_;
  std::vector<unsigned __int128> entries_;
  unsigned __int128 bound_;  // entries not below it are not kept
};

}  // namespace runtime::detail
