// The storage under one keyed file, as the keyed file services see it: a store holds each record
// as its exact bytes under its record number, orders the records by every key and index of the
// file's definition, hands out record numbers, keeps counts and a few named settings, and works
// in transactions. Two stores implement it: an SQLite file in a books directory and a set of
// tables in a PostgreSQL database (pg_store.h). Both may be shared by several programs at once,
// so every write is decided inside the store's own transaction.
//
// Orders. An order is -1 (record numbers) or the index of a key in the definition. An entry of
// an order carries the columns a position compares (Entry::cols): the record number alone for
// -1; the key's components for a key that refuses duplicates; the components and then the
// record number for a key that allows them and for an index, so that ties go by record number.
// A key is kept current by every write; an index holds what it held when it was last rebuilt.
//
// Results. Every operation answers a Status (never an exception). A refusal (kDuplicate, kGone,
// kChanged) and kBusy write nothing; message() then, and after any other failure, tells what
// happened in words that name the store and never hold a password.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/layout.h"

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
};

// The name of a status ("kDuplicate"), for test output and logs of tests.
const char* status_name(Status status);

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

using Problem = std::function<void(const std::string&)>;
using EachRecord = std::function<void(int64_t recno, const uint8_t* record)>;
using Progress = std::function<void(int64_t done, int64_t total)>;

class Store {
 public:
  explicit Store(FileDef def);
  virtual ~Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const FileDef& definition() const { return def_; }
  // Columns of an order's entries and components of its key value; whether it is an index.
  int columns(int order) const;
  int components(int order) const;
  bool is_index(int order) const;
  // The order's key value read from a record image (empty for record numbers).
  std::vector<int64_t> key_value(int order, const uint8_t* record) const;

  // ---- Reading (never waits for another program's writes) ----

  // Finds an entry of an order (see Seek; a position `from` has columns(order) values, a key
  // value 0 ... components(order), a leading part of the key). kOk with the entry (and the
  // record's bytes when `record` is not null), kNotFound, or a failure.
  virtual Status find(int order, Seek seek, const std::vector<int64_t>& from, int64_t offset,
                      Entry* entry, uint8_t* record) = 0;
  // Reads the record with that number: kOk, kNotFound or a failure.
  virtual Status read(int64_t recno, uint8_t* record) = 0;
  // Records of the file (any key: every record); entries of an index as last rebuilt.
  virtual Status count(int order, int64_t* n) = 0;

  // ---- Writing ----
  // Each write happens whole or not at all. Outside a transaction it is one transaction of its
  // own, durable before the call returns; inside one (begin) it is one step of it, and a step
  // that is refused or fails writes nothing while the steps before it stay. Record numbers are
  // decided inside the write's transaction, never remembered from an earlier one.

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
  // Refills an index from the records now in the file (a key is always current: nothing to
  // do).
  virtual Status rebuild(int order) = 0;

  // ---- Settings: named values kept with the file ----

  // The value kept under the name; nullopt (kOk) when none is.
  virtual Status setting(const std::string& name, std::optional<std::string>* value) = 0;
  // Keeps the value under the name, replacing one kept before; a write as above.
  virtual Status put_setting(const std::string& name, const std::string& value) = 0;
  // Forgets the setting (kOk also when none was kept); a write as above.
  virtual Status remove_setting(const std::string& name) = 0;

  // ---- Transactions ----

  // Starts a transaction in which the writes that follow are steps. kBusy when another program
  // holds the file for longer than the store waits.
  virtual Status begin() = 0;
  // Makes every step durable at once. A failure rolls everything back (kFailed, kLost).
  virtual Status commit() = 0;
  // Drops every step.
  virtual Status rollback() = 0;
  // A transaction is open (a failure of the storage may have ended it).
  virtual bool in_transaction() const = 0;
  // Forgets whatever the store remembers between calls (after a rollback).
  virtual void forget_cache() = 0;

  // ---- Verification ----

  // Reads the whole file as of one moment looking for damage: every record's length and packed
  // decimals, the key columns against the record bytes, the uniqueness of the keys that refuse
  // duplicates, the free record numbers and the counts. Each problem goes to `problem` as one
  // line naming the record; each record of the right length to each_record (when given);
  // progress follows the records read. kOk when the file was read to its end (problems or
  // not), else the failure that stopped it.
  virtual Status verify(const Problem& problem, const EachRecord& each_record,
                        const Progress& progress) = 0;

  // ---- Messages ----

  // What happened in the last call that failed or was refused, naming the store.
  virtual std::string message() const = 0;
  // The store for messages ("/home/books/TRANSACT.DAT", "TRANSACT.DAT on host db port 5432,
  // database books").
  virtual std::string where() const = 0;

 protected:
  const FileDef def_;
};

}  // namespace runtime::store
