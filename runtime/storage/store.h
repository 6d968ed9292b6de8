// The storage under one keyed file, as the keyed file services see it: a store holds each record
// as its exact bytes under its record number, orders the records by every key of the file's
// definition, hands out record numbers, keeps the count of records and a few named settings, and
// works in transactions. Two stores implement it: an SQLite file in a books directory
// (sqlite_store.h) and a set of tables in a PostgreSQL database (pg_store.h). Both may be shared
// by several programs at once, so every write is decided inside the store's own transaction.
//
// Orders. An order is -1 (record numbers) or the index of a key in the definition. An entry of
// an order carries the columns a position compares (Entry::cols): the record number alone for
// -1; the key's components for a key that refuses duplicates; the components and then the
// record number for a key that allows them and for an index, so that ties go by record number.
// A key is kept current by every write. An index is not the store's: the keyed files build it
// in memory (index_snapshot.h) from the entries the store gives (index_entries), and read the
// records it names by their numbers (read_many).
//
// Results. Every operation answers a Status (never an exception). A refusal (kDuplicate, kGone,
// kChanged) and kBusy write nothing; message() then, and after any other failure, tells what
// happened in words that name the store and never hold a password.
//
// Threads. A store is used by the thread of its keyed file alone: no call is safe beside another
// call on the same store, and the program makes every call from the thread that runs the
// procedures. The functions a call is handed (each, each_record, problem, progress) are done
// before the call returns, on the calling thread, except those of verify, which a store may do
// on a thread of its own beside its pass, one at a time and in the order of the records (they
// never call a store or a keyed file, and touch nothing the calling thread uses meanwhile); what
// they hand on to a batch worker (a thread that builds an index or fills a chunk beside the
// pass) is a copy of the row, never the store. The lock wait and the handler of lost connections
// are set before the stores that use them open.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/record/layout.h"

