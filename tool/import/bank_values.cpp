// Amounts and dates of bank files.
#include "tool/import/bank_values.h"

#include <array>
#include <cctype>

#include "model/calendar.h"
#include "tool/common/values.h"

namespace tool {
namespace {

// Turns the text of bank files into values: amounts into cents, dates into day numbers, and small
// whole numbers that may be negative. parse_amount peels parentheses, signs and currency signs off
// both ends, then splits what is left at the decimal separator and lets whole_digits judge the
// grouping. Dates take two steps: check_date_format vets a layout, and parse_date_as then walks
// layout and text side by side, the readers moving one shared position forward. Text that does not
// fit gives nullopt instead of a partial value, and no state is kept between calls.
constexpr std::array<std::string_view, 4> kCurrencySigns = {"$", "\xe2\x82\xac", "\xc2\xa3",
                                                            "\xc2\xa5"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
  // Empty is no number, which is what refuses "12." with nothing after the point, ".50" with
  // nothing before it, and an empty group as in "1,,234".
  if (s.empty()) return false;
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// Drops a currency sign (and the blanks beside it) from the front or the back.
bool drop_currency(std::string_view* s, bool front) {
  for (std::string_view sign : kCurrencySigns) {
    if (front && s->substr(0, sign.size()) == sign) {
      *s = trim(s->substr(sign.size()));
      return true;
    }
    // The size is checked first because the subtraction would wrap around for text shorter than
    // the sign.
    if (!front && s->size() >= sign.size() && s->substr(s->size() - sign.size()) == sign) {
      *s = trim(s->substr(0, s->size() - sign.size()));
      return true;
    }
  }
  return false;
}

// The digits of the part before the decimals: plain, or grouped in threes by `group`.
std::optional<std::string> whole_digits(std::string_view s, char group) {
  if (all_digits(s)) return std::string(s);
  std::string digits;
  size_t start = 0;
  bool first = true;
  for (;;) {
    const size_t end = s.find(group, start);
    const std::string_view part =
        s.substr(start, end == std::string_view::npos ? end : end - start);
    // The first group may have one to three digits and each later one exactly three: "1,234,567"
    // gives "1234567", while "12,34" and "1234,567" are refused.
    if (!all_digits(part) || (first ? part.size() > 3 : part.size() != 3)) return std::nullopt;
    digits += part;
    first = false;
    if (end == std::string_view::npos) return digits;
    start = end + 1;
  }
}

// Has no overflow check of its own; it relies on read_digits passing it at most four digits here.
int to_int(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

constexpr std::array<std::string_view, 12> kMonths = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};

// Reads a month name at *pos (in full or its first three letters, any case).
int read_month_name(std::string_view text, size_t* pos) {
  size_t end = *pos;
  while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
  const std::string word = lowered(text.substr(*pos, end - *pos));
  for (size_t m = 0; m < kMonths.size(); ++m) {
    // Only three letters or the full name count, so "sep" and "september" give 9 but "sept" gives
    // 0. *pos moves only on a match.
    if (word == kMonths[m] || (word.size() == 3 && kMonths[m].substr(0, 3) == word)) {
      *pos = end;
      return static_cast<int>(m) + 1;
    }
  }
  return 0;
}

// Reads min ... max digits at *pos; -1 when there are fewer than min.
int read_digits(std::string_view text, size_t* pos, size_t min, size_t max) {
  // The upper limit lets fields stand without separators: "%Y%m%d" splits "19910105" into 1991, 01
  // and 05.
  size_t end = *pos;
  while (end < text.size() && end - *pos < max && is_digit(text[end])) ++end;
  if (end - *pos < min) return -1;
  const int value = to_int(text.substr(*pos, end - *pos));
  *pos = end;
  return value;
}

}  // namespace

std::optional<int64_t> parse_amount(std::string_view text, bool decimal_comma) {
  std::string_view s = trim(text);
  bool negative = false;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    negative = true;
    s = trim(s.substr(1, s.size() - 2));
  }
  // The sign and the currency sign in either order before the digits, or after them.
  bool signed_already = negative;
  // Two rounds cover both orders. "-$5" loses the sign and then the currency sign, "$-5" the other
  // way round.
  for (int i = 0; i < 2; ++i) {
    if (!signed_already && !s.empty() && (s.front() == '-' || s.front() == '+')) {
      negative = s.front() == '-';
      signed_already = true;
      s = trim(s.substr(1));
    } else {
      drop_currency(&s, true);
    }
  }
  // The same from the back, where only '-' is a sign: "12.50- €" loses the euro sign first, then
  // the minus.
  for (int i = 0; i < 2; ++i) {
    if (!signed_already && !s.empty() && s.back() == '-') {
      negative = true;
      signed_already = true;
      s = trim(s.substr(0, s.size() - 1));
    } else {
      drop_currency(&s, false);
    }
  }
  const char point = decimal_comma ? ',' : '.';
  const char group = decimal_comma ? '.' : ',';
  // The first separator splits the number. A second one, or a grouping sign behind it, lands in
  // the decimals and fails all_digits.
  const size_t at = s.find(point);
  const std::string_view decimals = at == std::string_view::npos ? "" : s.substr(at + 1);
  if (at != std::string_view::npos && (!all_digits(decimals) || decimals.size() > 2)) {
    return std::nullopt;
  }
  const std::optional<std::string> whole = whole_digits(s.substr(0, at), group);
  // Fifteen digits, leading zeros included, keep the value times 100 below 10^17, well inside
  // int64_t.
  if (!whole || whole->size() > 15) return std::nullopt;
  int64_t cents = 0;
  for (char c : *whole) cents = cents * 10 + (c - '0');
  cents *= 100;
  // A single decimal means tens of cents. With decimal_comma "1.234,5" gives 1234 * 100 + 50 =
  // 123450.
  if (!decimals.empty()) cents += (decimals[0] - '0') * 10;
  if (decimals.size() == 2) cents += decimals[1] - '0';
  return negative ? -cents : cents;
}

const char* amount_example(bool decimal_comma) { return decimal_comma ? "-1234,56" : "-1234.56"; }

std::string check_date_format(std::string_view format) {
  int day = 0;
  int month = 0;
  int year = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // Steps onto the conversion letter, so the second % of "%%" is not taken for the start of
    // another conversion.
    if (++i == format.size()) return "the date format ends in a lone %";
    switch (format[i]) {
      case 'd':
      case 'e':
        ++day;
        break;
      case 'm':
      case 'b':
        ++month;
        break;
      case 'Y':
      case 'y':
        ++year;
        break;
      case '%':
        break;
      default:
        return std::string("the date format holds %") + format[i] +
               " (it takes %d, %e, %m, %b, %Y, %y and %%)";
    }
  }
  // Counted by meaning rather than by letter, so "%d %e %m %Y" fails for naming the day twice.
  if (day != 1 || month != 1 || year != 1) {
    return "the date format must name the day, the month and the year once each";
  }
  return "";
}

