// Finding records by a text, one rule for the tables' F3 of the present style and for
// expense-tool find: a record holds the text when one of the things its row shows holds it -
// its texts (letters in any case, every letter of the PC character set that has a small and a
// capital form), its numbers (as the table shows them, "00100", and plain, "100") or its
// amount (as shown, "1,234.56", and plain, "1234.56"; "189.00" finds 189.00); a transaction
// also by the descriptions of its account and its type.
//
// The finders read the record bytes of their file's layout from a buffer given once (the record
// buffer of the handle that reads the file), so that looking at a million records makes no
// string and no copy for most of them.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace data {

// CP437 text with its letters in one case: A to Z and the capitals of the PC character set that
// have a small letter of their own (Ç Ü É Ä Å Æ Ö Ñ, and Σ Φ) as their small letters.
std::string folded(std::string_view cp437);

// What a find looks for: the text typed (CP437), blanks at its ends left out.
class Needle {
 public:
  explicit Needle(std::string_view cp437);
  bool empty() const { return folded_.empty(); }
  // Whether the CP437 text holds it, letters in any case.
  bool in_text(std::string_view cp437) const;
  // Whether a number holds it, shown with `width` digits (leading zeros) or plain.
  bool in_number(int64_t value, int width) const;
  // Whether an amount in cents holds it, as the amount picture shows it or plain.
  bool in_amount(int64_t cents) const;

 private:
  std::string folded_;
  bool numeric_ = false;  // only digits, a point, commas or a minus: it can be in a number
};

// A find over TRANSACT.DAT's records (the books' or the archive's): reads ACCOUNTS.DAT and
// TYPES.DAT of the books once, when made, through handles of their own, to know which accounts
// and types have a description that holds the needle (a file that cannot be read gives none).
class TransactionFinder {
 public:
  explicit TransactionFinder(std::string_view needle_cp437);
  bool empty() const { return needle_.empty(); }
  // Whether the record (TRANSACT.DAT's layout, 46 bytes) holds the needle.
  bool holds(const uint8_t* record) const;

 private:
  Needle needle_;
  std::set<int64_t> accounts_;  // whose descriptions hold the needle
  std::set<int64_t> types_;
};

// Whether an account's or a type's record (their layouts) holds the needle: its number or code,
// or its description.
bool account_holds(const Needle& needle, const uint8_t* record);
bool type_holds(const Needle& needle, const uint8_t* record);

}  // namespace data
