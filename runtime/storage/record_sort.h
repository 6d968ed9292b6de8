// Sorting more records than memory holds: items of a 128-bit entry (EntryList's packed form,
// the record number in its low bits) and the record's bytes are gathered into runs of a bounded
// size; each full run is sorted by its entries and written to an unnamed temporary file (a spill
// file) by a thread of its own while the next one fills; reading merges the runs in one pass,
// each through a small buffer. Items that all fit into one run never touch the disk. So a whole
// file can be read in the order of any of its indexes at the cost of one pass over the file in
// storage order, a sort, and the temporary file written and read once, with memory bounded by
// the budget however large the file is. The temporary file lies outside the books and goes when
// the sorter does (or with the program, however it ends).
//
// Reading stands on one item at a time in ascending order (seek, advance); the last item below
// a bound is found by a search of each run, for reading backwards. Failures (a temporary file
// that cannot be made, written or read) are answered as false with the cause in why(); the
// sorter then holds nothing usable and the caller does the work another way.
//
// Threads. A sorter is filled and read by one thread at a time (a batch worker may fill it, the
// file's thread read it after the batch worker finished); the thread that sorts and writes a run
// beside the filling is the sorter's own and ends before add or finish returns control of what it
// touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/storage/spill_file.h"

namespace runtime::internal {

// The memory a sorter may hold while it makes its runs, unless it is told otherwise.
size_t sort_budget();
// Sets it (tests make it small, so that a few thousand records spill); 0 puts the default back.
void set_sort_budget(size_t bytes);

class RecordSorter {
 public:
  using u128 = unsigned __int128;

  // Items whose entries keep the record number in their low recno_bits bits (33 or more), with
  // records of record_length bytes; budget: the memory of the runs being made.
  RecordSorter(int record_length, int recno_bits, size_t budget = sort_budget());
  ~RecordSorter();
  RecordSorter(const RecordSorter&) = delete;
  RecordSorter& operator=(const RecordSorter&) = delete;

  // ---- Filling ----
  // Adds an item. False (nothing more is then taken) when a run could not be written.
  bool add(u128 entry, const uint8_t* record);
  // Ends the filling: the last run is sorted. False when a run could not be written.
  bool finish();
  uint64_t size() const { return count_; }
  // The runs written to the temporary file (0 while every item is in memory) and its size.
  size_t runs() const { return runs_.size(); }
  uint64_t spilled_bytes() const { return file_.size(); }
  const std::string& why() const { return why_; }
  // After a failure: hands every item added so far to each (in no particular order), from the
  // runs written whole and from memory, so that the work can go on another way. False when a
  // run cannot be read back.
  bool drain(const std::function<void(u128 entry, const uint8_t* record)>& each);

  // ---- Reading, after finish ----
  // Stands on the first item whose entry is not below `bound`. False on a failure.
  bool seek(u128 bound);
  bool at_end() const;
  // The item stood on (not at the end).
  u128 entry() const { return head_entry_; }
  const uint8_t* record() const { return head_record_; }
  // Moves to the next item. False on a failure.
  bool advance();
  // The last item whose entry is below `bound`, its entry and record copied out (*found false
  // when there is none). Leaves the item stood on as it was. False on a failure.
  bool last_below(u128 bound, bool* found, u128* entry, uint8_t* record);

 private:
  // The items of a run being filled or sorted: their sort values (the entry with the item's
  // slot in place of the record number, so that a sort of plain numbers orders them as the
  // entries), record numbers and records by slot.
  struct Batch {
    std::unique_ptr<u128[]> keys;
    std::unique_ptr<int64_t[]> recnos;
    std::unique_ptr<uint8_t[]> records;
    size_t n = 0;
    bool ascending = true;  // the record numbers came in ascending order
  };
  // A run of the temporary file as the merge reads it: items first ... end - 1 of the file,
  // the next one to be loaded, and the buffer of those loaded.
  struct Cursor {
    uint64_t first = 0;
    uint64_t end = 0;
    uint64_t next = 0;
    std::vector<uint8_t> buffer;
    size_t at = 0;
    size_t loaded = 0;
    u128 head = 0;  // the entry of the item at `at`
  };

  bool fail(const std::string& why);
  std::unique_ptr<Batch> make_batch() const;
  // Sorts a batch's sort values, ties of a batch whose numbers came out of order by number.
  void sort(Batch& batch) const;
  u128 entry_of(const Batch& batch, size_t i) const;
  // Sorts the batch and appends it to the file as a run. False with the cause in *why.
  bool spill(Batch& batch, std::string* why);
  // Waits for the run being written; false when it failed.
  bool wait_for_writer();
  // Hands the full batch to the writer and takes the other one to fill.
  bool hand_over();
  // The file's item i's entry; the first item of [first, end) not below bound.
  bool entry_at(uint64_t i, u128* entry);
  bool first_not_below(uint64_t first, uint64_t end, u128 bound, uint64_t* at);
  // Loads the cursor's next items; false on a failure.
  bool load(Cursor& c);
  // The heap of cursors, least head first.
  void sift_down(size_t i);
  void settle_head();

  const size_t record_length_;
  const int recno_bits_;
  const u128 recno_mask_;
  const size_t item_bytes_;  // on the file: the entry, then the record
  const size_t capacity_;    // items of a batch
  std::unique_ptr<Batch> filling_;
  std::unique_ptr<Batch> writing_;  // the batch the writer sorts and writes
  std::thread writer_;
  bool writer_ok_ = true;
  std::string writer_why_;
  SpillFile file_;
  std::vector<std::pair<uint64_t, uint64_t>> runs_;  // first item and count of each run
  uint64_t count_ = 0;
  bool failed_ = false;
  bool finished_ = false;
  std::string why_;
  // Reading: in memory (one batch, sorted) or merging the runs.
  std::unique_ptr<Batch> memory_;
  size_t memory_at_ = 0;
  std::vector<Cursor> cursors_;
  std::vector<uint32_t> heap_;
  u128 head_entry_ = 0;
  const uint8_t* head_record_ = nullptr;
  std::vector<uint8_t> item_;  // an item read on its own
  // Reading backwards through the runs: for the bound last asked, each run's first item not
  // below it, and the entry of the item before that (when there is one). Asked next from the
  // item it answered, only that item's run moves.
  bool back_valid_ = false;
  u128 back_answer_ = 0;
  size_t back_run_ = 0;
  std::vector<uint64_t> back_at_;
  std::vector<u128> back_entry_;
  std::vector<uint8_t> back_has_;
};

}  // namespace runtime::internal
