// The receipts and the cleared mark of a transaction following a change of its key, and the
// changes of key the history tells.
#include "data/follow_key.h"

#include <algorithm>
#include <functional>

#include "data/cleared.h"
#include "data/history.h"
#include "data/receipts.h"
#include "data/records.h"
#include "runtime/files/history.h"

namespace data {
namespace {

std::string file_failure(const runtime::KeyedFile& file) {
  return file.file_name() + ": error " + std::to_string(runtime::errorcode()) + " " +
         runtime::error();
}

// What a file's part of the follow left undone: why, and the same in brief.
struct Undone {
  std::string why;
  std::string brief;  // "RECEIPTS.DAT: FILE IN USE BY ANOTHER PROGRAM"
};

Undone file_undone(const runtime::KeyedFile& file, std::string why) {
  const std::string brief =
      file.file_name() + ": " + (runtime::errorcode() != 0 ? runtime::error() : why);
  return {std::move(why), brief};
}

// Runs the work as one bulk work of the file of that layout beside the transactions, on a handle
// of its own: nothing undone when it is done, or when the file is not there (it keeps nothing
// under any key); else why not, nothing of the work written.
Undone in_bulk_work(const runtime::FileDef& layout,
                    const std::function<std::string(runtime::KeyedFile&)>& work) {
  runtime::KeyedFile file(layout);
  file.set_location(TRA::FILE.location());
  if (!runtime::file_exists(file)) return {};
  runtime::open(file);
  if (runtime::errorcode() != 0) return file_undone(file, file_failure(file));
  Undone undone;
  runtime::begin_bulk(file);
  if (runtime::errorcode() != 0) {
    undone = file_undone(file, file_failure(file));
  } else if (std::string why = work(file); !why.empty()) {
    undone = file_undone(file, why);
    if (runtime::in_bulk(file)) runtime::rollback_bulk(file);
  } else {
    runtime::commit_bulk(file);
    if (runtime::errorcode() != 0) undone = file_undone(file, file_failure(file));
  }
  runtime::close(file);
  return undone;
}

// The key of a transaction's bytes as the history keeps them (nullopt for none).
std::optional<TransactionKey> key_of(const std::string& bytes) {
  if (bytes.size() != static_cast<size_t>(TRA::FILE.record_length())) return std::nullopt;
  return transaction_key_of(reinterpret_cast<const uint8_t*>(bytes.data()));
}

}  // namespace

std::string transaction_key_words(const TransactionKey& key) {
  return iso_day(key.date) + ", type " + std::to_string(key.type) + ", account " +
         std::to_string(key.account) + ", reference " + std::to_string(key.reference);
}

LeftBehind follow_key(const TransactionKey& from, const TransactionKey& to, int64_t amount) {
  if (from == to) return {};
  const int code = runtime::errorcode();
  const std::string detail = runtime::last_error_detail();
  // The receipts first: a crash after the transaction's commit leaves them under the old key,
  // where check names them and prune gives them to the transaction.
  const Undone receipts = in_bulk_work(receipts_layout(), [&](runtime::KeyedFile& file) {
    int64_t moved = 0;
    return move_receipts(file, from, to, &moved);
  });
  const Undone mark = in_bulk_work(cleared_layout(), [&](runtime::KeyedFile& file) {
    int64_t moved = 0;
    int64_t dropped = 0;
    return move_mark(file, from, to, amount, &moved, &dropped);
  });
  runtime::set_error(code, detail);
  LeftBehind left;
  for (const auto& [undone, what] :
       {std::pair{&receipts, "its receipts"}, std::pair{&mark, "its cleared mark"}}) {
    if (undone->why.empty()) continue;
    left.what += (left.what.empty() ? "" : " and ") + std::string(what);
    left.why += (left.why.empty() ? "" : "; ") + undone->why;
    if (left.brief.empty()) left.brief = undone->brief;
  }
  if (!left.what.empty()) {
    left.what += " stayed under its old key " + transaction_key_words(from);
  }
  return left;
}

// ---- The changes of key the history tells ----

std::string KeyChanges::read() {
  entries_.clear();
  naming_.clear();
  const bool read = runtime::read_history(TRA::FILE, 0, INT64_MIN, INT64_MAX, [&](const auto& e) {
    if (e.before.empty() && e.after.empty()) return true;  // bulk work names no key
    Entry entry;
    entry.seq = e.seq;
    entry.at = e.at;
    entry.who = e.person + " with " + (e.program.empty() ? "a program" : e.program) + " on " +
                local_time(e.at);
    entry.before = key_of(e.before);
    entry.after = key_of(e.after);
    entries_.push_back(std::move(entry));
    return true;
  });
  if (!read) {
    return "cannot read the history of " + TRA::FILE.file_name() + ": " + file_failure(TRA::FILE);
  }
  std::reverse(entries_.begin(), entries_.end());  // read newest first
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.before) naming_[*e.before].push_back(i);
    if (e.after && e.after != e.before) naming_[*e.after].push_back(i);
  }
  return "";
}

std::optional<KeyChanges::Went> KeyChanges::went(const TransactionKey& key, int64_t added) const {
  const auto named = naming_.find(key);
  if (named == naming_.end()) return std::nullopt;
  const Entry& change = entries_[named->second.back()];
  if (change.before != key || !change.after || change.after == key ||
      change.at < day_start(added)) {
    return std::nullopt;
  }
  Went went{*change.after, "changed to " + transaction_key_words(*change.after) + " by " +
                               change.who + " (entry " + std::to_string(change.seq) +
                               " of transactions)"};
  // The transaction's later changes, in turn: each the next entry that names its key.
  size_t at = named->second.back();
  for (;;) {
    const auto naming = naming_.find(went.to);
    if (naming == naming_.end()) return went;
    const auto next = std::upper_bound(naming->second.begin(), naming->second.end(), at);
    if (next == naming->second.end()) return went;
    const Entry& e = entries_[*next];
    // A delete, or an entry that added a transaction where this one was: not this one's any more.
    if (e.before != went.to || !e.after) return std::nullopt;
    went.to = *e.after;
    at = *next;
  }
}

bool KeyChanges::changed_to(const TransactionKey& key, int64_t added) const {
  const auto named = naming_.find(key);
  if (named == naming_.end()) return false;
  const Entry& change = entries_[named->second.back()];
  return change.before && change.after == key && change.at >= day_start(added);
}

}  // namespace data
