// Opening, creating and closing keyed files, the record buffer, counts, the writes with their
// transactions, building indexes, and bulk work.
#include "runtime/keyed_file.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include <sqlite3.h>

#include "runtime/keyed_state.h"
#include "runtime/program.h"

namespace runtime {

using detail::fail;
using detail::open_or_33;
using detail::FileState;
using detail::state_of;
using detail::succeed;

namespace {

// Never destroyed, like the error state: files may close from static destructors.
std::vector<KeyedFile*>& open_files() {
  static auto* files = new std::vector<KeyedFile*>;
  return *files;
}

// True while close_all_files is registered with at_end; the registered work clears it before
// closing, so a file opened after that registers the closing anew.
bool end_work_registered = false;

// Writes a test has told to fail: how many are left and with which code.
struct WriteFault {
  int count = 0;
  int code = 0;
};

// Keyed by the address of the file object; close drops the entry, so faults not yet used up do not
// carry over to the next opening.
std::map<const KeyedFile*, WriteFault>& write_faults() {
  static auto* faults = new std::map<const KeyedFile*, WriteFault>;
  return *faults;
}

// True (the failure left as the error) when this write is one that must fail.
bool injected_failure(KeyedFile& file) {
  auto it = write_faults().find(&file);
  if (it == write_faults().end() || it->second.count <= 0) return false;
  const int code = it->second.code;
  // The entry goes with its last failure: after a count of 2 two writes fail, and the third finds
  // no entry and goes through.
  if (--it->second.count == 0) write_faults().erase(it);
  fail(code, file.path() + ": the write failed (a fault injected by a test)");
  return true;
}

// Only the part after the last slash is searched for a dot, so "data.d/BOOKS" becomes
// "data.d/BOOKS.DAT" while "BOOKS.OLD" stays as it is.
std::string with_extension(const std::string& name) {
  size_t slash = name.find_last_of('/');
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  return last.find('.') == std::string::npos ? name + ".DAT" : name;
}

// The full path of the file in its location; "" when its name cannot be a file there.
std::string resolve(const KeyedFile& file) {
  const std::string& name = file.definition().name;
  // A zero byte would end the path early in calls that take C strings, and a name ending in a
  // slash has no last part to name a file.
  if (name.empty() || name.find('\0') != std::string::npos || name.back() == '/') return "";
  return file.location().path_of(with_extension(name));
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
  // The state is built apart and handed to the file only once the store has opened, so a failed
  // opening leaves the file closed.
  auto state = std::make_unique<FileState>();
  std::string detail;
  int code = detail::Store::open(path, file.definition(), &state->store, &detail, read_only);
  if (code != 0) {
    fail(code, detail);
    return code;
  }
  state->path = path;
  state->read_only = read_only;
  state->scratch.resize(static_cast<size_t>(file.record_length()));
  // One slot for each key of the definition, indexed by Key::index(); a slot stays null until
  // build_index first fills it.
  state->snapshots.resize(file.definition().keys.size());
  state->chunk = std::make_unique<detail::RecordChunk>(file.record_length());
  detail::Access::state(file) = std::move(state);
  open_files().push_back(&file);
  if (!end_work_registered) {
    end_work_registered = true;
    at_end([] {
      end_work_registered = false;
      close_all_files();
    });
  }
  succeed();
  return 0;
}

// Adds the records the storage has read since the last time to the file's counters.
void sync_counters(KeyedFile& file, FileState& s) {
  // The store keeps a running total, so only the difference is added: with 100 counted and a total
  // of 120, 20 are added, and a second call at once adds nothing.
  const int64_t read = s.store->records_read();
  detail::Access::counters(file).storage_reads += read - s.storage_reads_counted;
  s.storage_reads_counted = read;
}

// Runs one write as its own committed transaction, or as one step of the bulk work. The body
// answers SQLITE_DONE on success; a refusal (a duplicate key value, a record that is gone) has
// written nothing, and any other failure undoes everything the transaction wrote (in bulk work
// the whole of it, which is then lost).
int write_step(FileState& s, const std::function<int()>& body) {
  const bool bulk = s.bulk_depth > 0;
  // After the work is lost its transaction is gone; a body run now would commit its change on its
  // own, outside the work.
  if (bulk && s.bulk_lost) return SQLITE_ABORT;
  // Called before the outcome is known, and so also for a write that is then refused or fails.
  detail::records_changed(s);
  int rc = bulk ? SQLITE_OK : s.store->begin_write();
  if (rc != SQLITE_OK) return rc;
  rc = body();
  // A single write succeeds only once its commit does; a failed commit passes its code on to the
  // rollback below.
  if (rc == SQLITE_DONE && !bulk) {
    const int done = s.store->commit();
    if (done == SQLITE_OK) return SQLITE_DONE;
    rc = done;
  }
  if (rc == SQLITE_DONE) return SQLITE_DONE;
  // The low byte of an SQLite code is its primary code: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067
  // & 0xFF is 19, SQLITE_CONSTRAINT.
  const bool refused = (rc & 0xFF) == SQLITE_CONSTRAINT || rc == SQLITE_NOTFOUND;
  // SQLite can end the whole transaction itself on an error, so a refusal lets the work go on only
  // while the transaction is still open; otherwise the work counts as lost.
  if (bulk && refused && s.store->in_transaction()) return rc;  // the work goes on
  s.store->rollback();
  if (bulk) s.bulk_lost = true;
  return rc;
}

// True (with 5 left) when the file was opened for reading only.
bool refused_read_only(FileState& s) {
  if (!s.read_only) return false;
  fail(kAccessDenied, s.path + ": opened for reading only");
  return true;
}

// Leaves the error of a failed write.
void write_failed(KeyedFile& file, FileState& s, int rc) {
  // This is what write_step answers to writes that follow the one that lost the work. It is tested
  // first, since the last branch would report a bare SQLITE_ABORT instead of the cause.
  if (rc == SQLITE_ABORT && s.bulk_lost) {
    fail(kDiskError, s.path + ": the bulk work was lost after a storage failure");
  } else if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
    fail(kDuplicateKey, s.path + ": a unique key of " + file.file_name() + " already holds this value");
  } else if (rc == SQLITE_NOTFOUND) {
    fail(kRecordNotAvailable, s.path + ": the current record no longer exists");
  } else {
    fail(detail::code_of_failure(rc), s.path + ": " + s.store->message(rc));
  }
}

}  // namespace

