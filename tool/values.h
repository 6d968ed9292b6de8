// The values of the data tool's text files as they are written and read: dates as yyyy-mm-dd
// (read also as mm/dd/yy, the form the screens show), whole numbers of digits only, amounts as
// an optional minus, digits and up to two decimals ("-12.38"), texts in UTF-8 for the CP437
// bytes of the records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tool {

// A date as "yyyy-mm-dd", "mm/dd/yy" or "m/d/yy": its day number; nullopt when the text is
// neither form or names no date (30 February). The two-digit year is the year of the hundred
// years from two_digit_years on that ends in it (1900: 19yy; the books' date window gives it).
std::optional<int64_t> parse_date(std::string_view text, int two_digit_years);
// How a date outside the books' date window is let in, told wherever such a date is refused.
inline constexpr const char* kDateWindowHint =
    "expense-tool config date-window FIRST-YEAR sets another";
// "1991-01-05"; "" for 0 (no date) or a day number outside 1801 ... 2099.
std::string iso_date(int64_t day);

// Digits only (blanks around them allowed), at most 18: the value; nullopt otherwise.
std::optional<int64_t> parse_whole(std::string_view text);
// An amount: optional minus, digits, optionally a point and one or two decimals (blanks around
// allowed): the value in cents; nullopt otherwise (three decimals, letters, more than 15 digits).
std::optional<int64_t> parse_cents(std::string_view text);
// "12.38", "-0.05", "0.00".
std::string format_cents(int64_t cents);

// The CP437 bytes of a string field as UTF-8 with the padding blanks at the right dropped.
std::string field_text(std::string_view cp437);

// Blanks at both ends dropped.
std::string_view trim(std::string_view text);

}  // namespace tool
