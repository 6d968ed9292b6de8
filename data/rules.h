// The rules a record must keep before it is written, in one place for every writer: the update
// forms check them as the user leaves a field, the data tool checks every imported row by them.
// Only key uniqueness is enforced by the file services themselves; these are the rest:
//  - a transaction's date is not zero and lies within the date window of the books
//    (date_window.h; by default 1 January 1989 ... 31 December 1999);
//  - a type code is 1 ... 9;
//  - a transaction's type and account exist when it is entered;
//  - a number fits its field's digits, a text its field's width, in the PC character set, and
//    a text holds only characters the keyboard types.
//
// Each check_* answers "" when the value may be stored, else the reason as a short lower-case
// text ("date outside 01/01/89 ... 12/31/99") for a message or a list of refused rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/date_window.h"
#include "runtime/files/keyed_file.h"
#include "runtime/record/fields.h"

namespace data {

// The dates of the default (legacy) date window.
inline constexpr int64_t kFirstTransactionDay = kLegacyFirstDay;  // 1 January 1989
inline constexpr int64_t kLastTransactionDay = kLegacyLastDay;    // 31 December 1999
inline constexpr int64_t kFirstTypeCode = 1;
inline constexpr int64_t kLastTypeCode = 9;

// A transaction date (a day number) against the date window in force: "no date" for 0, "date
// outside 01/01/89 ... 12/31/99" (the window's range_text) for a day outside it.
std::string check_transaction_date(int64_t day);
// A type code of TYPES.DAT: "type code outside 1 ... 9".
std::string check_type_code(int64_t code);
// A value scaled to the field's decimals: "<what> does not fit in <n> digits" when it has more
// integer digits than the field holds (what names the value: "amount", "account").
std::string check_fits(const runtime::DecimalField& field, int64_t scaled, std::string_view what);
// CP437 text for a string field: "<what> longer than <n> characters".
std::string check_text(const runtime::StringField& field, std::string_view cp437,
                       std::string_view what);

// CP437 text as the keyboard types it: the characters 32 ... 255 only. The glyphs of the codes
// below 32 show on the screen, but no key of the forms types them, and a printed report sends
// them as they are, where a printer acts on them (a line feed, a carriage return, an escape
// sequence): "<what> holds "♪", a character whose code in the PC character set is a printer's
// control code" (the character in UTF-8).
std::string check_typed_text(std::string_view cp437, std::string_view what);

// UTF-8 text as CP437 bytes, character for character; nullopt when the UTF-8 is malformed or a
// character has no place in code page 437 (nothing is replaced by a stand-in).
std::optional<std::string> exact_cp437(std::string_view utf8);

// Look-ups as the forms do them: the code goes into the other file's key field and the record is
// read by its key. Found: true, the record in the buffer. Not found: false, the buffer cleared
// (so a description reads as blanks). A closed file is opened; a file that cannot be opened
// answers false with its error left.
bool type_exists(int64_t code);
bool account_exists(int64_t number);

// The duplicate probe: true when the buffer's value of `key` belongs to a record other than
// own_record (0 for a record not yet written). The buffer and the position are as before the
// call; a current record stays current (without one, the record probed may become current).
bool key_taken(runtime::Key& key, int64_t own_record);

}  // namespace data
