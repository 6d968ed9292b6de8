// The storage under one keyed file: an SQLite database of the tables sqlite_schema.h lists. The
// journal is a write-ahead log with synchronous=FULL: a committed transaction survives a crash of
// the process or the machine, and an interrupted one leaves no trace.
//
// Every positional query of an order is one prepared statement, kept for the life of the
// connection: an indexed range from a position given by the order's columns.
//
// Reading on. A run of "the entry after the one just found" (next after next, the eof test
// between them) is served by one forward scan that stays open on its order, one step per entry,
// instead of a fresh range query each time. The scan is closed before every write of the
// connection and whenever it is asked for another order or position, so it shows the file as
// this connection last wrote it, exactly as a fresh query would.
//
// The work is split by kind: opening, creating and checking that a file is ours
// (sqlite_store_open.cpp), reading (sqlite_store_read.cpp), writing (sqlite_store_write.cpp) and
// looking for damage (store_verify.cpp).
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

class Store {
 public:
  // Opens an existing file without writing to it until it is known to be ours. Returns 0 or a
  // file error code, with the cause in *detail.
  // read_only: the file is only read (it need not be writable, and nothing, not even log
  // recovery, writes to it).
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

  // Finds an entry (see Seek). SQLITE_ROW found (entry filled, record copied when not null),
  // SQLITE_DONE none, else a failure (message()).
  int find(int order, Seek seek, const std::vector<int64_t>& from, int64_t offset, Entry* entry,
           uint8_t* record);
  // Reads a record by number: SQLITE_ROW, SQLITE_DONE or a failure.
  int read(int64_t recno, uint8_t* record);
  // Counts: records of the file; entries of an order (an index: as last built). Cached.
  int count(int order, int64_t* n);

  // Writes, inside a transaction the caller holds. SQLITE_DONE on success, SQLITE_CONSTRAINT
  // for a duplicate unique key value (nothing written), SQLITE_NOTFOUND when the record is gone.
  int insert(const uint8_t* record, int64_t* recno);
  int update(int64_t recno, const uint8_t* record);
  int remove(int64_t recno);
  int rebuild(int order);

  // Runs one statement (kept prepared), such as BEGIN or COMMIT: SQLITE_OK or a failure.
  int exec(const char* sql);
  bool in_transaction() const;
  // Forgets the cached counts and numbers (after a rollback).
  void forget_cache();

  // Looks for damage in the whole file (store_verify.cpp): the database's own structure, every
  // record's length and packed decimals, the key columns against the record bytes, the order
  // and uniqueness of every key, the free record numbers. Each problem found is handed to
  // `problem` as one line, each record of the right length to each_record (when given);
  // progress(done, total) follows the records read. SQLITE_OK when the file could be read to
  // its end (problems or not), else the failure that stopped it.
  int verify(const std::function<void(const std::string&)>& problem,
             const std::function<void(int64_t, const uint8_t*)>& each_record,
             const std::function<void(int64_t, int64_t)>& progress);

  // SQLite's words for the failure rc of the last call.
  std::string message(int rc) const;
  // The connection, for work outside the store (a move between files, tests): the forward scan
  // is closed first, so that no read of the store stays open under that work.
  sqlite3* handle() {
    end_scan();
    return db_;
  }

 private:
  Store(sqlite3* db, const FileDef& def);
  // A kept statement of the connection, prepared on first use; nullptr when it cannot be
  // prepared (sqlite3_errcode tells why).
  Statement* statement(const std::string& sql);
  // A kept query of one integer: SQLITE_ROW with *value, SQLITE_DONE for none or NULL.
  int query_number(const std::string& sql, int64_t* value);
  Statement* find_statement(int order, Seek seek, int m);
  // The entry after `from` in `order` through the forward scan: SQLITE_ROW (entry filled,
  // record copied when not null), SQLITE_DONE none, else a failure.
  int find_after(int order, const std::vector<int64_t>& from, Entry* entry, uint8_t* record);
  // Copies the scan's current row out.
  int take_scan_row(Entry* entry, uint8_t* record);
  // Closes the forward scan (before a write, or when it is asked for another position).
  void end_scan();
  // Binds the key columns of a record from ?first on (and rn after them when there is one).
  void bind_columns(Statement& stmt, int first, const uint8_t* record, int64_t recno);
  // The number a new record takes (from_free: a deleted record's): SQLITE_OK or a failure.
  int new_number(int64_t* recno, bool* from_free);

  sqlite3* db_;
  const FileDef& def_;
  Shape shape_;
  std::string insert_sql_, update_sql_;
  std::map<std::string, Statement> statements_;
  std::map<int, Statement> finds_;
  // The forward scan: its statement per order, and where the open one stands. It stands on the
  // row that follows `scan_after_` (`scan_row_` holds that row's columns); at_end_ when no row
  // follows.
  std::map<int, Statement> scans_;
  Statement* scan_ = nullptr;
  int scan_order_ = 0;
  bool scan_at_end_ = false;
  std::vector<int64_t> scan_after_, scan_row_;
  int64_t record_count_ = -1;          // -1 unknown
  std::vector<int64_t> entry_counts_;  // per index, -1 unknown
  int64_t next_number_ = -1;           // the number a record takes when none is free; -1 unknown
  int have_free_ = -1;                 // reclaim: -1 unknown, 0 none, 1 maybe
};

}  // namespace runtime::detail
