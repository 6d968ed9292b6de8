// Keyed record files: the only way the procedures reach their data. A KeyedFile owns the one
// record buffer of its file; every operation reads into it or writes from it and leaves an error
// code and text (errorcode(), error()). Each data file lives in a store (runtime/storage/store.h)
// its location names (runtime/files/books_location.h, a value handed down): one SQLite database in
// a directory, or a set of tables in a PostgreSQL database. Either holds every record as its exact
// bytes under its record number, a kept-current ordering per key and the count of records.
// An index is a snapshot built in memory (16 bytes a record) when it is built; nothing of it is
// written to the file, so building and reading an index works on books that may only be read
// and on a full disk. It lasts until it is built again or the file is closed.
//
// The position. Each open file has one position in one order (a key, an index, or record
// numbers after open), used by next, previous and skip:
//  - set(key): before the first entry. next reads the first entry, previous the last one, and a
//    backward skip counts from the end (skip(-n) leaves n entries after the position).
//  - set(key, key): the first entry not below the buffer's key value is current but unread:
//    next returns it, previous returns the last entry not above the value; when every entry is
//    below the value, the last entry is current and the file is at end (next still returns it).
//  - next/previous read the entry after/before the current one, which becomes current; at the
//    end (start) they answer 33 and change nothing.
//  - skip(n) moves n entries without reading: forward past the end it stops on the last entry
//    (at end), backward past the start it stops before the first.
//  - The position is the current entry's key value and record number. When that record is
//    deleted (or changed so that it moves) the position stays at its place in the order, so
//    skip(-1) reaches the entry before the deleted one and skip(1) the one after it.
//  - get, add, put and erase never move the position.
//
// The current record, which pointer() reports and put and erase act on, is the record last
// read into the buffer (get, next, previous) or written from it (add, put). set and skip leave
// none, so put can never write the buffer over a record that was not read into it.
//
// Threads. The keyed files, their record buffers, the error code and the settings here (lock
// wait, write faults) belong to the one thread that runs the procedures; no call is safe beside
// another from a second thread. The threads the runtime starts beside a pass (the batch workers
// that build an index or fill a chunk) work on rows copied out of the store and never call a
// file, and neither does the tool's output thread.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/files/books_location.h"
#include "runtime/record/layout.h"

struct sqlite3;

namespace runtime {

namespace store {
enum class Status;
}  // namespace store

// Error codes of the file operations (error() gives their texts).
inline constexpr int kFileNotFound = 2;         // "FILE NOT FOUND"
inline constexpr int kAccessDenied = 5;         // "ACCESS DENIED"
inline constexpr int kRecordNotAvailable = 33;  // "RECORD NOT AVAILABLE"
inline constexpr int kRecordNotFound = 35;      // "RECORD NOT FOUND"
inline constexpr int kDuplicateKey = 40;        // "CREATES DUPLICATE KEY"
inline constexpr int kInvalidFilename = 45;     // "INVALID FILENAME"
inline constexpr int kFileAlreadyOpen = 51;     // "FILE ALREADY OPEN"
inline constexpr int kNoCreateAttribute = 54;   // "NO CREATE ATTRIBUTE"
inline constexpr int kInvalidDataFile = 80;     // "INVALID DATA FILE": damaged or not ours
inline constexpr int kLayoutDiffers = 81;       // "FILE LAYOUT DIFFERS": another layout
inline constexpr int kRecordChanged = 82;       // "RECORD CHANGED BY ANOTHER USER"
inline constexpr int kFileInUse = 83;           // "FILE IN USE BY ANOTHER PROGRAM": a lock held
                                                // by another program for longer than the wait
inline constexpr int kDiskError = 89;           // "DISK ERROR": the storage failed

namespace internal {
struct FileState;
struct Access;
class WriteGuard;
}  // namespace internal

// What the operations have done to one file since it was made or its counters were last reset,
// so that tests and benchmarks can check how much a procedure reads: the records read into the
// buffer (every get, next and previous that found one), the positionings by a key value
// (set(key, key)), and the records the storage read from the file to serve them (reading ahead
// included). Skips, counts, eof and bof read no record into the buffer and are not counted as
// reads.
struct FileCounters {
  int64_t reads = 0;
  int64_t key_seeks = 0;
  int64_t storage_reads = 0;
};

class KeyedFile {
 public:
  explicit KeyedFile(FileDef def);
  ~KeyedFile();
  KeyedFile(const KeyedFile&) = delete;
  KeyedFile& operator=(const KeyedFile&) = delete;

