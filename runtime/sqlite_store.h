// The storage under one keyed file: an SQLite database of the tables sqlite_schema.h lists. The
// journal is a write-ahead log with synchronous=FULL: a committed transaction survives a crash of
// the process or the machine, and an interrupted one leaves no trace. Nothing of the file is
// mapped into memory and the page cache is bounded, so that what the program holds does not grow
// with the file.
//
// This is what the keyed files ask of a store: entries found by order and seek, records read by
// number (one at a time or many in storage order), the count of records, the entries an index is
// built from, writes inside transactions, and a search for damage. Indexes themselves (snapshots
// built in memory) and the position rules live above it (index_snapshot.h, file_position.cpp).
//
// Reading on. A run of "the entry after the one just found" (next after next, the eof test
// between them) is served by a read-ahead: the entries that follow are read from the order's
// SQLite index alone, a batch at a time, and their records are then read together in storage
// order (records.recno), so that reading a file in key order costs no lookup per record however
// the records lie. The batches grow from a page's worth to a bounded size. While a read-ahead is
// open the connection keeps one read transaction, so that the entries and their records are of
// one moment; it is closed before every write of the connection and whenever it is asked for
// another order or position, so it shows the file as this connection last wrote it, exactly as
// a fresh query would.
//
// The work is split by kind: opening, creating, upgrading and checking that a file is ours
// (sqlite_store_open.cpp), reading (sqlite_store_read.cpp and sqlite_read_ahead.cpp), writing
// (sqlite_store_write.cpp) and looking for damage (store_verify.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/layout.h"
#include "runtime/sqlite_schema.h"
#include "runtime/sqlite_statement.h"

namespace runtime::detail {

// An entry of an order: its column values (what a position compares) and its record number.
struct Entry {
  std::vector<int64_t> cols;
  int64_t recno = 0;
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
// `component` (a decimal of the record) lies within lo ... hi, both included.
struct Window {
  KeyComponent component;
  int64_t lo = 0;
  int64_t hi = 0;
};

class ReadAhead;

class Store {
 public:
  // Opens an existing file without writing to it until it is known to be ours. Returns 0 or a
  // file error code, with the cause in *detail. A file of an older format is brought up to date
  // in one transaction when it is opened for writing.
  // read_only: the file is only read (it need not be writable); a file of an older format is
  // read as it is, a file in a directory the user may not write as it lies. Only what a crash
  // left beside the file (a journal to roll back, a log whose index is lost) is mended first, as
  // the program would on its next start, when the user may write the file; when the user may
  // not, the answer is 5 with the books needing one start of the program.
  static int open(const std::string& path, const FileDef& def, std::unique_ptr<Store>* store,
                  std::string* detail, bool read_only = false);
  // Writes a new empty file at path (atomically replacing one that exists; at a link, the file it
  // leads to, and the link stays). 0 or a code.
  static int create(const std::string& path, const FileDef& def, std::string* detail);
  ~Store();

  // Column count of an order's entries and component count of its value.
  int columns(int order) const;
  int components(int order) const;
  bool is_index(int order) const;
  // The order's key value read from a record image.
  std::vector<int64_t> key_value(int order, const uint8_t* record) const;

  // ---- Reading ----

  // Finds an entry of a key or of the record numbers (see Seek; indexes are read from their
  // snapshots). SQLITE_ROW found (entry filled, record copied when not null), SQLITE_DONE none,
  // else a failure (message()). Reading on past an entry to one of the same value of a unique
  // key answers SQLITE_CORRUPT: the file is damaged, and message() names both records.
  int find(int order, Seek seek, const std::vector<int64_t>& from, int64_t offset, Entry* entry,
           uint8_t* record);
  // Reads a record by number: SQLITE_ROW, SQLITE_DONE or a failure.
  int read(int64_t recno, uint8_t* record);
  // The records of n numbers, read in storage order in one read transaction: numbers[i] holds
  // a record number above its low tag_bits (the caller's own tag, ignored here), in ascending
  // order. Each record found is handed to each(i, bytes); numbers without a record are passed
  // over. SQLITE_DONE or a failure.
  int read_many(const int64_t* numbers, size_t n, int tag_bits,
                const std::function<void(size_t, const uint8_t*)>& each);
  // The records in the file. Kept in the file (a file of the older format read as it is is
  // counted once). SQLITE_OK or a failure.
  int count(int64_t* n);
  // What an index of the definition is built from: for each record (only those in the window
  // when one is given), the values of the index's components and its record number, in no
  // particular order. with_records: each is handed the record's bytes too, the records being
  // read in storage order (one pass over the file, which pays when most records are wanted);
  // else they are not read (record is null). each answers false to stop early (the answer is
  // then SQLITE_ABORT). SQLITE_DONE or a failure.
  int index_entries(
      int order, const Window* window, bool with_records,
      const std::function<bool(const int64_t* values, int64_t recno, const uint8_t* record)>& each);
  // The share (0 ... 1) of the records a window holds, estimated from the least and greatest
  // value of its component, found at once through a key that leads with it (1 without one).
  double window_share(const Window& window);
  // Records read from the file since the store opened (read-ahead included), for the counters.
  int64_t records_read() const { return records_read_; }
  // Ends reading on (the read-ahead and its read transaction), giving its memory back.
  void end_reading() { end_scan(); }

