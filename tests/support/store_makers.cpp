// The kinds of store of the keyed-file tests.
#include "tests/support/store_makers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "runtime/files/keyed_file.h"
#include "runtime/pg/pg_store.h"
#include "runtime/sqlite/sqlite_store.h"
#include "tests/support/memory_store.h"
#include "tests/support/pg_server.h"

namespace testing_support {

// Puts SQLite, PostgreSQL and an in-memory store behind the same StoreMaker calls, so that one set
// of tests can run on each. prepare() has to come first, since it fills the directory, URI or
// shelf that create() and open() then work on. The two engines name their files through
// data_file_name() and have their statuses turned into file error codes, while the memory store's
// codes are passed on unchanged.
std::string data_file_name(const runtime::FileDef& def) {
  // Only the part after the last slash is searched for a dot, so one in a directory name does not
  // count: "a.b/BOOK" becomes "a.b/BOOK.DAT", while "x/BOOK.IDX" stays as it is.
  const size_t slash = def.name.find_last_of('/');
  const std::string last = slash == std::string::npos ? def.name : def.name.substr(slash + 1);
  return last.find('.') == std::string::npos ? def.name + ".DAT" : def.name;
}

// ---- SQLite ----

SqliteStoreMaker::~SqliteStoreMaker() {
  std::error_code ignored;
  // dir_ is empty when prepare() failed or was never called. The error_code overload keeps a
  // failed removal from throwing out of the destructor.
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::string SqliteStoreMaker::prepare(bool* skip) {
  *skip = false;
  char pattern[] = "/tmp/vnx_store_XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return "cannot make a directory for the files";
  dir_ = pattern;
  return "";
}

int SqliteStoreMaker::create(const runtime::FileDef& def, std::string* detail) {
  return runtime::file_code(
      runtime::internal::SqliteStore::create(dir_ + "/" + data_file_name(def), def, detail));
}

int SqliteStoreMaker::open(const runtime::FileDef& def, const OpenOptions& options,
                           std::unique_ptr<runtime::store::Store>* store, std::string* detail) {
  // SqliteStore::open() fills a pointer to its own type, so the result passes through a local. The
  // move below happens on failure too, replacing whatever *store held.
  std::unique_ptr<runtime::internal::SqliteStore> sqlite;
  const runtime::store::Status status =
      runtime::internal::SqliteStore::open(dir_ + "/" + data_file_name(def), def, &sqlite, detail,
                                         {options.read_only, options.lock_wait_ms});
  *store = std::move(sqlite);
  return runtime::file_code(status);
}

runtime::BooksLocation SqliteStoreMaker::location() const {
  return runtime::BooksLocation::directory(dir_);
}

// ---- PostgreSQL ----

std::string PgStoreMaker::prepare(bool* skip) {
  std::string why;
  bool installed = false;
  PgServer* server = PgServer::get(&why, &installed);
  *skip = !installed;
  if (server == nullptr) return why;
  // The counter is shared by all makers of the process, so they get store_1, store_2 and so on,
  // and files of one test do not meet those of another on the common server.
  static int databases = 0;
  const std::string name = "store_" + std::to_string(++databases);
  why = server->fresh_database(name);
  if (why.empty()) uri_ = server->uri(name);
  return why;
}

int PgStoreMaker::create(const runtime::FileDef& def, std::string* detail) {
  return runtime::file_code(runtime::pg::PgStore::create(uri_, data_file_name(def), def, detail));
}

int PgStoreMaker::open(const runtime::FileDef& def, const OpenOptions& options,
                       std::unique_ptr<runtime::store::Store>* store, std::string* detail) {
  std::unique_ptr<runtime::pg::PgStore> pg;
  const runtime::store::Status status = runtime::pg::PgStore::open(
      uri_, data_file_name(def), def, &pg, detail, {options.read_only, options.lock_wait_ms});
  *store = std::move(pg);
  return runtime::file_code(status);
}

runtime::BooksLocation PgStoreMaker::location() const {
  runtime::BooksLocation location;
  std::string why;
  runtime::BooksLocation::parse(uri_, &location, &why);
  return location;
}

// ---- Memory ----

MemoryStoreMaker::MemoryStoreMaker() = default;
// Defined here because the header only forward-declares MemoryShelf, and unique_ptr needs the
// complete type to delete it.
MemoryStoreMaker::~MemoryStoreMaker() = default;

std::string MemoryStoreMaker::prepare(bool* skip) {
  *skip = false;
  // A second prepare() drops the earlier shelf and starts with a new one.
  shelf_ = std::make_unique<MemoryShelf>();
  return "";
}

int MemoryStoreMaker::create(const runtime::FileDef& def, std::string* detail) {
  return MemoryStore::create(*shelf_, def, detail);
}

int MemoryStoreMaker::open(const runtime::FileDef& def, const OpenOptions& options,
                           std::unique_ptr<runtime::store::Store>* store, std::string* detail) {
  std::unique_ptr<MemoryStore> memory;
  const int code =
      MemoryStore::open(*shelf_, def, {options.read_only, options.lock_wait_ms}, &memory, detail);
  *store = std::move(memory);
  return code;
}

runtime::BooksLocation MemoryStoreMaker::location() const {
  // ADD_FAILURE marks the test as failed but does not leave the function, so a value must still be
  // returned.
  ADD_FAILURE() << "files in memory have no books location";
  return runtime::BooksLocation();
}

std::vector<StoreKind> store_kinds() {
  return {
      {"SQLite", [] { return std::unique_ptr<StoreMaker>(new SqliteStoreMaker); }},
      {"PostgreSQL", [] { return std::unique_ptr<StoreMaker>(new PgStoreMaker); }},
  };
}

std::vector<StoreKind> every_store_kind() {
  std::vector<StoreKind> kinds = store_kinds();
  kinds.push_back({"Memory", [] { return std::unique_ptr<StoreMaker>(new MemoryStoreMaker); }});
  return kinds;
}

std::string store_kind_name(const StoreKind& kind) { return kind.name; }

}  // namespace testing_support