  // The record buffer: record_length bytes, the same address for the life of the file.
  uint8_t* buffer() { return buffer_.get(); }
  const uint8_t* buffer() const { return buffer_.get(); }
  const FileDef& definition() const { return def_; }
  int record_length() const { return def_.record_length; }
  bool is_open() const { return state_ != nullptr; }
  // The file's name with ".DAT" added when it has no extension ("TRANSACT.DAT").
  std::string file_name() const;
  // The full path of the open file ("" while closed); it was resolved against the file's
  // location when the file was opened.
  std::string path() const;
  // Where the file is opened and created: every open, create and open of a closed file by a read
  // or a write from then on looks there; an open file stays where it is until it is closed. The
  // working directory until another location is set.
  void set_location(BooksLocation location) { location_ = std::move(location); }
  const BooksLocation& location() const { return location_; }

 private:
  friend struct internal::Access;
  FileDef def_;
  std::unique_ptr<uint8_t[]> buffer_;
  std::unique_ptr<internal::FileState> state_;
  FileCounters counters_;
  BooksLocation location_;
  std::shared_ptr<internal::WriteGuard> guard_;  // asked before each write (write_guard.h)
};

// A key or index of a file: the index-th entry of its definition's keys.
class Key {
 public:
  Key(KeyedFile& file, int index) : file_(&file), index_(index) {}
  KeyedFile& file() { return *file_; }
  int index() const { return index_; }
  const KeyDef& definition() const { return file_->definition().keys[static_cast<size_t>(index_)]; }

