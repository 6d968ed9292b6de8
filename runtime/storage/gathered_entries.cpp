// Entries gathered, then read back in order: through a record sorter, or from memory.
#include "runtime/storage/gathered_entries.h"

namespace runtime::internal {

// Gathers entries through one of two holders and reads them back in order, sorter_ being the
// switch: while it is set, entries lie there as 128-bit numbers, and once it is null, memory_ and
// at_ serve instead. form_ never holds an entry; it only converts and compares. Pushes come first,
// then finish, then reading.
GatheredEntries::GatheredEntries(const std::vector<KeyComponent>& components)
    : form_(components), memory_(components) {
  if (form_.packed()) sorter_ = std::make_unique<RecordSorter>(0, form_.recno_bits());
}

void GatheredEntries::to_memory() {
  // Taking the sorter out first leaves sorter_ null, so every later call goes to memory_.
  std::unique_ptr<RecordSorter> sorter = std::move(sorter_);
  std::vector<int64_t> cols;
  const auto keep = [&](u128 entry, const uint8_t*) {
    form_.cols_of(entry, &cols);
    memory_.push(cols.data(), cols.back());
  };
  // A failed drain leaves memory_ incomplete; push still accepts entries, but finish then returns
  // false.
  if (!sorter->drain(keep)) why_ = sorter->why();
}

void GatheredEntries::push(const int64_t* values, int64_t recno) {
  if (sorter_) {
    u128 entry = 0;
    static const uint8_t kNoRecord = 0;
    if (form_.pack(values, recno, &entry) && sorter_->add(entry, &kNoRecord)) return;
    // The entry that was refused is not lost: it falls through to the push below.
    to_memory();  // a value beyond its digits, or a temporary file that failed
  }
  memory_.push(values, recno);
}

bool GatheredEntries::finish() {
  // Must precede the test of why_, which this move may set.
  if (sorter_ && !sorter_->finish()) to_memory();
  if (!why_.empty()) return false;
  if (!sorter_) memory_.sort();
  at_ = 0;
  return true;
}

bool GatheredEntries::at_end() const { return sorter_ ? sorter_->at_end() : at_ >= memory_.size(); }

int64_t GatheredEntries::recno() const {
  return sorter_ ? form_.recno_of(sorter_->entry()) : memory_.recno(at_);
}

void GatheredEntries::cols(std::vector<int64_t>* out) const {
  if (sorter_) {
    form_.cols_of(sorter_->entry(), out);
  } else {
    memory_.cols(at_, out);
  }
}

int GatheredEntries::compare(const std::vector<int64_t>& position, size_t n) const {
  return sorter_ ? form_.compare_packed(sorter_->entry(), position, n)
                 : memory_.compare(at_, position, n);
}

bool GatheredEntries::packed_position(const std::vector<int64_t>& position, u128* out) const {
  if (position.empty()) return false;
  // The last column is taken as the record number, so a position cut short would be misread.
  return form_.pack(position.data(), position.back(), out);
}

int GatheredEntries::compare_packed(u128 position) const {
  const u128 mine = sorter_->entry();
  // Needs packed(), as sorter_ is used untested. The record number fills the low bits, so value 2,
  // record 7 comes before value 2, record 9.
  return mine < position ? -1 : mine > position ? 1 : 0;
}

bool GatheredEntries::rewind() {
  at_ = 0;
  // No entry is below 0, so this seeks the least one.
  if (!sorter_ || sorter_->seek(0)) return true;
  why_ = sorter_->why();
  return false;
}

bool GatheredEntries::advance() {
  if (!sorter_) {
    ++at_;
    return true;
  }
  if (sorter_->advance()) return true;
  why_ = sorter_->why();
  return false;
}

}  // namespace runtime::internal