namespace runtime::store {

enum class Status {
  kOk,         // done; a find or read found its entry
  kNotFound,   // a find or read found nothing (not a failure)
  kDuplicate,  // a key that refuses duplicates already holds the record's value
  kGone,       // the record is no longer there (another program deleted it)
  kChanged,    // the record is not as it was read (another program changed it)
  kBusy,       // another program held a lock for longer than the store waits
  kDenied,     // the store was opened for reading only, or may not be written
  kDamaged,    // what is stored is not what this program writes (a damaged file)
  kLost,       // the connection to the storage was lost (a server that went away)
  kFailed,     // any other failure of the storage (disk full, an I/O error)
  // Answers of opening and making a file alone (the engines' open and create), beside kNotFound
  // (no such file), kDenied, kDamaged (no data file of this program, or damaged), kLost and
  // kFailed (the storage or the server cannot be reached):
  kBadName,      // the name cannot name a file there (a directory, a device, too long)
  kOtherLayout,  // a data file of this program of another layout or format version
};

// The name of a status ("kDuplicate"), for test output and logs of tests.
const char* status_name(Status status);

// How long a store waits for a lock another program holds before it answers kBusy, unless a
// store is told otherwise: long enough for any single write of another program, and for bulk
// work of a few seconds.
inline constexpr int kDefaultLockWaitMs = 10000;

// The lock wait in words for messages ("10 seconds", "1 second", "0.2 seconds").
std::string lock_wait_words(int milliseconds);

// What a store on a server does when its connection is lost where the work may safely be done
// again: a read outside a moment of reading and a transaction (before it handed anything on),
// or a write of its own that had not asked for its commit yet. It asks the handler with the
// words of the loss (naming the server, never a password) and the attempt (0, 1, ...); while the
// handler answers true it connects again and, once connected, does the work again. Without a
// handler (the default), or when it answers false, the work fails with kLost. A write whose
// commit was asked for when the connection went is never done again (it may have been made).
using LostConnection = std::function<bool(const std::string& message, int attempt)>;
void set_lost_connection_handler(LostConnection handler);
const LostConnection& lost_connection_handler();

// An entry of an order: its columns (see above) and its record number.
struct Entry {
  std::vector<int64_t> cols;
  int64_t recno = 0;
  bool operator==(const Entry&) const = default;
};

enum class Seek {
  kFirst,       // the first entry, passing over `offset` entries
  kLast,        // the last entry, passing over `offset` entries backwards
  kAfter,       // the first entry after the position `from` (+ offset)
  kBefore,      // the last entry before the position `from` (- offset)
  kFrom,        // the first entry at or after the position `from`
  kAtOrAfter,   // the first entry whose value is not below the key value `from`
  kAtOrBefore,  // the last entry whose value is not above the key value `from`
  kEqual,       // the first entry whose value equals the key value `from`
};

// The records an index is built from when not all of them are wanted: those whose value of
// `component` (a decimal of the record that some key of the file holds) lies within lo ... hi,
// both included.
struct Window {
  KeyComponent component;
  int64_t lo = 0;
  int64_t hi = 0;
};

using Problem = std::function<void(const std::string&)>;
using EachRecord = std::function<void(int64_t recno, const uint8_t* record)>;
using Progress = std::function<void(int64_t done, int64_t total)>;
// An entry an index is built from: the values of the index's components, the record number, and
// the record's bytes when they were asked for (else null).
using EachEntry = std::function<void(const int64_t* values, int64_t recno, const uint8_t* record)>;
// A record read by read_many: the place of its number in the numbers asked for, and its bytes.
using EachNumbered = std::function<void(size_t place, const uint8_t* record)>;

// An entry of a file's history (see Store::add_history). Texts and record bytes alike are kept
// as they are given.
struct HistoryEntry {
  int64_t seq = 0;      // its number in the file's history, 1, 2, ...
  int64_t at = 0;       // when: microseconds since 1970-01-01 00:00 UTC
  std::string person;   // who: the login name, or on a server the server's user (the store's)
  std::string program;  // the program that made the change ("expense", "expense-tool")
  std::string action;   // "add", "change", "delete"; the name of bulk work ("import"); "undo"
  std::string detail;   // what the work was given (a file, a period), or ""
  int64_t recno = 0;    // a change of one record: its number,
  std::string before;   // its bytes before ("" for an add)
  std::string after;    // and after ("" for a delete)
  std::string added;    // bulk work: the numbers of the records it added, as runs ("1-900,903")
  std::string removed;  // and of those it removed
  int64_t digest = 0;   // bulk work: a check sum of the records it added, as they were added
  int64_t undoes = 0;   // an undo: the number of the entry it takes back
  bool operator==(const HistoryEntry&) const = default;
};
// An entry read; answers false to stop the reading.
using EachHistory = std::function<bool(const HistoryEntry& entry)>;

class Store {
 public:
  explicit Store(FileDef def);
  virtual ~Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const FileDef& definition() const { return def_; }
  // Columns of an order's entries (a store may end the entries of every key in the record
  // number, so that no two entries share a place even in a damaged file) and components of its
  // key value; whether it is an index.
  virtual int columns(int order) const;
  int components(int order) const;
  bool is_index(int order) const;
  // The order's key value read from a record image (empty for record numbers).
  std::vector<int64_t> key_value(int order, const uint8_t* record) const;
  // Records read from the storage since the store was opened, for the keyed files' counters.
  int64_t records_read() const { return records_read_; }

  // ---- Reading (never waits for another program's writes) ----

  // Finds an entry of a key or of the record numbers, never of an index (see Seek; a position
  // `from` has columns(order) values, a key value 0 ... components(order), a leading part of the
  // key). kOk with the entry (and the record's bytes when `record` is not null), kNotFound, or a
  // failure.
  virtual Status find(int order, Seek seek, const std::vector<int64_t>& from, int64_t offset,
                      Entry* entry, uint8_t* record) = 0;
  // Reads the record with that number: kOk, kNotFound or a failure.
  virtual Status read(int64_t recno, uint8_t* record) = 0;
  // Reads the records of n numbers together: numbers[i] holds a record number above its low
  // tag_bits (the caller's own tag, ignored here), in ascending order. Each record found goes to
  // each(i, bytes), in ascending order of the numbers; numbers without a record are passed over.
  // kOk or a failure.
  virtual Status read_many(const int64_t* numbers, size_t n, int tag_bits,
                           const EachNumbered& each) = 0;
  // The records of the file, kept with it (never counted by walking the records).
  virtual Status count(int64_t* n) = 0;
  // What an index (the order'th key of the definition) is built from: each record's values of
  // its components and its number (only the records in the window when one is given), in no
  // particular order; with_records: the record's bytes too, for a build that keeps the records
  // it will soon read. each must not call the store (a server may be sending the entries all the
  // while). kOk or a failure.
  virtual Status index_entries(int order, const Window* window, bool with_records,
                               const EachEntry& each) = 0;
  // The share (0 ... 1) of the records a window holds, estimated at once (1 when it cannot be).
  virtual double window_share(const Window& window) = 0;
  // Ends reading on (what the store read ahead is given back); the next read starts afresh and
  // sees what other programs wrote meanwhile.
  virtual void end_reading() {}
  // Reading on in a key's order will stop at the first entry whose first column lies above
  // `highest` (order -2: no such bound): a store need read ahead no further. A hint; every read
  // answers as ever.
  virtual void read_up_to(int /*order*/, int64_t /*highest*/) {}

