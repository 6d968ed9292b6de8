// What the books already hold, as an import of a statement asks it: the transaction whose payee
// is most like an entry's payee (to learn the entry's account and type from), and a transaction
// that an entry repeats (the same amount, type and account within a few days: typed by hand
// before the statement came, or imported from another statement).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// The transaction of TRANSACT.DAT (open, in bulk work or not) with the amount, type and account
// of the one in TRA's buffer dated within days of it, other than the records of `passed` (those
// the running import added, and those an earlier entry matched already), the nearest in date
// first; nullopt when none. Its record number in *record. TRA's buffer is as it was afterwards.
std::optional<BookTransaction> repeated_transaction(int64_t days,
                                                    const std::unordered_set<int64_t>& passed,
                                                    int64_t* record);

}  // namespace tool