namespace detail {

bool ensure_open(KeyedFile& file) { return file.is_open() || open_file(file) == 0; }

FileState* open_or_33(KeyedFile& file) {
  FileState* s = state_of(file);
  if (s == nullptr) fail(kRecordNotAvailable, file.file_name() + " is not open");
  return s;
}

}  // namespace detail

// ---- KeyedFile ----

KeyedFile::KeyedFile(FileDef def)
    : def_(std::move(def)),
      buffer_(std::make_unique<uint8_t[]>(static_cast<size_t>(std::max(def_.record_length, 1)))) {
  clear(*this);
}

KeyedFile::~KeyedFile() {
  // Closing also takes the file out of open_files, so close_all_files does not reach a destroyed
  // object.
  if (is_open()) close(*this);
}

std::string KeyedFile::file_name() const { return with_extension(def_.name); }

std::string KeyedFile::path() const { return state_ ? state_->path : ""; }

// The handle belongs to the store and goes with it at close, so a pointer kept from here must not
// be used afterwards.
sqlite3* KeyedFile::database() { return state_ ? state_->store->handle() : nullptr; }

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
  // An open file is closed first, which drops bulk work not yet committed; if the creation then
  // fails, the file stays closed.
  if (file.is_open()) close(file);
  std::string path = resolve(file);
  if (path.empty()) {
    fail(kInvalidFilename, "\"" + file.definition().name + "\" cannot name a data file");
    return;
  }
  std::string detail;
  if (int code = detail::Store::create(path, file.definition(), &detail)) {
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
  // Bulk work still under way is undone, not committed: closing is no substitute for commit_bulk.
  if (s->store->in_transaction()) s->store->rollback();
  // The last reads have to be taken while the store still exists. The counters lie outside the
  // state, so they outlive the close.
  sync_counters(file, *s);
  write_faults().erase(&file);
  // This destroys the state, so s dangles from here on.
  detail::Access::state(file).reset();
  auto& files = open_files();
  files.erase(std::remove(files.begin(), files.end(), &file), files.end());
  succeed();
}

void set_error(int code, std::string detail) { fail(code, std::move(detail)); }

void close_all_files() {
  // The end of the program keeps the error that may have caused it.
  const int code = errorcode();
  const std::string detail = last_error_detail();
  // A copy is walked because close removes each file from open_files, which would invalidate the
  // iteration.
  std::vector<KeyedFile*> files = open_files();
  for (KeyedFile* file : files) close(*file);
  fail(code, detail);
}