  // Reading one moment: from begin_read until end_read every read sees the file as it was at
  // one moment, whatever other programs write meanwhile (a report's totals agree with its
  // lines). A write in between ends the moment first. kOk or a failure.
  virtual Status begin_read() = 0;
  virtual void end_read() = 0;
  // Whether every read now sees one moment of the file that no other program's write changes
  // (a moment of reading, or a transaction of this store), so that what is read now may be kept
  // and given again later in the moment instead of being read again.
  virtual bool in_moment() const { return false; }

  // ---- Writing ----
  // Each write happens whole or not at all. Outside a transaction it is one transaction of its
  // own, durable before the call returns; inside one (begin) it is one step of it, and a step
  // that is refused writes nothing while the steps before it stay. Record numbers are decided
  // inside the write's transaction, never remembered from an earlier one. A lock another program
  // holds is waited for (up to the store's lock wait, then kBusy).

  // Stores the record under a new number (the lowest free one when the file reclaims space,
  // else one never used), answered in *recno. kDuplicate when a key refusing duplicates holds
  // its value; a refused add takes no number.
  virtual Status insert(const uint8_t* record, int64_t* recno) = 0;
  // Rewrites record recno, which must still hold exactly the bytes `was` (as it was read).
  // kGone when it is not there, kChanged when its bytes differ, kDuplicate as for insert.
  virtual Status update(int64_t recno, const uint8_t* was, const uint8_t* record) = 0;
  // Deletes record recno, which must still hold exactly `was`; its number becomes free.
  // kGone or kChanged as for update.
  virtual Status remove(int64_t recno, const uint8_t* was) = 0;

  // ---- Settings: named values kept with the file ----

  // The value kept under the name; nullopt (kOk) when none is.
  virtual Status setting(const std::string& name, std::optional<std::string>* value) = 0;
  // Keeps the value under the name, replacing one kept before; a write as above.
  virtual Status put_setting(const std::string& name, const std::string& value) = 0;
  // Forgets the setting (kOk also when none was kept); a write as above.
  virtual Status remove_setting(const std::string& name) = 0;

  // ---- Contents: documents kept with the file ----
  // A file may keep contents beside its records: runs of bytes of any length (an attached
  // document), each under a name of its user's choosing (runtime/files/kept_contents.h names
  // them by their hash). A file that never kept one keeps none: reading it answers as for an
  // empty list. Contents are written only inside a transaction (begin), as steps of it, so that
  // the records that name a content and the content itself are written together. A store that
  // keeps no contents at all answers kFailed to every call.

  // The bytes kept under the name into *bytes: kOk, kNotFound (none of that name) or a failure.
  virtual Status content(const std::string& name, std::string* bytes);
  // The size of the content kept under the name, without reading it: kOk, kNotFound or a
  // failure.
  virtual Status content_size(const std::string& name, int64_t* size);
  // Every name kept with the size of its bytes, in ascending order of the names' bytes, to
  // each. kOk or a failure.
  virtual Status contents(const std::function<void(const std::string& name, int64_t size)>& each);
  // Keeps the bytes under the name, a step of the open transaction: kOk, kDuplicate when the
  // name is kept already (nothing is written), kFailed outside a transaction, or a failure.
  virtual Status put_content(const std::string& name, std::string_view bytes);
  // Forgets the content of the name (kOk also when none is kept), a step of the open
  // transaction; kFailed outside one.
  virtual Status remove_content(const std::string& name);

  // ---- Transactions ----

