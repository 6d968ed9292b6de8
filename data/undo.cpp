// Taking back entries of the books' history: which entries are still to take back, what taking
// one back does, and doing it with the checks that keep another's later change from being lost.
#include "data/undo.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "data/archive.h"
#include "data/period_lock.h"
#include "data/records.h"
#include "data/recur.h"
#include "data/statement_ids.h"
#include "runtime/files/history.h"
#include "runtime/record/packed.h"

namespace data {
namespace {

using runtime::store::HistoryEntry;
using StatementTransaction = data::StatementTransaction;
using Runs = std::vector<std::pair<int64_t, int64_t>>;

bool single(const HistoryEntry& e) { return !e.before.empty() || !e.after.empty(); }

std::string file_failure(const runtime::KeyedFile& file) {
  std::string why =
      file.file_name() + ": error " + std::to_string(runtime::errorcode()) + " " + runtime::error();
  const std::string detail = runtime::last_error_detail();
  return detail.empty() ? why : why + " (" + detail + ")";
}

// Who made an entry, and when: "clerk with expense on 2026-03-16 14:03:12".
std::string made_by(const HistoryEntry& e) {
  return e.person + " with " + (e.program.empty() ? "a program" : e.program) + " on " +
         local_time(e.at);
}

// The entries of the whole history, newest first, each with whether it is taken back.
struct Walked {
  std::vector<BooksEntry> entries;
  std::vector<bool> taken_back;
};

std::string walk(Walked* w) {
  if (std::string why = read_books_history(INT64_MIN, INT64_MAX, &w->entries); !why.empty()) {
    return why;
  }
  // An undo comes after what it takes back: newest first, each undo is met before its entry.
  std::set<std::pair<int, int64_t>> undone;
  for (const BooksEntry& be : w->entries) {
    const auto id = std::pair(static_cast<int>(be.file), be.entry.seq);
    w->taken_back.push_back(undone.count(id) != 0);
    if (be.entry.action == kUndoWork && be.entry.undoes > 0) {
      undone.emplace(static_cast<int>(be.file), be.entry.undoes);
    }
  }
  return "";
}

// Why an entry cannot be taken back at all ("" when it can be tried).
std::string never_taken_back(const BooksEntry& be) {
  const HistoryEntry& e = be.entry;
  if (e.action == kCopyWork) {
    return "the newest change is the copy of these books " + e.detail +
           ": a copy is not taken back, and what came before it was done in the books it was "
           "copied from";
  }
  return "";
}

// Reads the record of the file with the key of `bytes` into the buffer: true when there is one.
bool read_by_key(runtime::KeyedFile& file, const std::string& bytes) {
  std::memcpy(file.buffer(), bytes.data(), bytes.size());
  runtime::Key key(file, 0);
  runtime::get(file, key);
  return runtime::errorcode() == 0;
}

std::string buffer_bytes(runtime::KeyedFile& file) {
  return std::string(reinterpret_cast<const char*>(file.buffer()),
                     static_cast<size_t>(file.record_length()));
}

bool same_key(runtime::KeyedFile& file, const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  for (const runtime::KeyComponent& c : file.definition().keys[0].components) {
    const auto* pa = reinterpret_cast<const uint8_t*>(a.data()) + c.offset;
    const auto* pb = reinterpret_cast<const uint8_t*>(b.data()) + c.offset;
    if (runtime::unpack_decimal(pa, c.digits) != runtime::unpack_decimal(pb, c.digits)) {
      return false;
    }
  }
  return true;
}

// " since by clerk with expense on ..." of the oldest later entry of the record with the key of
// `bytes`; " since" when none tells (a program that keeps no history).
std::string since_by(const BooksEntry& be, const std::string& bytes) {
  Walked w;
  if (!walk(&w).empty()) return " since";
  runtime::KeyedFile& file = book_file(be.file);
  std::string who;
  for (const BooksEntry& later : w.entries) {
    if (later.file != be.file || later.entry.seq <= be.entry.seq) continue;
    if (same_key(file, later.entry.before, bytes) || same_key(file, later.entry.after, bytes)) {
      who = " since by " + made_by(later.entry);  // the walk is newest first: the oldest last
    }
  }
  return who.empty() ? " since" : who;
}

// The refusal of a transaction of the bytes under the period lock ("" when none is).
std::string locked(BookFile file, const std::string& bytes) {
  if (file != BookFile::kTransactions || bytes.empty()) return "";
  const auto* date = reinterpret_cast<const uint8_t*>(bytes.data());
  const std::string why = check_period_lock(runtime::unpack_decimal(date, 7));
  return why.empty() ? "" : record_words(file, bytes) + " is " + why;
}

// ---- A change made by a form ----

// A transaction put back under another key than the one it has takes what the books keep
// beside it under that key along (data/follow_key.h).
void follow(const BooksEntry& be, LeftBehind* left_behind) {
  const HistoryEntry& e = be.entry;
  if (be.file != BookFile::kTransactions || e.before.empty() || e.after.empty()) return;
  const auto* after = reinterpret_cast<const uint8_t*>(e.after.data());
  const auto* before = reinterpret_cast<const uint8_t*>(e.before.data());
  const int64_t amount =
      runtime::unpack_decimal(before + TRA::AMOUNT.offset(), TRA::AMOUNT.digits());
  const LeftBehind left = follow_key(transaction_key_of(after), transaction_key_of(before), amount);
  if (left_behind != nullptr) *left_behind = left;
}

std::string undo_single(const BooksEntry& be, const runtime::WorkName& name,
                        LeftBehind* left_behind) {
  const HistoryEntry& e = be.entry;
  runtime::KeyedFile& file = book_file(be.file);
  for (const std::string* bytes : {&e.before, &e.after}) {
    if (std::string why = locked(be.file, *bytes); !why.empty()) return why;
  }
  const std::string record = record_words(be.file, e.after.empty() ? e.before : e.after);
  if (!e.after.empty()) {
    // The record must be as the entry left it.
    if (!read_by_key(file, e.after)) {
      if (runtime::errorcode() != runtime::kRecordNotFound) return file_failure(file);
      return record + " is no longer in the books: it was deleted" + since_by(be, e.after);
    }
    if (buffer_bytes(file) != e.after) {
      return record + " was changed" + since_by(be, e.after) + " (RECORD CHANGED BY ANOTHER USER)";
    }
    runtime::name_next_write(file, name);
    if (e.before.empty()) {
      runtime::erase(file);
    } else {
      std::memcpy(file.buffer(), e.before.data(), e.before.size());
      runtime::put(file);
    }
  } else {
    std::memcpy(file.buffer(), e.before.data(), e.before.size());
    runtime::name_next_write(file, name);
    runtime::add(file);
  }
  switch (runtime::errorcode()) {
    case 0:
      follow(be, left_behind);
      return "";
    case runtime::kDuplicateKey:
      return record_words(be.file, e.before) + " is in the books again: it was added" +
             since_by(be, e.before);
    case runtime::kRecordChanged:
    case runtime::kRecordNotAvailable:
      return record + " was changed by another user a moment ago (RECORD CHANGED BY ANOTHER USER)";
    default:
      return file_failure(file);
  }
}

// ---- Bulk work that added records ----

// Why the records an import added are not as it left them, naming one of them: the oldest later
// entry that changed, deleted or moved one.
std::string why_not_as_added(const BooksEntry& be, const Runs& runs) {
  auto in_runs = [&](int64_t recno) {
    return std::any_of(runs.begin(), runs.end(),
                       [&](const auto& r) { return recno >= r.first && recno <= r.second; });
  };
  Walked w;
  if (walk(&w).empty()) {
    std::string why;
    for (const BooksEntry& later : w.entries) {
      if (later.file != be.file || later.entry.seq <= be.entry.seq) continue;
      const HistoryEntry& l = later.entry;
      if (single(l) && in_runs(l.recno)) {
        why = record_words(be.file, l.before.empty() ? l.after : l.before) + " was " +
              (l.after.empty() ? "deleted" : "changed") + " since by " + made_by(l);
      }
      Runs removed;
      if (!single(l) && runtime::parse_runs(l.removed, &removed)) {
        for (const auto& r : removed) {
          if (in_runs(r.first) || in_runs(r.second)) {
            why = "some of its " + std::string(book_file_word(be.file)) +
                  " were taken away since (" + entry_words(later) + ", by " + made_by(l) + ")";
          }
        }
      }
    }
    if (!why.empty()) return why;
  }
  return "the " + std::string(book_file_word(be.file)) +
         " it added are no longer as it added them (RECORD CHANGED BY ANOTHER USER)";
}

// The ids of a statement import forgotten, so that the entries import again once their
// transactions are gone (data/statement_ids.h): STMTIDS.DAT beside the books, when it is there.
std::string unconfirm_ids(const std::set<StatementTransaction>& taken) {
  STM::FILE.set_location(TRA::FILE.location());
  if (!runtime::file_exists(STM::FILE)) return "";
  if (!STM::FILE.is_open()) runtime::open(STM::FILE);
  struct Closer {
    ~Closer() { runtime::close(STM::FILE); }
  } const closer;
  if (runtime::errorcode() == 0 && unconfirm_statement_ids(taken)) return "";
  return file_failure(STM::FILE);
}

std::string undo_added(const BooksEntry& be, const runtime::WorkName& name) {
  const HistoryEntry& e = be.entry;
  runtime::KeyedFile& file = book_file(be.file);
  Runs runs;
  if (!runtime::parse_runs(e.added, &runs) || !e.removed.empty()) {
    return "entry " + std::to_string(e.seq) + " cannot be taken back (it did more than add)";
  }
  // The bulk work holds the file from the first read to the commit: what is read stays true.
  runtime::begin_bulk(file);
  if (runtime::errorcode() != 0) return file_failure(file);
  runtime::name_bulk_work(file, name);
  struct Forget {
    runtime::KeyedFile& file;
    ~Forget() {
      if (runtime::in_bulk(file)) runtime::rollback_bulk(file);
      runtime::forget_bulk_name(file);
    }
  } const forget{file};
  // Every record read and summed: the sum tells whether they are all as the import left them.
  const bool statement = e.action == kStatementWork && be.file == BookFile::kTransactions;
  std::set<StatementTransaction> taken;
  uint64_t digest = 0;
  for (const auto& [low, high] : runs) {
    for (int64_t recno = low; recno <= high; ++recno) {
      runtime::get(file, recno);
      if (runtime::errorcode() == runtime::kRecordNotFound) return why_not_as_added(be, runs);
      if (runtime::errorcode() != 0) return file_failure(file);
      if (std::string why = locked(be.file, buffer_bytes(file)); !why.empty()) return why;
      digest += runtime::record_digest(recno, file.buffer(), file.record_length());
      if (statement) {
        taken.insert({TRA::DATE.scaled(), TRA::TYPE.scaled(), TRA::ACCOUNT.scaled(),
                      TRA::REFERENCE.scaled(), TRA::AMOUNT.scaled()});
      }
    }
  }
  if (static_cast<int64_t>(digest) != e.digest) return why_not_as_added(be, runs);
  if (statement) {
    if (std::string why = unconfirm_ids(taken); !why.empty()) return why;
  }
  // What a post of recurring expenses counted goes back with its transactions.
  if (e.action == kRecurWork && be.file == BookFile::kTransactions) {
    std::vector<CountMoved> moved;
    if (!parse_post_detail(e.detail, &moved)) {
      return "entry " + std::to_string(e.seq) + " does not say what the post counted";
    }
    if (std::string why = restore_counts(moved); !why.empty()) return why;
  }
  for (const auto& [low, high] : runs) {
    for (int64_t recno = low; recno <= high; ++recno) {
      runtime::get(file, recno);
      if (runtime::errorcode() == 0) runtime::erase(file);
      if (runtime::errorcode() != 0) return file_failure(file);
    }
  }
  runtime::commit_bulk(file);
  return runtime::errorcode() == 0 ? "" : file_failure(file);
}

// ---- Moves between the books and the archive ----

// The transactions of the file dated from ... to: their count and the sum of their digests.
bool transactions_of(runtime::KeyedFile& file, int64_t from, int64_t to, int64_t* count,
                     uint64_t* digest) {
  *count = 0;
  *digest = 0;
  runtime::clear(file);
  runtime::DecimalField date(file.buffer(), transactions_layout().fields[0]);
  date.set_scaled(from);
  for (size_t f = 1; f < 4; ++f) {  // the rest of the key at its least
    const runtime::FieldDef& field = transactions_layout().fields[f];
    runtime::DecimalField(file.buffer(), field)
        .set_scaled(1 - runtime::power_of_ten(field.digits()));
  }
  runtime::Key key(file, 0);
  runtime::set(key, key);
  for (;;) {
    runtime::next(file);
    if (runtime::errorcode() == runtime::kRecordNotAvailable) return true;
    if (runtime::errorcode() != 0) return false;
    if (date.scaled() > to) return true;
    ++*count;
    *digest += runtime::record_digest(runtime::pointer(file), file.buffer(), file.record_length());
  }
}

std::string undo_purge(const BooksEntry& be, const runtime::WorkName& name) {
  int64_t from = 0, to = 0;
  Runs removed;
  if (!parse_period_detail(be.entry.detail, &from, &to) ||
      !runtime::parse_runs(be.entry.removed, &removed)) {
    return "entry " + std::to_string(be.entry.seq) + " does not say what the purge moved";
  }
  place_archive();
  runtime::KeyedFile& archive = archive_file();
  if (!archive.is_open()) runtime::open_read_only(archive);
  if (runtime::errorcode() != 0) return file_failure(archive);
  int64_t count = 0;
  uint64_t digest = 0;
  const bool read = transactions_of(archive, from, to, &count, &digest);
  close_archive();
  if (!read) return file_failure(archive);
  const int64_t moved = runtime::runs_count(removed);
  if (count != moved) {
    return "the archive holds " + std::to_string(count) + " transactions " + be.entry.detail +
           ", where the purge moved " + std::to_string(moved) +
           ": restore the period with expense-tool restore";
  }
  if (restore_transactions(from, to, &name) < 0) {
    if (runtime::errorcode() == runtime::kDuplicateKey) {
      return "the books hold a transaction of the period under the key of one the purge moved: " +
             record_words(BookFile::kTransactions, buffer_bytes(archive_file()));
    }
    return file_failure(TRA::FILE);
  }
  return "";
}

std::string undo_restore(const BooksEntry& be, const runtime::WorkName& name) {
  int64_t from = 0, to = 0;
  Runs added;
  if (!parse_period_detail(be.entry.detail, &from, &to) ||
      !runtime::parse_runs(be.entry.added, &added)) {
    return "entry " + std::to_string(be.entry.seq) + " does not say what the restore moved";
  }
  int64_t count = 0;
  uint64_t digest = 0;
  if (!transactions_of(TRA::FILE, from, to, &count, &digest)) return file_failure(TRA::FILE);
  if (count != runtime::runs_count(added) || static_cast<int64_t>(digest) != be.entry.digest) {
    return "the transactions " + be.entry.detail +
           " are no longer those the restore moved back: " + why_not_as_added(be, added);
  }
  // A move back to the archive, as a purge: the period lock leaves it be.
  if (archive_transactions(from, to, name) < 0) return file_failure(TRA::FILE);
  return "";
}

}  // namespace

std::string entries_to_undo(int count, std::vector<BooksEntry>* plan) {
  plan->clear();
  Walked w;
  if (std::string why = walk(&w); !why.empty()) return why;
  for (size_t i = 0; i < w.entries.size() && static_cast<int>(plan->size()) < count; ++i) {
    const BooksEntry& be = w.entries[i];
    if (w.taken_back[i] || be.entry.action == kUndoWork) continue;
    if (std::string why = never_taken_back(be); !why.empty()) {
      if (plan->empty()) return why;
      break;
    }
    plan->push_back(be);
  }
  if (plan->empty()) return "there is nothing to take back: no change of the books is on record";
  return "";
}

std::string own_entry_to_undo(BooksEntry* entry) {
  std::set<std::pair<int, int64_t>> own;
  for (const runtime::OwnEntry& e : runtime::own_entries()) {
    for (BookFile f : kBookFiles) {
      const runtime::KeyedFile& file = book_file(f);
      if (e.file == file.file_name() && e.location == file.location().text()) {
        own.emplace(static_cast<int>(f), e.seq);
      }
    }
  }
  if (own.empty()) return "nothing you changed here is on record";
  Walked w;
  if (std::string why = walk(&w); !why.empty()) return why;
  for (size_t i = 0; i < w.entries.size(); ++i) {
    const BooksEntry& be = w.entries[i];
    if (w.taken_back[i] || be.entry.action == kUndoWork) continue;
    if (own.count({static_cast<int>(be.file), be.entry.seq}) == 0) continue;
    if (std::string why = never_taken_back(be); !why.empty()) return why;
    *entry = be;
    return "";
  }
  return "everything you changed here is taken back";
}

std::string undo_action(const BooksEntry& be) {
  const HistoryEntry& e = be.entry;
  if (single(e)) {
    const std::string& record = e.after.empty() ? e.before : e.after;
    if (e.before.empty()) return "delete " + record_words(be.file, record);
    if (e.after.empty()) return "add " + record_words(be.file, record) + " again";
    return "change " + record_words(be.file, record) + " back";
  }
  if (e.action == kPurgeWork) return "restore the transactions " + e.detail;
  if (e.action == kRestoreWork) {
    return "move the transactions " + e.detail + " back to the archive";
  }
  return "delete the " + std::string(book_file_word(be.file)) + " it added";
}

std::string undo_words(const BooksEntry& be) {
  return undo_action(be) + " (" + entry_words(be) + ", " + made_by(be.entry) + ")";
}

std::string undo_entry(const BooksEntry& be, LeftBehind* left_behind) {
  if (left_behind != nullptr) *left_behind = {};
  if (std::string why = never_taken_back(be); !why.empty()) return why;
  const runtime::WorkName name{kUndoWork, entry_words(be), be.entry.seq};
  const HistoryEntry& e = be.entry;
  if (single(e)) return undo_single(be, name, left_behind);
  if (e.action == kPurgeWork) return undo_purge(be, name);
  if (e.action == kRestoreWork) return undo_restore(be, name);
  return undo_added(be, name);
}

}  // namespace data
