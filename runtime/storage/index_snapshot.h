// An index built in memory: the entries (component values and record number, 16 bytes each) of
// the records the file held when it was built, sorted in the index's order. Nothing of it is
// written to the file, so an index can be built on books the user may only read and on a disk
// that is full, and a report writes nothing. It reads as the index rules say (keyed_file.h): it
// holds what it held when it was built; reading through it gives the records as they are now,
// and an entry whose record has gone since is passed over.
//
// Reading on through it reads the records in chunks (record_chunk.h): the records of the next
// run of entries are read together in storage order, the runs growing from a page's worth to a
// bounded size, so that a report of a million records costs a few passes over the file.
//
// Built from most of a large file inside a moment of reading (every report builds so), it takes
// the records themselves from one pass over the file in storage order and keeps them, sorted
// with their entries, in a record sorter (record_sort.h): memory stays bounded however large the
// file, the runs that do not fit lying in a temporary file outside the books, and reading it
// through costs no further pass. The records it keeps are those of the moment; once the moment
// ends or this program writes to the file, each record it answers is read again from the file.
// Should the temporary file fail (no room, no such directory), the snapshot is built as above
// instead: the same answers, more memory.
//
// Built from a window (the records whose value of one of its components lies in a range), it
// holds only those: a report of one month reads that month's records and nothing more.
// Internal to the keyed file services.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/storage/entry_list.h"
#include "runtime/storage/record_chunk.h"
#include "runtime/storage/record_sort.h"
#include "runtime/storage/store.h"

namespace runtime::internal {

using store::Entry;
using store::Seek;
using store::Status;

class IndexSnapshot {
 public:
  // The snapshot of key `order` of the definition (an index).
  IndexSnapshot(const FileDef& def, int order);

  // Rebuilds it from the records of the store, all of them or those in the window. Built from
  // most of a large file, it reads the records themselves and leaves those of its first entries
  // in the chunk. kOk or a failure (the snapshot is then empty).
  Status build(store::Store& store, RecordChunk& chunk, const store::Window* window);
  int64_t size() const {
    return sorted_ ? static_cast<int64_t>(sorted_->size()) : static_cast<int64_t>(entries_.size());
  }
  // Whether it keeps its records sorted with its entries (built inside a moment of reading).
  bool keeps_records() const { return sorted_ != nullptr; }

  // Finds an entry as Store::find does for a key, passing over entries whose record has gone;
  // records come through the chunk. kOk, kNotFound or a failure.
  Status find(store::Store& store, RecordChunk& chunk, Seek seek, const std::vector<int64_t>& from,
              int64_t offset, Entry* entry, uint8_t* record);
  // The records it keeps are no longer those of the file now (the moment ended, or this
  // program wrote): from now on each one answered is read again.
  void records_changed() { stale_ = sorted_ != nullptr; }

 private:
  // A build from this many records or more makes its entries beside the reading, a batch of
  // rows at a time.
  static constexpr size_t kLongPass = size_t{1} << 16;
  static constexpr size_t kRowsABatch = 1024;

  // The build into a record sorter (index_snapshot_sorted.cpp). kOk with *classic set when the
  // sorter could not be used (a value beyond its digits, a temporary file that failed): the
  // snapshot is then to be built the classic way. Else kOk or a failure.
  Status build_sorted(store::Store& store, const store::Window* window, int64_t records,
                      bool* classic);
  Status find_sorted(store::Store& store, Seek seek, const std::vector<int64_t>& from,
                     int64_t offset, Entry* entry, uint8_t* record);
  // The record of the entry as the file holds it now (when stale) or as kept: kOk with *bytes,
  // kNotFound when it is gone, or a failure.
  Status kept_record(store::Store& store, RecordSorter::u128 entry, const uint8_t* kept,
                     const uint8_t** bytes);
  void forget_position();
  // Whether every record's value of the window's component lies within it (false when no key
  // leads with the component or its least and greatest values cannot be read).
  bool holds_every_record(store::Store& store, const store::Window& window);
  // The first entry not below (lower) or above (upper) the first n columns of `cols`.
  size_t bound(const std::vector<int64_t>& cols, size_t n, bool after) const;
  size_t lower(const std::vector<int64_t>& cols, size_t n) const;
  size_t upper(const std::vector<int64_t>& cols, size_t n);
  // Whether entry i's record is in the file (*bytes then points at it): kOk, kNotFound, or a
  // failure. Loads the chunk that holds entry i when it is not loaded, larger while the entries
  // are read one after the other in `forward` direction.
  Status present(store::Store& store, RecordChunk& chunk, size_t i, bool forward,
                 const uint8_t** bytes);

  int order_;
  int record_length_;
  // The file's keys (not its indexes) by their order, with their first components: the least
  // and greatest values of a component are found at once through a key that leads with it.
  std::vector<std::pair<int, KeyComponent>> leading_;
  EntryList entries_;
  // The entry last found and the last position searched from, to read on without a search.
  size_t answered_ = SIZE_MAX;
  std::vector<int64_t> answered_cols_;
  std::vector<int64_t> last_from_;
  size_t last_upper_ = 0;
  size_t run_ = 0;  // the size of the chunk loaded last
  // The sorted form: its sorter, whether its records are stale, and reading on through it
  // (the sorter stands on the entry answered last, which was asked for after `asked_from_`).
  std::unique_ptr<RecordSorter> sorted_;
  bool stale_ = false;
  bool on_answered_ = false;
  std::vector<int64_t> asked_from_;
  std::vector<uint8_t> record_;
};

}  // namespace runtime::internal