  // Starts a transaction in which the writes that follow are steps (bulk work: a purge, an
  // import). It holds the whole file for writing until it ends: it waits for the writes other
  // programs have under way (up to the lock wait), and theirs wait for it, while their reads go
  // on. kBusy when another program holds the file for longer than the wait.
  virtual Status begin() = 0;
  // Makes every step durable at once. A failure rolls everything back (kFailed, kLost).
  virtual Status commit() = 0;
  // Drops every step.
  virtual Status rollback() = 0;
  // A transaction is open (a failure of the storage may have ended it).
  virtual bool in_transaction() const = 0;
  // Forgets whatever the store remembers between calls (after a rollback).
  virtual void forget_cache() {}
  // Whether bulk work is under way (a store may then read and write in larger pieces).
  virtual void bulk_hint(bool /*bulk*/) {}
  // Inside a transaction of many adds in no order of the keys (an import, a copy): from now on
  // until it ends an add need not be refused for the value of a key that refuses duplicates;
  // such a value is then refused by commit, which answers kDuplicate with everything rolled
  // back. A store may keep refusing adds at once (kDuplicate) as ever. Reading a key before the
  // commit may be slow, never wrong.
  virtual void defer_unique_keys() {}

  // ---- Verification ----

  // Reads the whole file as of one moment looking for damage: every record's length and packed
  // decimals, the key columns against the record bytes, the uniqueness of the keys that refuse
  // duplicates, the free record numbers and the counts. Each problem goes to `problem` as one
  // line naming the record; each record of the right length to each_record (when given);
  // progress follows the records read. They may be done on a thread beside the pass (see
  // Threads above), in the order the problems are found. kOk when the file was read to its end
  // (problems or not), else the failure that stopped it.
  virtual Status verify(const Problem& problem, const EachRecord& each_record,
                        const Progress& progress) = 0;

  // ---- History: what was changed, when and by whom, kept with the file ----
  // A file of this program's format keeps a history beside its records: entries numbered 1, 2,
  // ... in the order they were written, each written in the transaction of the change it tells
  // of, so that a change is never without its entry nor an entry without its change. What an
  // entry says is the caller's (runtime/files/history.h); the store keeps the entries and numbers
  // them. A file of an older format read as it is keeps none: reading its history finds nothing,
  // and a write with an entry is refused (kFailed) with nothing written.

  // The entry the next insert, update or remove keeps, in that write's own transaction (or its
  // step of the open one), numbered as a new entry (its seq is not read), with the record's
  // number (nullptr: none). Once the write is made, *entry holds the number and the record's
  // number it was kept with. It holds for that one write, whether it is made or refused, and is
  // never given for a write of bulk work.
  void keep_next_in_history(HistoryEntry* entry) { next_entry_ = entry; }
  // Keeps an entry: a write as above (bulk work keeps its one entry as its last step). Its number
  // is the next one when entry->seq is 0, else the one it has (a copy of another file's history:
  // kDuplicate when the file has an entry of that number). *entry gets its number.
  virtual Status add_history(HistoryEntry* entry) = 0;
  // The entries numbered below `below` (all when 0) whose time lies within from ... to (both
  // included), newest first, each handed to `each` until it answers false. each must not call
  // the store. kOk or a failure.
  virtual Status history(int64_t below, int64_t from, int64_t to, const EachHistory& each) = 0;

  // ---- Messages ----

  // What happened in the last call that failed or was refused, naming the store.
  const std::string& message() const { return message_; }
  // The store for messages ("/home/books/TRANSACT.DAT", "TRANSACT.DAT on host db port 5432,
  // database books").
  virtual std::string where() const = 0;
  // Whether a data file of that name lies beside this one (in its database), asked over this
  // store's own connection, inside the transaction under way if there is one: 1 yes, 0 no, -1
  // when this store cannot tell (a file in a directory, a failure): the caller then looks the
  // ordinary way.
  virtual int file_beside(const std::string& /*file_name*/) { return -1; }

  // Damage found above the store in what it gave (a record number no record can have), told as
  // the store's own: message() then tells it. Answers kDamaged.
  Status damaged(const std::string& why);

 private:
  // The answer of a store that keeps no contents.
  Status no_contents();

 protected:
  // For the engines: the entry the write under way keeps (see keep_next_in_history), taken once.
  HistoryEntry* take_next_entry() {
    HistoryEntry* entry = next_entry_;
    next_entry_ = nullptr;
    return entry;
  }

  const FileDef def_;
  int64_t records_read_ = 0;
  std::string message_;

 private:
  HistoryEntry* next_entry_ = nullptr;
};

}  // namespace runtime::store
