// Writing keyed files: the adds, puts and erases, bulk work, and the write faults tests inject.
// Every write of a record begins in one place, begin_writing: the store's transaction that holds
// the file for writing, in which the file's guard (internal/write_guard.h), when it has one, is
// asked before anything is written. A file without a guard writes each record in the store's own
// transaction of the write, as a step of bulk work inside one. Every write of a record is made in
// one place too, write_record, which keeps its entry of the history in its transaction.
#include <functional>
#include <map>

#include "runtime/files/internal/keyed_state.h"
#include "runtime/files/internal/write_guard.h"
#include "runtime/files/keyed_file.h"

namespace runtime {

using internal::fail;
using internal::FileState;
using internal::open_or_33;
using internal::state_of;
using internal::Status;
using internal::succeed;
using internal::WriteGuard;

namespace {

// Writes a test has told to fail: how many are left and with which code.
struct WriteFault {
  int count = 0;
  int code = 0;
};

std::map<const KeyedFile*, WriteFault>& write_faults() {
  static auto* faults = new std::map<const KeyedFile*, WriteFault>;
  return *faults;
}

// True (the failure left as the error) when this write is one that must fail.
bool injected_failure(KeyedFile& file) {
  auto it = write_faults().find(&file);
  if (it == write_faults().end() || it->second.count <= 0) return false;
  const int code = it->second.code;
  if (--it->second.count == 0) write_faults().erase(it);
  fail(code, file.path() + ": the write failed (a fault injected by a test)");
  return true;
}

// Runs one write through the store: its own committed transaction, or one step of the bulk
// work. A refusal (a duplicate key value, a record gone or changed) has written nothing; any
// other failure in bulk work undoes the whole of it, which is then lost.
Status write_step(FileState& s, const std::function<Status()>& body) {
  internal::records_changed(s);
  const Status status = body();
  if (status == Status::kOk || s.bulk_depth == 0) return status;
  const bool refused =
      status == Status::kDuplicate || status == Status::kGone || status == Status::kChanged;
  if (refused && s.store->in_transaction()) return status;  // the work goes on
  if (s.store->in_transaction()) s.store->rollback();
  s.bulk_lost = true;
  return status;
}

// True (with 5 left) when the file was opened for reading only.
bool refused_read_only(FileState& s) {
  if (!s.read_only) return false;
  fail(kAccessDenied, s.path + ": opened for reading only");
  return true;
}

// True (with 89 left) when the bulk work under way was lost after a storage failure: every
// write of it is refused until it ends.
bool bulk_already_lost(FileState& s) {
  if (s.bulk_depth == 0 || !s.bulk_lost) return false;
  fail(kDiskError, s.path + ": the bulk work was lost after a storage failure");
  return true;
}

// Leaves the error of a failed write.
void write_failed(KeyedFile& file, FileState& s, Status status) {
  switch (status) {
    case Status::kDuplicate:
      fail(kDuplicateKey,
           s.path + ": a unique key of " + file.file_name() + " already holds this value");
      break;
    case Status::kGone:
      fail(kRecordNotAvailable, s.path + ": the current record no longer exists");
      break;
    case Status::kChanged:
      fail(kRecordChanged,
           s.path + ": the current record was changed by another user since it was read");
      break;
    default:
      fail(internal::code_of(status), s.path + ": " + internal::store_cause(s));
      break;
  }
}

// How often a write lets a guard clear its way before it gives up: each time another program
// must have recorded a new move in between.
constexpr int kWaysCleared = 3;

// Begins the store's transaction for writing the file (the bulk work's, or one write's own) and
// asks the file's guard in it, clearing the way as often as the guard asks. True with the
// transaction open; false with the error left and no transaction open.
bool begin_writing(KeyedFile& file, FileState& s) {
  WriteGuard* guard = internal::Access::guard(file).get();
  for (int cleared = 0;; ++cleared) {
    const Status status = s.store->begin();
    if (status != Status::kOk) {
      fail(internal::code_of(status), s.path + ": " + internal::store_cause(s));
      return false;
    }
    if (guard == nullptr) return true;
    const WriteGuard::Answer answer = guard->ask(file);
    if (answer == WriteGuard::Answer::kGoAhead) return true;
    const int code = errorcode();
    const std::string why = last_error_detail();
    s.store->rollback();
    internal::records_changed(s);
    if (answer == WriteGuard::Answer::kFailed) {
      fail(code, why);
      return false;
    }
    if (cleared == kWaysCleared) {
      fail(kFileInUse, s.path + ": other programs keep moving records of the file");
      return false;
    }
    if (!guard->clear_way(file)) return false;
  }
}

// Makes one write of a record (an add, put or erase: the store's insert, update or remove)
// through the store and leaves its error: true when it was made. Inside bulk work it is a step
// of it, counted into the work's one entry of the history; outside, a guarded file writes in a
// transaction of its own (begin_writing), committed here, and any other file in the store's own
// transaction of the write; either way the write keeps its entry of the history (history.h) in
// that same transaction. *recno is the record's number: the new one of an add.
bool write_record(KeyedFile& file, FileState& s, internal::WriteKind kind, int64_t* recno) {
  using internal::WriteKind;
  const uint8_t* before = kind == WriteKind::kAdd ? nullptr : s.as_read.data();
  const uint8_t* after = kind == WriteKind::kDelete ? nullptr : file.buffer();
  store::HistoryEntry entry;
  const bool kept = internal::entry_of_write(file, s, kind, before, after, &entry);
  const bool own = s.bulk_depth == 0 && internal::Access::guard(file) != nullptr;
  if (own && !begin_writing(file, s)) return false;
  Status status = write_step(s, [&] {
    s.store->keep_next_in_history(kept ? &entry : nullptr);
    switch (kind) {
      case WriteKind::kAdd:
        return s.store->insert(file.buffer(), recno);
      case WriteKind::kChange:
        return s.store->update(*recno, before, file.buffer());
      case WriteKind::kDelete:
        break;
    }
    return s.store->remove(*recno, before);
  });
  s.store->keep_next_in_history(nullptr);
  if (own) {
    if (status == Status::kOk) {
      status = s.store->commit();
      if (status != Status::kOk && s.store->in_transaction()) s.store->rollback();
    } else if (s.store->in_transaction()) {
      s.store->rollback();
    }
  }
  if (status != Status::kOk) {
    write_failed(file, s, status);
    return false;
  }
  if (kept) {
    s.last_entry = entry.seq;
    internal::kept_own_entry(file, entry.seq);
  }
  internal::count_bulk_write(file, s, kind, *recno, file.buffer());
  return true;
}

}  // namespace

namespace internal {

void forget_write_faults(const KeyedFile& file) { write_faults().erase(&file); }

}  // namespace internal

// ---- Writing ----

void add(KeyedFile& file) {
  if (!internal::ensure_open(file)) return;
  if (injected_failure(file)) return;
  FileState& s = *state_of(file);
  if (refused_read_only(s) || bulk_already_lost(s)) return;
  int64_t recno = 0;
  if (!write_record(file, s, internal::WriteKind::kAdd, &recno)) return;
  internal::make_current(s, recno, file.buffer());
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
  if (injected_failure(file) || bulk_already_lost(*s)) return;
  int64_t recno = s->current;
  if (!write_record(file, *s, internal::WriteKind::kChange, &recno)) return;
  internal::make_current(*s, s->current, file.buffer());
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
  if (injected_failure(file) || bulk_already_lost(*s)) return;
  int64_t recno = s->current;
  if (!write_record(file, *s, internal::WriteKind::kDelete, &recno)) return;
  s->current = 0;
  succeed();
}

// ---- Bulk work ----

void begin_bulk(KeyedFile& file) {
  if (!internal::ensure_open(file)) return;
  FileState& s = *state_of(file);
  if (refused_read_only(s)) return;
  if (s.bulk_depth == 0) {
    internal::records_changed(s);
    if (!begin_writing(file, s)) return;
    s.store->bulk_hint(true);
    s.bulk_lost = false;
    internal::forget_bulk_changes(s);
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
  if (--s->bulk_depth > 0) {
    succeed();
    return;
  }
  s->store->bulk_hint(false);
  if (s->bulk_lost) {
    s->bulk_lost = false;
    internal::forget_bulk_changes(*s);
    s->store->rollback();
    fail(kDiskError, s->path + ": the bulk work was lost after a storage failure");
    return;
  }
  // The work's entry of the history is its last step, committed with it or not at all.
  Status status = internal::keep_bulk_entry(file, *s);
  internal::forget_bulk_changes(*s);
  if (status == Status::kOk) status = s->store->commit();
  // A deferred key that the commit (or the entry sent before it) found repeated is a refusal,
  // as an add's would have been.
  const bool repeated = status == Status::kDuplicate && s->keys_deferred;
  s->keys_deferred = false;
  if (status != Status::kOk) {
    const std::string cause = internal::store_cause(*s);
    s->store->rollback();
    internal::records_changed(*s);
    fail(repeated ? kDuplicateKey : kDiskError,
         s->path + ": the bulk work was rolled back (" + cause + ")");
    return;
  }
  succeed();
}

void defer_unique_keys(KeyedFile& file) {
  FileState* s = state_of(file);
  if (s == nullptr || s->bulk_depth == 0) {
    fail(kRecordNotAvailable, file.file_name() + ": no bulk work to defer the keys of");
    return;
  }
  s->store->defer_unique_keys();
  s->keys_deferred = true;
  succeed();
}

void rollback_bulk(KeyedFile& file) {
  FileState* s = state_of(file);
  if (s == nullptr || s->bulk_depth == 0) {
    fail(kRecordNotAvailable, file.file_name() + ": no bulk work to roll back");
    return;
  }
  s->bulk_depth = 0;
  s->bulk_lost = false;
  s->keys_deferred = false;
  internal::forget_bulk_changes(*s);
  s->store->bulk_hint(false);
  s->store->rollback();
  s->store->forget_cache();
  internal::records_changed(*s);
  succeed();
}

// ---- Fault injection ----

void fail_next_writes(KeyedFile& file, int count, int code) {
  if (count <= 0) {
    write_faults().erase(&file);
    return;
  }
  write_faults()[&file] = WriteFault{count, code};
}

bool in_bulk(KeyedFile& file) {
  FileState* s = state_of(file);
  return s != nullptr && s->bulk_depth > 0;
}

}  // namespace runtime
