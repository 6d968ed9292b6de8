// Reading on in an order of a store (see sqlite_store.h): the entries after a position are read
// a batch at a time from the order's SQLite index alone, and the batch's records together in
// storage order. The first batch is a page's worth, each next one four times larger, up to a
// bound of its own (a few megabytes of records).
//
// Records that lie spread over the file in the order's order (books imported from many
// statements, or in no order of dates) would cost a look-up each, or a pass over the file a
// batch. Inside a moment (where no other program's write shows) a long run of such reading
// turns into a stream instead: one pass over the records in storage order keeps those after the
// position, sorted with their entries in a record sorter (record_sort.h, its runs that do not
// fit in memory in a temporary file outside the books), and the rest of the run is answered from
// it. Internal to the keyed file services.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "runtime/sqlite/internal/sqlite_statement.h"
#include "runtime/sqlite/sqlite_store.h"
#include "runtime/storage/entry_list.h"
#include "runtime/storage/record_chunk.h"
#include "runtime/storage/record_sort.h"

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
  // Whether the batch read, spread over the file, is better read on as a stream
  // (sqlite_read_stream.cpp).
  bool stream_pays();
  // Reads every record after base_ into the stream: SQLITE_DONE, SQLITE_NOTFOUND when the
  // stream cannot be made (a value beyond its digits, a temporary file that fails; the batch is
  // then read as ever), or a failure.
  int start_stream();
  // Answers the entry the stream stands on, after moving on from the one answered last when
  // `on`; SQLITE_DONE at its end, SQLITE_NOTFOUND at the end of a stream that held what lies
  // up to the bound of reading (the stream is then gone, and reading goes on from the index).
  int stream_answer(bool on, Entry* entry, uint8_t* record);
  // Whether `found` repeats the value of a unique key of the entry `before` it (read by this
  // scan when before_read, else a position asked from): SQLITE_CORRUPT with the damage told.
  int repeats(const std::vector<int64_t>& before, bool before_read, const Entry& found);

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
  int64_t scattered_ = 0;  // entries whose records were read spread over the file
  std::unique_ptr<RecordSorter> stream_;
  bool stream_answered_ = false;  // an entry of the stream was answered
  bool stream_first_ = false;     // the stream stands on its first entry
  bool stream_limited_ = false;   // it holds the entries up to the bound of reading
};

}  // namespace runtime::internal
