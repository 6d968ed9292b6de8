// The move of records between two keyed files of one layout through a journal, each step one
// commit of one file (record_move.h tells the steps and why they are safe). Built on the public
// file operations alone; only the error state is set directly.
#include "runtime/files/record_move.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "runtime/files/internal/keyed_state.h"
#include "runtime/files/internal/moves.h"
#include "runtime/files/settings.h"
#include "runtime/record/fields.h"
#include "runtime/record/packed.h"

namespace runtime {
namespace {

using internal::fail;
using internal::succeed;

MoveObserver g_observer = nullptr;
int g_moving = 0;  // moves of this program under way (nested: a move finishes one first)

// This program moves records for as long as the object lives.
struct MovingHere {
  MovingHere() { ++g_moving; }
  ~MovingHere() { --g_moving; }
  MovingHere(const MovingHere&) = delete;
  MovingHere& operator=(const MovingHere&) = delete;
};

void observe(MoveStep step) {
  if (g_observer != nullptr) g_observer(step);
}

// ---- The journal ----

// The fields of the journal's one record, in the order move_journal_layout lays them out.
constexpr int kNumberField = 0, kFromField = 1, kToField = 2, kKeyField = 3, kLowField = 4,
              kHighField = 5;
constexpr int kNameWidth = 40;

DecimalField journal_decimal(KeyedFile& journal, int field) {
  return DecimalField(journal.buffer(), journal.definition().fields[static_cast<size_t>(field)]);
}

StringField journal_text(KeyedFile& journal, int field) {
  return StringField(journal.buffer(), journal.definition().fields[static_cast<size_t>(field)]);
}

// Reads the journal's record into its buffer (opening a closed journal, for reading only when
// `read_only`): true when there is one. False with the error left when the journal cannot be
// opened or read (0 left when it does not exist or holds none).
bool read_journal(KeyedFile& journal, bool read_only = false) {
  if (!journal.is_open()) {
    if (read_only) {
      open_read_only(journal);
    } else {
      open(journal);
    }
    if (errorcode() == kFileNotFound) {
      succeed();
      return false;
    }
    if (errorcode() != 0) return false;
  }
  clear(journal);
  journal_decimal(journal, kNumberField).set_scaled(1);
  Key key(journal, 0);
  get(journal, key);
  if (errorcode() == kRecordNotFound) {
    succeed();
    return false;
  }
  return errorcode() == 0;
}

// The setting of the journal that keeps the fingerprint of the move it records, beside the
// move's own words: "FROM TO KEY LOW HIGH RECORDS SUM", so that a fingerprint is only ever read
// with the move it was written with.
constexpr char kFingerprintSetting[] = "move-fingerprint";

// The move in the words the fingerprint is kept with: "FROM TO KEY LOW HIGH".
std::string move_words(const std::string& from, const std::string& to, const MoveRange& range) {
  return from + " " + to + " " + std::to_string(range.key) + " " + std::to_string(range.low) + " " +
         std::to_string(range.high);
}

// The fingerprint the journal keeps for this move, when it keeps one.
std::optional<MoveFingerprint> kept_fingerprint(KeyedFile& journal, const PendingMove& move) {
  const std::optional<std::string> kept = read_setting(journal, kFingerprintSetting);
  if (errorcode() != 0 || !kept) {
    succeed();  // a journal without it (an older program's) is read as before
    return std::nullopt;
  }
  const std::string words = move_words(move.from, move.to, move.range) + " ";
  if (kept->compare(0, words.size(), words) != 0) return std::nullopt;  // another move's
  MoveFingerprint print;
  const char* counts = kept->c_str() + words.size();
  char* end = nullptr;
  print.records = std::strtoll(counts, &end, 10);
  if (end == counts || *end != ' ') return std::nullopt;
  const char* sum = end + 1;
  print.sum = std::strtoull(sum, &end, 10);
  if (end == sum || *end != '\0') return std::nullopt;
  return print;
}

// Writes or removes the fingerprint as a step of the journal's bulk work. False with the error.
bool keep_fingerprint(KeyedFile& journal, const std::string* text) {
  internal::FileState* s = internal::state_of(journal);
  const internal::Status status = text != nullptr
                                      ? s->store->put_setting(kFingerprintSetting, *text)
                                      : s->store->remove_setting(kFingerprintSetting);
  if (status == internal::Status::kOk) return true;
  fail(internal::code_of(status), s->path + ": " + internal::store_cause(*s));
  return false;
}

// Ends bulk work that failed: rolls it back and keeps the error that made it fail.
void give_up_bulk(KeyedFile& file);

// Step 1: the journal records the move with the fingerprint of the range, in one commit (the
// journal is made when missing). False with the error.
bool record_move(KeyedFile& journal, KeyedFile& from, KeyedFile& to, const MoveRange& range,
                 const MoveFingerprint& print) {
  if (!journal.is_open()) {
    open(journal);
    if (errorcode() == kFileNotFound) create(journal);
    if (errorcode() != 0) return false;
  }
  begin_bulk(journal);
  if (errorcode() != 0) return false;
  clear(journal);
  journal_decimal(journal, kNumberField).set_scaled(1);
  journal_text(journal, kFromField) = from.file_name();
  journal_text(journal, kToField) = to.file_name();
  journal_decimal(journal, kKeyField).set_scaled(range.key);
  journal_decimal(journal, kLowField).set_scaled(range.low);
  journal_decimal(journal, kHighField).set_scaled(range.high);
  add(journal);
  const std::string text = move_words(from.file_name(), to.file_name(), range) + " " +
                           std::to_string(print.records) + " " + std::to_string(print.sum);
  if (errorcode() != 0 || !keep_fingerprint(journal, &text)) {
    give_up_bulk(journal);
    return false;
  }
  commit_bulk(journal);
  if (errorcode() != 0) return false;
  observe(MoveStep::kRecorded);
  return true;
}

// Step 4: the journal forgets the move and its fingerprint, in one commit; a move another
// program (finishing it) forgot meanwhile is forgotten. False with the error.
bool forget_move(KeyedFile& journal) {
  if (!read_journal(journal)) return errorcode() == 0;
  begin_bulk(journal);
  if (errorcode() != 0) return false;
  erase(journal);
  if (errorcode() == kRecordNotAvailable) {
    rollback_bulk(journal);
    return true;
  }
  if (errorcode() != 0 || !keep_fingerprint(journal, nullptr)) {
    give_up_bulk(journal);
    return false;
  }
  commit_bulk(journal);
  return errorcode() == 0;
}

// ---- The records of the range ----

const KeyComponent& first_component(KeyedFile& file, const MoveRange& range) {
  return file.definition().keys[static_cast<size_t>(range.key)].components.front();
}

int64_t first_value(KeyedFile& file, const MoveRange& range) {
  const KeyComponent& c = first_component(file, range);
  return unpack_decimal(file.buffer() + c.offset, c.digits);
}

// Puts the smallest key value of the range into the buffer: low (or the smallest value the
// component holds, when low is below it) and the smallest value of every later component.
void smallest_value_of_range(KeyedFile& file, const MoveRange& range) {
  clear(file);
  const KeyDef& key = file.definition().keys[static_cast<size_t>(range.key)];
  for (size_t i = 0; i < key.components.size(); ++i) {
    const KeyComponent& c = key.components[i];
    const int64_t least = 1 - power_of_ten(c.digits);
    pack_decimal(i == 0 && range.low > least ? range.low : least, c.digits,
                 file.buffer() + c.offset);
  }
}

// Reads each record of the range into the buffer of `file`, in the order of the key, and hands
// it to visit, which answers false to stop (its error left). Afterwards the error is visit's, or
// that of a positioning that failed, or 0.
void for_each_in_range(KeyedFile& file, const MoveRange& range,
                       const std::function<bool()>& visit) {
  Key key(file, range.key);
  smallest_value_of_range(file, range);
  set(key, key);
  if (errorcode() != 0) return;
  read_only_up_to(key, range.high);  // the storage reads the range, not the rest of the file
  for (;;) {
    next(file);
    if (errorcode() != 0) break;  // past the last record
    const int64_t value = first_value(file, range);
    if (value < range.low) continue;  // every record lies below the range
    if (value > range.high) break;
    if (!visit()) return;
  }
  succeed();
}

// Looks the record in the buffer of `from` up in `to` by the key: 1 when `to` holds exactly
// this record, 0 when it holds none of that key value, 2 when it holds another one; -1 with the
// error when the read failed. The buffer of `to` is overwritten either way.
int held_by(KeyedFile& from, KeyedFile& to, const MoveRange& range) {
  const size_t length = static_cast<size_t>(from.record_length());
  std::memcpy(to.buffer(), from.buffer(), length);
  Key key(to, range.key);
  get(to, key);
  if (errorcode() == kRecordNotFound) {
    succeed();
    return 0;
  }
  if (errorcode() != 0) return -1;
  return std::memcmp(to.buffer(), from.buffer(), length) == 0 ? 1 : 2;
}

void refuse_held(KeyedFile& from, KeyedFile& to, const MoveRange& range) {
  fail(kDuplicateKey, to.path() + ": " + to.definition().keys[static_cast<size_t>(range.key)].name +
                          " holds the value of a record of " + from.file_name() +
                          " to move already");
}

void give_up_bulk(KeyedFile& file) {
  const int code = errorcode();
  const std::string why = last_error_detail();
  rollback_bulk(file);
  fail(code, why);
}

// Holds the giving file for writing for the rest of a move: bulk work of its own, which waits
// for the writes other programs have under way (up to the lock wait, then 83) and keeps theirs
// out until the deletions commit, so that no record of the range changes, comes or goes between
// its copy and its deletion. Reads of other programs go on. False with the error.
bool hold(KeyedFile& file) {
  begin_bulk(file);
  return errorcode() == 0;
}

// Lets go of a hold whose work is not committed, keeping the error.
void release(KeyedFile& file) {
  if (in_bulk(file)) give_up_bulk(file);
}

// Commits bulk work between the observer's two steps. False with the error.
bool commit_step(KeyedFile& file, MoveStep before, MoveStep after) {
  observe(before);
  commit_bulk(file);
  if (errorcode() != 0) return false;
  observe(after);
  return true;
}

// Step 2: `to` takes a copy of every record of the range in one commit. A record held already
// byte for byte is passed over, unless `strict` (a move just begun, which no copy can precede):
// then, like another record under the key, it refuses the whole copy with 40. False with the
// error and nothing copied.
bool copy_range(KeyedFile& from, KeyedFile& to, const MoveRange& range, bool strict) {
  begin_bulk(to);
  if (errorcode() != 0) return false;
  const size_t length = static_cast<size_t>(from.record_length());
  for_each_in_range(from, range, [&] {
    const int held = held_by(from, to, range);
    if (held < 0) return false;
    if (held == 1 && !strict) return true;
    if (held != 0) {
      refuse_held(from, to, range);
      return false;
    }
    std::memcpy(to.buffer(), from.buffer(), length);
    add(to);
    return errorcode() == 0;
  });
  if (errorcode() != 0) {
    give_up_bulk(to);
    return false;
  }
  return commit_step(to, MoveStep::kCopyCommit, MoveStep::kCopied);
}

// Step 3: `from`, held, loses every record of the range that `to` holds an exact copy of, and
// the hold commits. Right after the copy (`all_copied`: `from` has been held since the records
// were counted, so each one of the range was copied) every record of the range goes, also one
// whose copy another program has changed or deleted meanwhile in `to`, which is its own: the
// move leaves no stale twin behind. Answers how many it lost, or -1 with the error, nothing lost
// and the hold let go.
// The records are deleted a batch at a time between readings of the range, so that reading on
// (which each write ends, and which may read the whole file to sort the range) is not begun
// afresh for every record: a batch of their numbers holds up to 8 MB.
int64_t delete_range(KeyedFile& from, KeyedFile& to, const MoveRange& range, bool all_copied) {
  constexpr size_t kBatch = size_t{1} << 20;
  int64_t deleted = 0;
  std::vector<int64_t> batch;
  // Deletes the records of the batch: each read again by its number (get and erase keep the
  // position, after the last record of the batch read) and deleted.
  const auto delete_batch = [&] {
    // In the order of their numbers, so that records spread over the file (books imported out
    // of date order) are deleted page after page instead of at random (get and erase never move
    // the position that reading on goes on from).
    std::sort(batch.begin(), batch.end());
    for (const int64_t recno : batch) {
      get(from, recno);
      if (errorcode() != 0) return false;
      erase(from);
      if (errorcode() != 0) return false;
      ++deleted;
    }
    batch.clear();
    return true;
  };
  for_each_in_range(from, range, [&] {
    const int held = all_copied ? 1 : held_by(from, to, range);
    if (held < 0) return false;
    if (held == 1) batch.push_back(pointer(from));  // else not copied: it stays
    return batch.size() < kBatch || delete_batch();
  });
  if (errorcode() == 0) delete_batch();
  if (errorcode() != 0) {
    give_up_bulk(from);
    return -1;
  }
  return commit_step(from, MoveStep::kDeleteCommit, MoveStep::kDeleted) ? deleted : -1;
}

// Takes back, in one commit, the copies step 2 gave `to`: the exact copies of records of the
// range that `from` still holds. False with the error and nothing taken back.
bool undo_copies(KeyedFile& from, KeyedFile& to, const MoveRange& range) {
  begin_bulk(to);
  if (errorcode() != 0) return false;
  for_each_in_range(from, range, [&] {
    const int held = held_by(from, to, range);
    if (held < 0) return false;
    if (held == 1) erase(to);
    return errorcode() == 0;
  });
  if (errorcode() != 0) {
    give_up_bulk(to);
    return false;
  }
  commit_bulk(to);
  return errorcode() == 0;
}

// Takes a recorded move back: the copies go again and the journal forgets the move. True when
// both were done (0 left), else false with the error of the step that failed.
bool undo_move(KeyedFile& from, KeyedFile& to, const MoveRange& range, KeyedFile& journal) {
  if (!undo_copies(from, to, range) || !forget_move(journal)) return false;
  succeed();
  return true;
}

// A move that failed after the journal recorded it: the copies go again and the journal forgets
// the move, so that nothing is moved. Should that fail as well, the journal keeps the move and
// the next finish_move completes it. The error that made the move fail is kept.
void abandon(KeyedFile& from, KeyedFile& to, const MoveRange& range, KeyedFile& journal,
             bool copied) {
  const int code = errorcode();
  const std::string why = last_error_detail();
  if (copied) {
    // Held again while the copies go, so that each is still the record it copied.
    const bool held = hold(from);
    undo_move(from, to, range, journal);
    if (held) release(from);
  } else {
    forget_move(journal);
  }
  fail(code, why);
}

// Steps 2 to 4 of a move the journal holds, `from` held meanwhile. The number of records
// `from` lost, or -1.
int64_t finish(KeyedFile& from, KeyedFile& to, const MoveRange& range, KeyedFile& journal) {
  if (!hold(from)) return -1;
  if (!copy_range(from, to, range, /*strict=*/false)) {
    // A key of the receiving file holds another record of the range: the move can never be
    // finished, so it is undone (the copies an earlier attempt made go again).
    const bool undone = errorcode() == kDuplicateKey && undo_move(from, to, range, journal);
    release(from);
    return undone ? 0 : -1;
  }
  const int64_t moved = delete_range(from, to, range, /*all_copied=*/false);
  if (moved < 0) return -1;
  if (!forget_move(journal)) return -1;
  observe(MoveStep::kFinished);
  succeed();
  return moved;
}

// Opens a closed file; a missing one is created when `make` is set. False with the error.
bool ready(KeyedFile& file, bool make) {
  if (file.is_open()) return true;
  open(file);
  if (errorcode() == kFileNotFound && make) create(file);
  return errorcode() == 0;
}

// Whether two files are one: the same path, or the same name in the same database.
bool one_file(const KeyedFile& a, const KeyedFile& b) {
  if (a.location().is_server() || b.location().is_server()) {
    return a.location() == b.location() && a.file_name() == b.file_name();
  }
  return a.location().path_of(a.file_name()) == b.location().path_of(b.file_name());
}

// Whether the move may be made at all, before anything is read: false with the error left.
bool acceptable(KeyedFile& from, KeyedFile& to, const MoveRange& range) {
  if (layout_text(from.definition()) != layout_text(to.definition())) {
    fail(kLayoutDiffers, to.file_name() + " has another layout than " + from.file_name());
    return false;
  }
  if (one_file(from, to)) {
    fail(kInvalidFilename, from.file_name() + " cannot receive its own records");
    return false;
  }
  const auto& keys = from.definition().keys;
  if (range.key < 0 || static_cast<size_t>(range.key) >= keys.size() ||
      !keys[static_cast<size_t>(range.key)].unique ||
      keys[static_cast<size_t>(range.key)].is_index) {
    fail(kRecordNotAvailable, "MOVE: records move by a unique key of " + from.file_name());
    return false;
  }
  if (in_bulk(from) || in_bulk(to)) {
    fail(kRecordNotAvailable, "MOVE: records cannot move during bulk work");
    return false;
  }
  return true;
}

// Counts the records of the range into *print, refusing with 40 (the record left in the buffer
// of `from`) when `to` holds a record under the key of one of them. -1 with the error.
int64_t count_movable(KeyedFile& from, KeyedFile& to, const MoveRange& range,
                      MoveFingerprint* print) {
  *print = MoveFingerprint{};
  for_each_in_range(from, range, [&] {
    const int held = held_by(from, to, range);
    if (held < 0) return false;
    if (held != 0) {
      refuse_held(from, to, range);
      return false;
    }
    ++print->records;
    print->sum += record_fingerprint(from.buffer(), from.record_length());
    return true;
  });
  return errorcode() == 0 ? print->records : -1;
}

// Leaves both files with no current record (before the first in record number order), keeping
// the error of the move.
void leave_no_current(KeyedFile& a, KeyedFile& b) {
  const int code = errorcode();
  const std::string why = last_error_detail();
  for (KeyedFile* file : {&a, &b}) {
    if (file->is_open()) set(*file);
  }
  fail(code, why);
}

int64_t move(KeyedFile& from, KeyedFile& to, const MoveRange& range, KeyedFile& journal);

}  // namespace

FileDef move_journal_layout(std::string name) {
  FileDef def;
  def.name = std::move(name);
  def.fields = {decimal_field("NUMBER", 0, 1, 0),
                string_field("FROM_FILE", 1, kNameWidth),
                string_field("TO_FILE", 1 + kNameWidth, kNameWidth),
                decimal_field("KEY", 1 + 2 * kNameWidth, 3, 0),
                decimal_field("LOW", 3 + 2 * kNameWidth, kMaxDigits, 0),
                decimal_field("HIGH", 3 + 2 * kNameWidth + packed_size(kMaxDigits), kMaxDigits, 0)};
  def.record_length = 3 + 2 * kNameWidth + 2 * packed_size(kMaxDigits);
  def.keys = {KeyDef{"NUMBER_KEY", {component(def.fields[kNumberField])}, true, false}};
  return def;
}

bool pending_move(KeyedFile& journal, PendingMove* move) {
  const bool was_open = journal.is_open();
  const bool found = read_journal(journal, /*read_only=*/true);
  if (found) {
    move->from = journal_text(journal, kFromField).trimmed();
    move->to = journal_text(journal, kToField).trimmed();
    move->range.key = static_cast<int>(journal_decimal(journal, kKeyField).scaled());
    move->range.low = journal_decimal(journal, kLowField).scaled();
    move->range.high = journal_decimal(journal, kHighField).scaled();
    move->recorded = kept_fingerprint(journal, *move);
  }
  if (!was_open) {
    const int code = errorcode();
    const std::string why = last_error_detail();
    close(journal);
    fail(code, why);
  }
  return found;
}

int64_t finish_move(KeyedFile& a, KeyedFile& b, KeyedFile& journal) {
  const MovingHere here;
  PendingMove move;
  if (!pending_move(journal, &move)) return errorcode() == 0 ? 0 : -1;
  KeyedFile* from = move.from == a.file_name() && move.to == b.file_name()   ? &a
                    : move.from == b.file_name() && move.to == a.file_name() ? &b
                                                                             : nullptr;
  if (from == nullptr) {
    fail(kInvalidFilename, journal.path() + ": a move from " + move.from + " to " + move.to +
                               " is under way, not one between " + a.file_name() + " and " +
                               b.file_name());
    return -1;
  }
  KeyedFile& to = from == &a ? b : a;
  if (!acceptable(*from, to, move.range)) return -1;
  if (!ready(*from, true) || !ready(to, true)) return -1;
  const int64_t moved = finish(*from, to, move.range, journal);
  leave_no_current(a, b);
  return moved;
}

int64_t move_records(KeyedFile& from, KeyedFile& to, const MoveRange& range, KeyedFile& journal) {
  const MovingHere here;
  const int64_t moved = move(from, to, range, journal);
  leave_no_current(from, to);
  return moved;
}

namespace {

// The work of move_records.
int64_t move(KeyedFile& from, KeyedFile& to, const MoveRange& range, KeyedFile& journal) {
  if (!acceptable(from, to, range)) return -1;
  if (finish_move(from, to, journal) < 0) return -1;
  if (!ready(from, false) || !ready(to, false)) return -1;
  if (!hold(from)) return -1;
  MoveFingerprint print;
  const int64_t count = count_movable(from, to, range, &print);
  if (count <= 0) {
    if (count == 0) {
      rollback_bulk(from);  // nothing was written
      succeed();
    } else {
      release(from);
    }
    return count;
  }
  if (!record_move(journal, from, to, range, print)) {
    release(from);
    return -1;
  }
  if (!copy_range(from, to, range, /*strict=*/true)) {
    release(from);
    abandon(from, to, range, journal, /*copied=*/false);
    return -1;
  }
  const int64_t moved = delete_range(from, to, range, /*all_copied=*/true);
  if (moved < 0) {
    abandon(from, to, range, journal, /*copied=*/true);
    return -1;
  }
  // The move is whole; a journal that cannot forget it is finished (with nothing left to do) by
  // the next finish_move.
  if (forget_move(journal)) observe(MoveStep::kFinished);
  succeed();
  return moved;
}

}  // namespace

void observe_moves(MoveObserver observer) { g_observer = observer; }

uint64_t record_fingerprint(const uint8_t* record, int length) {
  uint64_t hash = 14695981039346656037ULL;
  for (int i = 0; i < length; ++i) {
    hash ^= record[i];
    hash *= 1099511628211ULL;
  }
  return hash;
}

namespace internal {

bool moving_here() { return g_moving > 0; }

}  // namespace internal

}  // namespace runtime
