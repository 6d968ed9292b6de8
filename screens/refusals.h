// Why a value was refused, in words a user can act on: the notes the present style shows on a
// screen's message line beside the beep (runtime/screen/note.h), until the next key. One text a
// kind of refusal, so that a field reads the same on every screen: a date names the dates the
// books take and how to type one, an amount its largest value, a code that does not exist what
// Enter does about it. The legacy style shows none of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/screen_def.h"
#include "runtime/screen/note.h"

namespace screens {

// The refusal source of the field editor (runtime::set_refusal_source): why the characters
// typed into field `field` of the screen form no value of its picture, or why the field took
// no key typed into it ("at most 5 digits", "at most 30 characters").
std::string refusal_text(const model::ScreenDef& screen, int field,
                         const runtime::Refused& refused);
// A character the PC character set lacks, typed into a field: what to type instead where there
// is something ("not in the PC character set: type EUR", "...: type ô" for Ô).
std::string lacked_refusal(char32_t ch);

// A transaction date outside the books' date window, or none: "01/01/1950 to 12/31/2049;
// mm/dd/yy" (the window in force).
std::string date_refusal();
// A date that is no day of the calendar where any day is taken (the report period, the purge):
// "a day of the calendar: mm/dd/yy"; blank: "a date is needed: mm/dd/yy".
std::string any_date_refusal(bool blank);
// An amount too large for its field, either way: "from -99,999.99 to 99,999.99".
std::string amount_refusal();
// A type code outside 1 ... 9: "a type code from 1 to 9".
std::string type_code_refusal();
// A type or account that does not exist, on the transaction form: "no account 999: Enter opens
// the list" (what: "type" or "account").
std::string missing_code_refusal(std::string_view what, int64_t code);
// A key another record has: "another account has this number" and its like for each form.
std::string duplicate_refusal(std::string_view topic);
// A text that must be given: "a name is needed".
std::string needed_refusal(std::string_view what);
// Any other key on a delete confirmation: "Enter deletes, Esc keeps it".
std::string confirm_refusal();

}  // namespace screens
