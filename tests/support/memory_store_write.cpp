// Writing the memory store: every write checked first and then made whole, inside the file's
// write lock (a step of this store's bulk work, or a write of its own once no other store's bulk
// work holds the file); new numbers lowest free first when the file reclaims space; the entries of
// the history, kept with the write they tell of; the bulk work itself, on a copy of the file that
// its commit puts in place.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "tests/support/memory_store.h"

namespace testing_support {

using runtime::store::Status;

namespace {

// Compares as many bytes as are stored, so `bytes` must point to at least a whole record.
bool same_bytes(const std::vector<uint8_t>& stored, const uint8_t* bytes) {
  return std::memcmp(stored.data(), bytes, stored.size()) == 0;
}

// Takes the entry by value, so the caller's own entry stays as it was while the numbered copy is
// made.
runtime::store::HistoryEntry with_recno(runtime::store::HistoryEntry entry, int64_t recno) {
  entry.recno = recno;
  return entry;
}

}  // namespace

// Order -1 is the record numbers and sits in slot 0, so key k sits in slot k + 1: with two keys
// the loop fills slots 0, 1 and 2. An entry with equal columns would be overwritten without a
// word, which is why callers run check_unique first.
void MemoryStore::add_entries(MemoryFileData& data, const uint8_t* record, int64_t recno) const {
  for (int order = -1; order < static_cast<int>(def_.keys.size()); ++order) {
    if (!is_index(order)) {
      data.orders[static_cast<size_t>(order + 1)][entry_cols(order, record, recno)] = recno;
    }
  }
}

// Finds the entries by computing their columns again, so `record` must hold the bytes they were
// made from. Callers pass `was` only after check_as_read has shown that it equals the stored
// record.
void MemoryStore::drop_entries(MemoryFileData& data, const uint8_t* record, int64_t recno) const {
  for (int order = -1; order < static_cast<int>(def_.keys.size()); ++order) {
    if (!is_index(order)) {
      data.orders[static_cast<size_t>(order + 1)].erase(entry_cols(order, record, recno));
    }
  }
}

// Changes nothing, so it can run before a write's first step. An insert passes 0, which no record
// has because numbers start at 1, so any holder of the value counts. An update passes its own
// number, so a record may keep its value.
Status MemoryStore::check_unique(const MemoryFileData& data, const uint8_t* record, int64_t recno) {
  for (size_t k = 0; k < def_.keys.size(); ++k) {
    const runtime::KeyDef& key = def_.keys[k];
    if (key.is_index || !key.unique) continue;
    const auto& order = data.orders[k + 1];
    const auto it = order.find(key_value(static_cast<int>(k), record));
    if (it != order.end() && it->second != recno) {
      return refuse(Status::kDuplicate, "a unique key already holds this value");
    }
  }
  return Status::kOk;
}

Status MemoryStore::check_as_read(const MemoryFileData& data, int64_t recno, const uint8_t* was) {
  const auto it = data.records.find(recno);
  const std::string name = "record " + std::to_string(recno);
  if (it == data.records.end()) {
    return refuse(Status::kGone, name + " is no longer there (deleted by another user)");
  }
  if (!same_bytes(it->second, was)) {
    return refuse(Status::kChanged, name + " was changed by another user since it was read");
  }
  return Status::kOk;
}

// The condition is tested before any waiting, so a file nobody holds is had at once. The mutex is
// let go while waiting and held again on return, also after kBusy.
Status MemoryStore::wait_for_lock(std::unique_lock<std::mutex>& hold) {
  const bool free = file_->unlocked.wait_for(hold, std::chrono::milliseconds(options_.lock_wait_ms),
                                             [&] { return file_->writer == nullptr; });
  if (free) return Status::kOk;
  return refuse(Status::kBusy,
                "the books are in use by another program, which held the file for longer than " +
                    runtime::store::lock_wait_words(options_.lock_wait_ms));
}

// The body runs with the file's mutex held when no bulk work is open, so it must not start another
// write on this file: the mutex cannot be locked twice by one thread.
Status MemoryStore::writing(const std::function<Status(MemoryFileData&)>& body) {
  if (options_.read_only) return refuse(Status::kDenied, "opened for reading only");
  end_read();  // a write ends a moment of reading first
  // The copy belongs to this store alone until the commit, so its steps need neither the mutex nor
  // the wait.
  if (work_ != nullptr) return body(*work_);
  std::unique_lock<std::mutex> hold(file_->mutex);
  const Status unlocked = wait_for_lock(hold);
  if (unlocked != Status::kOk) return unlocked;
  // A moment of reading of another store keeps the file as it was: the write goes to a copy.
  if (file_->committed.use_count() > 1) {
    // The file's own pointer counts as one, so a count of 2 means someone else still holds these
    // contents. This store's own moment was ended above and does not force a copy.
    file_->committed = std::make_shared<MemoryFileData>(*file_->committed);
  }
  return body(*file_->committed);
}

int64_t MemoryStore::keep_entry(MemoryFileData& data, runtime::store::HistoryEntry entry) {
  entry.seq = data.next_entry++;
  data.history.push_back(std::move(entry));
  // Read back from the list because `entry` was moved from.
  return data.history.back().seq;
}

// Called last in a write, after the records and orders have changed, so a refused write leaves no
// entry and does not use up a number.
void MemoryStore::kept_with_write(MemoryFileData& data, runtime::store::HistoryEntry* entry,
                                  int64_t recno) {
  if (entry == nullptr) return;
  entry->seq = keep_entry(data, with_recno(*entry, recno));
  entry->recno = recno;
}

Status MemoryStore::add_history(runtime::store::HistoryEntry* entry) {
  return writing([&](MemoryFileData& data) {
    // A number above 0 is the caller's choice and is kept; otherwise the entry takes the next one.
    if (entry->seq > 0) {
      for (const auto& e : data.history) {
        if (e.seq == entry->seq) {
          return refuse(Status::kDuplicate, "the history holds an entry of that number already");
        }
      }
      data.history.push_back(*entry);
      // Keeps later numbers above every kept one: with next_entry 5, an entry numbered 9 moves it
      // to 10, while one numbered 3 leaves it at 5.
      data.next_entry = std::max(data.next_entry, entry->seq + 1);
      // A given number may be lower than those already kept, and the list must stay oldest first.
      std::sort(data.history.begin(), data.history.end(),
                [](const auto& a, const auto& b) { return a.seq < b.seq; });
      return Status::kOk;
    }
    entry->seq = keep_entry(data, *entry);
    return Status::kOk;
  });
}

Status MemoryStore::insert(const uint8_t* record, int64_t* recno) {
  // Taken outside the body, so this happens even when the write is then refused.
  runtime::store::HistoryEntry* entry = take_next_entry();
  return writing([&](MemoryFileData& data) {
    const Status unique = check_unique(data, record, 0);
    if (unique != Status::kOk) return unique;
    // With next at 8 and 3 and 5 free, a reclaiming file gives out 3 and next stays 8; without
    // reclaiming the record gets 8 and next becomes 9.
    int64_t number = data.next;
    if (def_.reclaim && !data.free.empty()) {
      number = *data.free.begin();
      data.free.erase(data.free.begin());
    } else {
      ++data.next;
    }
    data.records[number].assign(record, record + def_.record_length);
    add_entries(data, record, number);
    *recno = number;
    kept_with_write(data, entry, number);
    return Status::kOk;
  });
}

Status MemoryStore::update(int64_t recno, const uint8_t* was, const uint8_t* record) {
  runtime::store::HistoryEntry* entry = take_next_entry();
  return writing([&](MemoryFileData& data) {
    Status st = check_as_read(data, recno, was);
    // Checked second, so a record that is gone or changed is reported as such even when the new
    // value would also be a duplicate.
    if (st == Status::kOk) st = check_unique(data, record, recno);
    if (st != Status::kOk) return st;
    // Old entries go before new ones come: where a key's value is unchanged both have the same
    // columns, and the other order would erase the entry just added.
    drop_entries(data, was, recno);
    data.records[recno].assign(record, record + def_.record_length);
    add_entries(data, record, recno);
    kept_with_write(data, entry, recno);
    return Status::kOk;
  });
}

Status MemoryStore::remove(int64_t recno, const uint8_t* was) {
  runtime::store::HistoryEntry* entry = take_next_entry();
  return writing([&](MemoryFileData& data) {
    const Status st = check_as_read(data, recno, was);
    if (st != Status::kOk) return st;
    drop_entries(data, was, recno);
    data.records.erase(recno);
    // Without reclaiming a number is never handed out again: `next` stays above it.
    if (def_.reclaim) data.free.insert(recno);
    kept_with_write(data, entry, recno);
    return Status::kOk;
  });
}

Status MemoryStore::put_setting(const std::string& name, const std::string& value) {
  return writing([&](MemoryFileData& data) {
    data.settings[name] = value;
    return Status::kOk;
  });
}

// A name that is not there is no error: the answer is kOk either way.
Status MemoryStore::remove_setting(const std::string& name) {
  return writing([&](MemoryFileData& data) {
    data.settings.erase(name);
    return Status::kOk;
  });
}

Status MemoryStore::put_content(const std::string& name, std::string_view bytes) {
  // Tested before the bulk work, which a read-only store can never open; otherwise it would answer
  // kFailed instead of kDenied.
  if (options_.read_only) return refuse(Status::kDenied, "opened for reading only");
  if (work_ == nullptr) return refuse(Status::kFailed, "a content is kept only in bulk work");
  return writing([&](MemoryFileData& data) {
    // Contents are not replaced under a name already kept, unlike settings; emplace alone would
    // keep the old bytes and still answer kOk.
    if (data.contents.count(name) != 0) {
      return refuse(Status::kDuplicate, "a content named " + name + " is kept already");
    }
    data.contents.emplace(name, std::string(bytes));
    return Status::kOk;
  });
}

Status MemoryStore::remove_content(const std::string& name) {
  if (options_.read_only) return refuse(Status::kDenied, "opened for reading only");
  if (work_ == nullptr) return refuse(Status::kFailed, "a content is forgotten only in bulk work");
  return writing([&](MemoryFileData& data) {
    data.contents.erase(name);
    return Status::kOk;
  });
}

// ---- Bulk work ----

Status MemoryStore::begin() {
  if (options_.read_only) return refuse(Status::kDenied, "opened for reading only");
  if (work_ != nullptr) return refuse(Status::kFailed, "a transaction is open already");
  end_read();
  std::unique_lock<std::mutex> hold(file_->mutex);
  const Status unlocked = wait_for_lock(hold);
  if (unlocked != Status::kOk) return unlocked;
  // The mutex is released on return, so this mark is what keeps other stores' writes out until
  // commit or rollback.
  file_->writer = this;
  work_ = std::make_shared<MemoryFileData>(*file_->committed);
  return Status::kOk;
}

Status MemoryStore::commit() {
  if (work_ == nullptr) return refuse(Status::kFailed, "no transaction to commit");
  {
    std::lock_guard<std::mutex> hold(file_->mutex);
    // No other store can have written since begin, so replacing the whole contents loses nothing.
    // Whoever still holds the old contents keeps them unchanged.
    file_->committed = std::move(work_);
    file_->writer = nullptr;
  }
  work_.reset();
  // Several stores may be waiting; each tests the mark again, so one that finds the file taken
  // once more goes on waiting.
  file_->unlocked.notify_all();
  return Status::kOk;
}

Status MemoryStore::rollback() {
  // Unlike commit, a rollback with nothing open succeeds, so it can be called without asking
  // first.
  if (work_ == nullptr) return Status::kOk;
  {
    std::lock_guard<std::mutex> hold(file_->mutex);
    // The committed contents were not touched by the steps, so clearing the mark and dropping the
    // copy undoes them all, numbers handed out included.
    file_->writer = nullptr;
  }
  work_.reset();
  file_->unlocked.notify_all();
  return Status::kOk;
}

}  // namespace testing_support
