// The kinds of store the keyed-file tests run against, each behind one small interface: get a
// place ready for files (a directory of its own, a database of its own on the tests' PostgreSQL
// server, a shelf in memory), make a file empty there and open it, or hand the place to the
// keyed files as a books location (the two engines only). A kind that cannot run on this machine
// says why, and its tests skip.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/files/books_location.h"
#include "runtime/record/layout.h"
#include "runtime/storage/store.h"

namespace testing_support {

class MemoryShelf;

// How a store of the tests is opened.
struct OpenOptions {
  bool read_only = false;
  int lock_wait_ms = runtime::store::kDefaultLockWaitMs;
};

class StoreMaker {
 public:
  virtual ~StoreMaker() = default;
  // Gets a fresh, empty place for files ready. "" when ready; else why not, with *skip when the
  // kind cannot run on this machine at all (its tests then skip rather than fail).
  virtual std::string prepare(bool* skip) = 0;
  // Makes the file of the definition empty in the place. 0 or a file error code with *detail.
  virtual int create(const runtime::FileDef& def, std::string* detail) = 0;
  // Opens the file of the definition (another program's connection each time). 0 or a file error
  // code with *detail.
  virtual int open(const runtime::FileDef& def, const OpenOptions& options,
                   std::unique_ptr<runtime::store::Store>* store, std::string* detail) = 0;
  int open(const runtime::FileDef& def, bool read_only,
           std::unique_ptr<runtime::store::Store>* store, std::string* detail) {
    return open(def, OpenOptions{read_only}, store, detail);
  }
  // The place as a books location of the keyed files.
  virtual runtime::BooksLocation location() const = 0;
  // Whether another process (a forked child) that opens the files shares them with this one.
  virtual bool shared_between_processes() const { return true; }
};

struct StoreKind {
  const char* name;
  std::unique_ptr<StoreMaker> (*make)();
};

// gtest names a kind by its name.
inline void PrintTo(const StoreKind& kind, std::ostream* out) { *out << kind.name; }

// The kinds of store the keyed files open at a books location: SQLite files in a directory, and a
// PostgreSQL database.
std::vector<StoreKind> store_kinds();
// Every kind of store there is, for the tests of the store interface itself: the two above and
// the memory store (memory_store.h).
std::vector<StoreKind> every_store_kind();
// gtest's name of a kind's tests ("SQLite", "PostgreSQL").
std::string store_kind_name(const StoreKind& kind);

// SQLite files in a temporary directory of their own, removed with the maker.
class SqliteStoreMaker : public StoreMaker {
 public:
  ~SqliteStoreMaker() override;
  std::string prepare(bool* skip) override;
  int create(const runtime::FileDef& def, std::string* detail) override;
  int open(const runtime::FileDef& def, const OpenOptions& options,
           std::unique_ptr<runtime::store::Store>* store, std::string* detail) override;
  using StoreMaker::open;
  runtime::BooksLocation location() const override;

 private:
  std::string dir_;
};

// The PostgreSQL kind with what it holds, for tests of that kind alone.
class PgStoreMaker : public StoreMaker {
 public:
  std::string prepare(bool* skip) override;
  int create(const runtime::FileDef& def, std::string* detail) override;
  int open(const runtime::FileDef& def, const OpenOptions& options,
           std::unique_ptr<runtime::store::Store>* store, std::string* detail) override;
  using StoreMaker::open;
  runtime::BooksLocation location() const override;
  // The URI of the database the files are made in.
  const std::string& uri() const { return uri_; }

 private:
  std::string uri_;
};

// Files on a shelf in memory, of this process alone. It has no books location: location() fails
// the test that asks.
class MemoryStoreMaker : public StoreMaker {
 public:
  MemoryStoreMaker();
  ~MemoryStoreMaker() override;
  std::string prepare(bool* skip) override;
  int create(const runtime::FileDef& def, std::string* detail) override;
  int open(const runtime::FileDef& def, const OpenOptions& options,
           std::unique_ptr<runtime::store::Store>* store, std::string* detail) override;
  using StoreMaker::open;
  runtime::BooksLocation location() const override;
  bool shared_between_processes() const override { return false; }

 private:
  std::unique_ptr<MemoryShelf> shelf_;
};

// A data file's name with ".DAT" added when it has no extension, as the keyed files name it.
std::string data_file_name(const runtime::FileDef& def);

}  // namespace testing_support
