// The SQLite store of a keyed file (store.h): an SQLite database of the tables sqlite_schema.h
// lists. The journal is a write-ahead log with synchronous=FULL: a committed transaction survives
// a crash of the process or the machine, and an interrupted one leaves no trace. Nothing of the
// file is mapped into memory and the page cache is bounded, so that what the program holds does
// not grow with the file.
//
// Shared use. Several programs may have the file open at once. Every write takes the file's one
// write lock first (BEGIN IMMEDIATE), waiting up to the lock wait for another program's write to
// end, and decides everything inside that transaction: the count of records and the number a new
// record takes are read there, never remembered from an earlier transaction; a change or delete
// touches the record only while it still holds the bytes that were read. Readers never wait for
// a writer (the log lets them read the last committed state).
//
// Reading on. A run of "the entry after the one just found" (next after next, the eof test
// between them) is served by a read-ahead: the entries that follow are read from the order's
// SQLite index alone, a batch at a time, and their records are then read together in storage
// order (records.recno), so that reading a file in key order costs no lookup per record however
// the records lie. The batches grow from a page's worth to a bounded size. While a read-ahead is
// open the connection keeps one read transaction, so that the entries and their records are of
// one moment; it is closed before every write of the connection, whenever it is asked for
// another order or position, and by end_reading (before the program waits for a key), so that
// what it shows is never older than the user's last key.
//
// The work is split by kind: opening, creating, upgrading and checking that a file is ours
// (sqlite_store_open.cpp), reading (sqlite_store_read.cpp and sqlite_read_ahead.cpp), writing
// (sqlite_store_write.cpp), the history (sqlite_store_history.cpp) and looking for damage
// (sqlite_store_verify.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/record/layout.h"
#include "runtime/sqlite/internal/sqlite_schema.h"
#include "runtime/sqlite/internal/sqlite_statement.h"
#include "runtime/storage/store.h"

namespace runtime::internal {

using store::Entry;
using store::Seek;
using store::Status;
using store::Window;

class ReadAhead;

struct SqliteOptions {
  bool read_only = false;  // the file is only read; every write answers kDenied
  int lock_wait_ms = store::kDefaultLockWaitMs;
};

class SqliteStore : public store::Store {
 public:
  // Opens an existing file without writing to it until it is known to be ours: kOk, or with the
  // cause in *detail kNotFound (no file there), kBadName (a directory, a FIFO, a device: anything
  // but a regular file or a link to one, or a path that cannot name a file), kDenied (it may not
  // be read, or read and written), kDamaged (no data file of this program, or damaged),
  // kOtherLayout (another layout or format version) or kFailed (the disk or the system failed).
  // A file of an older format is brought up to date in one transaction when it is opened for
  // writing.
  // read_only: the file is only read (it need not be writable); a file of an older format is
  // read as it is, a file in a directory the user may not write as it lies. Only what a crash
  // left beside the file (a journal to roll back, a log whose index is lost) is mended first, as
  // the program would on its next start, when the user may write the file; when the user may
  // not, the answer is kDenied with the books needing one start of the program.
  static Status open(const std::string& path, const FileDef& def,
                     std::unique_ptr<SqliteStore>* store, std::string* detail,
                     SqliteOptions options = {});
  // Writes a new empty file at path (atomically replacing one that exists; at a link, the file it
  // leads to, and the link stays). kOk, or kDenied, kBadName or kFailed with the cause in *detail.
  static Status create(const std::string& path, const FileDef& def, std::string* detail);
  ~SqliteStore() override;

