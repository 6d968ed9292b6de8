// A store (runtime/store.h) that keeps its files in memory, for tests that want the contract of
// the store without a database under it. A shelf holds the files by name; every store opened on
// a shelf is one more program on the same files, and the stores behave as the engines do:
//  - each record is kept as its exact bytes under its number, every key as an ordered map of its
//    entries, the count, the free numbers (reused lowest first when the file reclaims space),
//    the number the next new record takes, the settings, the contents and the entries of the
//    history (the person as given: there is no server's user);
//  - a write decides everything inside the file's one write lock: a single write is whole at
//    once, bulk work (begin ... commit) works on a copy of the file that the commit puts in its
//    place and a rollback drops, so that a refused step writes nothing and nobody else sees the
//    steps before the commit;
//  - a write waits for another store's bulk work up to the lock wait, then answers kBusy;
//  - reads never wait for writes; a moment of reading (begin_read) keeps the file as it was,
//    copying it only when another store writes meanwhile.
// Nothing is kept when the shelf goes, and the files are shared between the threads of one
// process only (a forked process has a copy of its own). A store is used by one thread at a time,
// as the engines are; several stores on one shelf may be used from several threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/record/layout.h"
#include "runtime/storage/store.h"

namespace testing_support {

// One file's contents as of one moment.
struct MemoryFileData {
  std::map<int64_t, std::vector<uint8_t>> records;
  // Per order (record numbers first, then each key of the definition; an index's stays empty):
  // the entry's columns, as Store::columns gives them, and its record number.
  std::vector<std::map<std::vector<int64_t>, int64_t>> orders;
  std::set<int64_t> free;  // numbers of deleted records (reclaiming only)
  int64_t next = 1;        // the number a new record takes when none is free
  std::map<std::string, std::string> settings;
  std::vector<runtime::store::HistoryEntry> history;  // oldest first
  int64_t next_entry = 1;                             // the number the next entry takes
  std::map<std::string, std::string> contents;  // by name, in the order of the names' bytes
};

// A file on a shelf: its layout, its committed contents, and the lock of its bulk work.
struct MemoryFile {
  runtime::FileDef def;
  std::mutex mutex;  // guards what follows
  std::condition_variable unlocked;
  std::shared_ptr<MemoryFileData> committed;
  const void* writer = nullptr;  // the store whose bulk work holds the file, if any
};

// The place the files of a test live in: a directory or a database of the engines.
class MemoryShelf {
 public:
  // The file of that name ("ITEMS.DAT"), or nullptr.
  std::shared_ptr<MemoryFile> file(const std::string& name);
  // Puts a new empty file of the definition under the name, in place of any file of that name
  // (stores open on the old one keep it, as an engine's connections keep a replaced file).
  void put(const std::string& name, const runtime::FileDef& def);

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<MemoryFile>> files_;
};

struct MemoryOptions {
  bool read_only = false;  // every write answers kDenied
  int lock_wait_ms = runtime::store::kDefaultLockWaitMs;
};

class MemoryStore : public runtime::store::Store {
 public:
  // Makes the file of the definition empty on the shelf under its data file name. 0, or
  // runtime::kInvalidFilename with *detail for a definition that is not valid.
  static int create(MemoryShelf& shelf, const runtime::FileDef& def, std::string* detail);
  // Opens the file of the definition's data file name. 0, or with *detail naming the file:
  // runtime::kFileNotFound when the shelf holds none, runtime::kLayoutDiffers when it was made
  // with another layout.
  static int open(MemoryShelf& shelf, const runtime::FileDef& def, MemoryOptions options,
                  std::unique_ptr<MemoryStore>* store, std::string* detail);
  ~MemoryStore() override;

  runtime::store::Status find(int order, runtime::store::Seek seek,
                              const std::vector<int64_t>& from, int64_t offset,
                              runtime::store::Entry* entry, uint8_t* record) override;
  runtime::store::Status read(int64_t recno, uint8_t* record) override;
  runtime::store::Status read_many(const int64_t* numbers, size_t n, int tag_bits,
                                   const runtime::store::EachNumbered& each) override;
  runtime::store::Status count(int64_t* n) override;
  // `each` is called while the file is held for reading: it must not write to this file.
  runtime::store::Status index_entries(int order, const runtime::store::Window* window,
                                       bool with_records,
                                       const runtime::store::EachEntry& each) override;
  // Estimated from the least and greatest value of the window's component, found at once
  // through a key that leads with it (1 without one), as the engines estimate it.
  double window_share(const runtime::store::Window& window) override;
  runtime::store::Status begin_read() override;
  void end_read() override;

