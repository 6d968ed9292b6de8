// What the books already hold, as an import of a statement asks it: the transaction whose payee
// is most like an entry's payee (to learn the entry's account and type from), and a transaction
// that an entry repeats (the same amount, type and account within a few days: typed by hand
// before the statement came, or imported from another statement).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/transaction_key.h"

namespace tool {

// A transaction of the books as the messages name it.
struct BookTransaction {
  int64_t day = 0;
  int64_t type = 0;
  int64_t account = 0;
  int64_t reference = 0;
  int64_t cents = 0;
  std::string payee;  // UTF-8, as the books hold it
  // "the transaction of 2026-12-04, type 6, account 100, reference 0 (Office Depot)"
  std::string named() const;
};

// The words of a payee as they are compared: runs of letters and digits of the PC character
// set, folded to one case (model/cp437.h), words of one character and plain numbers left out.
std::vector<std::string> payee_words(std::string_view utf8);

class PayeeHistory {
 public:
  // Reads every transaction of TRANSACT.DAT (open; its buffer is used) once. The error code is
  // left by the reading.
  void read_books();

  // The transaction whose payee shares the most words with the payee (at least one), ties to
  // the most recent; nullopt when none shares a word.
  std::optional<BookTransaction> most_like(std::string_view payee_utf8) const;
  // The words of payee that the guess shares with it, in the payee's order.
  std::vector<std::string> shared_words(std::string_view payee_utf8,
                                        const BookTransaction& guess) const;

 private:
  // The most recent transaction of each payee (folded), and which payees hold each word.
  std::vector<BookTransaction> payees_;
  std::unordered_map<std::string, size_t> by_payee_;
  std::unordered_map<std::string, std::vector<size_t>> by_word_;
};

// The transactions of the books that a statement's entries may repeat, for one import: those of
// TRANSACT.DAT (open, in bulk work or not) dated near the entries, read a stretch of days at a
// time through the key by date, each stretch once while it is kept (the last few asked for
// are), so that matching costs each entry a look-up, not a reading of the books.
// Which transactions answer for an entry already (matched to one, named by the id of an entry
// imported before, added by the import itself) is the caller's to say.
class BookMatcher {
 public:
  using Taken = std::function<bool(const data::TransactionKey&)>;

  explicit BookMatcher(int64_t days) : days_(days) {}

  // The transaction with the amount, type and account of the one in TRA's buffer dated within
  // the days of it, that `taken` does not pass over: the nearest in date, of those the first in
  // key order; nullopt when none. TRA's buffer is as it was afterwards. False with the message
  // in *failure (the file's error, or the record that does not decode, named) when the books
  // cannot be read.
  bool match(const Taken& taken, std::optional<BookTransaction>* found, std::string* failure);

 private:
  // A transaction of a stretch as matching compares it; its payee is read when it matches.
  struct Candidate {
    int64_t type = 0, account = 0, cents = 0, day = 0, reference = 0;
    auto operator<=>(const Candidate&) const = default;
  };
  // The transactions of a stretch, in the order of type, account, amount and key.
  struct Stretch {
    std::vector<Candidate> transactions;
    uint64_t used = 0;  // when it was last asked for, to let the longest unasked go
  };
  static constexpr int64_t kStretchDays = 32;
  static constexpr size_t kStretchesKept = 8;
  // The stretch of that number, read when it is not kept. nullptr with *failure on a failure.
  const Stretch* stretch(int64_t number, std::string* failure);

  int64_t days_;
  uint64_t clock_ = 0;
  std::map<int64_t, Stretch> stretches_;
};

}  // namespace tool