  // ---- store::Store ----
  // Every key's entries end in the record number (a unique key's too), so that reading on
  // always moves on, even in a damaged file where a unique key repeats a value.
  int columns(int order) const override;
  // Reading on past an entry to one of the same value of a unique key answers kDamaged: the file
  // is damaged, and message() names both records.
  Status find(int order, Seek seek, const std::vector<int64_t>& from, int64_t offset, Entry* entry,
              uint8_t* record) override;
  Status read(int64_t recno, uint8_t* record) override;
  // The records are read in storage order in one read transaction.
  Status read_many(const int64_t* numbers, size_t n, int tag_bits,
                   const store::EachNumbered& each) override;
  // Kept in the file; a file of the older format read as it is is counted once.
  Status count(int64_t* n) override;
  // Without the records the entries come from a key's SQLite index alone (the index of a key
  // leading with the window's component, for a window); with them from one pass over the records
  // in storage order.
  Status index_entries(int order, const Window* window, bool with_records,
                       const store::EachEntry& each) override;
  // Estimated from the least and greatest value of the window's component, found at once through
  // a key that leads with it (1 without one).
  double window_share(const Window& window) override;
  void end_reading() override { end_scan(); }
  void read_up_to(int order, int64_t highest) override {
    limit_order_ = order;
    limit_highest_ = highest;
  }
  Status begin_read() override;
  void end_read() override;
  bool in_moment() const override { return read_open_ || write_open_; }

  Status insert(const uint8_t* record, int64_t* recno) override;
  Status update(int64_t recno, const uint8_t* was, const uint8_t* record) override;
  Status remove(int64_t recno, const uint8_t* was) override;

  Status setting(const std::string& name, std::optional<std::string>* value) override;
  Status put_setting(const std::string& name, const std::string& value) override;
  Status remove_setting(const std::string& name) override;

  Status add_history(store::HistoryEntry* entry) override;
  Status history(int64_t below, int64_t from, int64_t to, const store::EachHistory& each) override;
  // Contents live in a table of their own, contents(name, data), made by the first content
  // kept (sqlite_store_contents.cpp).
  Status content(const std::string& name, std::string* bytes) override;
  Status content_size(const std::string& name, int64_t* size) override;
  Status contents(const std::function<void(const std::string&, int64_t)>& each) override;
  Status put_content(const std::string& name, std::string_view bytes) override;
  Status remove_content(const std::string& name) override;

  Status begin() override;
  Status commit() override;
  Status rollback() override;
  bool in_transaction() const override;
  void forget_cache() override;
  // Bulk work keeps the key indexes of a large file in memory (a large page cache); everything
  // else reads through a small one.
  void bulk_hint(bool bulk) override;
  // Adds that come in no order of the keys, many of them, drop the SQLite indexes of the keys
  // inside the transaction and make them again at its commit (one sort, instead of a look-up of
  // a page each that the cache does not hold); adds in order keep them (they append).
  void defer_unique_keys() override;

  // Looks for damage in the whole file (sqlite_store_verify.cpp): the database's own structure,
  // every record's length and packed decimals, the key columns against the record bytes, every
  // key's SQLite index (there, made as the layout says, holding exactly one entry per record, in
  // order, unique where the key is), the kept record count and the free record numbers.
  Status verify(const store::Problem& problem, const store::EachRecord& each_record,
                const store::Progress& progress) override;

  std::string where() const override { return path_; }

  // The connection, for tests that look inside the file: the read-ahead is closed first, so that
  // no read of the store stays open under that work.
  sqlite3* handle() {
    end_scan();
    return db_;
  }

 private:
  friend class ReadAhead;
  SqliteStore(sqlite3* db, std::string path, const FileDef& def, int format,
              SqliteOptions options);

  // The status of the failure rc, its words kept for message().
  Status failed(int rc);
  // A refusal or failure of the store's own, in these words.
  Status refuse(Status status, const std::string& why);
  // A kept statement of the connection, prepared on first use; nullptr when it cannot be
  // prepared (sqlite3_errcode tells why).
  Statement* statement(const std::string& sql);
  // A kept query of one integer: SQLITE_ROW with *value, SQLITE_DONE for none or NULL.
  int query_number(const std::string& sql, int64_t* value);
  Statement* find_statement(int order, Seek seek, int m);
  int find_rc(int order, Seek seek, const std::vector<int64_t>& from, int64_t offset, Entry* entry,
              uint8_t* record);
  int read_many_rc(const int64_t* numbers, size_t n, int tag_bits,
                   const store::EachNumbered& each);
  int index_entries_rc(int order, const Window* window, bool with_records,
                       const store::EachEntry& each);
  // The count kept in the file (or counted, in the older format): SQLITE_OK or a failure.
  int count_rc(int64_t* n);
  int verify_rc(const store::Problem& problem, const store::EachRecord& each_record,
                const store::Progress& progress);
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