  runtime::store::Status insert(const uint8_t* record, int64_t* recno) override;
  runtime::store::Status update(int64_t recno, const uint8_t* was, const uint8_t* record) override;
  runtime::store::Status remove(int64_t recno, const uint8_t* was) override;

  runtime::store::Status setting(const std::string& name,
                                 std::optional<std::string>* value) override;
  runtime::store::Status put_setting(const std::string& name, const std::string& value) override;
  runtime::store::Status remove_setting(const std::string& name) override;

  runtime::store::Status add_history(runtime::store::HistoryEntry* entry) override;
  runtime::store::Status history(int64_t below, int64_t from, int64_t to,
                                 const runtime::store::EachHistory& each) override;
  runtime::store::Status content(const std::string& name, std::string* bytes) override;
  runtime::store::Status content_size(const std::string& name, int64_t* size) override;
  runtime::store::Status contents(
      const std::function<void(const std::string&, int64_t)>& each) override;
  runtime::store::Status put_content(const std::string& name, std::string_view bytes) override;
  runtime::store::Status remove_content(const std::string& name) override;

  runtime::store::Status begin() override;
  runtime::store::Status commit() override;
  runtime::store::Status rollback() override;
  bool in_transaction() const override { return work_ != nullptr; }

  // Every record's packed decimals, and every key's entries against the records' bytes.
  runtime::store::Status verify(const runtime::store::Problem& problem,
                                const runtime::store::EachRecord& each_record,
                                const runtime::store::Progress& progress) override;

  std::string where() const override { return name_ + " in memory"; }

 private:
  MemoryStore(std::shared_ptr<MemoryFile> file, std::string name, MemoryOptions options);

  // Runs a read on what this store sees: its bulk work's copy, its moment's, or the committed
  // file (held for the read).
  template <typename Read>
  auto reading(Read read) -> decltype(read(std::declval<const MemoryFileData&>()));
  // Runs one write: a step of the bulk work, or a write of its own once no other store's bulk
  // work holds the file (waiting up to the lock wait). The body checks first and changes the
  // file only when it answers kOk, so that a refused write changes nothing.
  runtime::store::Status writing(
      const std::function<runtime::store::Status(MemoryFileData&)>& body);
  // Waits, holding the file's mutex, until no other store's bulk work holds the file: kOk, or
  // kBusy after the lock wait.
  runtime::store::Status wait_for_lock(std::unique_lock<std::mutex>& hold);
  // The refusal, its words kept for message().
  runtime::store::Status refuse(runtime::store::Status status, const std::string& why);
  // The entry's columns of a record in an order.
  std::vector<int64_t> entry_cols(int order, const uint8_t* record, int64_t recno) const;
  // kDuplicate when a key that refuses duplicates holds the record's value under another number.
  runtime::store::Status check_unique(const MemoryFileData& data, const uint8_t* record,
                                      int64_t recno);
  // kGone or kChanged when the record is not there as it was read, else kOk.
  runtime::store::Status check_as_read(const MemoryFileData& data, int64_t recno,
                                       const uint8_t* was);
  void add_entries(MemoryFileData& data, const uint8_t* record, int64_t recno) const;
  // Keeps an entry under the next number, which it answers; the entry a write keeps (none when
  // null), its number and the record's written back.
  static int64_t keep_entry(MemoryFileData& data, runtime::store::HistoryEntry entry);
  static void kept_with_write(MemoryFileData& data, runtime::store::HistoryEntry* entry,
                              int64_t recno);
  void drop_entries(MemoryFileData& data, const uint8_t* record, int64_t recno) const;

  std::shared_ptr<MemoryFile> file_;
  std::string name_;
  MemoryOptions options_;
  std::shared_ptr<MemoryFileData> work_;    // the copy bulk work changes
  std::shared_ptr<MemoryFileData> moment_;  // the file as a moment of reading sees it
};

}  // namespace testing_support
