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
// iso_date(day) appended to out; false, and nothing appended, when it is "".
bool append_iso_date(int64_t day, std::string* out);

// Digits only (blanks around them allowed), at most 18: the value; nullopt otherwise.
std::optional<int64_t> parse_whole(std::string_view text);
// An amount: optional minus, digits, optionally a point and one or two decimals (blanks around
// allowed): the value in cents; nullopt otherwise (three decimals, letters, more than 15 digits).
std::optional<int64_t> parse_cents(std::string_view text);
// "12.38", "-0.05", "0.00".
std::string format_cents(int64_t cents);
// format_cents(cents) appended to out.
void append_cents(int64_t cents, std::string* out);
// The number with zeros at the left to `width` digits, a minus before them: "00100" (5),
// "-05" (2), "1991" (4); a longer number as it is.
std::string zero_filled(int64_t value, int width);
// std::to_string(value) appended to out.
void append_whole(int64_t value, std::string* out);
// The same written at out, which has room for kMaxNumberText bytes; each answers the end of
// what it wrote.
inline constexpr int kMaxNumberText = 24;
char* write_cents(int64_t cents, char* out);
char* write_whole(int64_t value, char* out);

// The CP437 bytes of a string field as UTF-8 with the padding blanks at the right dropped.
std::string field_text(std::string_view cp437);
// field_text(cp437) appended to out.
void append_field_text(std::string_view cp437, std::string* out);

// The form of the day a transaction was last written with, kept for the next one: the
// transactions of an export come in date order, hundreds to a day, so that each day is
// spelled once.
class DayTexts {
 public:
  // The text `spell` gives for the day (spell appends it to its string), made again only
  // when the day is another than the last one asked.
  template <typename Spell>
  const std::string& of(int64_t day, Spell spell) {
    if (!known_ || day != day_) {
      text_.clear();
      spell(day, &text_);
      day_ = day;
      known_ = true;
    }
    return text_;
  }

 private:
  bool known_ = false;
  int64_t day_ = 0;
  std::string text_;
};

// Today's day number: the platform's clock when one is installed (a test's), else the computer's
// local date.
int64_t today();

// Blanks at both ends dropped.
std::string_view trim(std::string_view text);

// The text with its letters A to Z in lower case (names of columns, encodings, months).
std::string lowered(std::string_view text);

}  // namespace tool