std::optional<int64_t> parse_date_as(std::string_view text, std::string_view format,
                                     int two_digit_years) {
  const std::string_view s = trim(text);
  size_t pos = 0;
  int day = -1;
  int month = -1;
  int year = -1;
  bool two_digit_year = false;
  for (size_t i = 0; i < format.size(); ++i) {
    // A plain character must stand in the text as it is; for "%%" the index moves to the second %,
    // which is then compared like one.
    if (format[i] != '%' || i + 1 == format.size() || format[i + 1] == '%') {
      if (format[i] == '%') ++i;
      if (pos >= s.size() || s[pos] != format[i]) return std::nullopt;
      ++pos;
      continue;
    }
    bool read = false;
    switch (format[++i]) {
      case 'd':
      case 'e':
        day = read_digits(s, &pos, 1, 2);
        read = day >= 0;
        break;
      case 'm':
        month = read_digits(s, &pos, 1, 2);
        read = month >= 0;
        break;
      case 'b':
        month = read_month_name(s, &pos);
        // read_month_name reports failure as 0, whereas read_digits uses -1 because 0 is a value
        // it can read.
        read = month > 0;
        break;
      case 'Y':
        year = read_digits(s, &pos, 4, 4);
        read = year >= 0;
        break;
      case 'y':
        year = read_digits(s, &pos, 2, 2);
        read = year >= 0;
        two_digit_year = true;
        break;
      default:
        break;
    }
    if (!read) return std::nullopt;
  }
  // The whole text must be used up, so "5.1.1991x" fails under "%d.%m.%Y". A year of 0 passes,
  // since "00" is a valid two-digit year.
  if (pos != s.size() || day < 0 || month <= 0 || year < 0) return std::nullopt;
  const int64_t number = two_digit_year ? model::day_number_yy(year, month, day, two_digit_years)
                                        : model::day_number(year, month, day);
  // A day number of 0 stands for no date, so it is never handed out as a value.
  if (number == 0) return std::nullopt;
  return number;
}

std::optional<int64_t> parse_signed_whole(std::string_view text) {
  std::string_view s = trim(text);
  const bool negative = !s.empty() && s.front() == '-';
  // The minus comes off before parse_whole sees the text and is put back on its result.
  if (negative) s.remove_prefix(1);
  const std::optional<int64_t> v = parse_whole(s);
  if (!v) return std::nullopt;
  return negative ? -*v : *v;
}

}  // namespace tool
