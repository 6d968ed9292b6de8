// The memory store: the shelf, opening and making a file, and reading it (every order and kind
// of seek, records by number, the entries an index is built from, settings, moments of reading)
// and looking for damage. Writing is in memory_store_write.cpp.
#include "tests/support/memory_store.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "runtime/files/keyed_file.h"
#include "runtime/record/packed.h"
#include "tests/support/store_makers.h"

namespace testing_support {

using runtime::store::Entry;
using runtime::store::Seek;
using runtime::store::Status;

// Keeps data files as maps in memory and answers reads from them. A shelf hands out shared files
// by name, and the stores opened on one file share its committed state. Reads go through reading,
// which picks the store's own uncommitted work, else its held moment, else the committed state
// under the file's lock. An ordering maps column values to a record number and sits at slot order
// + 1, so that order -1, by record number, has slot 0.
std::shared_ptr<MemoryFile> MemoryShelf::file(const std::string& name) {
  std::lock_guard<std::mutex> hold(mutex_);
  const auto it = files_.find(name);
  return it == files_.end() ? nullptr : it->second;
}

// The file is built in full before the lock is taken. Under a name already in use it takes the old
// file's place on the shelf, while stores open on the old file keep that one alive through their
// shared pointer.
void MemoryShelf::put(const std::string& name, const runtime::FileDef& def) {
  auto file = std::make_shared<MemoryFile>();
  file->def = def;
  file->committed = std::make_shared<MemoryFileData>();
  // A file with two keys gets three slots: one for the record number order and one for each key.
  file->committed->orders.resize(def.keys.size() + 1);
  std::lock_guard<std::mutex> hold(mutex_);
  files_[name] = std::move(file);
}

int MemoryStore::create(MemoryShelf& shelf, const runtime::FileDef& def, std::string* detail) {
  std::string why;
  // A definition is checked before the shelf is touched, so a refused one leaves a file of that
  // name as it was.
  if (!runtime::valid_definition(def, &why)) {
    *detail = data_file_name(def) + " in memory: " + why;
    return runtime::kInvalidFilename;
  }
  shelf.put(data_file_name(def), def);
  return 0;
}

// The store is set only on success; each failure fills detail and leaves the caller's pointer
// alone.
int MemoryStore::open(MemoryShelf& shelf, const runtime::FileDef& def, MemoryOptions options,
                      std::unique_ptr<MemoryStore>* store, std::string* detail) {
  const std::string name = data_file_name(def);
  std::shared_ptr<MemoryFile> file = shelf.file(name);
  if (file == nullptr) {
    *detail = name + " in memory: no such file";
    return runtime::kFileNotFound;
  }
  if (file->def.record_length != def.record_length) {
    *detail = name + " in memory: record length " + std::to_string(def.record_length) +
              " expected, file has " + std::to_string(file->def.record_length);
    return runtime::kLayoutDiffers;
  }
  // Records of equal length can still be laid out differently, so the layouts are compared as
  // well.
  if (runtime::layout_text(file->def) != runtime::layout_text(def)) {
    *detail = name + " in memory: layout differs: expected \"" + runtime::layout_text(def) +
              "\", file has \"" + runtime::layout_text(file->def) + "\"";
    return runtime::kLayoutDiffers;
  }
  store->reset(new MemoryStore(std::move(file), name, options));
  return 0;
}

// The base class is initialised before the members, so file->def is read before file is moved
// from.
MemoryStore::MemoryStore(std::shared_ptr<MemoryFile> file, std::string name, MemoryOptions options)
    : runtime::store::Store(file->def),
      file_(std::move(file)),
      name_(std::move(name)),
      options_(options) {}

// Work not committed by now is dropped.
MemoryStore::~MemoryStore() {
  if (work_ != nullptr) rollback();
  end_read();
}

// Hands back the status it was given, so a method can record the reason and return in one
// statement.
Status MemoryStore::refuse(Status status, const std::string& why) {
  message_ = where() + ": " + why;
  return status;
}

// In the committed case `read` runs with the file's mutex held. It must not call anything that
// locks the same file again, since std::mutex is not recursive, and it must copy out what has to
// last beyond the call.
template <typename Read>
auto MemoryStore::reading(Read read) -> decltype(read(std::declval<const MemoryFileData&>())) {
  if (work_ != nullptr) return read(*work_);
  if (moment_ != nullptr) return read(*moment_);
  std::lock_guard<std::mutex> hold(file_->mutex);
  return read(*file_->committed);
}

// The record number is added when the order has more columns than key components, which keeps
// equal keys apart: key 7 in records 3 and 9 gives {7, 3} and {7, 9}.
std::vector<int64_t> MemoryStore::entry_cols(int order, const uint8_t* record,
                                             int64_t recno) const {
  if (order < 0) return {recno};
  std::vector<int64_t> cols = key_value(order, record);
  if (columns(order) > components(order)) cols.push_back(recno);
  return cols;
}

// ---- Reading ----

namespace {

using Order = std::map<std::vector<int64_t>, int64_t>;

// The entry `offset` entries on from `it` (forward) or back from it (backward, `it` being one
// past the first candidate), or the order's end when there is none.
Order::const_iterator forward_by(const Order& o, Order::const_iterator it, int64_t offset) {
  for (; offset > 0 && it != o.end(); --offset) ++it;
  return it;
}

Order::const_iterator back_by(const Order& o, Order::const_iterator it, int64_t offset) {
  // One step more than the offset, because `it` starts past the first candidate: from the end of
  // 1, 2, 3, offset 0 gives 3 and offset 1 gives 2. The test for the beginning comes before each
  // step, as a map's first iterator must not be decremented.
  for (int64_t steps = offset + 1; steps > 0; --steps) {
    if (it == o.begin()) return o.end();
    --it;
  }
  return it;
}

// The size is checked first so that the comparison does not run past the end of a shorter entry.
bool leads_with(const std::vector<int64_t>& cols, const std::vector<int64_t>& value) {
  return cols.size() >= value.size() && std::equal(value.begin(), value.end(), cols.begin());
}

// The entry of the seek in an order (see store.h), or the order's end.
Order::const_iterator seek_in(const Order& o, Seek seek, std::vector<int64_t> from,
                              int64_t offset) {
  switch (seek) {
    case Seek::kFirst:
      return forward_by(o, o.begin(), offset);
    case Seek::kLast:
      return back_by(o, o.end(), offset);
    // Strictly after: with {7, 3} and {7, 9} in the order, {7, 3} leads to {7, 9}.
    case Seek::kAfter:
      return forward_by(o, o.upper_bound(from), offset);
    case Seek::kBefore:
      return back_by(o, o.lower_bound(from), offset);
    case Seek::kFrom:
    case Seek::kAtOrAfter:
      // A value is below every entry that leads with it, and above every entry that leads with
      // a smaller one.
      return forward_by(o, o.lower_bound(from), offset);
    case Seek::kAtOrBefore: {
      // Every entry leads with an empty value, so the search starts from the last one; there is
      // also no last column to raise.
      if (from.empty()) return back_by(o, o.end(), offset);
      ++from.back();  // the least value above every entry that leads with `from`
      // For {7} the bound is now {8}, and one step back from it lands on the last entry of 7, such
      // as {7, 9}.
      return back_by(o, o.lower_bound(from), offset);
    }
    case Seek::kEqual: {
      // Entries that lead with the value lie side by side, so the offset counts among them. With
      // two entries of 7, offset 1 gives the second and offset 2 lands outside the group and finds
      // nothing.
      auto it = forward_by(o, o.lower_bound(from), offset);
      return it != o.end() && leads_with(it->first, from) ? it : o.end();
    }
  }
  return o.end();
}

}  // namespace

Status MemoryStore::find(int order, Seek seek, const std::vector<int64_t>& from, int64_t offset,
                         Entry* entry, uint8_t* record) {
  if (is_index(order)) return refuse(Status::kFailed, "an index is not read through the store");
  std::vector<int64_t> value = from;
  const bool by_value =
      seek == Seek::kAtOrAfter || seek == Seek::kAtOrBefore || seek == Seek::kEqual;
  // Seeks by value compare key components alone, so a record number after them is cut off: {7, 9}
  // becomes {7}, and kEqual then starts at the first entry of 7 whatever its record.
  if (by_value && order >= 0 && value.size() > static_cast<size_t>(components(order))) {
    value.resize(static_cast<size_t>(components(order)));
  }
  return reading([&](const MemoryFileData& data) {
    const Order& o = data.orders[static_cast<size_t>(order + 1)];
    const auto it = seek_in(o, seek, value, offset);
    if (it == o.end()) return Status::kNotFound;
    entry->cols = it->first;
    entry->recno = it->second;
    // A caller that wants only the entry passes null, and no record is counted as read. Otherwise
    // the buffer must have room for the whole record.
    if (record != nullptr) {
      const std::vector<uint8_t>& bytes = data.records.at(it->second);
      std::memcpy(record, bytes.data(), bytes.size());
      ++records_read_;
    }
    return Status::kOk;
  });
}

Status MemoryStore::read(int64_t recno, uint8_t* record) {
  return reading([&](const MemoryFileData& data) {
    const auto it = data.records.find(recno);
    if (it == data.records.end()) return Status::kNotFound;
    std::memcpy(record, it->second.data(), it->second.size());
    ++records_read_;
    return Status::kOk;
  });
}

Status MemoryStore::read_many(const int64_t* numbers, size_t n, int tag_bits,
                              const runtime::store::EachNumbered& each) {
  return reading([&](const MemoryFileData& data) {
    for (size_t i = 0; i < n; ++i) {
      // The low tag_bits of a number belong to the caller and are shifted away: with 2 tag bits,
      // 22 asks for record 5. Numbers without a record are skipped, and `each` gets the position
      // i, so the caller can tell which ones were found.
      const auto it = data.records.find(numbers[i] >> tag_bits);
      if (it == data.records.end()) continue;
      ++records_read_;
      each(i, it->second.data());
    }
    return Status::kOk;
  });
}

Status MemoryStore::count(int64_t* n) {
  return reading([&](const MemoryFileData& data) {
    *n = static_cast<int64_t>(data.records.size());
    return Status::kOk;
  });
}

Status MemoryStore::index_entries(int order, const runtime::store::Window* window,
                                  bool with_records, const runtime::store::EachEntry& each) {
  // A window is accepted only over a component of one of the file's keys, and is refused before
  // any record is visited.
  if (window != nullptr) {
    bool known = false;
    for (const runtime::KeyDef& key : def_.keys) {
      for (const runtime::KeyComponent& c : key.components) known = known || c == window->component;
    }
    if (!known) return refuse(Status::kFailed, "a window over a value no key holds");
  }
  return reading([&](const MemoryFileData& data) {
    for (const auto& [recno, bytes] : data.records) {
      if (window != nullptr) {
        const int64_t v = runtime::unpack_decimal(bytes.data() + window->component.offset,
                                                  window->component.digits);
        // Both bounds belong to the window: 10 to 20 keeps 10 and 20.
        if (v < window->lo || v > window->hi) continue;
      }
      // The walk follows the records and not the key, so the caller cannot count on entries
      // arriving in key order. The values passed on last only for the call.
      const std::vector<int64_t> values = key_value(order, bytes.data());
      if (with_records) ++records_read_;
      each(values.data(), recno, with_records ? bytes.data() : nullptr);
    }
    return Status::kOk;
  });
}

// Estimates which part of the records falls in the window, from 0 to 1, as if the values were
// spread evenly between the least and the greatest. Without an ordering that starts with the
// window's component it answers 1, the whole file.
double MemoryStore::window_share(const runtime::store::Window& window) {
  int leading = -1;
  for (size_t k = 0; k < def_.keys.size() && leading < 0; ++k) {
    const runtime::KeyDef& key = def_.keys[k];
    if (!key.is_index && key.components.front() == window.component) leading = static_cast<int>(k);
  }
  if (leading < 0) return 1;
  return reading([&](const MemoryFileData& data) {
    const Order& o = data.orders[static_cast<size_t>(leading + 1)];
    if (o.empty()) return 0.0;
    const int64_t least = o.begin()->first.front(), greatest = o.rbegin()->first.front();
    const double span = static_cast<double>(greatest) - static_cast<double>(least) + 1;
    // With values from 1 to 100 and a window from 91 to 200, the overlap is 100 - 91 + 1 = 10 and
    // the share 10 / 100 = 0.1. A window wholly outside gives zero or less. The bounds become
    // doubles before the subtraction, so wide ranges do not overflow an integer.
    const double overlap = static_cast<double>(std::min(window.hi, greatest)) -
                           static_cast<double>(std::max(window.lo, least)) + 1;
    return overlap <= 0 ? 0.0 : overlap / span;
  });
}

Status MemoryStore::setting(const std::string& name, std::optional<std::string>* value) {
  return reading([&](const MemoryFileData& data) {
    const auto it = data.settings.find(name);
    if (it == data.settings.end()) {
      // A setting that was never stored is no failure: the status is kOk and the value is left
      // empty, whereas a missing content gives kNotFound.
      value->reset();
    } else {
      *value = it->second;
    }
    return Status::kOk;
  });
}

Status MemoryStore::history(int64_t below, int64_t from, int64_t to,
                            const runtime::store::EachHistory& each) {
  // Copied out first: `each` runs without the file held.
  const std::vector<runtime::store::HistoryEntry> entries =
      reading([&](const MemoryFileData& data) { return data.history; });
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    // A `below` of 0 or less sets no limit; 5 lets through entry 4 and lower. The times `from` and
    // `to` are both included, and `each` ends the walk by answering false.
    if (below > 0 && e->seq >= below) continue;
    if (e->at < from || e->at > to) continue;
    if (!each(*e)) break;
  }
  return Status::kOk;
}

