// A keyed file in a PostgreSQL database: one schema per data file, named as the file
// ("TRANSACT.DAT"), holding
//  - meta(name, value): the mark of this program, the format version, the record length and
//    the layout text the file was made with, and the settings kept with the file (store.h), one
//    row each named "setting:NAME";
//  - counts(name, n): the number of records ('records') and the number the next new record takes
//    when none is free ('next');
//  - records(recno, data, c0, c1, ...): each record's exact bytes (bytea) under its record
//    number, with one bigint column per distinct key component;
//  - key_K: a btree index on records per key (not per index: the keyed files build those in
//    memory from index_entries), UNIQUE for a key that refuses duplicates (so the server itself
//    refuses a second record with its value); the record number follows the components of a key
//    that allows duplicates;
//  - free_numbers(recno): numbers of deleted records, reused lowest first when the file
//    reclaims space;
//  - history(seq, at, person, program, action, detail, recno, before, after, added, removed,
//    digest, undoes): the entries of the file's history (store.h), numbered from the 'history'
//    row of counts. A file of format 2, which had none, is brought up to date when it is opened
//    for writing, and read as it is when it is opened for reading only.
//
// Several programs share it. Every write is one transaction of the server (or a step of the
// caller's, a savepoint), committed with synchronous_commit on, so it is durable on the server
// before the call returns. Every add and delete first changes the 'records' row of counts, which
// stays locked until its transaction ends: the adds and deletes of all programs follow one
// another, and one that waits holds nothing another waits for. A new record's number is then
// taken inside that transaction: the lowest free number (FOR UPDATE SKIP LOCKED), else the
// 'next' row. A change or delete names the bytes it read and touches the record only when it
// still holds them. Bulk work (begin) locks the file's tables in EXCLUSIVE mode, counts first:
// it holds the whole file for writing, as SQLite's does, while other programs read on. A lock
// held by another program is waited for up to the lock wait; a deadlock the server breaks is
// tried again.
//
// Reading is by prepared statements, one per order and kind of seek, each an indexed range from
// a position given by a row value ((c0, c1, recno) > ($2, $3, $4)); the entries an index is built
// from come in one streamed query, records by number in batches of one query each. A moment of
// reading (begin_read) is a read-only transaction of repeatable read. Reading on, entry after
// entry, comes a batch at a time; the adds of bulk work are held back and sent together by COPY.
// The work is split by kind: opening and making a file (pg_store_open.cpp), reading
// (pg_store_read.cpp), reading on (pg_store_read_ahead.cpp), writing (pg_store_write.cpp), the
// adds of bulk work (pg_store_bulk.cpp), the history (pg_store_history.cpp), removing a file
// (pg_store_remove.cpp) and looking for damage (pg_store_verify.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/pg/pg_connection.h"
#include "runtime/storage/store.h"

namespace runtime::pg {

// The mark of a data file of this program in its meta table, and the format it is written in.
inline constexpr char kApplicationMark[] = "VNX expense keyed file";
inline constexpr int kPgFormatVersion = 3;
inline constexpr int kPgHistoryFormat = 3;  // the first format that keeps a history
inline constexpr int kPgOldestFormat = 2;   // still opened, and brought up to date when writable

// The records a bulk transaction adds, held back and sent together (pg_store_bulk.cpp).
struct BulkLoad;
struct BulkLoadEnd {
  void operator()(BulkLoad* load) const;
};

// The entries after (or before) a position read a batch at a time (pg_store_read_ahead.cpp).
struct ReadAhead;
struct ReadAheadEnd {
  void operator()(ReadAhead* ahead) const;
};

struct StoreOptions {
  bool read_only = false;  // every write is refused (kDenied), also by the server
  int lock_wait_ms = store::kDefaultLockWaitMs;  // how long a write waits for another's row
};

class PgStore : public store::Store {
 public:
  // Opens the data file file_name ("TRANSACT.DAT") in the database the URI names, reading
  // without writing anything. kOk, or with the cause in *detail: kNotFound when the database
  // holds no such file, kDamaged when what holds its name is no data file of this program or is
  // damaged, kOtherLayout for another layout or format version, kDenied when it may not be read
  // (and written), kBadName for a name that cannot name a file there, kFailed or kLost when the
  // server cannot be reached or fails (the detail names it and gives libpq's reason).
  static store::Status open(const std::string& uri, const std::string& file_name,
                            const FileDef& def, std::unique_ptr<PgStore>* store,
                            std::string* detail, StoreOptions options = {});
  // Makes the file empty in that database in one transaction, replacing a data file of this
  // program of that name. kOk, or kDamaged when something else holds the name (it is left as it
  // is), kDenied when the user may not make it, kBadName, kFailed or kLost as for open.
  static store::Status create(const std::string& uri, const std::string& file_name,
                              const FileDef& def, std::string* detail);
  // Removes the data file of that name from the database in one transaction (pg_store_remove.cpp).
  // kOk (also when there is none), or kDamaged when the schema of that name holds something else
  // (it is left as it is), kDenied or kFailed.
  static store::Status remove_file(const std::string& uri, const std::string& file_name,
                                   std::string* detail);
  // Gives each data file of the database (first) the name beside it (second), all of them in one
  // transaction or none (pg_store_remove.cpp): a file made under a name of its own until it is
  // whole takes its real name at the end. The files must not be open. kOk; kDamaged when a name
  // to give stands for something already (a file, or a schema of something else), or a name to
  // take is no data file of this program (all left as they are), kDenied or kFailed.
  static store::Status rename_files(const std::string& uri,
                                    const std::vector<std::pair<std::string, std::string>>& names,
                                    std::string* detail);
  // Whether the database holds anything under the file's name (a schema): 1 yes, 0 no, -1 when
  // the server cannot be asked (the reason in *detail).
  static int exists(const std::string& uri, const std::string& file_name, std::string* detail);
  ~PgStore() override;

