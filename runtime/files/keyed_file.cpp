// Opening, creating and closing keyed files on the store their location names (SQLite files in a
// directory, tables on a PostgreSQL server), the record buffer, counts, building indexes,
// verification and reading one moment; the writes and bulk work are keyed_write.cpp's.
// Everything here goes through the store interface (store.h); nothing reaches past it.
#include "runtime/files/keyed_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "runtime/core/program.h"
#include "runtime/files/internal/keyed_state.h"
#include "runtime/files/internal/write_guard.h"
#include "runtime/pg/pg_store.h"
#include "runtime/sqlite/sqlite_store.h"

namespace runtime {

using internal::fail;
using internal::FileState;
using internal::open_or_33;
using internal::state_of;
using internal::Status;
using internal::succeed;

namespace {

// Never destroyed, like the error state: files may close from static destructors.
std::vector<KeyedFile*>& open_files() {
  static auto* files = new std::vector<KeyedFile*>;
  return *files;
}

bool end_work_registered = false;

std::string with_extension(const std::string& name) {
  size_t slash = name.find_last_of('/');
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  return last.find('.') == std::string::npos ? name + ".DAT" : name;
}

// The full path of the file in its location; "" when its name cannot be a file there. On a
// server, the name of its schema.
std::string resolve(const KeyedFile& file) {
  const std::string& name = file.definition().name;
  if (name.empty() || name.find('\0') != std::string::npos || name.back() == '/') return "";
  if (file.location().is_server()) {
    return name.find('/') == std::string::npos ? with_extension(name) : "";
  }
  return file.location().path_of(with_extension(name));
}

int g_lock_wait_ms = store::kDefaultLockWaitMs;

// Lets go of what every open file read ahead (before the program waits for a key).
void end_reading_of_all_files();

// Opens the store of the file where its location says: 0 or the file code of its refusal with
// *detail.
int open_store(KeyedFile& file, const std::string& name, bool read_only,
               std::unique_ptr<store::Store>* store, std::string* detail) {
  if (file.location().is_server()) {
    std::unique_ptr<pg::PgStore> pg;
    const Status status = pg::PgStore::open(file.location().text(), name, file.definition(), &pg,
                                            detail, {read_only, g_lock_wait_ms});
    *store = std::move(pg);
    return file_code(status);
  }
  std::unique_ptr<internal::SqliteStore> sqlite;
  const Status status = internal::SqliteStore::open(name, file.definition(), &sqlite, detail,
                                                  {read_only, g_lock_wait_ms});
  *store = std::move(sqlite);
  return file_code(status);
}

// Opens the file; 0 or the code left as the error.
int open_file(KeyedFile& file, bool read_only = false) {
  std::string path = resolve(file);
  if (path.empty()) {
    fail(kInvalidFilename, "\"" + file.definition().name + "\" cannot name a data file");
    return kInvalidFilename;
  }
  std::string why;
  if (!valid_definition(file.definition(), &why)) {
    end_program(1, "OPEN " + file.file_name() + ": the layout is wrong: " + why);
  }
  auto state = std::make_unique<FileState>();
  std::string detail;
  int code = open_store(file, path, read_only, &state->store, &detail);
  if (code != 0) {
    fail(code, detail);
    return code;
  }
  state->path = state->store->where();
  state->location = file.location();
  state->read_only = read_only;
  state->scratch.resize(static_cast<size_t>(file.record_length()));
  state->snapshots.resize(file.definition().keys.size());
  state->chunk = std::make_unique<internal::RecordChunk>(file.record_length());
  internal::Access::state(file) = std::move(state);
  open_files().push_back(&file);
  if (!end_work_registered) {
    end_work_registered = true;
    at_end([] {
      end_work_registered = false;
      close_all_files();
    });
    set_wait_work(end_reading_of_all_files);
  }
  succeed();
  return 0;
}

void end_reading_of_all_files() {
  for (KeyedFile* file : open_files()) {
    if (FileState* s = state_of(*file)) s->store->end_reading();
  }
}

// Adds the records the storage has read since the last time to the file's counters.
void sync_counters(KeyedFile& file, FileState& s) {
  const int64_t read = s.store->records_read();
  internal::Access::counters(file).storage_reads += read - s.storage_reads_counted;
  s.storage_reads_counted = read;
}
}  // namespace

namespace internal {

bool ensure_open(KeyedFile& file) { return file.is_open() || open_file(file) == 0; }

FileState* open_or_33(KeyedFile& file) {
  FileState* s = state_of(file);
  if (s == nullptr) fail(kRecordNotAvailable, file.file_name() + " is not open");
  return s;
}

FileState* open_for_writing(KeyedFile& file) {
  FileState* s = open_or_33(file);
  if (s == nullptr) return nullptr;
  if (s->read_only) {
    fail(kAccessDenied, s->path + ": opened for reading only");
    return nullptr;
  }
  return s;
}

}  // namespace internal

// ---- KeyedFile ----

KeyedFile::KeyedFile(FileDef def)
    : def_(std::move(def)),
      buffer_(std::make_unique<uint8_t[]>(static_cast<size_t>(std::max(def_.record_length, 1)))) {
  clear(*this);
}

KeyedFile::~KeyedFile() {
  if (is_open()) close(*this);
}

std::string KeyedFile::file_name() const { return with_extension(def_.name); }

std::string KeyedFile::path() const { return state_ ? state_->path : ""; }

// ---- Opening and closing ----

void open(KeyedFile& file) {
  if (file.is_open()) {
    fail(kFileAlreadyOpen, file.path() + ": already open");
    return;
  }
  open_file(file);
}

void open_read_only(KeyedFile& file) {
  if (file.is_open()) {
    fail(kFileAlreadyOpen, file.path() + ": already open");
    return;
  }
  open_file(file, /*read_only=*/true);
}

void create(KeyedFile& file) {
  if (!file.definition().create_attribute) {
    fail(kNoCreateAttribute, file.file_name() + " may not be created by the program");
    return;
  }
  if (file.is_open()) close(file);
  std::string path = resolve(file);
  if (path.empty()) {
    fail(kInvalidFilename, "\"" + file.definition().name + "\" cannot name a data file");
    return;
  }
  std::string detail;
  const int code =
      file_code(file.location().is_server()
                    ? pg::PgStore::create(file.location().text(), path, file.definition(), &detail)
                    : internal::SqliteStore::create(path, file.definition(), &detail));
  if (code != 0) {
    fail(code, detail);
    return;
  }
  open_file(file);
}

void close(KeyedFile& file) {
  FileState* s = state_of(file);
  if (s == nullptr) {
    succeed();
    return;
  }
  if (s->store->in_transaction()) s->store->rollback();
  sync_counters(file, *s);
  internal::forget_write_faults(file);
  internal::Access::state(file).reset();
  if (const auto& guard = internal::Access::guard(file)) guard->file_closed();
  auto& files = open_files();
  files.erase(std::remove(files.begin(), files.end(), &file), files.end());
  succeed();
}

void set_error(int code, std::string detail) { fail(code, std::move(detail)); }

void close_all_files() {
  // The end of the program keeps the error that may have caused it.
  const int code = errorcode();
  const std::string detail = last_error_detail();
  std::vector<KeyedFile*> files = open_files();
  for (KeyedFile* file : files) close(*file);
  fail(code, detail);
}

// ---- The record buffer and counts ----

void clear(KeyedFile& file) {
  std::memset(file.buffer(), 0, static_cast<size_t>(file.record_length()));
  for (const FieldDef& f : file.definition().fields) {
    if (f.kind == FieldKind::kString) {
      std::memset(file.buffer() + f.offset, ' ', static_cast<size_t>(f.width));
    }
  }
}

int64_t records(KeyedFile& file) {
  FileState* s = state_of(file);
  if (s == nullptr) return 0;
  int64_t n = 0;
  const Status status = s->store->count(&n);
  if (status != Status::kOk) internal::fatal("RECORDS", file, status);
  return n;
}

int64_t records(Key& key) {
  FileState* s = state_of(key.file());
  if (s == nullptr) return 0;
  if (key.definition().is_index) {
    const auto& snapshot = s->snapshots[static_cast<size_t>(key.index())];
    return snapshot ? snapshot->size() : 0;
  }
  return records(key.file());
}

int64_t pointer(KeyedFile& file) {
  FileState* s = state_of(file);
  return s == nullptr ? 0 : s->current;
}

namespace {

// Builds an index's snapshot from the records (those in the window when one is given).
void build_index(Key& key, const store::Window* window) {
  KeyedFile& file = key.file();
  if (!internal::ensure_open(file)) return;
  FileState& s = *state_of(file);
  if (!key.definition().is_index) {  // a key is always current
    succeed();
    return;
  }
  auto& snapshot = s.snapshots[static_cast<size_t>(key.index())];
  if (!snapshot) snapshot = std::make_unique<internal::IndexSnapshot>(file.definition(), key.index());
  s.chunk->clear();
  s.store->end_reading();
  const Status status = snapshot->build(*s.store, *s.chunk, window);
  if (status != Status::kOk) internal::fatal("BUILD", file, status);
  succeed();
}

}  // namespace

void build(Key& key) { build_index(key, nullptr); }

void build(Key& index, const KeyComponent& component, int64_t lo, int64_t hi) {
  bool of_the_index = false;
  for (const KeyComponent& c : index.definition().components) {
    of_the_index = of_the_index || (c.offset == component.offset && c.digits == component.digits);
  }
  if (!of_the_index) {
    end_program(1, "BUILD " + index.file().file_name() + ": " + index.definition().name +
                       " has no such component to build from");
  }
  const store::Window window{component, lo, hi};
  build_index(index, &window);
}

// ---- Counters ----

const FileCounters& counters(KeyedFile& file) {
  if (FileState* s = state_of(file)) sync_counters(file, *s);
  return internal::Access::counters(file);
}

void reset_counters(KeyedFile& file) {
  if (FileState* s = state_of(file)) sync_counters(file, *s);
  internal::Access::counters(file) = FileCounters{};
}

int64_t verify(KeyedFile& file, const std::function<void(const std::string&)>& problem,
               const RecordCheck& each_record,
               const std::function<void(int64_t, int64_t)>& progress) {
  FileState* s = open_or_33(file);
  if (s == nullptr) return -1;
  int64_t problems = 0;
  const Status status = s->store->verify(
      [&](const std::string& line) {
        ++problems;
        problem(line);
      },
      each_record, progress);
  const Status history = status == Status::kOk
                             ? internal::verify_history(file, *s,
                                                        [&](const std::string& line) {
                                                          ++problems;
                                                          problem(line);
                                                        })
                             : status;
  if (history != Status::kOk) {
    fail(internal::code_of(history), s->path + ": " + internal::store_cause(*s));
    return -1;
  }
  succeed();
  return problems;
}

// ---- Shared use ----

void set_lock_wait(int milliseconds) { g_lock_wait_ms = milliseconds; }

bool file_exists(const KeyedFile& file) {
  if (file.is_open()) return true;
  const std::string name = resolve(file);
  if (name.empty()) return false;
  if (file.location().is_server()) {
    std::string detail;
    return pg::PgStore::exists(file.location().text(), name, &detail) != 0;
  }
  struct stat st;
  return ::lstat(name.c_str(), &st) == 0;
}

std::string reach(const BooksLocation& location, const std::string& file_name) {
  if (!location.is_server()) return "";
  std::string detail;
  return pg::PgStore::exists(location.text(), file_name, &detail) < 0 ? detail : "";
}

void begin_read(KeyedFile& file) {
  if (!internal::ensure_open(file)) return;
  FileState& s = *state_of(file);
  // A moment already open (bulk work, an outer moment) goes on: what was read in it holds.
  if (!s.store->in_moment()) internal::records_changed(s);
  const Status status = s.store->begin_read();
  if (status != Status::kOk) {
    fail(internal::code_of(status), s.path + ": " + internal::store_cause(s));
    return;
  }
  succeed();
}

void end_read(KeyedFile& file) {
  if (FileState* s = state_of(file)) {
    s->store->end_read();
    // Other programs' writes show from now on: the records an index kept are of the moment.
    for (auto& snapshot : s->snapshots) {
      if (snapshot && !s->store->in_moment()) snapshot->records_changed();
    }
  }
  succeed();
}

ReadMoment::ReadMoment(std::initializer_list<KeyedFile*> files) : files_(files) {
  const int code = errorcode();
  const std::string why = last_error_detail();
  for (KeyedFile* file : files_) begin_read(*file);
  fail(code, why);  // the moment leaves the error as it was
}

ReadMoment::~ReadMoment() {
  const int code = errorcode();
  const std::string why = last_error_detail();
  for (KeyedFile* file : files_) end_read(*file);
  fail(code, why);
}

namespace internal {

sqlite3* sqlite_connection(KeyedFile& file) {
  FileState* s = state_of(file);
  auto* sqlite = s == nullptr ? nullptr : dynamic_cast<SqliteStore*>(s->store.get());
  return sqlite == nullptr ? nullptr : sqlite->handle();
}

}  // namespace internal
}  // namespace runtime
