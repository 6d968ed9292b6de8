// Matching records against a text.
#include "data/find.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <tuple>

#include "data/records.h"
#include "data/side_file.h"
#include "runtime/record/fields.h"
#include "runtime/record/packed.h"

namespace data {
namespace {

// The small letter of each CP437 byte (itself when it has none).
constexpr std::array<uint8_t, 256> kFold = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c);
  // The capitals lie 32 below their small letters: 'A' is 65 and 'a' is 97. This and the pairs
  // below overwrite the identity filled in first, so digits, blanks and signs keep their own byte.
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<size_t>(c)] = static_cast<uint8_t>(c + 32);
  constexpr std::pair<uint8_t, uint8_t> kPairs[] = {
      {0x80, 0x87},  // Ç ç
      {0x9A, 0x81},  // Ü ü
      {0x90, 0x82},  // É é
      {0x8E, 0x84},  // Ä ä
      {0x8F, 0x86},  // Å å
      {0x92, 0x91},  // Æ æ
      {0x99, 0x94},  // Ö ö
      {0xA5, 0xA4},  // Ñ ñ
      {0xE4, 0xE5},  // Σ σ
      {0xE8, 0xED},  // Φ φ
  };
  for (const auto& [capital, small] : kPairs) t[capital] = small;
  return t;
}();

// Strips blanks only, not tabs or other bytes. The result is a view into the caller's text, and a
// text of nothing but blanks gives an empty one.
std::string_view trimmed(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The scaled value of a decimal field of the record.
int64_t decimal_at(const uint8_t* record, const runtime::FileDef& layout, size_t index) {
  const runtime::FieldDef& f = layout.fields[index];
  return runtime::unpack_decimal(record + f.offset, f.digits());
}

// Answers 0 when no field has the name, the same as for the first field, so callers must pass a
// name the layout holds.
size_t field_index(const runtime::FileDef& layout, std::string_view name) {
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    if (layout.fields[i].name == name) return i;
  }
  return 0;
}

}  // namespace

std::string folded(std::string_view cp437) {
  std::string out(cp437);
  for (char& c : out) c = static_cast<char>(kFold[static_cast<uint8_t>(c)]);
  return out;
}

// Trims before folding, so folded_ owns its copy and the typed text need not outlive the needle. A
// blank inside, as in "1 000", makes the needle non-numeric, and then only texts can match it.
Needle::Needle(std::string_view cp437) : folded_(folded(trimmed(cp437))) {
  numeric_ = !folded_.empty() && std::all_of(folded_.begin(), folded_.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-';
  });
}

// An empty needle is in no text. With "rent" and "Car Rental", the R at position 4 folds to r and
// starts the comparison, which runs to k = 4, the needle's length, and answers true.
bool Needle::in_text(std::string_view cp437) const {
  if (folded_.empty() || cp437.size() < folded_.size()) return false;
  // Folded a character at a time against the needle's first, without a copy of the text.
  const auto first = static_cast<uint8_t>(folded_[0]);
  // The bound leaves room for the whole needle from this position on, so the inner loop cannot
  // read past the text.
  for (size_t at = 0; at + folded_.size() <= cp437.size(); ++at) {
    // The cast to uint8_t matters: char may be signed, and a byte above 0x7F would otherwise index
    // the table with a negative number.
    if (kFold[static_cast<uint8_t>(cp437[at])] != first) continue;
    size_t k = 1;
    while (k < folded_.size() &&
           kFold[static_cast<uint8_t>(cp437[at + k])] == static_cast<uint8_t>(folded_[k])) {
      ++k;
    }
    if (k == folded_.size()) return true;
  }
  return false;
}

// One padded form serves both ways of typing a number: 100 at width 5 becomes "00100", which also
// contains "100". A value longer than the width is printed in full. No comma is ever printed, so
// "1,000" is not found here.
bool Needle::in_number(int64_t value, int width) const {
  if (!numeric_) return false;
  char shown[32];
  const int n = std::snprintf(shown, sizeof shown, "%0*lld", width, static_cast<long long>(value));
  const std::string_view all(shown, static_cast<size_t>(std::max(n, 0)));
  return all.find(folded_) != std::string_view::npos;
}

bool Needle::in_amount(int64_t cents) const {
  if (!numeric_) return false;
  const bool negative = cents < 0;
  // The negation is done unsigned because the smallest int64_t has no positive counterpart. For
  // -123456 the magnitude is 123456, split into 1234 and 56, and the sign is put back as text:
  // "-1234.56".
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  const uint64_t whole = magnitude / 100;
  const unsigned part = static_cast<unsigned>(magnitude % 100);
  char plain[40];
  const int n = std::snprintf(plain, sizeof plain, "%s%llu.%02u", negative ? "-" : "",
                              static_cast<unsigned long long>(whole), part);
  if (std::string_view(plain, static_cast<size_t>(n)).find(folded_) != std::string_view::npos) {
    return true;
  }
  if (whole < 1000) return false;  // no comma: shown as plain
  const std::string digits = std::to_string(whole);
  std::string shown = negative ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: in 1234567 before
    // index 1 (six left) and index 4 (three left), giving 1,234,567. The test on i keeps 123456
    // from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) shown += ',';
    shown += digits[i];
  }
  char tail[8];
  std::snprintf(tail, sizeof tail, ".%02u", part);
  shown += tail;
  return shown.find(folded_) != std::string::npos;
}