  store::Status find(int order, store::Seek seek, const std::vector<int64_t>& from, int64_t offset,
                     store::Entry* entry, uint8_t* record) override;
  store::Status read(int64_t recno, uint8_t* record) override;
  store::Status read_many(const int64_t* numbers, size_t n, int tag_bits,
                          const store::EachNumbered& each) override;
  store::Status count(int64_t* n) override;
  store::Status index_entries(int order, const store::Window* window, bool with_records,
                              const store::EachEntry& each) override;
  double window_share(const store::Window& window) override;
  store::Status begin_read() override;
  void end_read() override;
  // Only a moment of reading: the transaction of bulk work reads what is committed at each
  // statement.
  bool in_moment() const override { return read_open_ && !conn_->broken(); }
  // Gives back what was read ahead (pg_store_read_ahead.cpp).
  void end_reading() override;

  store::Status insert(const uint8_t* record, int64_t* recno) override;
  store::Status update(int64_t recno, const uint8_t* was, const uint8_t* record) override;
  store::Status remove(int64_t recno, const uint8_t* was) override;

  store::Status setting(const std::string& name, std::optional<std::string>* value) override;
  store::Status put_setting(const std::string& name, const std::string& value) override;
  store::Status remove_setting(const std::string& name) override;

  store::Status add_history(store::HistoryEntry* entry) override;
  store::Status history(int64_t below, int64_t from, int64_t to,
                        const store::EachHistory& each) override;
  // Contents live in a table of the file's schema, contents(name, data), made by the first
  // content kept (pg_store_contents.cpp).
  store::Status content(const std::string& name, std::string* bytes) override;
  store::Status content_size(const std::string& name, int64_t* size) override;
  store::Status contents(const std::function<void(const std::string&, int64_t)>& each) override;
  store::Status put_content(const std::string& name, std::string_view bytes) override;
  store::Status remove_content(const std::string& name) override;

  store::Status begin() override;
  store::Status commit() override;
  store::Status rollback() override;
  bool in_transaction() const override;
  // In bulk work the records added are held back and sent to the server together
  // (pg_store_bulk.cpp).
  void bulk_hint(bool bulk) override;
  // The adds of the bulk work are no longer looked up one by one: they go to the server in one
  // COPY, sent on while the next ones are made, and a key value twice fails the commit.
  void defer_unique_keys() override;

  store::Status verify(const store::Problem& problem, const store::EachRecord& each_record,
                       const store::Progress& progress) override;

  std::string where() const override;
  int file_beside(const std::string& file_name) override;

  // The connection, for inspection and tests.
  Connection& connection() { return *conn_; }
  // The schema of the file, quoted ("\"TRANSACT.DAT\"").
  const std::string& schema() const { return schema_; }

 private:
  // How one order reads.
  struct Order {
    std::string source;             // FROM clause
    std::vector<std::string> cols;  // the columns a position compares
    std::string recno, data;        // the record number and record bytes columns
  };