  // ---- Writing ----

  // Starts a write transaction (the connection's only one); SQLITE_OK or a failure.
  int begin_write();
  // Commits it, the record count written with it: SQLITE_OK, or a failure after which the
  // transaction may still be open (rollback() ends it).
  int commit();
  // Drops the write transaction (when one is open) and forgets the cached numbers.
  void rollback();
  // Whether a write transaction is open.
  bool in_transaction() const;

  // Writes, inside a write transaction the caller holds; each either writes everything it does
  // or, when refused, nothing. SQLITE_DONE on success, SQLITE_CONSTRAINT for a duplicate unique
  // key value, SQLITE_NOTFOUND when the record is gone; any other failure may have written part
  // of the step, and the caller must roll the transaction back.
  int insert(const uint8_t* record, int64_t* recno);
  int update(int64_t recno, const uint8_t* record);
  int remove(int64_t recno);

  // The page cache for bulk work (large, so that the key indexes of a large file stay in
  // memory) or for everything else (small).
  void use_bulk_cache(bool bulk);

  // Looks for damage in the whole file (store_verify.cpp): the database's own structure, every
  // record's length and packed decimals, the key columns against the record bytes, every key's
  // SQLite index (there, made as the layout says, holding exactly one entry per record, in order,
  // unique where the key is), the kept record count and the free record numbers. Each problem
  // found is handed to `problem` as one line naming the record, each record of the right length
  // to each_record (when given); progress(done, total) follows the entries read. SQLITE_OK when
  // the file could be read to its end (problems or not), else the failure that stopped it.
  int verify(const std::function<void(const std::string&)>& problem,
             const std::function<void(int64_t, const uint8_t*)>& each_record,
             const std::function<void(int64_t, int64_t)>& progress);

  // Words for the failure rc of the last call (damage found while reading on, or SQLite's).
  std::string message(int rc) const;
  // The connection, for work outside the store (a move between files, tests): the read-ahead
  // is closed first, so that no read of the store stays open under that work.
  sqlite3* handle() {
    end_scan();
    return db_;
  }
  // Forgets the cached count and numbers (after work outside the store).
  void forget_cache();

 private:
  friend class ReadAhead;
  Store(sqlite3* db, const FileDef& def, int format);
  // A kept statement of the connection, prepared on first use; nullptr when it cannot be
  // prepared (sqlite3_errcode tells why).
  Statement* statement(const std::string& sql);
  // A kept query of one integer: SQLITE_ROW with *value, SQLITE_DONE for none or NULL.
  int query_number(const std::string& sql, int64_t* value);
  Statement* find_statement(int order, Seek seek, int m);
  // Copies an entry (and the record when wanted) out of a row of a find statement.
  int take_row(Statement& stmt, int order, Entry* entry, uint8_t* record);
  // Whether `found`, the entry next to the position `from` in a unique key's order, repeats
  // the value of a record that is still there at `from`: two records of one value, damage.
  // SQLITE_CORRUPT with the damage told, SQLITE_OK when not, else a failure.
  int repeated_value(int order, const std::vector<int64_t>& from, const Entry& found);
  // SQLITE_CORRUPT, the damage told: the record's bytes are not a record's length.
  int wrong_length(int64_t recno, int bytes);
  // Closes the read-ahead (before a write, or when it is asked for another position).
  void end_scan();
  // Runs one statement of the connection's own (BEGIN, COMMIT, ...): SQLITE_OK or a failure.
  int exec(const char* sql);
  // Binds the key columns of a record from ?first on (and rn after them when there is one).
  void bind_columns(Statement& stmt, int first, const uint8_t* record, int64_t recno);
  // The number a new record takes (from_free: a deleted record's): SQLITE_OK or a failure.
  int new_number(int64_t* recno, bool* from_free);

  sqlite3* db_;
  const FileDef& def_;
  Shape shape_;
  int format_;  // the format version the file has (an older one only when read as it is)
  std::string insert_sql_, update_sql_;
  std::map<std::string, Statement> statements_;
  std::map<int, Statement> finds_;
  Statement* insert_ = nullptr;  // the hot statements, found without a look-up
  Statement* update_ = nullptr;
  std::unique_ptr<ReadAhead> ahead_;
  bool write_open_ = false;            // a write transaction of ours is open
  int64_t record_count_ = -1;          // -1 unknown
  int64_t count_in_file_ = -1;         // the count the file holds; -1 unknown
  int64_t next_number_ = -1;           // the number a record takes when none is free; -1 unknown
  int have_free_ = -1;                 // reclaim: -1 unknown, 0 none, 1 maybe
  int64_t records_read_ = 0;
  std::string damage_;  // what the last SQLITE_CORRUPT of our own found
};

}  // namespace runtime::detail
