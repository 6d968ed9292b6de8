// Settings kept with a keyed file, through its store (store.h): each store keeps them in the
// file's own metadata, apart from the rows of its layout; a write is one committed transaction
// of the store's own.
#include "runtime/files/settings.h"

#include "runtime/files/internal/keyed_state.h"

namespace runtime {
namespace {

using internal::fail;
using internal::FileState;
using internal::Status;
using internal::store_failed;
using internal::succeed;

// The file's state when a write may go ahead; nullptr with the error left otherwise.
FileState* writable(KeyedFile& file) {
  FileState* s = internal::open_for_writing(file);
  if (s == nullptr) return nullptr;
  if (s->bulk_depth > 0) {
    fail(kRecordNotAvailable, s->path + ": a setting is not written in the middle of bulk work");
    return nullptr;
  }
  return s;
}

// The file's state when a step of its bulk work may go ahead; nullptr with the error left
// otherwise.
FileState* in_bulk_work(KeyedFile& file) {
  FileState* s = internal::open_for_writing(file);
  if (s == nullptr) return nullptr;
  if (s->bulk_depth == 0 || s->bulk_lost) {
    fail(kRecordNotAvailable, s->path + ": no bulk work under way for the setting to be a step of");
    return nullptr;
  }
  return s;
}

// A step that failed: the bulk work is lost, as after a write that failed.
void step_failed(FileState& s, Status status) {
  if (s.store->in_transaction()) s.store->rollback();
  s.bulk_lost = true;
  store_failed(s, status);
}

}  // namespace

void write_setting_in_bulk(KeyedFile& file, const std::string& name, const std::string& value) {
  FileState* s = in_bulk_work(file);
  if (s == nullptr) return;
  const Status status = s->store->put_setting(name, value);
  if (status != Status::kOk) return step_failed(*s, status);
  succeed();
}

void remove_setting_in_bulk(KeyedFile& file, const std::string& name) {
  FileState* s = in_bulk_work(file);
  if (s == nullptr) return;
  const Status status = s->store->remove_setting(name);
  if (status != Status::kOk) return step_failed(*s, status);
  succeed();
}

std::optional<std::string> read_setting(KeyedFile& file, const std::string& name) {
  FileState* s = internal::open_or_33(file);
  if (s == nullptr) return std::nullopt;
  std::optional<std::string> value;
  const Status status = s->store->setting(name, &value);
  if (status != Status::kOk) {
    store_failed(*s, status);
    return std::nullopt;
  }
  succeed();
  return value;
}

void write_setting(KeyedFile& file, const std::string& name, const std::string& value) {
  FileState* s = writable(file);
  if (s == nullptr) return;
  const Status status = s->store->put_setting(name, value);
  if (status != Status::kOk) {
    store_failed(*s, status);
    return;
  }
  succeed();
}

void remove_setting(KeyedFile& file, const std::string& name) {
  FileState* s = writable(file);
  if (s == nullptr) return;
  const Status status = s->store->remove_setting(name);
  if (status != Status::kOk) {
    store_failed(*s, status);
    return;
  }
  succeed();
}

}  // namespace runtime