  PgStore(std::unique_ptr<Connection> conn, std::string file_name, const FileDef& def,
          StoreOptions options);
  const Order& order(int k) const { return orders_[static_cast<size_t>(k + 1)]; }
  const std::string& find_sql(int order, store::Seek seek, int m);
  // The status of a failed statement, its words kept for message().
  store::Status failed(const Result& result);
  store::Status refuse(store::Status status, std::string why);
  // Runs one write whole: a transaction of its own (tried again after a deadlock), or a step
  // of the open one.
  store::Status write(const std::function<store::Status()>& body);
  store::Status run_step(bool own, const std::function<store::Status()>& body);
  // Changes the count of records, which locks its row until the write's transaction ends.
  store::Status count_by(int64_t change);
  // Takes the number of a new record inside the write's transaction.
  store::Status new_number(int64_t* recno);
  // After a change or delete touched nothing: kGone or kChanged.
  store::Status gone_or_changed(int64_t recno);
  // The record's key columns after the values already in p.
  void add_columns(Params& p, const uint8_t* record) const;
  // The column of a key component ("c2"); "" for one no key holds.
  std::string column_of(const KeyComponent& c) const;
  // Runs work inside a moment of reading: the open transaction, or one of its own for the work.
  store::Status in_one_moment(const std::function<store::Status()>& work);
  // Adding in bulk work (pg_store_bulk.cpp): whether an add is held back, the add itself, what
  // a change or delete of the bulk work means to it (record: the new bytes of a change, null
  // for a delete), and forgetting what is held back (a rollback).
  bool bulk_loading() const;
  store::Status bulk_insert(const uint8_t* record, int64_t* recno);
  void bulk_wrote(const uint8_t* record);
  void bulk_drop();
  store::Status bulk_claim();
  store::Status bulk_read_values();
  // Sends what is held back; false with the failure in *failure.
  // Sends what is held back; `end` also ends a COPY kept open for the adds to come (before any
  // other statement). False with the failure.
  bool bulk_send(Result* failure, bool end = true);
  // The reads themselves, on the connection as it is.
  store::Status find_once(int order, store::Seek seek, const std::vector<int64_t>& from,
                          int64_t offset, store::Entry* entry, uint8_t* record);
  store::Status read_once(int64_t recno, uint8_t* record);
  store::Status count_once(int64_t* n);
  store::Status index_entries_once(int order, const store::Window* window, bool with_records,
                                   const store::EachEntry& each);
  store::Status begin_read_once();
  store::Status setting_once(const std::string& name, std::optional<std::string>* value);
  // The history (pg_store_history.cpp): an entry inserted inside the write's transaction (its
  // number into entry->seq), kFailed for a file of an older format; the entry a write keeps
  // (none when null) with the record's number; the entries read.
  store::Status history_step(store::HistoryEntry* entry);
  store::Status kept_with_write(store::HistoryEntry* entry, int64_t recno);
  store::Status history_once(int64_t below, int64_t from, int64_t to,
                             const store::EachHistory& each, bool* handed);
  // Whether the schema has its table of contents: kOk with *there, or a failure.
  store::Status contents_table(bool* there);
  // Connects again after the connection was lost, for as long as the handler of lost connections
  // (store.h) says to try. False (the loss in message_) when it says no more or there is none.
  bool reconnect();
  // Runs a read, again on a new connection when the connection was lost before or during it
  // outside a moment of reading and a transaction, unless it had handed something on (*handed).
  store::Status reading(const std::function<store::Status()>& read, const bool* handed = nullptr);

  std::unique_ptr<Connection> conn_;
  std::string uri_;  // the server's, for connecting again
  std::string file_name_;
  std::string schema_;  // quoted
  StoreOptions options_;
  std::vector<KeyComponent> columns_;  // the distinct key components, stored as c0, c1, ...
  std::vector<Order> orders_;          // record numbers first, then the keys
  std::string insert_sql_, update_sql_;
  std::map<int, std::string> finds_;
  int format_ = kPgFormatVersion;  // the format the file has (an older one read as it is)
  std::string last_state_;     // SQLSTATE of the last failure
  bool read_open_ = false;     // a transaction of begin_read is open
  bool commit_asked_ = false;  // the write of its own under way has sent its COMMIT
  bool bulk_open_ = false;     // begin has opened bulk work that has not ended yet
  std::unique_ptr<BulkLoad, BulkLoadEnd> bulk_;
  // Reading on (pg_store_read_ahead.cpp): find of the entry after or before a position, served
  // from a batch read ahead while no other statement ran on the connection.
  store::Status read_on(int order, bool backwards, const std::vector<int64_t>& from,
                        store::Entry* entry, uint8_t* record);
  std::unique_ptr<ReadAhead, ReadAheadEnd> ahead_;
};

// The tables of an empty file (a schema of that quoted name) and its orders' columns, for
// pg_store_open.cpp and the tests.
std::string pg_schema_sql(const std::string& schema, const FileDef& def);
// The history table of a file and its number row (pg_store_history.cpp).
std::string pg_history_sql(const std::string& schema);
// The distinct key components of a definition, in the order of their columns c0, c1, ...
std::vector<KeyComponent> pg_key_columns(const FileDef& def);

}  // namespace runtime::pg
