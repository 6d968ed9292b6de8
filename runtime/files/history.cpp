// The history of the keyed files: who and what an entry names, the entry of one write, the one
// entry of bulk work (its record numbers as runs, the check sum of what it added), reading and
// carrying entries, and what verify looks at in them.
#include "runtime/files/history.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "runtime/core/program.h"
#include "runtime/files/internal/keyed_state.h"

namespace runtime {
namespace {

using internal::fail;
using internal::FileState;
using internal::Status;
using internal::succeed;
using internal::WriteKind;

// Builds, stores, reads and checks the history entries of keyed files. A single write gets its
// entry from entry_of_write; while bulk_depth is above zero, count_bulk_write gathers record
// numbers and a digest in the FileState instead, keep_bulk_entry makes one entry of them and
// forget_bulk_changes empties them. Names given beforehand wait in the FileState until an entry
// takes them up. The clock, the switch for keeping histories and the list of own entries are
// shared by all files of the process.
HistoryClock g_clock = nullptr;
bool g_keep = true;

bool keeps_history(const KeyedFile& file) { return g_keep && file.definition().history; }

std::string as_bytes(const uint8_t* bytes, int length) {
  // A null pointer becomes an empty string, which verify_history accepts as no record on that
  // side.
  return bytes == nullptr
             ? std::string()
             : std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

// An entry with who, when and which program filled in.
store::HistoryEntry stamped(const std::string& action) {
  store::HistoryEntry entry;
  entry.at = history_now();
  entry.person = login_name();
  entry.program = program_name();
  entry.action = action;
  return entry;
}

void named(store::HistoryEntry* entry, const WorkName& name) {
  // Replaces the action given to stamped, even by an empty one; time, person and program stay.
  entry->action = name.action;
  entry->detail = name.detail;
  entry->undoes = name.undoes;
}

}  // namespace

std::string login_name() {
  // Worked out once per process, so a later change of user or environment does not show. The
  // effective user's account name comes first, then a non-empty LOGNAME or USER, and last a text
  // such as "uid 1000".
  static const std::string name = [] {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr) {
      return std::string(pw->pw_name);
    }
    for (const char* var : {"LOGNAME", "USER"}) {
      if (const char* value = std::getenv(var); value != nullptr && *value != '\0')
        return std::string(value);
    }
    return "uid " + std::to_string(::geteuid());
  }();
  return name;
}

void set_history_clock(HistoryClock clock) { g_clock = clock; }

int64_t history_now() {
  // A clock that was set is used as it is, so it should count in the same unit as the real one:
  // microseconds since the epoch.
  if (g_clock != nullptr) return g_clock();
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void keep_histories(bool keep) { g_keep = keep; }

uint64_t record_digest(int64_t recno, const uint8_t* bytes, int length) {
  uint64_t h = 14695981039346656037ull;
  auto mix = [&](uint8_t b) {
    h ^= b;
    h *= 1099511628211ull;
  };
  // The record number goes in first, low byte first by shifting, so the digest does not depend on
  // the machine's byte order and the same bytes under another number give another digest.
  for (int i = 0; i < 8; ++i) mix(static_cast<uint8_t>(static_cast<uint64_t>(recno) >> (8 * i)));
  for (int i = 0; i < length; ++i) mix(bytes[i]);
  return h;
}

// ---- Naming writes ----

void name_next_write(KeyedFile& file, WorkName name) {
  FileState* s = internal::open_or_33(file);
  if (s == nullptr) return;
  // A name still waiting from an earlier call is replaced; entry_of_write uses it up.
  s->next_write = std::move(name);
  succeed();
}

void name_bulk_work(KeyedFile& file, WorkName name) {
  FileState* s = internal::open_or_33(file);
  if (s == nullptr) return;
  s->bulk_name = std::move(name);
  succeed();
}

void forget_bulk_name(KeyedFile& file) {
  // Uses state_of so that a closed file is simply passed over and the recorded error code stays as
  // it was.
  if (FileState* s = internal::state_of(file)) s->bulk_name.reset();
}

namespace {

// Never destroyed: files may write from static destructors.
std::vector<OwnEntry>& own_list() {
  static auto* entries = new std::vector<OwnEntry>;
  return *entries;
}

}  // namespace

const std::vector<OwnEntry>& own_entries() { return own_list(); }

void forget_own_entries() { own_list().clear(); }

namespace internal {

void kept_own_entry(KeyedFile& file, int64_t seq) {
  own_list().push_back(OwnEntry{file.location().text(), file.file_name(), seq});
}

}  // namespace internal

int64_t last_history_entry(KeyedFile& file) {
  FileState* s = internal::state_of(file);
  return s == nullptr ? 0 : s->last_entry;
}

// ---- Reading and carrying ----

bool read_history(KeyedFile& file, int64_t below, int64_t from, int64_t to,
                  const store::EachHistory& each) {
  FileState* s = internal::open_or_33(file);
  if (s == nullptr) return false;
  const Status status = s->store->history(below, from, to, each);
  if (status != Status::kOk) {
    fail(internal::code_of(status), s->path + ": " + internal::store_cause(*s));
    return false;
  }
  succeed();
  return true;
}

void carry_history_entry(KeyedFile& file, const store::HistoryEntry& entry) {
  FileState* s = internal::open_or_33(file);
  if (s == nullptr) return;
  if (s->read_only) {
    fail(kAccessDenied, s->path + ": opened for reading only");
    return;
  }
  // add_history takes a pointer it may write through (keep_bulk_entry reads seq back from it), so
  // the caller's entry is kept out of its reach.
  store::HistoryEntry copy = entry;
  const Status status = s->store->add_history(&copy);
  if (status != Status::kOk) {
    fail(status == Status::kDuplicate ? kDuplicateKey : internal::code_of(status),
         s->path + ": " + internal::store_cause(*s));
    return;
  }
  succeed();
}

// ---- Runs of record numbers ----

void RecordSet::add(int64_t recno) {
  // Zero must never enter the set, because runs() uses low == 0 to mean that no run is open.
  if (recno <= 0) return;
  const auto word = static_cast<size_t>(recno / 64);
  // Record 130 lies in word 2 as bit 2. Growing at least twofold keeps a long series of rising
  // numbers from copying the words at each step.
  if (word >= bits_.size()) bits_.resize(std::max(word + 1, bits_.size() * 2), 0);
  const uint64_t bit = uint64_t{1} << (recno % 64);
  // A number added twice is counted once.
  if ((bits_[word] & bit) == 0) {
    bits_[word] |= bit;
    ++count_;
  }
}

// Writes the set in rising order with neighbours joined: 3, 4, 5 and 9 give "3-5,9", and an empty
// set gives "". parse_runs reads this form.
std::string RecordSet::runs() const {
  std::string text;
  int64_t low = 0;
  auto close = [&](int64_t high) {
    if (!text.empty()) text += ',';
    text += std::to_string(low);
    if (high > low) text += "-" + std::to_string(high);
    low = 0;
  };
  const auto total = static_cast<int64_t>(bits_.size()) * 64;
  for (int64_t n = 0; n < total; ++n) {
    const uint64_t word = bits_[static_cast<size_t>(n / 64)];
    if (word == 0 && low == 0) {
      // Stops on the word's last number, and the loop's ++n enters the next word: from 65 to 127,
      // then 128. With a run open the word may not be skipped, since its first zero bit has to
      // close the run.
      n += 63 - n % 64;  // a word of none at once
      continue;
    }
    const bool in = (word >> (n % 64) & 1) != 0;
    if (in && low == 0) low = n;
    if (!in && low != 0) close(n - 1);
  }
  // A run reaching the last bit held meets no zero bit that would close it.
  if (low != 0) close(total - 1);
  return text;
}

// Accepts positive numbers in strictly rising runs, and the empty text as no runs. On false, *runs
// may already hold the runs read before the mistake, so use it only after true.
bool parse_runs(const std::string& text, std::vector<std::pair<int64_t, int64_t>>* runs) {
  runs->clear();
  if (text.empty()) return true;
  size_t at = 0;
  auto number = [&](int64_t* value) {
    const size_t start = at;
    *value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      // Eighteen digits always fit in int64_t; a nineteenth could overflow, so it is refused,
      // leading zeros included.
      if (at - start >= 18) return false;
      *value = *value * 10 + (text[at++] - '0');
    }
    return at > start && *value > 0;
  };
  int64_t last = 0;
  for (;;) {
    int64_t low = 0, high = 0;
    if (!number(&low)) return false;
    high = low;
    if (at < text.size() && text[at] == '-') {
      ++at;
      if (!number(&high) || high < low) return false;
    }
    // Refuses overlaps, repeats and falling order: "3-5,5" fails, while "3-5,6" passes although
    // runs() would have joined it.
    if (low <= last) return false;
    runs->emplace_back(low, high);
    last = high;
    if (at == text.size()) return true;
    // After a comma the loop demands another number, so "3," fails.
    if (text[at++] != ',') return false;
  }
}

int64_t runs_count(const std::vector<std::pair<int64_t, int64_t>>& runs) {
  int64_t n = 0;
  // Both ends belong to a run: "3-5,9" counts 3 + 1 = 4.
  for (const auto& [low, high] : runs) n += high - low + 1;
  return n;
}

namespace internal {

bool entry_of_write(KeyedFile& file, FileState& s, WriteKind kind, const uint8_t* before,
                    const uint8_t* after, store::HistoryEntry* entry) {
  // Taken before the check below, so a name is used up even when this write gets no entry, and
  // cannot stick to a later one. The reset is needed because an optional that was moved from still
  // holds a value.
  std::optional<WorkName> name = std::move(s.next_write);
  s.next_write.reset();
  if (!keeps_history(file) || s.bulk_depth > 0) return false;
  static const char* const kActions[] = {"add", "change", "delete"};
  *entry = stamped(kActions[static_cast<int>(kind)]);
  if (name) named(entry, *name);
  entry->before = as_bytes(before, file.record_length());
  entry->after = as_bytes(after, file.record_length());
  return true;
}

void count_bulk_write(KeyedFile& file, FileState& s, WriteKind kind, int64_t recno,
                      const uint8_t* record) {
  if (!keeps_history(file) || s.bulk_depth == 0) return;
  switch (kind) {
    case WriteKind::kAdd:
      s.bulk_added.add(recno);
      // The sum wraps modulo 2^64 and does not depend on the order in which the records were
      // added.
      s.bulk_digest += record_digest(recno, record, file.record_length());
      break;
    case WriteKind::kChange:
      ++s.bulk_changed;
      break;
    case WriteKind::kDelete:
      s.bulk_removed.add(recno);
      break;
  }
}

Status keep_bulk_entry(KeyedFile& file, FileState& s) {
  // Bulk work that wrote nothing leaves no entry and still counts as a success.
  if (!keeps_history(file) ||
      (s.bulk_added.empty() && s.bulk_removed.empty() && s.bulk_changed == 0)) {
    return Status::kOk;
  }
  store::HistoryEntry entry = stamped("bulk");
  if (s.bulk_name) named(&entry, *s.bulk_name);
  entry.added = s.bulk_added.runs();
  entry.removed = s.bulk_removed.runs();
  entry.digest = static_cast<int64_t>(s.bulk_digest);
  if (s.bulk_changed > 0) {
    // With a detail of "import" and three changes this gives "import; 3 records changed"; an empty
    // detail gets no separator.
    entry.detail += (entry.detail.empty() ? "" : "; ") + std::to_string(s.bulk_changed) +
                    (s.bulk_changed == 1 ? " record changed" : " records changed");
  }
  const Status status = s.store->add_history(&entry);
  if (status == Status::kOk) {
    // The number counts only once the store has taken the entry; after a failure last_entry and
    // the own list stay as they were. The gathered changes are not emptied here in either case.
    s.last_entry = entry.seq;
    kept_own_entry(file, entry.seq);
  }
  return status;
}

// The bulk name stays; forget_bulk_name drops that.
void forget_bulk_changes(FileState& s) {
  s.bulk_added = RecordSet();
  s.bulk_removed = RecordSet();
  s.bulk_digest = 0;
  s.bulk_changed = 0;
}

Status verify_history(KeyedFile& file, FileState& s,
                      const std::function<void(const std::string&)>& problem) {
  const auto length = static_cast<size_t>(file.record_length());
  int64_t newer = 0;
  std::vector<std::pair<int64_t, int64_t>> runs;
  return s.store->history(0, INT64_MIN, INT64_MAX, [&](const store::HistoryEntry& e) {
    const std::string name = "history entry " + std::to_string(e.seq);
    // Entries are expected newest first, so each number must be below the one before: 7, 5, 5
    // reports the second 5. Zero in newer means that no entry has been seen yet.
    if (newer != 0 && e.seq >= newer) problem(name + ": out of order");
    newer = e.seq;
    for (const std::string* bytes : {&e.before, &e.after}) {
      if (!bytes->empty() && bytes->size() != length) {
        problem(name + ": a record of " + std::to_string(bytes->size()) + " bytes, where " +
                file.file_name() + " has records of " + std::to_string(length));
      }
    }
    // Only the verdict matters here, so both texts are parsed into the same vector.
    if (!parse_runs(e.added, &runs) || !parse_runs(e.removed, &runs)) {
      problem(name + ": its record numbers are no runs of numbers");
    }
    if (e.action.empty()) problem(name + ": it names no action");
    return true;
  });
}

}  // namespace internal
}  // namespace runtime
