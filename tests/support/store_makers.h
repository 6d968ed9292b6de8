// The kinds of store the keyed-file tests run against, each behind one small interface: get a
// place ready for files (a directory of its own, a database of its own on the tests' PostgreSQL
// server), make a file empty there and open it, or hand the place to the keyed files as a books
// location. A kind that cannot run on this machine says why, and its tests skip.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/files/books_location.h"
#include "runtime/record/layout.h"
#include "runtime/storage/store.h"

namespace testing_support {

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
};

struct StoreKind {
  const char* name;
  std::unique_ptr<StoreMaker> (*make)();
};

// gtest names a kind by its name.
inline void PrintTo(const StoreKind& kind, std::ostream* out) { *out << kind.name; }

// Every kind of store there is: SQLite files in a directory, and a PostgreSQL database.
std::vector<StoreKind> store_kinds();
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

// A data file's name with ".DAT" added when it has no extension, as the keyed files name it.
std::string data_file_name(const runtime::FileDef& def);

}  // namespace testing_support
