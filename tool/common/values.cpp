// Dates, numbers, amounts and texts of the data tool's files.
#include "tool/common/values.h"

#include <cctype>
#include <charconv>

#include "model/calendar.h"
#include "model/cp437.h"
#include "runtime/core/platform.h"
#include "runtime/core/system_clock.h"

namespace tool {
namespace {

// The parsers below pass every piece through this before turning it into a number, because their
// digit loops check nothing. An empty piece is refused, so "/5/91" is no date and ".50" no amount.
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Expects digits only and has no overflow check; the callers pass at most four digits.
int to_int(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

}  // namespace

std::string_view trim(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string lowered(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes from 0x80 up have where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<int64_t> parse_date(std::string_view text, int two_digit_years) {
  std::string_view s = trim(text);
  // The length is tested first, so that s[4] and s[7] exist when they are read.
  if (s.size() == 10 && s[4] == '-' && s[7] == '-' && all_digits(s.substr(0, 4)) &&
      all_digits(s.substr(5, 2)) && all_digits(s.substr(8, 2))) {
    int64_t day =
        model::day_number(to_int(s.substr(0, 4)), to_int(s.substr(5, 2)), to_int(s.substr(8, 2)));
    // Day 0 stands for "no such date", so it becomes nullopt and never reaches a caller as a day.
    if (day == 0) return std::nullopt;
    return day;
  }
  // m/d/yy as the date field reads it; the slashes are required here, so that a bare number
  // is never taken for a date.
  size_t first = s.find('/');
  size_t second = first == std::string_view::npos ? first : s.find('/', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view m = s.substr(0, first);
  std::string_view d = s.substr(first + 1, second - first - 1);
  // Everything after the second slash is the year, so a third slash, as in "1/5/91/2", fails the
  // digit test.
  std::string_view y = s.substr(second + 1);
  if (!all_digits(m) || !all_digits(d) || !all_digits(y) || m.size() > 2 || d.size() > 2 ||
      y.size() != 2) {
    return std::nullopt;
  }
  int64_t day = model::day_number_yy(to_int(y), to_int(m), to_int(d), two_digit_years);
  if (day == 0) return std::nullopt;
  return day;
}

bool append_iso_date(int64_t day, std::string* out) {
  model::CivilDate d;
  // Refused before anything is appended, so *out is unchanged on false; iso_date depends on this
  // to return "" for a day without a date.
  if (day == 0 || !model::civil_date(day, &d)) return false;
  // The calendar's years have four digits (1801 ... 2099).
  const char text[10] = {static_cast<char>('0' + d.year / 1000 % 10),
                         static_cast<char>('0' + d.year / 100 % 10),
                         static_cast<char>('0' + d.year / 10 % 10),
                         static_cast<char>('0' + d.year % 10),
                         '-',
                         static_cast<char>('0' + d.month / 10),
                         static_cast<char>('0' + d.month % 10),
                         '-',
                         static_cast<char>('0' + d.day / 10),
                         static_cast<char>('0' + d.day % 10)};
  out->append(text, sizeof text);
  return true;
}

std::string iso_date(int64_t day) {
  std::string text;
  append_iso_date(day, &text);
  return text;
}

std::optional<int64_t> parse_whole(std::string_view text) {
  std::string_view s = trim(text);
  // Eighteen digits always fit in int64_t, while nineteen may not. A sign is no digit, so "-5" and
  // "+5" are refused.
  if (!all_digits(s) || s.size() > 18) return std::nullopt;
  int64_t v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// Works in whole numbers throughout, so no rounding occurs: "-12.5" gives whole 12 and decimals 5,
// then 1200 + 50, returned as -1250. A point needs one or two digits after it, so "12." and
// "1.234" are refused.
std::optional<int64_t> parse_cents(std::string_view text) {
  std::string_view s = trim(text);
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  size_t point = s.find('.');
  std::string_view whole = s.substr(0, point);
  std::string_view decimals = point == std::string_view::npos ? "" : s.substr(point + 1);
  // Fifteen digits become at most seventeen once multiplied by 100, which stays within int64_t.
  if (!all_digits(whole) || whole.size() > 15) return std::nullopt;
  if (point != std::string_view::npos && (!all_digits(decimals) || decimals.size() > 2)) {
    return std::nullopt;
  }
  int64_t cents = 0;
  for (char c : whole) cents = cents * 10 + (c - '0');
  cents *= 100;
  // A lone decimal counts tenths: the 5 of "12.5" is 50 cents.
  if (decimals.size() >= 1) cents += (decimals[0] - '0') * 10;
  if (decimals.size() == 2) cents += decimals[1] - '0';
  return negative ? -cents : cents;
}

// Returns the end of the text and writes no terminating NUL; the caller supplies at least
// kMaxNumberText bytes.
char* write_whole(int64_t value, char* out) {
  return std::to_chars(out, out + kMaxNumberText, value).ptr;
}

char* write_cents(int64_t cents, char* out) {
  // The magnitude is taken in unsigned arithmetic because negating the smallest int64_t would
  // overflow. The sign is written separately, or it would be lost when the whole part is zero: -5
  // gives m = 5 and the text "-0.05".
  const uint64_t m = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  char* p = out;
  if (cents < 0) *p++ = '-';
  // The three bytes held back are for the point and the two decimals written next.
  p = std::to_chars(p, out + kMaxNumberText - 3, m / 100).ptr;
  *p++ = '.';
  *p++ = static_cast<char>('0' + m / 10 % 10);
  *p++ = static_cast<char>('0' + m % 10);
  return p;
}

void append_whole(int64_t value, std::string* out) {
  char text[kMaxNumberText];
  out->append(text, write_whole(value, text));
}

void append_cents(int64_t cents, std::string* out) {
  char text[kMaxNumberText];
  out->append(text, write_cents(cents, text));
}

std::string format_cents(int64_t cents) {
  std::string text;
  append_cents(cents, &text);
  return text;
}

// The width counts digits without the sign, so -7 at width 3 gives "-007"; a longer number is not
// cut.
std::string zero_filled(int64_t value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  }
  return (value < 0 ? "-" : "") + digits;
}

void append_field_text(std::string_view cp437, std::string* out) {
  // Only the trailing spaces, the field's padding, are dropped; leading ones stay. A field of
  // nothing but spaces appends nothing.
  const size_t end = cp437.find_last_not_of(' ');
  if (end == std::string_view::npos) return;
  const std::string_view kept = cp437.substr(0, end + 1);
  // Printable ASCII is the same in both; any other byte goes through the code page.
  bool plain = true;
  for (char c : kept) plain = plain && c >= 0x20 && c < 0x7F;
  if (plain) {
    out->append(kept);
    return;
  }
  for (char b : kept) {
    const auto c = static_cast<uint8_t>(b);
    // A NUL byte is written as a space, so none gets into the UTF-8 text.
    model::append_utf8(c == 0 ? U' ' : model::to_unicode(c), out);
  }
}

std::string field_text(std::string_view cp437) {
  std::string text;
  append_field_text(cp437, &text);
  return text;
}

int64_t today() {
  // The platform's clock takes precedence when one is set, so "today" follows it; the system clock
  // is used only without one.
  runtime::Clock* clock = runtime::platform().clock;
  if (clock != nullptr) return clock->today();
  runtime::SystemClock system;
  return system.today();
}

}  // namespace tool
