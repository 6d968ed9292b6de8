// The archive's copies of transactions the books still hold. A purge or restore cut short (a
// crash, a kill) leaves MOVES.DAT recording it: until a program that writes the books finishes
// it, a transaction of its period may be in the books and in the archive at once, byte for byte
// the same, never in neither. A command that only reads (an export, a report, find, receipt
// list) finishes nothing: it leaves out the archive's copy of each such transaction, so that the
// books and the archive together, or each of them read apart, hold every transaction once, the
// books' copy counting, and it says so on standard error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/transaction_key.h"
#include "runtime/files/keyed_file.h"

namespace tool {

class HeldCopies {
 public:
  // Finds the archive's records that the books hold under the same key while MOVES.DAT records
  // a move between them. The archive (open for reading) and TRANSACT.DAT (opened for reading
  // here when it is closed and exists) are read in the moment the caller holds; a closed archive
  // holds none. Both files' current records and TRA's record buffer change. False with the
  // message in *error when MOVES.DAT or a file cannot be read.
  bool find(runtime::KeyedFile& archive, std::string* error);
  // Whether the archive's transaction of this key is one the books still hold.
  bool held(const data::TransactionKey& key) const;
  // Whether the transaction in TRA's record buffer (read from the archive) is one of them.
  bool held() const;
  int64_t count() const { return static_cast<int64_t>(keys_.size()); }
  // "expense-tool: note: a purge of the transactions dated before 1/01/95 is unfinished: the 3
  // archived transactions the books still hold are counted once, from TRANSACT.DAT ..." (with its
  // line end), "" when there are none.
  std::string note() const;

 private:
  std::vector<data::TransactionKey> keys_;  // sorted
  std::string move_;                        // the move in words
};

}  // namespace tool
