// The entries of an order gathered in any order (one a record, as a pass over the records finds
// them) and read back sorted, in bounded memory however many there are: they go into a record
// sorter (record_sort.h) without records, whose runs that do not fit lie in a temporary file
// outside the books. Should a value lie beyond its digits (damage from outside), or the temporary
// file fail (no room, no such directory), the entries are kept in memory instead (EntryList):
// the same order, more memory. Internal to the storage engines (the check of a file's keys).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/record/layout.h"
#include "runtime/storage/entry_list.h"
#include "runtime/storage/record_sort.h"

namespace runtime::internal {

class GatheredEntries {
 public:
  using u128 = RecordSorter::u128;

  // Entries over these components (values, then the record number).
  explicit GatheredEntries(const std::vector<KeyComponent>& components);

  // ---- Gathering ----
  void push(const int64_t* values, int64_t recno);
  // Ends the gathering and sorts. False (the cause in why()) only when the entries kept in a
  // temporary file cannot be read back.
  bool finish();
  const std::string& why() const { return why_; }

  // ---- Reading in order, after finish ----
  bool at_end() const;
  // The entry stood on: its record number and its position (values, then the record number).
  int64_t recno() const;
  void cols(std::vector<int64_t>* out) const;
  // Compares it with the first n columns of a position, as EntryList::compare does.
  int compare(const std::vector<int64_t>& position, size_t n) const;
  // The 128-bit form of a whole position (values, then the record number): false when it has
  // none.
  bool packed_position(const std::vector<int64_t>& position, u128* out) const;
  // Compares it with a whole position given in the 128-bit form.
  int compare_packed(u128 position) const;
  // Whether the entries lie in the 128-bit form (compare_packed may be used).
  bool packed() const { return sorter_ != nullptr; }
  // Moves to the next entry; false (the cause in why()) when it cannot be read.
  bool advance();
  // Stands on the first entry again; false (the cause in why()) when it cannot be read.
  bool rewind();

 private:
  // Moves what the sorter holds into memory.
  void to_memory();

  EntryList form_;                        // the 128-bit form of the order
  std::unique_ptr<RecordSorter> sorter_;  // while the entries go there
  EntryList memory_;                      // else
  size_t at_ = 0;                         // reading memory_
  std::string why_;
  std::vector<int64_t> values_;
};

}  // namespace runtime::internal
