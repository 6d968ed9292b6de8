// Contents kept with a keyed file, through its store (store.h): the hash names a content, the
// store keeps its bytes; the checks of the file's state are the keyed files' own.
#include "runtime/files/kept_contents.h"

#include "runtime/files/internal/keyed_state.h"
#include "runtime/files/sha256.h"

namespace runtime {
namespace {

using internal::fail;
using internal::FileState;
using internal::Status;
using internal::store_failed;
using internal::succeed;

// The file's state when a content may be written; nullptr with the error left otherwise.
FileState* writable(KeyedFile& file) {
  FileState* s = internal::open_for_writing(file);
  if (s == nullptr) return nullptr;
  // A closed or read-only file has left its own error by now (33 or 5), so callers return at once
  // on nullptr and must not set another.
  if (s->bulk_depth == 0) {
    fail(kRecordNotAvailable, s->path + ": a content is written only in bulk work");
    return nullptr;
  }
  return s;
}

}  // namespace

std::string content_name(std::string_view bytes) { return sha256_hex(bytes); }

std::string keep_content(KeyedFile& file, std::string_view bytes) {
  FileState* s = writable(file);
  if (s == nullptr) return "";
  std::string name = content_name(bytes);
  int64_t size = 0;
  // Asking for the size alone finds a content already kept without reading its bytes; whether
  // those still match the name is left to read_content and verify_contents.
  Status status = s->store->content_size(name, &size);
  if (status == Status::kOk) {
    succeed();
    return name;
  }
  // Only kNotFound leads to the write, whose status then takes its place; a failed lookup keeps
  // its status and is reported below with nothing written.
  if (status == Status::kNotFound) status = s->store->put_content(name, bytes);
  if (status != Status::kOk) {
    store_failed(*s, status);
    return "";
  }
  succeed();
  return name;
}

int64_t content_size(KeyedFile& file, const std::string& name) {
  FileState* s = internal::open_or_33(file);
  if (s == nullptr) return -1;
  int64_t size = 0;
  const Status status = s->store->content_size(name, &size);
  // Handled apart from the failures because code_of gives 0 for kNotFound: store_failed would
  // leave no error code. The answer -1 differs from 0, the size of an empty content.
  if (status == Status::kNotFound) {
    fail(kRecordNotFound, s->path + ": no content " + name);
    return -1;
  }
  if (status != Status::kOk) {
    store_failed(*s, status);
    return -1;
  }
  succeed();
  return size;
}

bool read_content(KeyedFile& file, const std::string& name, std::string* bytes) {
  FileState* s = internal::open_or_33(file);
  if (s == nullptr) return false;
  const Status status = s->store->content(name, bytes);
  if (status == Status::kNotFound) {
    fail(kRecordNotFound, s->path + ": no content " + name);
    return false;
  }
  if (status != Status::kOk) {
    store_failed(*s, status);
    return false;
  }
  if (content_name(*bytes) != name) {
    fail(kInvalidDataFile, s->path + ": the content " + name +
                               " is damaged (its bytes are not those its hash names)");
    return false;
  }
  succeed();
  return true;
}

void forget_content(KeyedFile& file, const std::string& name) {
  FileState* s = writable(file);
  if (s == nullptr) return;
  // No record is searched for the name: the caller must know that none still needs it, since
  // reading it afterwards gives 35.
  const Status status = s->store->remove_content(name);
  if (status != Status::kOk) {
    store_failed(*s, status);
    return;
  }
  succeed();
}

std::vector<KeptContent> kept_contents(KeyedFile& file) {
  std::vector<KeptContent> list;
  FileState* s = internal::open_or_33(file);
  if (s == nullptr) return list;
  const Status status = s->store->contents([&](const std::string& name, int64_t size) {
    list.push_back({name, size});
  });
  if (status != Status::kOk) {
    store_failed(*s, status);
    // Entries listed before the failure are dropped, so a partial list is never taken for the
    // whole.
    list.clear();
    return list;
  }
  succeed();
  return list;
}

int64_t verify_contents(KeyedFile& file, const std::function<void(const std::string&)>& problem,
                        const std::function<void(int64_t, int64_t)>& progress) {
  const std::vector<KeptContent> list = kept_contents(file);
  // An empty list can mean failure or no contents; only the error code tells, as kept_contents
  // resets it on success. Past this check the file is known to be open.
  if (errorcode() != 0) return -1;
  FileState* s = internal::state_of(file);
  int64_t total = 0;
  for (const KeptContent& c : list) total += c.size;
  int64_t done = 0;
  int64_t problems = 0;
  std::string bytes;
  for (const KeptContent& c : list) {
    // Read straight from the store, not by read_content, so that one bad content becomes a problem
    // line and the loop goes on.
    const Status status = s->store->content(c.name, &bytes);
    if (status != Status::kOk) {
      ++problems;
      problem("content " + c.name + " cannot be read: " + internal::store_cause(*s));
    } else if (static_cast<int64_t>(bytes.size()) != c.size) {
      ++problems;
      problem("content " + c.name + " holds " + std::to_string(bytes.size()) +
              " bytes where its size says " + std::to_string(c.size));
    } else if (content_name(bytes) != c.name) {
      ++problems;
      problem("content " + c.name + " is damaged: its bytes are not those its hash names");
    }
    // Counts the listed size even when the read failed or came up short, so done still ends at
    // total: sizes 300 and 700 report (300, 1000), then (1000, 1000).
    done += c.size;
    if (progress) progress(done, total);
  }
  // Problems found are told by the count alone; the error code stays 0.
  succeed();
  return problems;
}

}  // namespace runtime
