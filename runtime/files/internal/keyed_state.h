// What an open keyed file carries between operations (its storage, its position and its current
// record) and the error state every operation leaves. Internal to the keyed file services.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/files/history.h"
#include "runtime/files/keyed_file.h"
#include "runtime/storage/index_snapshot.h"
#include "runtime/storage/record_chunk.h"
#include "runtime/storage/store.h"

namespace runtime::internal {

using store::Entry;
using store::Seek;
using store::Status;

enum class Where {
  kReset,    // set(key): before the first entry; backwards counts from the end
  kBefore,   // before the first entry (a skip back past the start)
  kOn,       // on entry (or at the place of an entry that has since gone)
  kPending,  // set(key, key): entry is current but unread
};

struct Position {
  int order = -1;  // -1 record numbers, else the key's index
  Where where = Where::kReset;
  Entry entry;                 // kOn, kPending
  std::vector<int64_t> value;  // kPending: the key value that was looked for
};

struct FileState {
  std::unique_ptr<store::Store> store;
  std::string path;  // the file's path, or where it is on a server (store::Store::where)
  BooksLocation location;  // where the file was opened
  Position pos;
  int64_t current = 0;     // record number of the current record, 0 = none
  // The current record's bytes as they were read (or written): a put or erase writes only while
  // the stored record still holds them, so that another program's change is never lost.
  std::vector<uint8_t> as_read;
  bool read_only = false;  // opened by open_read_only: every write answers 5
  int bulk_depth = 0;
  bool keys_deferred = false;    // the bulk work's unique keys are made at its commit
  bool bulk_lost = false;        // SQLite dropped the bulk transaction after a failure
  std::vector<uint8_t> scratch;  // a record read before it is known to be wanted
  Entry found;                   // an entry before it becomes the position
  // The indexes built since the file was opened (per key; nullptr for a key and for an index
  // never built, which holds nothing), and the records read ahead through them.
  std::vector<std::unique_ptr<IndexSnapshot>> snapshots;
  std::unique_ptr<RecordChunk> chunk;
  int64_t storage_reads_counted = 0;  // the store's reads already in the file's counters
  // The history (history.cpp): the name of the next write and of bulk work, and what the bulk
  // work under way has changed, for its one entry.
  std::optional<WorkName> next_write;
  std::optional<WorkName> bulk_name;
  RecordSet bulk_added;
  RecordSet bulk_removed;
  uint64_t bulk_digest = 0;  // of the records added
  int64_t bulk_changed = 0;  // records changed in place
  int64_t last_entry = 0;    // the number of the entry the last write or bulk commit kept
};

// ---- The history (history.cpp) ----

enum class WriteKind { kAdd, kChange, kDelete };
// The entry a write keeps into *entry: false when it keeps none (the file keeps no history, or
// the write is a step of bulk work). Takes the name of the next write. `before` is null for an
// add, `after` for a delete.
bool entry_of_write(KeyedFile& file, FileState& s, WriteKind kind, const uint8_t* before,
                    const uint8_t* after, store::HistoryEntry* entry);
// A write of bulk work that was made, counted into the work's entry.
void count_bulk_write(KeyedFile& file, FileState& s, WriteKind kind, int64_t recno,
                      const uint8_t* record);
// Keeps the entry of the bulk work under way as its last step, when it changed a record and the
// file keeps a history: kOk or the failure (the store's message tells).
Status keep_bulk_entry(KeyedFile& file, FileState& s);
// Notes an entry of the file this program kept (own_entries).
void kept_own_entry(KeyedFile& file, int64_t seq);
// Forgets what the bulk work did (its end, committed or not).
void forget_bulk_changes(FileState& s);
// Looks at every entry of the history for what a sound one holds (record bytes of the file's
// length, runs of record numbers, numbers in order), each problem to `problem`. kOk or the
// failure that stopped the reading.
Status verify_history(KeyedFile& file, FileState& s,
                      const std::function<void(const std::string&)>& problem);

// Finds an entry in an order (see Store::find): a key's and the record numbers' through the
// store, an index's in its snapshot. kOk, kNotFound or a failure.
Status find_entry(FileState& s, int order, Seek seek, const std::vector<int64_t>& from,
                  int64_t offset, Entry* entry, uint8_t* record);
// The record in `bytes` becomes the current record, number recno, as read.
inline void make_current(FileState& s, int64_t recno, const uint8_t* bytes) {
  s.current = recno;
  s.as_read.assign(bytes, bytes + s.scratch.size());
}
// The records changed (or may have: a moment of reading began or ended): what was read ahead
// through an index, and the records an index keeps, are no longer to be trusted.
inline void records_changed(FileState& s) {
  if (s.chunk) s.chunk->clear();
  for (auto& snapshot : s.snapshots) {
    if (snapshot) snapshot->records_changed();
  }
}

struct Access {
  static std::unique_ptr<FileState>& state(KeyedFile& file) { return file.state_; }
  static FileCounters& counters(KeyedFile& file) { return file.counters_; }
  static std::shared_ptr<WriteGuard>& guard(KeyedFile& file) { return file.guard_; }
};

// The state of an open file, nullptr when it is closed.
inline FileState* state_of(KeyedFile& file) { return Access::state(file).get(); }
// Opens a closed file for the operations that do so themselves; false (error left) on failure.
bool ensure_open(KeyedFile& file);
// The state of an open file, or nullptr with 33 left as the error (the operations that need an
// open file).
FileState* open_or_33(KeyedFile& file);

// The state of an open file that may be written, or nullptr with 33 (the file is not open) or 5
// (it was opened for reading only) left as the error.
FileState* open_for_writing(KeyedFile& file);

// The error state of the last operation.
void succeed();
void fail(int code, std::string detail);
// A storage failure nobody can handle: records the error and ends the program with a message
// naming the operation, the file and the code, and then, when given, where in the file the
// operation was reading ("reading on from record 17 in the order of TRANS_KEY, at 69420 1 5400
// 12").
[[noreturn]] void fatal(const char* operation, KeyedFile& file, Status status,
                        const std::string& where = "");
// The write faults a test set for the file end (the file closes).
void forget_write_faults(const KeyedFile& file);

// The file code of a status that is not kOk: 40 a duplicate, 33 a record gone, 82 a record
// changed, 83 a lock held too long, 5 denied, 80 a damaged file, 45 a name that cannot name a
// file, 81 another layout, 89 any other failure (0 for kNotFound: a read that found nothing).
int code_of(Status status);
// What the store said of its last failure, without the file's name in front (the callers put
// the path there themselves).
std::string store_cause(const FileState& s);
// Leaves the error of a store call on the file that failed with status: its code, and the
// file's path with what the store said.
void store_failed(const FileState& s, Status status);

}  // namespace runtime::internal