// Gathers the numbers of the accounts and types whose descriptions match, so that holds() needs
// only a set lookup for each transaction. The sets are a snapshot: a description changed later is
// not seen by this finder.
TransactionFinder::TransactionFinder(std::string_view needle_cp437) : needle_(needle_cp437) {
  if (needle_.empty()) return;
  // The descriptions of the accounts and the types, each file read through once.
  for (auto [of, set, number_name, desc_name] :
       {std::tuple{&ACC::FILE, &accounts_, "ACCT_NUMBER", "ACCT_DESC"},
        std::tuple{&TYP::FILE, &types_, "KEY", "DESCRIPTION"}}) {
    SideFile side(*of);
    // A file that does not open leaves its set empty; transactions can still match by their own
    // fields.
    if (!side.is_open()) continue;
    const runtime::FileDef& layout = side.file().definition();
    // Both fields are bound to the file's record buffer once, so every next() below changes what
    // they read.
    const runtime::DecimalField number(side.file().buffer(),
                                       layout.fields[field_index(layout, number_name)]);
    const runtime::StringField desc(side.file().buffer(),
                                    layout.fields[field_index(layout, desc_name)]);
    runtime::set(side.file());
    for (runtime::next(side.file()); runtime::errorcode() == 0; runtime::next(side.file())) {
      // The set holds scaled values because holds() looks up the scaled value that decimal_at
      // unpacks from the transaction.
      if (needle_.in_text(desc.str())) set->insert(number.scaled());
    }
  }
  // The loop above ends only on a non-zero error code, the end of the file included. Clearing it
  // keeps a caller from taking that for a failure of its own.
  runtime::set_error(0, "");
}

// Tests the fields in turn and stops at the first that matches. The record must be a whole one in
// the transactions layout; its description is read in place, not copied.
bool TransactionFinder::holds(const uint8_t* record) const {
  if (needle_.empty()) return false;
  const runtime::FileDef& layout = transactions_layout();
  // The positions are looked up by name on the first call only, since this runs for every record
  // of a search.
  static const size_t kDesc = field_index(layout, "DESC");
  static const size_t kAccount = field_index(layout, "ACCOUNT");
  static const size_t kType = field_index(layout, "TYPE");
  static const size_t kReference = field_index(layout, "REFERENCE");
  static const size_t kAmount = field_index(layout, "AMOUNT");
  const runtime::FieldDef& desc = layout.fields[kDesc];
  const std::string_view text(reinterpret_cast<const char*>(record) + desc.offset,
                              static_cast<size_t>(desc.width));
  if (needle_.in_text(text)) return true;
  const int64_t account = decimal_at(record, layout, kAccount);
  if (accounts_.count(account) != 0 || needle_.in_number(account, 5)) return true;
  // A type counts by its description alone. Its code is not compared, so the type of a transaction
  // does not make it match a find for "2".
  if (types_.count(decimal_at(record, layout, kType)) != 0) return true;
  if (needle_.in_number(decimal_at(record, layout, kReference), 5)) return true;
  return needle_.in_amount(decimal_at(record, layout, kAmount));
}

// Needs no test for an empty needle: in_text refuses one, and in_number refuses it too because it
// is not numeric.
bool account_holds(const Needle& needle, const uint8_t* record) {
  const runtime::FileDef& layout = accounts_layout();
  const runtime::FieldDef& desc = layout.fields[field_index(layout, "ACCT_DESC")];
  const std::string_view text(reinterpret_cast<const char*>(record) + desc.offset,
                              static_cast<size_t>(desc.width));
  return needle.in_text(text) ||
         needle.in_number(decimal_at(record, layout, field_index(layout, "ACCT_NUMBER")), 5);
}

// Type codes are matched at two digits where accounts use five, so 7 is found by "7" and by "07".
bool type_holds(const Needle& needle, const uint8_t* record) {
  const runtime::FileDef& layout = types_layout();
  const runtime::FieldDef& desc = layout.fields[field_index(layout, "DESCRIPTION")];
  const std::string_view text(reinterpret_cast<const char*>(record) + desc.offset,
                              static_cast<size_t>(desc.width));
  return needle.in_text(text) ||
         needle.in_number(decimal_at(record, layout, field_index(layout, "KEY")), 2);
}

}  // namespace data
