// Sorted runs of entries and records, spilled to a temporary file and merged.
#include "runtime/storage/record_sort.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>

#include "runtime/storage/internal/radix_sort.h"

namespace runtime::internal {
namespace {

using u128 = unsigned __int128;

// About a tenth of what a program may hold at 10 million records, in two batches: one filling,
// one being sorted and written.
constexpr size_t kDefaultBudget = size_t{24} << 20;
// The merge reads each run through a buffer of at most this much, all of them together at most
// kMergeBytes (and never fewer than kLeastItems items a run).
constexpr size_t kRunBuffer = size_t{256} << 10;
constexpr size_t kMergeBytes = size_t{8} << 20;
constexpr size_t kLeastItems = 16;
// A run is written in pieces of this size.
constexpr size_t kWritePiece = size_t{1} << 20;

// Zero stands for no budget chosen, so set_sort_budget(0) brings the default back.
std::atomic<size_t> g_budget{0};

}  // namespace

size_t sort_budget() {
  // Read once, so that the value tested is the value returned even if another thread sets it
  // between.
  const size_t chosen = g_budget.load();
  return chosen != 0 ? chosen : kDefaultBudget;
}

void set_sort_budget(size_t bytes) { g_budget = bytes; }

// Half the budget goes to each of two batches, an item costing its key, its record number and its
// record. With 100-byte records and 24 MB that is 12582912 / (16 + 8 + 100) = 101475 items. A slot
// takes the place of the record number in a key, so capacity_ must not pass 2^recno_bits (17 bits
// would do here). make_batch reads capacity_ and record_length_, which therefore have to be set
// before filling_.
RecordSorter::RecordSorter(int record_length, int recno_bits, size_t budget)
    : record_length_(static_cast<size_t>(std::max(record_length, 0))),
      recno_bits_(recno_bits),
      recno_mask_((static_cast<u128>(1) << recno_bits) - 1),
      item_bytes_(sizeof(u128) + record_length_),
      capacity_(std::max<size_t>(
          1, budget / 2 / (sizeof(u128) + sizeof(int64_t) + std::max<size_t>(record_length_, 1)))),
      filling_(make_batch()) {}

RecordSorter::~RecordSorter() {
  // The writer uses writing_, file_ and runs_, so it has to end before they go; destroying a
  // thread still joinable would also end the program.
  if (writer_.joinable()) writer_.join();
  // The batches are megabytes: handed back to the system now, not kept by the allocator for
  // whatever the program does next (which would then come on top of them).
  filling_.reset();
  writing_.reset();
  memory_.reset();
  std::vector<Cursor>().swap(cursors_);
  malloc_trim(0);
}

// The failure stays: add, finish, seek, advance and last_below refuse from then on. The answer is
// false so that callers can return the call itself.
bool RecordSorter::fail(const std::string& why) {
  failed_ = true;
  why_ = why;
  return false;
}

std::unique_ptr<RecordSorter::Batch> RecordSorter::make_batch() const {
  // Not cleared: the pages of items never added are never taken from the system.
  auto batch = std::make_unique<Batch>();
  batch->keys.reset(new u128[capacity_]);
  batch->recnos.reset(new int64_t[capacity_]);
  batch->records.reset(new uint8_t[capacity_ * std::max<size_t>(record_length_, 1)]);
  return batch;
}

// The key sorted is the entry with its record number replaced by the item's slot, so sorting moves
// 16 bytes and leaves the record where it was copied. With 4 record number bits, entry 0x53 put in
// slot 0 becomes key 0x50 with recnos[0] = 3.
bool RecordSorter::add(u128 entry, const uint8_t* record) {
  if (failed_) return false;
  // A full batch is handed over when one more item comes, not when it fills: items that just fit
  // in one batch never reach the file.
  if (filling_->n == capacity_ && !hand_over()) return false;
  Batch& b = *filling_;
  const size_t slot = b.n++;
  const auto recno = static_cast<int64_t>(entry & recno_mask_);
  if (slot > 0 && recno <= b.recnos[slot - 1]) b.ascending = false;
  b.keys[slot] = (entry & ~recno_mask_) | static_cast<u128>(slot);
  b.recnos[slot] = recno;
  std::memcpy(b.records.get() + slot * record_length_, record, record_length_);
  ++count_;
  return true;
}

// Keys equal above the record number bits come out in slot order, which is wrong when the numbers
// did not arrive rising. Entries 0x53 and 0x51 become keys 0x50 and 0x51, that is numbers 3 and 1;
// the second sort turns the two round by their numbers.
void RecordSorter::sort(Batch& b) const {
  radix_sort_in_parallel(b.keys.get(), b.n, sort_threads());
  if (b.ascending) return;  // slots in the order of their numbers: ties are in order already
  const u128 mask = recno_mask_;
  const int64_t* recnos = b.recnos.get();
  for (size_t i = 0; i < b.n;) {
    size_t j = i + 1;
    while (j < b.n && (b.keys[j] & ~mask) == (b.keys[i] & ~mask)) ++j;
    if (j - i > 1) {
      std::sort(b.keys.get() + i, b.keys.get() + j, [&](u128 x, u128 y) {
        return recnos[static_cast<size_t>(x & mask)] < recnos[static_cast<size_t>(y & mask)];
      });
    }
    i = j;
  }
}

// Puts the record number back where the slot stands. It passes through uint64_t so that no sign
// bit can spread into the upper part.
u128 RecordSorter::entry_of(const Batch& b, size_t i) const {
  const u128 key = b.keys[i];
  return (key & ~recno_mask_) |
         static_cast<u128>(static_cast<uint64_t>(b.recnos[static_cast<size_t>(key & recno_mask_)]));
}

bool RecordSorter::spill(Batch& b, std::string* why) {
  sort(b);
  // Runs lie one after another in the file, and their positions are counted in items, not bytes.
  const uint64_t first = file_.size() / item_bytes_;
  const size_t piece_items = std::max<size_t>(1, kWritePiece / item_bytes_);
  std::vector<uint8_t> piece(piece_items * item_bytes_);
  size_t in_piece = 0;
  for (size_t i = 0; i < b.n; ++i) {
    const u128 entry = entry_of(b, i);
    const size_t slot = static_cast<size_t>(b.keys[i] & recno_mask_);
    uint8_t* to = piece.data() + in_piece * item_bytes_;
    std::memcpy(to, &entry, sizeof entry);
    std::memcpy(to + sizeof entry, b.records.get() + slot * record_length_, record_length_);
    if (++in_piece == piece_items || i + 1 == b.n) {
      if (!file_.append(piece.data(), in_piece * item_bytes_)) {
        *why = file_.why();
        return false;
      }
      in_piece = 0;
    }
  }
  // The run is listed and the batch emptied after the last piece is written. A failure before that
  // leaves n as it was, and drain can still give the items out.
  runs_.emplace_back(first, b.n);
  b.n = 0;
  b.ascending = true;
  return true;
}

bool RecordSorter::wait_for_writer() {
  // The join comes before writer_ok_ and writer_why_ are read, as the thread writes both.
  if (writer_.joinable()) writer_.join();
  if (!writer_ok_) return fail(writer_why_);
  return true;
}

bool RecordSorter::hand_over() {
  // One run is written at a time: once the earlier writer has ended, its batch is empty and may be
  // filled again, and runs_ and file_ have a single user.
  if (!wait_for_writer()) return false;
  if (!file_.is_open() && !file_.create()) return fail(file_.why());
  if (!writing_) writing_ = make_batch();
  std::swap(filling_, writing_);
  try {
    writer_ = std::thread([this] { writer_ok_ = spill(*writing_, &writer_why_); });
  } catch (const std::system_error&) {
    // No thread to be had: the run is written before the filling goes on.
    std::string why;
    if (!spill(*writing_, &why)) return fail(why);
  }
  return true;
}

bool RecordSorter::finish() {
  if (failed_) return false;
  if (!wait_for_writer()) return false;
  // Set before the seek below, which refuses an unfinished sorter.
  finished_ = true;
  // Nothing was spilled, so the one batch is sorted and read from memory, without a file.
  if (runs_.empty()) {
    sort(*filling_);
    memory_ = std::move(filling_);
  } else {
    std::string why;
    if (filling_->n > 0 && !spill(*filling_, &why)) return fail(why);
    filling_.reset();
    writing_.reset();  // the memory of the batches goes back
    // Up to 32 runs get the full 256 KB each; 40 runs get 8388608 / 40 = 209715 bytes, cut below
    // to whole items (1807 of 116 bytes). The floor of kLeastItems leaves room for at least one
    // item however many the runs.
    const size_t per_run =
        std::max(kLeastItems * item_bytes_, std::min(kRunBuffer, kMergeBytes / runs_.size()));
    cursors_.resize(runs_.size());
    for (size_t r = 0; r < runs_.size(); ++r) {
      cursors_[r].first = runs_[r].first;
      cursors_[r].end = runs_[r].first + runs_[r].second;
      cursors_[r].buffer.resize(per_run / item_bytes_ * item_bytes_);
    }
  }
  item_.resize(item_bytes_);
  return seek(0);
}

// Gives out what was added in no overall order, run by run and then batch by batch. It does not
// look at failed_, so it also serves after a failed write. On a failed read some items may already
// have been given out.
bool RecordSorter::drain(const std::function<void(u128, const uint8_t*)>& each) {
  if (writer_.joinable()) writer_.join();
  std::vector<uint8_t> piece(std::max(kWritePiece / item_bytes_, size_t{1}) * item_bytes_);
  const uint64_t per_piece = piece.size() / item_bytes_;
  for (const auto& [first, count] : runs_) {
    for (uint64_t i = 0; i < count; i += per_piece) {
      const uint64_t n = std::min(per_piece, count - i);
      if (!file_.read(piece.data(), static_cast<size_t>(n) * item_bytes_,
                      (first + i) * item_bytes_)) {
        return false;
      }
      for (uint64_t j = 0; j < n; ++j) {
        const uint8_t* item = piece.data() + j * item_bytes_;
        u128 entry = 0;
        std::memcpy(&entry, item, sizeof entry);
        each(entry, item + sizeof entry);
      }
    }
  }
  // A batch whose run could not be written still holds its items, and so does the one filling.
  for (const Batch* b : {writing_.get(), filling_.get(), memory_.get()}) {
    if (b == nullptr) continue;
    // The low bits of a key lead to its slot whether the batch was sorted or not.
    for (size_t i = 0; i < b->n; ++i) {
      const size_t slot = static_cast<size_t>(b->keys[i] & recno_mask_);
      each(entry_of(*b, i), b->records.get() + slot * record_length_);
    }
  }
  return true;
}

// ---- Reading ----

bool RecordSorter::at_end() const { return memory_ ? memory_at_ >= memory_->n : heap_.empty(); }

// Reads the 16 bytes of the entry alone, without its record, which keeps the searches in the file
// cheap.
bool RecordSorter::entry_at(uint64_t i, u128* entry) {
  if (!file_.read(entry, sizeof *entry, i * item_bytes_)) return fail(file_.why());
  return true;
}

// Halves the range with one read a step, about 20 for a million items. The answer is end when the
// whole range lies below the bound.
bool RecordSorter::first_not_below(uint64_t first, uint64_t end, u128 bound, uint64_t* at) {
  uint64_t count = end - first;
  while (count > 0) {
    const uint64_t half = count / 2;
    u128 e = 0;
    if (!entry_at(first + half, &e)) return false;
    if (e < bound) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  *at = first;
  return true;
}

// Fills the buffer from c.next on. When the run is used up, loaded is 0 and head keeps its old
// value, so callers look at loaded before they use head.
bool RecordSorter::load(Cursor& c) {
  const uint64_t room = c.buffer.size() / item_bytes_;
  const uint64_t n = std::min(room, c.end - c.next);
  c.at = 0;
  c.loaded = static_cast<size_t>(n);
  if (n == 0) return true;
  if (!file_.read(c.buffer.data(), static_cast<size_t>(n) * item_bytes_, c.next * item_bytes_)) {
    return fail(file_.why());
  }
  c.next += n;
  std::memcpy(&c.head, c.buffer.data(), sizeof c.head);
  return true;
}

// The heap holds run numbers, the run with the least head on top. The parts below i must be in
// order already; smaller children move up until the run held aside fits.
void RecordSorter::sift_down(size_t i) {
  const size_t n = heap_.size();
  const uint32_t moving = heap_[i];
  const u128 key = cursors_[moving].head;
  for (;;) {
    size_t child = 2 * i + 1;
    if (child >= n) break;
    if (child + 1 < n && cursors_[heap_[child + 1]].head < cursors_[heap_[child]].head) ++child;
    if (!(cursors_[heap_[child]].head < key)) break;
    heap_[i] = heap_[child];
    i = child;
  }
  heap_[i] = moving;
}

// head_record_ points into the batch or the run's buffer, not at a copy: a later load of that
// buffer overwrites it. At the end the old head stays, so at_end is to be asked first.
void RecordSorter::settle_head() {
  if (memory_) {
    if (memory_at_ < memory_->n) {
      head_entry_ = entry_of(*memory_, memory_at_);
      const size_t slot = static_cast<size_t>(memory_->keys[memory_at_] & recno_mask_);
      head_record_ = memory_->records.get() + slot * record_length_;
    }
    return;
  }
  if (heap_.empty()) return;
  const Cursor& c = cursors_[heap_[0]];
  head_entry_ = c.head;
  head_record_ = c.buffer.data() + c.at * item_bytes_ + sizeof(u128);
}

bool RecordSorter::seek(u128 bound) {
  if (failed_ || !finished_) return false;
  if (memory_) {
    size_t first = 0, count = memory_->n;
    while (count > 0) {
      const size_t half = count / 2;
      if (entry_of(*memory_, first + half) < bound) {
        first += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    memory_at_ = first;
    settle_head();
    return true;
  }
  heap_.clear();
  for (size_t r = 0; r < cursors_.size(); ++r) {
    Cursor& c = cursors_[r];
    uint64_t at = c.first;
    // No entry lies below 0, so reading from the start needs no search.
    if (bound != 0 && !first_not_below(c.first, c.end, bound, &at)) return false;
    c.next = at;
    if (!load(c)) return false;
    // A run with nothing at or above the bound stays out of the heap.
    if (c.loaded > 0) heap_.push_back(static_cast<uint32_t>(r));
  }
  // From the last parent up to the top: with 5 runs, places 1 and 0.
  for (size_t i = heap_.size() / 2; i-- > 0;) sift_down(i);
  settle_head();
  return true;
}

// True at the end as well; false means a failure.
bool RecordSorter::advance() {
  if (failed_) return false;
  if (memory_) {
    if (memory_at_ < memory_->n) ++memory_at_;
    settle_head();
    return true;
  }
  if (heap_.empty()) return true;
  Cursor& c = cursors_[heap_[0]];
  if (++c.at == c.loaded) {
    if (!load(c)) return false;
    if (c.loaded == 0) {
      // The run is spent: the last one of the heap takes its place on top and sinks to where it
      // belongs.
      heap_[0] = heap_.back();
      heap_.pop_back();
      if (!heap_.empty()) sift_down(0);
      settle_head();
      return true;
    }
  } else {
    std::memcpy(&c.head, c.buffer.data() + c.at * item_bytes_, sizeof c.head);
  }
  // The run's next entry is not smaller than the one before it, so it can only sink.
  sift_down(0);
  settle_head();
  return true;
}

// Finds the greatest entry below the bound without moving the place where advance reads on. True
// with found false means there is none; false means a failure.
bool RecordSorter::last_below(u128 bound, bool* found, u128* entry, uint8_t* record) {
  *found = false;
  if (failed_ || !finished_) return false;
  if (memory_) {
    size_t first = 0, count = memory_->n;
    while (count > 0) {
      const size_t half = count / 2;
      if (entry_of(*memory_, first + half) < bound) {
        first += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    if (first == 0) return true;
    *found = true;
    *entry = entry_of(*memory_, first - 1);
    const size_t slot = static_cast<size_t>(memory_->keys[first - 1] & recno_mask_);
    std::memcpy(record, memory_->records.get() + slot * record_length_, record_length_);
    return true;
  }
  const size_t runs = cursors_.size();
  // Runs {2, 7} and {4, 9} with bound 8 have the candidates 7 and 4, and 7 is answered. Asked next
  // with bound 7, the first run steps back to 2 while 4 still stands, which saves a search of
  // every run. This counts on no entry lying in two runs.
  if (back_valid_ && bound == back_answer_) {
    // Reading on backwards: the run of the item answered last moves back by one.
    const size_t r = back_run_;
    --back_at_[r];
    back_has_[r] = back_at_[r] > cursors_[r].first;
    if (back_has_[r] && !entry_at(back_at_[r] - 1, &back_entry_[r])) return false;
  } else {
    back_at_.assign(runs, 0);
    back_entry_.assign(runs, 0);
    back_has_.assign(runs, 0);
    for (size_t r = 0; r < runs; ++r) {
      const Cursor& c = cursors_[r];
      // back_at_ is the place just after a run's candidate, so a value equal to the run's first
      // means it has none left.
      if (!first_not_below(c.first, c.end, bound, &back_at_[r])) return false;
      back_has_[r] = back_at_[r] > c.first;
      if (back_has_[r] && !entry_at(back_at_[r] - 1, &back_entry_[r])) return false;
    }
  }
  // Set again once an item is answered; after a call that finds nothing, the next one searches
  // anew.
  back_valid_ = false;
  size_t best = runs;
  for (size_t r = 0; r < runs; ++r) {
    if (back_has_[r] && (best == runs || back_entry_[best] < back_entry_[r])) best = r;
  }
  if (best == runs) return true;
  // The candidates were compared by their entries; the record is read for the winner alone.
  if (!file_.read(item_.data(), item_bytes_, (back_at_[best] - 1) * item_bytes_)) {
    return fail(file_.why());
  }
  *found = true;
  *entry = back_entry_[best];
  std::memcpy(record, item_.data() + sizeof(u128), record_length_);
  back_valid_ = true;
  back_answer_ = *entry;
  back_run_ = best;
  return true;
}

}  // namespace runtime::internal
