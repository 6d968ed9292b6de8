// Reading on in an order of a store (see sqlite_store.h): the entries after a position are read
// a batch at a time from the order's SQLite index alone, and the batch's records together in
// storage order. The first batch is a page's worth, each next one four times larger, up to what
// a record chunk holds. Internal to the keyed file services.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "runtime/sqlite/internal/sqlite_statement.h"
#include "runtime/sqlite/sqlite_store.h"
#include "runtime/storage/entry_list.h"
#include "runtime/storage/record_chunk.h"

namespace runtime::internal {

class ReadAhead {
 public:
  explicit ReadAhead(SqliteStore& store);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The entry after the position `from` in a key's order or the record numbers' (SqliteStore::find
  // with Seek::kAfter and no offset): SQLITE_ROW (entry filled, the record copied when not
  // null), SQLITE_DONE when there is none, else a failure. Asked again from the same position
  // (the eof test, then next) it answers the same entry.
  int after(int order, const std::vector<int64_t>& from, Entry* entry, uint8_t* record);
  // Ends the reading and its read transaction; the batch's memory goes back.
  void close();
  bool open() const { return scan_ != nullptr; }

 private:
  // Starts reading after `from` (a read transaction of its own unless one is open).
  int start(int order, const std::vector<int64_t>& from);
  // Reads the next batch after the last entry of this one (or after base_ at the start).
  int refill();
  // Reads the records of the batch into the chunk.
  int read_records();
  // Answers entry i of the batch, checking it against the entry before it.
  int answer(size_t i, Entry* entry, uint8_t* record);

  SqliteStore& store_;
  std::map<int, Statement> scans_;  // per order, kept
  Statement* scan_ = nullptr;       // the open scan, nullptr when none
  int order_ = 0;
  bool began_ = false;         // the read transaction is ours to end
  bool at_end_ = false;        // the scan has no entries after this batch
  bool base_read_ = false;     // base_ is an entry this scan read (not a position asked from)
  std::vector<int64_t> base_;  // the position the batch follows
  std::unique_ptr<EntryList> list_;
  RecordChunk chunk_;
  int64_t answered_ = -1;               // the batch's entry answered last, -1 none yet
  std::vector<int64_t> answered_cols_;  // its position
  std::vector<int64_t> before_cols_;    // the position it was asked after
  size_t batch_ = 0;                    // the size of the next batch
  std::vector<int64_t> values_;
};

}  // namespace runtime::internal