// ---- The record buffer and counts ----

void clear(KeyedFile& file) {
  // Zeros go everywhere first, then blanks over the string fields. The current record stays
  // chosen, so a put after a clear writes the cleared buffer over it.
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
  int rc = s->store->count(&n);
  if (rc != SQLITE_OK) detail::fatal("RECORDS", file, rc);
  return n;
}

int64_t records(Key& key) {
  FileState* s = state_of(key.file());
  if (s == nullptr) return 0;
  // An index counts the entries of its snapshot, 0 before its first build; a key counts the
  // records of the file.
  if (key.definition().is_index) {
    const auto& snapshot = s->snapshots[static_cast<size_t>(key.index())];
    return snapshot ? snapshot->size() : 0;
  }
  return records(key.file());
}

int64_t pointer(KeyedFile& file) {
  // 0 stands both for a closed file and for no current record; put and erase refuse to work on it.
  FileState* s = state_of(file);
  return s == nullptr ? 0 : s->current;
}

// ---- Writing ----

void add(KeyedFile& file) {
  // Unlike put and erase, which need a current record and so an open file, add opens a closed file
  // itself.
  if (!detail::ensure_open(file)) return;
  if (injected_failure(file)) return;
  FileState& s = *state_of(file);
  if (refused_read_only(s)) return;
  int64_t recno = 0;
  int rc = write_step(s, [&] { return s.store->insert(file.buffer(), &recno); });
  if (rc != SQLITE_DONE) {
    write_failed(file, s, rc);
    return;
  }
  // The new record becomes current only after the write has succeeded; a failed add leaves the
  // former one current.
  s.current = recno;
  succeed();
}

void put(KeyedFile& file) {
  FileState* s = open_or_33(file);
  if (s == nullptr) return;
  if (refused_read_only(*s)) return;
  if (s->current == 0) {
    fail(kRecordNotAvailable, s->path + ": no current record to write");
    return;
  }
  if (injected_failure(file)) return;
  // The whole buffer replaces the record with the current number. If that record has gone
  // meanwhile, the store's SQLITE_NOTFOUND becomes kRecordNotAvailable in write_failed.
  int rc = write_step(*s, [&] { return s->store->update(s->current, file.buffer()); });
  if (rc != SQLITE_DONE) {
    write_failed(file, *s, rc);
    return;
  }
  succeed();
}

void erase(KeyedFile& file) {
  FileState* s = open_or_33(file);
  if (s == nullptr) return;
  if (refused_read_only(*s)) return;
  if (s->current == 0) {
    fail(kRecordNotAvailable, s->path + ": no current record to delete");
    return;
  }
  if (injected_failure(file)) return;
  int rc = write_step(*s, [&] { return s->store->remove(s->current); });
  if (rc != SQLITE_DONE) {
    write_failed(file, *s, rc);
    return;
  }
  // A put or second erase is now refused until another record becomes current. The buffer is
  // untouched, so the deleted record's bytes can still be read or added again.
  s->current = 0;
  succeed();
}

namespace {

// Builds an index's snapshot from the records (those in the window when one is given).
void build_index(Key& key, const detail::Window* window) {
  KeyedFile& file = key.file();
  if (!detail::ensure_open(file)) return;
  FileState& s = *state_of(file);
  if (!key.definition().is_index) {  // a key is always current
    succeed();
    return;
  }
  auto& snapshot = s.snapshots[static_cast<size_t>(key.index())];
  if (!snapshot) snapshot = std::make_unique<detail::IndexSnapshot>(file.definition(), key.index());
  // The chunk is shared by all keys of the file, so what it holds for another index is dropped
  // before this build uses it.
  s.chunk->clear();
  s.store->end_reading();
  const int rc = snapshot->build(*s.store, *s.chunk, window);
  if (rc != SQLITE_DONE) detail::fatal("BUILD", file, rc);
  succeed();
}

}  // namespace

void build(Key& key) { build_index(key, nullptr); }

void build(Key& index, const KeyComponent& component, int64_t lo, int64_t hi) {
  bool of_the_index = false;
  for (const KeyComponent& c : index.definition().components) {
    // A component is recognised by offset and digits, not by identity, so an equal copy will do.
    // The window is of use only for an index: build_index returns early for a key without looking
    // at it.
    of_the_index = of_the_index || (c.offset == component.offset && c.digits == component.digits);
  }
  if (!of_the_index) {
    end_program(1, "BUILD " + index.file().file_name() + ": " + index.definition().name +
                       " has no such component to build from");
  }
  const detail::Window window{component, lo, hi};
  build_index(index, &window);
}