  // Whether the file has its table of contents: SQLITE_ROW yes, SQLITE_DONE no, or a failure.
  int contents_table();

  // ---- Writing (sqlite_store_write.cpp) ----
  // Runs one write whole: a transaction of its own, or a step of the open one. The body answers
  // kOk, a refusal (which has written nothing) or a failure (after which everything the
  // transaction wrote is rolled back, the open one included).
  Status write(const std::function<Status()>& body);
  // Starts the write transaction (the connection's only one): SQLITE_OK or a failure.
  int begin_write();
  // Commits it, the record count written with it: kOk or a failure (rolled back).
  Status commit_write();
  void rollback_write();
  // After work that filled the disk: the log cut back to what was committed.
  void give_back_log();
  // The number a new record takes (from_free: a deleted record's), read inside the write's
  // transaction: SQLITE_OK or a failure.
  int new_number(int64_t* recno, bool* from_free);
  // After a change or delete touched nothing: kGone or kChanged.
  Status gone_or_changed(int64_t recno);
  Status insert_step(const uint8_t* record, int64_t* recno);
  // Notes an add's order while keys are deferred and drops the key indexes once many adds came
  // out of order: SQLITE_OK or a failure (sqlite_store_keys.cpp).
  int note_deferred_add(const uint8_t* record);
  // Makes the dropped key indexes again before the commit: SQLITE_OK, SQLITE_CONSTRAINT when a
  // unique key's value repeats, or a failure.
  int restore_keys();
  // Forgets the deferral (the transaction ended).
  void end_deferral();
  Status update_step(int64_t recno, const uint8_t* was, const uint8_t* record);
  Status remove_step(int64_t recno, const uint8_t* was);

  // ---- The history (sqlite_store_history.cpp) ----
  // Inserts the entry inside the write's transaction (its number into entry->seq): kOk, kFailed
  // for a file of an older format, kDuplicate for a number taken, or a failure.
  Status history_step(store::HistoryEntry* entry);
  // The entry a write keeps (none when null), with the record's number: as history_step.
  Status kept_with_write(store::HistoryEntry* entry, int64_t recno);

  sqlite3* db_;
  std::string path_;
  Shape shape_;
  int format_;  // the format version the file has (an older one only when read as it is)
  SqliteOptions options_;
  std::string insert_sql_, update_sql_;
  std::map<std::string, Statement> statements_;
  std::map<int, Statement> finds_;
  Statement* insert_ = nullptr;  // the hot statements, found without a look-up
  Statement* update_ = nullptr;
  std::unique_ptr<ReadAhead> ahead_;
  int limit_order_ = -2;  // reading on in this order stops above limit_highest_ (read_up_to)
  int64_t limit_highest_ = 0;
  bool write_open_ = false;  // a write transaction of ours is open
  bool read_open_ = false;   // a read transaction of begin_read is open
  // Known only inside a write transaction of ours (another program may write between two), or
  // for a file of the older format read as it is (-1 unknown).
  int64_t record_count_ = -1;
  int64_t count_in_file_ = -1;  // the count the file holds
  int64_t next_number_ = -1;    // the number a record takes when none is free
  int have_free_ = -1;          // reclaim: -1 unknown, 0 none, 1 maybe
  // Deferred keys (sqlite_store_keys.cpp): whether the open transaction may drop the key
  // indexes, whether it has, and how the adds came: their count, those below the add before in
  // the first key's order, that key's last value, and the records the file held before.
  bool defer_keys_ = false;
  bool keys_dropped_ = false;
  int64_t deferred_adds_ = 0;
  int64_t out_of_order_ = 0;
  std::vector<int64_t> last_key_;
  int64_t held_before_ = 0;
  std::string damage_;          // what the last SQLITE_CORRUPT of our own found
  int last_rc_ = SQLITE_OK;     // the failure message() tells
};

}  // namespace runtime::internal
