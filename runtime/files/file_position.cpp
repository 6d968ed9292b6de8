// Reading keyed files: get by key and by record number, and the position in a key order that
// set, next, previous and skip move (the rules are told in keyed_file.h). Every move is one
// indexed query from the position's key value and record number (in an index, a search of its
// snapshot), so its cost does not grow with the file; a skip of n passes over n entries.
#include <cstring>
#include <string>

#include "runtime/core/program.h"
#include "runtime/files/internal/keyed_state.h"
#include "runtime/files/keyed_file.h"

namespace runtime {

using internal::Entry;
using internal::fail;
using internal::open_or_33;
using internal::FileState;
using internal::Position;
using internal::Seek;
using internal::state_of;
using internal::Status;
using internal::succeed;
using internal::Where;

namespace internal {

Status find_entry(FileState& s, int order, Seek seek, const std::vector<int64_t>& from,
                  int64_t offset, Entry* entry, uint8_t* record) {
  if (!s.store->is_index(order)) {
    if (s.chunk) s.chunk->clear();  // reading a key: what was read through an index goes
    return s.store->find(order, seek, from, offset, entry, record);
  }
  IndexSnapshot* snapshot = s.snapshots[static_cast<size_t>(order)].get();
  if (snapshot == nullptr) return Status::kNotFound;  // never built: it holds nothing
  return snapshot->find(*s.store, *s.chunk, seek, from, offset, entry, record);
}

}  // namespace internal

namespace {

const std::vector<int64_t> kNoValue;

std::string order_name(KeyedFile& file, int order) {
  return order < 0 ? std::string("record numbers")
                   : file.definition().keys[static_cast<size_t>(order)].name;
}

std::string value_text(const std::vector<int64_t>& value) {
  std::string text;
  for (int64_t v : value) text += (text.empty() ? "" : " ") + std::to_string(v);
  return text;
}

// Where a read that failed was looking, for the message that ends the program: the record the
// position stands on and the value looked for, in the words of the order.
std::string where_reading(KeyedFile& file, int order, Seek seek, const std::vector<int64_t>& from) {
  const FileState& s = *state_of(file);
  const std::string in_order = " in the order of " + order_name(file, order);
  switch (seek) {
    case Seek::kFirst:
      return "reading the first record" + in_order;
    case Seek::kLast:
      return "reading the last record" + in_order;
    case Seek::kAfter:
    case Seek::kFrom:
      return "reading on from record " + std::to_string(s.pos.entry.recno) + in_order + ", at " +
             value_text(from);
    case Seek::kBefore:
      return "reading back from record " + std::to_string(s.pos.entry.recno) + in_order + ", at " +
             value_text(from);
    case Seek::kAtOrAfter:
    case Seek::kAtOrBefore:
    case Seek::kEqual:
      return "looking for " + value_text(from) + in_order;
  }
  return "";
}

// Looks an entry up in `order` into s.found (and the record into s.scratch when wanted). True
// when found; a storage failure ends the program, naming where it was reading.
bool find(KeyedFile& file, const char* operation, int order, Seek seek,
          const std::vector<int64_t>& from, int64_t offset, bool read) {
  FileState& s = *state_of(file);
  const Status status =
      internal::find_entry(s, order, seek, from, offset, &s.found, read ? s.scratch.data() : nullptr);
  if (status == Status::kOk) return true;
  if (status != Status::kNotFound) {
    internal::fatal(operation, file, status, where_reading(file, order, seek, from));
  }
  return false;
}

// The position moves onto the entry just found.
void move_to_found(FileState& s, Where where) {
  s.pos.where = where;
  std::swap(s.pos.entry, s.found);
}

// Copies the record just read into the buffer; it becomes the current record.
void take_found_record(KeyedFile& file, FileState& s) {
  std::memcpy(file.buffer(), s.scratch.data(), s.scratch.size());
  internal::make_current(s, s.found.recno, s.scratch.data());
  ++internal::Access::counters(file).reads;
}

void must_belong(KeyedFile& file, Key& key, const char* operation) {
  if (&key.file() != &file) {
    end_program(1, std::string(operation) + " " + file.file_name() + ": key " +
                       key.definition().name + " belongs to " + key.file().file_name());
  }
}

// Reads the next or previous entry in the position's order (the work of next and previous).
void step(KeyedFile& file, bool forward) {
  FileState* s = open_or_33(file);
  if (s == nullptr) return;
  const char* op = forward ? "NEXT" : "PREVIOUS";
  Position& p = s->pos;
  bool found = false;
  switch (p.where) {
    case Where::kReset:
      found = find(file, op, p.order, forward ? Seek::kFirst : Seek::kLast, kNoValue, 0, true);
      break;
    case Where::kBefore:
      found = forward && find(file, op, p.order, Seek::kFirst, kNoValue, 0, true);
      break;
    case Where::kOn:
      found = find(file, op, p.order, forward ? Seek::kAfter : Seek::kBefore, p.entry.cols, 0, true);
      break;
    case Where::kPending:
      found = forward ? find(file, op, p.order, Seek::kFrom, p.entry.cols, 0, true)
                      : find(file, op, p.order, Seek::kAtOrBefore, p.value, 0, true);
      break;
  }
  if (!found) {
    fail(kRecordNotAvailable, s->path + (forward ? ": no record after the current one"
                                                 : ": no record before the current one"));
    return;
  }
  take_found_record(file, *s);
  move_to_found(*s, Where::kOn);
  succeed();
}

}  // namespace

// ---- get ----

void get(KeyedFile& file, Key& key) {
  must_belong(file, key, "GET");
  if (!internal::ensure_open(file)) return;
  FileState& s = *state_of(file);
  std::vector<int64_t> value = s.store->key_value(key.index(), file.buffer());
  if (!find(file, "GET", key.index(), Seek::kEqual, value, 0, true)) {
    s.current = 0;
    fail(kRecordNotFound, s.path + ": no record with this value of " + key.definition().name);
    return;
  }
  take_found_record(file, s);
  succeed();
}

void get(KeyedFile& file, int64_t record_number) {
  if (!internal::ensure_open(file)) return;
  FileState& s = *state_of(file);
  const Status status = record_number > 0 ? s.store->read(record_number, s.scratch.data())
                                           : Status::kNotFound;
  if (status != Status::kOk && status != Status::kNotFound) {
    internal::fatal("GET", file, status, "reading record " + std::to_string(record_number));
  }
  if (status == Status::kNotFound) {
    s.current = 0;
    fail(kRecordNotFound, s.path + ": no record number " + std::to_string(record_number));
    return;
  }
  std::memcpy(file.buffer(), s.scratch.data(), s.scratch.size());
  internal::make_current(s, record_number, s.scratch.data());
  ++internal::Access::counters(file).reads;
  succeed();
}

// ---- set ----

void set(KeyedFile& file) {
  if (!internal::ensure_open(file)) return;
  FileState& s = *state_of(file);
  s.store->read_up_to(-2, 0);
  s.pos = Position{};
  s.current = 0;
  succeed();
}

void set(Key& key) {
  KeyedFile& file = key.file();
  if (!internal::ensure_open(file)) return;
  FileState& s = *state_of(file);
  s.store->read_up_to(-2, 0);
  s.pos = Position{};
  s.pos.order = key.index();
  s.current = 0;
  succeed();
}

void set(Key& order, Key& value_key) {
  KeyedFile& file = order.file();
  must_belong(file, value_key, "SET");
  if (!internal::ensure_open(file)) return;
  FileState& s = *state_of(file);
  s.store->read_up_to(-2, 0);
  ++internal::Access::counters(file).key_seeks;
  std::vector<int64_t> value = s.store->key_value(value_key.index(), file.buffer());
  if (value.size() > static_cast<size_t>(s.store->components(order.index()))) {
    value.resize(static_cast<size_t>(s.store->components(order.index())));
  }
  s.pos = Position{};
  s.pos.order = order.index();
  s.current = 0;
  if (find(file, "SET", order.index(), Seek::kAtOrAfter, value, 0, false) ||
      find(file, "SET", order.index(), Seek::kLast, kNoValue, 0, false)) {
    move_to_found(s, Where::kPending);
    s.pos.value = std::move(value);
  } else {
    s.pos.where = Where::kBefore;  // an empty file
  }
  succeed();
}

void read_only_up_to(Key& key, int64_t highest) {
  KeyedFile& file = key.file();
  FileState* s = state_of(file);
  if (s != nullptr && !key.definition().is_index) s->store->read_up_to(key.index(), highest);
}

// ---- next, previous, skip ----

void next(KeyedFile& file) { step(file, true); }

void previous(KeyedFile& file) { step(file, false); }

void skip(KeyedFile& file, int64_t n) {
  FileState* s = open_or_33(file);
  if (s == nullptr) return;
  succeed();
  if (n == 0) return;
  s->current = 0;
  Position& p = s->pos;
  const bool on_entry = p.where == Where::kOn || p.where == Where::kPending;
  if (n > 0) {
    bool found = on_entry ? find(file, "SKIP", p.order, Seek::kAfter, p.entry.cols, n - 1, false)
                          : find(file, "SKIP", p.order, Seek::kFirst, kNoValue, n - 1, false);
    // Past the end: on the last entry.
    if (found || find(file, "SKIP", p.order, Seek::kLast, kNoValue, 0, false)) {
      move_to_found(*s, Where::kOn);
    } else {
      p.where = Where::kBefore;
    }
    return;
  }
  int64_t back = -n;
  bool found = false;
  if (p.where == Where::kReset) {
    // Right after set(key) a backward skip counts from the end: skip(-n) leaves n entries after.
    found = find(file, "SKIP", p.order, Seek::kLast, kNoValue, back, false);
  } else if (on_entry) {
    found = find(file, "SKIP", p.order, Seek::kBefore, p.entry.cols, back - 1, false);
  }
  if (found) {
    move_to_found(*s, Where::kOn);
  } else {
    p.where = Where::kBefore;
  }
}

// ---- eof, bof ----

bool eof(KeyedFile& file) {
  FileState* s = state_of(file);
  if (s == nullptr) return true;
  const Position& p = s->pos;
  if (p.where == Where::kReset || p.where == Where::kBefore) {
    return !find(file, "EOF", p.order, Seek::kFirst, kNoValue, 0, false);
  }
  return !find(file, "EOF", p.order, Seek::kAfter, p.entry.cols, 0, false);
}

bool bof(KeyedFile& file) {
  FileState* s = state_of(file);
  if (s == nullptr) return true;
  const Position& p = s->pos;
  if (p.where == Where::kReset || p.where == Where::kBefore) return true;
  return !find(file, "BOF", p.order, Seek::kBefore, p.entry.cols, 0, false);
}

}  // namespace runtime