 private:
  KeyedFile* file_;
  int index_;
};

// ---- Opening and closing ----

// Opens the file in its location. 51 when it is open already, 2 when it does not exist, 45 for
// a name that cannot be a file (a directory, a FIFO, a device: anything but a regular file or a
// link to one, refused at once), 5 when it may not be read and written, 80 when it is no data
// file of this program or is damaged, 81 when its layout is another; the file is then left
// exactly as it was. A file of the older format of this program is brought up to date in one
// transaction (and used as it is should that fail). On success the position is before the first
// record in record number order.
void open(KeyedFile& file);
// Opens the file for reading only, as open does: it need not be writable and nothing is written
// to it; every write (add, put, erase, bulk work) then answers 5, while indexes are built as
// ever. Books in a directory the user may not write are read as they lie. A write that a crash
// left unfinished beside the file is first undone (or finished), as the program does when it
// opens the file, when the user may write the file; when the user may not, the open answers 5
// and the detail says that the books need one start of the program. A file of the older format
// is read as it is.
void open_read_only(KeyedFile& file);
// Makes the file empty (a file that exists is replaced, an open one closed first), then opens
// it. A link is kept: the file it leads to is made, and where that cannot be (its directory is
// not there) nothing is. 54 when the definition lacks the create attribute; 5, 45 or 89 when the
// file cannot be made.
void create(KeyedFile& file);
// Closes the file (unfinished bulk work is rolled back). A closed file stays closed.
void close(KeyedFile& file);
// Closes every open file, keeping the error code; registered as end work on the first open.
void close_all_files();

// ---- The record buffer ----

// Sets the buffer to a cleared record: decimals zero, strings blank. The position stays; the
// error code is not touched.
void clear(KeyedFile& file);

// ---- Reading ----
// A storage failure while reading (a damaged page, an I/O error) ends the program through
// end_program with the operation, the file and the code. So does damage that reading on meets:
// next always moves on to another record, and two records of one value of a key that allows
// none, read one after the other, end the program with 80 and both records named.

// Reads the record whose key equals the buffer's key fields (the first such entry of a key that
// allows duplicates; an index finds what it held when it was built). Not found: 35, the buffer
// as it was, no current record. Opens a closed file. The position does not move.
void get(KeyedFile& file, Key& key);
// Reads the record with that record number. Not found: 35, the buffer as it was, no current
// record. Opens a closed file. The position does not move.
void get(KeyedFile& file, int64_t record_number);
// Positions before the first entry of the key (see the position rules above). Opens a closed
// file.
void set(Key& key);
// Positions at the buffer's value of value_key in the order of `order` (normally the same key;
// a value key of fewer components is a leading part of the order's value). Opens a closed file.
void set(Key& order, Key& value_key);
// Reading on from the position set last, in the order of `key` (a key, not an index), will stop
// at the first entry whose first component lies above `highest`: the storage then reads ahead
// no further than that, so that a range read out of a large file (a purge of a period) costs the
// range. A hint only: every read answers as ever. Until the next set.
void read_only_up_to(Key& key, int64_t highest);
// Positions before the first record in record number order. Opens a closed file.
void set(KeyedFile& file);
// Read the record after / before the current one into the buffer; it becomes current.
// 33 on a closed file, an empty file, and past either end (nothing changes then).
void next(KeyedFile& file);
void previous(KeyedFile& file);
// Moves n entries (backwards when n < 0) without reading; stops at the ends. 33 on a closed file.
void skip(KeyedFile& file, int64_t n);
// At end: the current entry is the last one, or there is none after the position, or the file is
// empty. At beginning: the position is on the first entry or before it, or the file is empty.
// True on a closed file. Neither touches the error code.
bool eof(KeyedFile& file);
bool bof(KeyedFile& file);
// Records in the file; entries of a key (every record) or of an index (as last built, 0 when it
// was not built since the file was opened). 0 on a closed file. O(1): the count is kept in the
// file. The error code is not touched.
int64_t records(KeyedFile& file);
int64_t records(Key& key);
// The number of the current record, 0 if none. The error code is not touched.
int64_t pointer(KeyedFile& file);

// ---- Writing ----
// Each add, put and erase is one committed transaction (inside bulk work, one step of it).
// A failing write writes nothing and answers its code; 89 when the storage failed (disk full).

// Stores the buffer as a new record, which becomes current (the position does not move). It
// takes the lowest free record number when the file reclaims space. 40 when a unique key already
// holds the buffer's value. Keys are updated, indexes are not. Opens a closed file.
void add(KeyedFile& file);
// Rewrites the current record from the buffer, keeping its record number. 33 on a closed file or
// with no current record; 40 as for add.
void put(KeyedFile& file);
// Deletes the current record and its key entries; its number becomes free. 33 on a closed file
// or with no current record. Afterwards there is no current record.
void erase(KeyedFile& file);
// Builds an index from the records now in the file; a key is always current and is left as it
// is. Writes nothing, so it works on a file opened for reading only. Opens a closed file. A
// storage failure ends the program (a report would otherwise read a stale index).
void build(Key& key);
// Builds an index from the records whose value of `component` (one of the index's components,
// a decimal of the record) lies within lo ... hi (scaled values, both included) only: the index
// then holds those entries and nothing else, and building it reads only those records when
// some key of the file leads with that component. A component the index lacks ends the program
// (a fault of the caller).
void build(Key& index, const KeyComponent& component, int64_t lo, int64_t hi);

// ---- Fault injection ----
// For test doubles of a failing disk: the next `count` writes (add, put, erase) of the file fail
// with `code`, writing nothing and leaving the record buffer, the current record and the
// position as they were, exactly as a full disk would. A count of 0 ends it, and so does closing
// the file. Only the writes themselves fail: a refusal that comes first (33 without a current
// record) is answered as usual and uses up nothing.
void fail_next_writes(KeyedFile& file, int count, int code = kDiskError);

// For tests that look inside a file: the SQLite connection of a file open on an SQLite store,
// nullptr otherwise; never for the program's own work.
namespace internal {
sqlite3* sqlite_connection(KeyedFile& file);
}  // namespace internal

// ---- Bulk work ----
// begin_bulk starts one transaction in which the adds, puts and erases that follow are steps
// (a refused step writes nothing and the work goes on); commit_bulk makes all of it durable at
// once, rollback_bulk drops all of it. A begin inside bulk work joins it (only the outermost
// commit commits). begin opens a closed file; commit and rollback answer 33 without bulk work;
// commit answers 89 and rolls everything back when the storage failed.
void begin_bulk(KeyedFile& file);
void commit_bulk(KeyedFile& file);
void rollback_bulk(KeyedFile& file);
bool in_bulk(KeyedFile& file);
// Inside bulk work of many adds (an import, a copy): from now on an add need not be refused at
// once for the value of a unique key (a store that keeps keys current refuses it with 40 all the
// same); commit_bulk then answers 40, everything rolled back, when such a value repeats. Reading
// the file's keys before the commit may be slow. 33 without bulk work.
void defer_unique_keys(KeyedFile& file);

// ---- Verification ----

// Reads the whole open file looking for damage: the storage's own structure, every record's
// length and packed decimals, the stored key values against the record bytes, every key's
// ordering (there, holding exactly one entry a record, in order, unique where the key is), the
// count of records kept in the file, the free record numbers. Each problem goes to `problem` as one
// line naming the record; each record of the right length is also shown to each_record (its number
// and bytes) when given, for checks of its meaning; progress(done, total) follows the records
// read. All three are done one at a time in the order the problems are found, but maybe on a
// thread beside the reading: they must not call a keyed file. Answers the number of problems; -1
// with the error left when the file could not be read to its end (80, 89) or is closed (33). The
// buffer, position and current record stay.
using RecordCheck = std::function<void(int64_t record_number, const uint8_t* record)>;
int64_t verify(KeyedFile& file, const std::function<void(const std::string&)>& problem,
               const RecordCheck& each_record = {},
               const std::function<void(int64_t, int64_t)>& progress = {});

// ---- Shared use ----
// Several programs may have the same books open, on either store. Every write is decided inside
// the store's transaction; put and erase write only while the stored record still holds the
// bytes the current record had when it was read (else 82 "RECORD CHANGED BY ANOTHER USER", or 33
// when it is gone), writing nothing. A lock another program holds is waited for up to the lock
// wait (ten seconds) before a write answers 83 "FILE IN USE BY ANOTHER PROGRAM".

// How long the stores of files opened from now on wait for another program's lock (tests of a
// lock held too long set it short).
void set_lock_wait(int milliseconds);

// Whether anything stands under the file's name in its location (a data file, a link, anything
// else; on a server, a schema of that name), without opening it. A server that cannot be reached
// answers true: the open that follows tells why it cannot be opened.
bool file_exists(const KeyedFile& file);

// Whether the store of a location can be reached: "" for a directory, and for a server that
// answers when asked whether it holds the file of that name ("TYPES.DAT"); else why not, naming
// the server and giving libpq's reason (never a password).
std::string reach(const BooksLocation& location, const std::string& file_name);

// One moment of the file: from begin_read until end_read every read (gets, positions, counts,
// indexes built and read) sees the file as it was at one moment, whatever other programs write
// meanwhile; a report reads so that its totals agree with its lines. A write of this program in
// between ends the moment. begin_read opens a closed file; its error is left (the reads then go on
// without the moment). end_read of a file without one does nothing.
void begin_read(KeyedFile& file);
void end_read(KeyedFile& file);

// A moment of reading over a few files for as long as the object lives (each file has a moment of
// its own). The error code is left as it was.
class ReadMoment {
 public:
  explicit ReadMoment(std::initializer_list<KeyedFile*> files);
  ~ReadMoment();
  ReadMoment(const ReadMoment&) = delete;
  ReadMoment& operator=(const ReadMoment&) = delete;

 private:
  std::vector<KeyedFile*> files_;
};

// ---- Counters ----

// The file's counters (kept while it is closed and opened again).
const FileCounters& counters(KeyedFile& file);
void reset_counters(KeyedFile& file);

// ---- Errors ----

// The code of the last operation (0 = none) and its text ("" for 0).
int errorcode();
std::string error();
// Leaves a code and its detail as the last operation's error, as if that operation had failed so
// (0 and "" as a success): for routines that close their files after a failure, which would
// otherwise leave the close's success.
void set_error(int code, std::string detail);
// The text of a code ("" for 0; "ERROR n" for a code outside the table).
std::string error_text(int code);
// The file code of a store's answer to opening, making or removing a file (storage/store.h): 0
// for kOk, 2 kNotFound, 5 kDenied, 45 kBadName, 80 kDamaged, 81 kOtherLayout, 83 kBusy, 89
// kLost and kFailed.
int file_code(store::Status status);
// What exactly went wrong in the last failed operation, for messages: the file's path and the
// cause ("not a data file of this program", "record length 23 expected, file has 46", SQLite's
// message); "" after a success.
std::string last_error_detail();

}  // namespace runtime
