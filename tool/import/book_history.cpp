// The books' own transactions for an import: payees to learn from, and transactions an entry
// repeats.
#include "tool/import/internal/book_history.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "data/records.h"
#include "model/cp437.h"
#include "tool/common/data_files.h"
#include "tool/common/period_reader.h"
#include "tool/common/record_check.h"
#include "tool/common/values.h"

namespace tool {
namespace {

// A letter or digit of the PC character set: ASCII ones, and the accented and Greek letters.
bool word_byte(uint8_t c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  // 0xEC is the infinity sign, which sits among the Greek letters of that character set.
  return (c >= 0x80 && c <= 0xA5) || (c >= 0xE0 && c <= 0xEE && c != 0xEC);
}

// The key under which payees count as the same: differences in case and in blanks at the ends
// disappear.
std::string folded_text(std::string_view utf8) {
  std::string text = model::cp437_plain(utf8);
  for (char& c : text) c = static_cast<char>(model::fold_case(static_cast<uint8_t>(c)));
  return std::string(trim(text));
}

// Takes its values from the record now in the TRA buffer, so a record must have been read just
// before. The result is a copy that outlives the next read.
BookTransaction from_buffer() {
  BookTransaction t;
  t.day = TRA::DATE.scaled();
  t.type = TRA::TYPE.scaled();
  t.account = TRA::ACCOUNT.scaled();
  t.reference = TRA::REFERENCE.scaled();
  t.cents = TRA::AMOUNT.scaled();
  t.payee = std::string(trim(field_text(TRA::DESC.str())));
  return t;
}

}  // namespace

std::string BookTransaction::named() const {
  return "the transaction of " + iso_date(day) + ", type " + std::to_string(type) + ", account " +
         std::to_string(account) + ", reference " + std::to_string(reference) + " (" +
         format_cents(cents) + ", \"" + payee + "\")";
}

// Words come back in text order with repeats kept; callers that count them must remove the
// repeats. "Shop 24 Main-St. B" gives the folded forms of shop, main and st: the number and the
// single letter are dropped.
std::vector<std::string> payee_words(std::string_view utf8) {
  const std::string text = model::cp437_plain(utf8);
  std::vector<std::string> words;
  std::string word;
  auto end_word = [&] {
    const bool number =
        std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (word.size() >= 2 && !number) words.push_back(word);
    word.clear();
  };
  for (char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    if (word_byte(c)) {
      word += static_cast<char>(model::fold_case(c));
    } else {
      end_word();
    }
  }
  // Text that ends in a letter has no separator behind it, so the last word is closed here.
  end_word();
  return words;
}

// Walks the transactions in key order and keeps one per folded payee. by_payee_ and by_word_ hold
// positions in payees_, so entries there may be replaced but must not be moved or removed.
void PayeeHistory::read_books() {
  runtime::set(TRA::TRANS_KEY);
  while (!runtime::eof(TRA::FILE)) {
    runtime::next(TRA::FILE);
    // An error ends the walk, and the payees gathered up to then stay.
    if (runtime::errorcode() != 0) break;
    BookTransaction t = from_buffer();
    const std::string key = folded_text(t.payee);
    // A transaction without a payee has nothing to learn from.
    if (key.empty()) continue;
    const auto it = by_payee_.find(key);
    if (it != by_payee_.end()) {
      // In date order: the later transaction of a payee is the one learned from.
      payees_[it->second] = std::move(t);
      continue;
    }
    const size_t index = payees_.size();
    by_payee_.emplace(key, index);
    std::vector<std::string> words = payee_words(t.payee);
    // Each position goes into a word's list once; otherwise a payee that repeats a word would
    // score twice for it in most_like.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    for (const std::string& w : words) by_word_[w].push_back(index);
    payees_.push_back(std::move(t));
  }
}

// Scores each known payee by the number of different words it shares with the text; more words
// win, and of equal scores the later date. For "North Bakery", a payee "Bakery North" with two
// shared words beats "Bakery South" with one, even if the latter is more recent.
std::optional<BookTransaction> PayeeHistory::most_like(std::string_view payee_utf8) const {
  std::vector<std::string> words = payee_words(payee_utf8);
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  std::unordered_map<size_t, int> shared;
  for (const std::string& w : words) {
    const auto it = by_word_.find(w);
    if (it == by_word_.end()) continue;
    // Only payees sharing at least one word get an entry, so the map stays small and a text with
    // no known word leaves best null.
    for (size_t index : it->second) ++shared[index];
  }
  const BookTransaction* best = nullptr;
  int best_count = 0;
  for (const auto& [index, count] : shared) {
    const BookTransaction& t = payees_[index];
    if (count > best_count || (count == best_count && best != nullptr && t.day > best->day)) {
      best = &t;
      best_count = count;
    }
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

// Gives the words in the order of the payee text, each once, to show what a guess rests on.
std::vector<std::string> PayeeHistory::shared_words(std::string_view payee_utf8,
                                                    const BookTransaction& guess) const {
  const std::vector<std::string> theirs = payee_words(guess.payee);
  std::vector<std::string> shared;
  for (const std::string& w : payee_words(payee_utf8)) {
    if (std::find(theirs.begin(), theirs.end(), w) != theirs.end() &&
        std::find(shared.begin(), shared.end(), w) == shared.end()) {
      shared.push_back(w);
    }
  }
  return shared;
}

// Gives the transactions of one run of kStretchDays days, read from the file once and then kept.
// The pointer holds until a later call drops that stretch, so it should be used before the next
// one is asked for. On a failed read it returns null with *failure set and keeps nothing of that
// stretch.
const BookMatcher::Stretch* BookMatcher::stretch(int64_t number, std::string* failure) {
  ++clock_;
  if (const auto it = stretches_.find(number); it != stretches_.end()) {
    it->second.used = clock_;
    return &it->second;
  }
  // Makes room by dropping the stretch unused for longest; clock_ rises with each call, so the
  // smallest used marks it.
  if (stretches_.size() >= kStretchesKept) {
    auto oldest = stretches_.begin();
    for (auto it = stretches_.begin(); it != stretches_.end(); ++it) {
      if (it->second.used < oldest->second.used) oldest = it;
    }
    stretches_.erase(oldest);
  }
  Stretch read;
  read.used = clock_;
  *failure = each_transaction_of(
      TRA::FILE, number * kStretchDays, number * kStretchDays + kStretchDays - 1, [&] {
        read.transactions.push_back({TRA::TYPE.scaled(), TRA::ACCOUNT.scaled(),
                                     TRA::AMOUNT.scaled(), TRA::DATE.scaled(),
                                     TRA::REFERENCE.scaled()});
        return true;
      });
  if (!failure->empty()) return nullptr;
  // match searches with lower_bound, which needs this order.
  std::sort(read.transactions.begin(), read.transactions.end());
  return &stretches_.emplace(number, std::move(read)).first->second;
}

// Looks for a transaction with the type, account and amount of the record in the TRA buffer, at
// most days_ away from its date. Finding none is no failure: the result is true with *found empty,
// and false means the file could not be read.
bool BookMatcher::match(const Taken& taken, std::optional<BookTransaction>* found,
                        std::string* failure) {
  found->reset();
  const size_t length = static_cast<size_t>(TRA::FILE.record_length());
  // Reading stretches and fetching the match both go through this buffer, so the caller's record
  // is put aside first.
  std::vector<uint8_t> saved(TRA::FILE.buffer(), TRA::FILE.buffer() + length);
  const int64_t day = TRA::DATE.scaled();
  // The smallest candidate that could match: the earliest day allowed and the lowest possible
  // reference.
  const Candidate lowest{TRA::TYPE.scaled(), TRA::ACCOUNT.scaled(), TRA::AMOUNT.scaled(),
                         day - days_, INT64_MIN};
  const auto stretch_of = [](int64_t d) {
    // Rounds down for negative days too, since plain division would put days on both sides of 0
    // into stretch 0. With a length of 10, days -10 to -1 give -1 and day -11 gives -2.
    return d >= 0 ? d / kStretchDays : -((-d + kStretchDays - 1) / kStretchDays);
  };
  std::optional<Candidate> best;
  bool ok = true;
  // The window of days may reach over the edge of a stretch, so each one it touches is searched.
  for (int64_t n = stretch_of(day - days_); ok && n <= stretch_of(day + days_); ++n) {
    const Stretch* s = stretch(n, failure);
    if (s == nullptr) {
      ok = false;
      break;
    }
    for (auto it = std::lower_bound(s->transactions.begin(), s->transactions.end(), lowest);
         it != s->transactions.end(); ++it) {
      // In sorted order the matches stand together, so the first one that differs, or lies too
      // late, ends the search of this stretch.
      if (it->type != lowest.type || it->account != lowest.account || it->cents != lowest.cents ||
          it->day > day + days_) {
        break;
      }
      // Skipping instead of stopping lets a second, equal entry find another transaction of the
      // same kind.
      if (taken({it->day, it->type, it->account, it->reference})) continue;
      // The nearest in date; of two as near, the one first in key order (the earlier day).
      const auto distance = [day](const Candidate& c) { return std::abs(c.day - day); };
      // With the entry on day 100, days 98 and 102 are equally near and 98 is chosen.
      if (!best || distance(*it) < distance(*best) ||
          (distance(*it) == distance(*best) && *it < *best)) {
        best = *it;
      }
    }
  }
  if (ok && best) {
    // A candidate holds no payee, so the full record is fetched by its key.
    data::put_transaction_key({best->day, best->type, best->account, best->reference});
    runtime::get(TRA::FILE, TRA::TRANS_KEY);
    if (runtime::errorcode() != 0) {
      *failure = "TRANSACT.DAT: " + file_error();
      ok = false;
    } else {
      *found = from_buffer();
    }
  }
  // Done on success and on failure alike, so the caller finds its own record in the buffer again.
  std::memcpy(TRA::FILE.buffer(), saved.data(), length);
  return ok;
}

}  // namespace tool