// ---- Counters ----

const FileCounters& counters(KeyedFile& file) {
  if (FileState* s = state_of(file)) sync_counters(file, *s);
  return detail::Access::counters(file);
}

void reset_counters(KeyedFile& file) {
  // Reads made so far are marked as counted before the zeroing; otherwise the next call of
  // counters would add them to the fresh counts.
  if (FileState* s = state_of(file)) sync_counters(file, *s);
  detail::Access::counters(file) = FileCounters{};
}

// ---- Bulk work ----

void begin_bulk(KeyedFile& file) {
  if (!detail::ensure_open(file)) return;
  FileState& s = *state_of(file);
  if (refused_read_only(s)) return;
  // Only the outermost call begins a transaction; nested ones just raise the depth. When beginning
  // fails the depth stays 0, so there is nothing to commit or roll back.
  if (s.bulk_depth == 0) {
    int rc = s.store->begin_write();
    if (rc != SQLITE_OK) {
      fail(detail::code_of_failure(rc), s.path + ": " + s.store->message(rc));
      return;
    }
    s.store->use_bulk_cache(true);
    s.bulk_lost = false;
  }
  ++s.bulk_depth;
  succeed();
}

void commit_bulk(KeyedFile& file) {
  FileState* s = state_of(file);
  if (s == nullptr || s->bulk_depth == 0) {
    fail(kRecordNotAvailable, file.file_name() + ": no bulk work to commit");
    return;
  }
  // Only the call that brings the depth to 0 commits: at depth 2 the first call leaves 1, and
  // everything written still hangs on the second.
  if (--s->bulk_depth > 0) {
    succeed();
    return;
  }
  s->store->use_bulk_cache(false);
  if (s->bulk_lost) {
    s->bulk_lost = false;
    s->store->rollback();
    fail(kDiskError, s->path + ": the bulk work was lost after a storage failure");
    return;
  }
  int rc = s->store->commit();
  if (rc != SQLITE_OK) {
    // The message is taken before the rollback, which runs on the same connection and may replace
    // SQLite's last error text.
    std::string cause = s->store->message(rc);
    s->store->rollback();
    fail(kDiskError, s->path + ": the bulk work was rolled back (" + cause + ")");
    return;
  }
  succeed();
}

void rollback_bulk(KeyedFile& file) {
  FileState* s = state_of(file);
  if (s == nullptr || s->bulk_depth == 0) {
    fail(kRecordNotAvailable, file.file_name() + ": no bulk work to roll back");
    return;
  }
  // All levels end at once, whatever the depth; a commit_bulk by an outer caller then finds no
  // work and answers kRecordNotAvailable.
  s->bulk_depth = 0;
  s->bulk_lost = false;
  s->store->use_bulk_cache(false);
  s->store->rollback();
  // Records read during the work may show changes that the rollback has just undone.
  detail::records_changed(*s);
  succeed();
}

int64_t verify(KeyedFile& file, const std::function<void(const std::string&)>& problem,
               const RecordCheck& each_record,
               const std::function<void(int64_t, int64_t)>& progress) {
  FileState* s = open_or_33(file);
  if (s == nullptr) return -1;
  int64_t problems = 0;
  // Problems found in the file are counted and passed on, and still end in success; -1 is for a
  // closed file or a check that could not run through.
  int rc = s->store->verify(
      [&](const std::string& line) {
        ++problems;
        problem(line);
      },
      each_record, progress);
  if (rc != SQLITE_OK) {
    fail(detail::code_of_failure(rc), s->path + ": " + s->store->message(rc));
    return -1;
  }
  succeed();
  return problems;
}

// ---- Fault injection ----

void fail_next_writes(KeyedFile& file, int count, int code) {
  if (count <= 0) {
    write_faults().erase(&file);
    return;
  }
  // A new count replaces the old one instead of adding to it: 3 followed by 1 leaves one write to
  // fail.
  write_faults()[&file] = WriteFault{count, code};
}

bool in_bulk(KeyedFile& file) {
  FileState* s = state_of(file);
  // Lost bulk work still counts as under way until commit_bulk or rollback_bulk ends it.
  return s != nullptr && s->bulk_depth > 0;
}

}  // namespace runtime