Status MemoryStore::content(const std::string& name, std::string* bytes) {
  return reading([&](const MemoryFileData& data) {
    const auto it = data.contents.find(name);
    if (it == data.contents.end()) return Status::kNotFound;
    *bytes = it->second;
    return Status::kOk;
  });
}

Status MemoryStore::content_size(const std::string& name, int64_t* size) {
  return reading([&](const MemoryFileData& data) {
    const auto it = data.contents.find(name);
    if (it == data.contents.end()) return Status::kNotFound;
    *size = static_cast<int64_t>(it->second.size());
    return Status::kOk;
  });
}

Status MemoryStore::contents(const std::function<void(const std::string&, int64_t)>& each) {
  return reading([&](const MemoryFileData& data) {
    // Unlike in history, the callback runs inside reading, so it must not read from this file
    // again while the lock may be held.
    for (const auto& [name, bytes] : data.contents) each(name, static_cast<int64_t>(bytes.size()));
    return Status::kOk;
  });
}

// ---- Moments of reading ----

Status MemoryStore::begin_read() {
  // Moments do not nest: a second call keeps the first moment, and a single end_read ends it. With
  // work under way none is needed, since reading prefers the work.
  if (work_ != nullptr || moment_ != nullptr) return Status::kOk;  // one moment already
  std::lock_guard<std::mutex> hold(file_->mutex);
  moment_ = file_->committed;  // a write of another store copies the file from now on
  return Status::kOk;
}

// After this, reads see the latest committed state again. Calling it without a moment changes
// nothing.
void MemoryStore::end_read() {
  std::lock_guard<std::mutex> hold(file_->mutex);
  moment_.reset();
}

// ---- Verification ----

Status MemoryStore::verify(const runtime::store::Problem& problem,
                           const runtime::store::EachRecord& each_record,
                           const runtime::store::Progress& progress) {
  // Builds the orderings afresh from the records and compares them with the stored ones, checking
  // each record on the way.
  return reading([&](const MemoryFileData& data) {
    const auto total = static_cast<int64_t>(data.records.size());
    int64_t done = 0;
    std::vector<Order> expected(def_.keys.size() + 1);
    for (const auto& [recno, bytes] : data.records) {
      const std::string name = "record " + std::to_string(recno);
      if (bytes.size() != static_cast<size_t>(def_.record_length)) {
        problem(name + ": " + std::to_string(bytes.size()) + " bytes, " +
                std::to_string(def_.record_length) + " expected");
        // Fields and keys are read at fixed offsets, which a record of the wrong length may not
        // have. Being left out of the expected entries, such a record also makes an ordering that
        // holds it differ.
        continue;
      }
      for (const runtime::FieldDef& f : def_.fields) {
        if (f.kind == runtime::FieldKind::kDecimal &&
            !runtime::packed_valid(bytes.data() + f.offset, f.digits())) {
          problem(name + ": field " + f.name + " holds no valid number");
        }
      }
      for (int order = -1; order < static_cast<int>(def_.keys.size()); ++order) {
        if (!is_index(order)) {
          expected[static_cast<size_t>(order + 1)][entry_cols(order, bytes.data(), recno)] = recno;
        }
      }
      if (data.free.count(recno) != 0) {
        problem("record number " + std::to_string(recno) + " is listed as free but is in use");
      }
      if (each_record) each_record(recno, bytes.data());
      // The low 14 bits are zero once in 16384 records, which keeps the progress calls rare.
      if (progress && (++done & 0x3FFF) == 0) progress(done, total);
    }
    for (size_t k = 0; k < def_.keys.size(); ++k) {
      // Whole maps are compared, so a missing entry, an extra one and one with the wrong record
      // number all show up.
      if (!def_.keys[k].is_index && expected[k + 1] != data.orders[k + 1]) {
        problem("the ordering of " + def_.keys[k].name +
                " does not hold exactly one entry per record");
      }
    }
    // Closes the progress at the full count even when the file is small or records were skipped.
    if (progress) progress(total, total);
    // The status says only that the check ran; damage is told through `problem` alone.
    return Status::kOk;
  });
}

}  // namespace testing_support
