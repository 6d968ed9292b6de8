// Amounts and dates of a bank's CSV file as rules of hledger's form read them.
#include "tool/import/internal/rule_values.h"

#include <array>
#include <cctype>

#include "model/calendar.h"
#include "tool/common/values.h"

namespace tool {
namespace {

// Compares with the ASCII digits directly, so a byte of UTF-8 text, negative where char is signed,
// needs no cast as it would for std::isdigit.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The blanks a number may be grouped by, and the apostrophes, each spelled as one byte: a blank
// as ' ', an apostrophe as '\''. The UTF-8 of a non-breaking, narrow or thin blank and of the
// typographic apostrophe become those.
std::string plain_marks(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, char>, 5> kMarks = {{
      {"\xc2\xa0", ' '},       // no-break space
      {"\xe2\x80\xaf", ' '},   // narrow no-break space
      {"\xe2\x80\x89", ' '},   // thin space
      {"\xe2\x80\x99", '\''},  // right single quotation mark
      {"\t", ' '},
  }};
  std::string out;
  // i moves by the length of the mark that matched, or by one byte that is copied as it stands, so
  // the result can be shorter than the text.
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [mark, as] : kMarks) {
      if (text.substr(i, mark.size()) == mark) {
        out += as;
        i += mark.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// The length of a commodity at the front of s (letters, or a symbol: any run of characters that
// are no digit, sign, blank, parenthesis or mark of a number), 0 for none.
size_t commodity_at_front(std::string_view s) {
  // Counts bytes, not characters: a symbol of several UTF-8 bytes is taken whole, since none of
  // its bytes is among the stops. "EUR 12" gives 3, "12 EUR" gives 0.
  size_t n = 0;
  while (n < s.size()) {
    const char c = s[n];
    if (is_digit(c) || c == '-' || c == '+' || c == ' ' || c == '(' || c == ')' || c == '.' ||
        c == ',' || c == '\'') {
      break;
    }
    ++n;
  }
  return n;
}

size_t commodity_at_back(std::string_view s) {
  size_t n = 0;
  while (n < s.size()) {
    const char c = s[s.size() - 1 - n];
    if (is_digit(c) || c == '-' || c == '+' || c == ' ' || c == '(' || c == ')' || c == '.' ||
        c == ',' || c == '\'') {
      break;
    }
    ++n;
  }
  return n;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Reads the number (digits and marks alone) into cents. nullopt with the reason.
std::optional<int64_t> number_cents(std::string_view n, char decimal_mark, std::string* why) {
  size_t points = 0;
  size_t commas = 0;
  size_t blanks = 0;
  for (size_t i = 0; i < n.size(); ++i) {
    const char c = n[i];
    if (c == '.') {
      ++points;
    } else if (c == ',') {
      ++commas;
    } else if (c == ' ' || c == '\'') {
      // A blank or apostrophe groups digits: one, between two digits.
      if (i == 0 || i + 1 == n.size() || !is_digit(n[i - 1]) || !is_digit(n[i + 1])) {
        *why = "\"" + std::string(n) + "\" is no number";
        return std::nullopt;
      }
      ++blanks;
    } else if (!is_digit(c)) {
      *why = "\"" + std::string(n) + "\" is no number";
      return std::nullopt;
    }
  }
  // Also true of an empty n, where both sides are 0.
  if (points + commas + blanks == n.size()) {
    *why = "\"" + std::string(n) + "\" holds no digits";
    return std::nullopt;
  }
  // Which mark is the decimal one.
  char decimal = 0;
  // With both marks present the one further right is the decimal one, whatever decimal_mark says:
  // "1.234,56" takes the comma. A mark that occurs once and alone is decimal unless the rules name
  // the other: "1,234" under decimal-mark . keeps decimal at 0 and is read as 1234. A mark
  // repeated alone, as in "1,234,567", can only group.
  if (points > 0 && commas > 0) {
    decimal = n.find_last_of(".,") == n.rfind('.') ? '.' : ',';
  } else if (points == 1 || commas == 1) {
    const char mark = points == 1 ? '.' : ',';
    if (decimal_mark == 0 || decimal_mark == mark) decimal = mark;
  }
  if (decimal != 0) {
    const char other = decimal == '.' ? ',' : '.';
    const size_t last_other = n.rfind(other);
    if ((decimal == '.' ? points : commas) > 1 ||
        (last_other != std::string_view::npos && n.find(decimal) < last_other) ||
        (blanks > 0 && (decimal == '.' ? commas : points) > 0)) {
      *why = "\"" + std::string(n) + "\" mixes its marks";
      return std::nullopt;
    }
  }
  // Without a decimal mark at is npos, and substr(0, at) below is the whole of n.
  const size_t at = decimal == 0 ? std::string_view::npos : n.find(decimal);
  std::string whole;
  for (char c : n.substr(0, at)) {
    if (is_digit(c)) whole += c;
  }
  std::string fraction = at == std::string_view::npos ? "" : std::string(n.substr(at + 1));
  // Refuses a grouping mark behind the decimal one, such as the blank in "1.234 567".
  for (char c : fraction) {
    if (!is_digit(c)) {
      *why = "\"" + std::string(n) + "\" mixes its marks";
      return std::nullopt;
    }
  }
  // Every mark in the whole part groups thousands: three digits follow each.
  size_t group = 0;
  bool grouped = false;
  for (char c : n.substr(0, at)) {
    if (is_digit(c)) {
      ++group;
      continue;
    }
    // Leaves group at its wrong count, so that the check after the loop refuses the number:
    // "1,23,456" under decimal-mark . stops at the second comma with group at 2. The digits before
    // the first mark are not counted against three.
    if (grouped && group != 3) break;
    grouped = true;
    group = 0;
  }
  if (grouped && group != 3) {
    *why = "\"" + std::string(n) + "\" does not group its digits by thousands" +
           (decimal_mark != 0 ? std::string(" (the rules' decimal-mark is ") + decimal_mark + ")"
                              : std::string());
    return std::nullopt;
  }
  while (fraction.size() > 2 && fraction.back() == '0') fraction.pop_back();
  if (fraction.size() > 2) {
    // Exactly one of the two marks occurs once, and no decimal-mark settles what it means.
    // "1,234.567" holds one of each and gets the other message.
    if (decimal_mark == 0 && (points == 1) != (commas == 1)) {
      // "1,234" or "1.234": a decimal mark or a thousands mark, and the rules do not say which.
      const char mark = points == 1 ? '.' : ',';
      *why = "\"" + std::string(n) + "\": \"" + mark +
             "\" may be a decimal or a thousands mark (add decimal-mark . or decimal-mark , to the "
             "rules)";
    } else {
      *why = "\"" + std::string(n) + "\" has more than two decimals";
    }
    return std::nullopt;
  }
  while (!whole.empty() && whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
  // Fifteen digits times 100 stay below 10^17, well inside int64_t. Leading zeros are dropped
  // before this, so they do not count towards the limit.
  if (whole.size() > 15) {
    *why = "\"" + std::string(n) + "\" is too large";
    return std::nullopt;
  }
  int64_t cents = 0;
  for (char c : whole) cents = cents * 10 + (c - '0');
  cents *= 100;
  // The first decimal counts tens of cents: "12.5" gives 1200 + 50 = 1250, and "12.05" gives 1200
  // + 0 + 5 = 1205. An empty whole part, as in ".5", leaves cents at 0 before this.
  if (!fraction.empty()) cents += (fraction[0] - '0') * 10;
  if (fraction.size() == 2) cents += fraction[1] - '0';
  return cents;
}

}  // namespace

// Peels signs, parentheses and a commodity off both ends of s until digits and marks are left for
// number_cents, then applies the sign. Each minus flips negative, so two cancel out. On failure
// *why quotes the text as it was given, not the form with plain marks.
std::optional<int64_t> parse_rule_amount(std::string_view text, char decimal_mark,
                                         std::string* why) {
  // s is a view into this string, which therefore has to live as long as s is used.
  const std::string plain = plain_marks(text);
  std::string_view s = trimmed(plain);
  const std::string shown(trim(text));
  bool negative = false;
  bool commodity = false;
  auto fail = [&](const std::string& reason) -> std::optional<int64_t> {
    *why = "amount \"" + shown + "\" " + reason;
    return std::nullopt;
  };
  // The signs and the commodity in front.
  for (bool again = true; again;) {
    // Goes round again after each piece taken, so "-EUR 5" and "EUR -5" both end as "5" with
    // negative set. Only one commodity is taken here.
    again = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
      if (s.front() == '-') negative = !negative;
      s = trimmed(s.substr(1));
      again = true;
    } else if (const size_t c = commodity_at_front(s); c > 0 && !commodity) {
      commodity = true;
      s = trimmed(s.substr(c));
      again = true;
    }
  }
  // Parentheses around the amount mean a negative one: "(5.00)" gives -500. They flip the sign
  // rather than set it, so "-(5.00)" gives 500.
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    negative = !negative;
    s = trimmed(s.substr(1, s.size() - 2));
    while (!s.empty() && s.front() == '-') {
      negative = !negative;
      s = trimmed(s.substr(1));
    }
    if (const size_t c = commodity_at_front(s); c > 0 && !commodity) {
      commodity = true;
      s = trimmed(s.substr(c));
    }
  }
  // Behind: a commodity and a sign, in either order.
  for (bool again = true; again;) {
    // Takes "5.00- EUR" and "5.00 EUR-" alike. The commodity flag is shared with the front, so "$5
    // USD" is refused here.
    again = false;
    if (!s.empty() && s.back() == '-') {
      negative = !negative;
      s = trimmed(s.substr(0, s.size() - 1));
      again = true;
    } else if (const size_t c = commodity_at_back(s); c > 0) {
      if (commodity) return fail("holds two commodities");
      commodity = true;
      s = trimmed(s.substr(0, s.size() - c));
      again = true;
    }
  }
  if (s.empty()) return fail("holds no number");
  std::string reason;
  std::optional<int64_t> cents = number_cents(s, decimal_mark, &reason);
  if (!cents) return fail("is no amount: " + reason);
  return negative ? -*cents : *cents;
}

bool zero_or_empty_amount(std::string_view text, char decimal_mark) {
  // Asked first because parse_rule_amount refuses an empty text. A text it cannot read counts as
  // neither zero nor empty, and its reason is dropped.
  if (trim(text).empty()) return true;
  std::string why;
  const std::optional<int64_t> cents = parse_rule_amount(text, decimal_mark, &why);
  return cents && *cents == 0;
}

namespace {

// In lower case, since read_conversion compares them with a lowered word; the index plus one is
// the month.
constexpr std::array<std::string_view, 12> kMonthNames = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};

// What a layout has read so far. Month and day start at 1, so a layout of %Y alone gives the first
// of January; a year still at -1 tells parse_rule_date that the layout read none.
struct DateParts {
  int64_t year = -1;
  int month = 1;
  int day = 1;
  bool two_digit_year = false;
};

// Reads between min and max digits at *pos (max 0: any number); -1 when fewer than min.
int64_t digits_at(std::string_view s, size_t* pos, size_t min, size_t max) {
  size_t end = *pos;
  while (end < s.size() && is_digit(s[end]) && (max == 0 || end - *pos < max)) ++end;
  // Over 18 digits fail too, which keeps v within int64_t. *pos moves only on success.
  if (end - *pos < min || end - *pos > 18) return -1;
  int64_t v = 0;
  for (size_t i = *pos; i < end; ++i) v = v * 10 + (s[i] - '0');
  *pos = end;
  return v;
}

// Declared ahead because the two call each other: %D and %F are read as layouts of their own.
bool read_layout(std::string_view s, std::string_view layout, size_t* pos, DateParts* d);

// followed_by_digits: the layout goes on with a conversion that reads digits at once, so that a
// year or an unpadded day takes only as many as it can have (%Y%m%d reads 20261201).
bool read_conversion(std::string_view s, char conversion, bool no_pad, bool followed_by_digits,
                     size_t* pos, DateParts* d) {
  switch (conversion) {
    case 'd':
    case 'm': {
      // Plain %d and %m need exactly two digits; %-d and %-m take one or more, but at most two
      // when another number follows directly. A value above 99 is held at 99, so that narrowing it
      // to int cannot turn it into a plausible day or month.
      const int64_t v = digits_at(s, pos, no_pad ? 1 : 2, no_pad && !followed_by_digits ? 0 : 2);
      if (v < 0) return false;
      (conversion == 'd' ? d->day : d->month) = static_cast<int>(v > 99 ? 99 : v);
      return true;
    }
    case 'e': {
      // %e may be padded with a blank: " 5" and "15" are both read.
      if (*pos < s.size() && s[*pos] == ' ') ++*pos;
      const int64_t v = digits_at(s, pos, 1, 2);
      if (v < 0) return false;
      d->day = static_cast<int>(v);
      return true;
    }
    case 'Y': {
      const int64_t v = digits_at(s, pos, 1, followed_by_digits ? 4 : 0);
      if (v < 0) return false;
      d->year = v;
      return true;
    }
    case 'y': {
      const int64_t v = digits_at(s, pos, 2, 2);
      if (v < 0) return false;
      d->year = v;
      // Left as two digits here; day_of adds the century.
      d->two_digit_year = true;
      return true;
    }
    case 'b':
    case 'h':
    case 'B': {
      size_t end = *pos;
      while (end < s.size() && std::isalpha(static_cast<unsigned char>(s[end]))) ++end;
      // The whole run of letters must match, not just its beginning: %b reads "Mar" but neither
      // "March" nor "Sept", and %B reads "March" but not "Mar".
      const std::string word = lowered(s.substr(*pos, end - *pos));
      for (size_t m = 0; m < kMonthNames.size(); ++m) {
        const bool short_name = conversion != 'B' && word == kMonthNames[m].substr(0, 3);
        if (short_name || (conversion == 'B' && word == kMonthNames[m])) {
          d->month = static_cast<int>(m) + 1;
          *pos = end;
          return true;
        }
      }
      return false;
    }
    case 'D':
      return read_layout(s, "%m/%d/%y", pos, d);
    case 'F':
      return read_layout(s, "%Y-%m-%d", pos, d);
    case 'H':
    case 'M':
    case 'S':
      // The time is stepped over and its value dropped, as only the day is wanted.
      return digits_at(s, pos, 1, 2) >= 0;
    // A zone is skipped without a check and may be empty.
    case 'Z': {
      size_t end = *pos;
      while (end < s.size() && (std::isalpha(static_cast<unsigned char>(s[end])) || s[end] == '+' ||
                                s[end] == '-' || is_digit(s[end]))) {
        ++end;
      }
      *pos = end;
      return true;
    }
    case '%':
      if (*pos < s.size() && s[*pos] == '%') {
        ++*pos;
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Walks the layout and moves *pos through s in step with it. True means that the layout was used
// up, not that s was: the caller compares *pos with the size. After false, *d may be partly
// filled.
bool read_layout(std::string_view s, std::string_view layout, size_t* pos, DateParts* d) {
  for (size_t i = 0; i < layout.size(); ++i) {
    const char f = layout[i];
    if (f == '%' && i + 1 < layout.size()) {
      bool no_pad = false;
      char conversion = layout[++i];
      if (conversion == '-' && i + 1 < layout.size()) {
        no_pad = true;
        conversion = layout[++i];
      }
      const std::string_view after = layout.substr(i + 1);
      // The '-' stands for an unpadded conversion such as %-m coming next.
      const bool followed_by_digits =
          after.size() >= 2 && after[0] == '%' &&
          std::string_view("dmYyeHMS-").find(after[1]) != std::string_view::npos;
      if (!read_conversion(s, conversion, no_pad, followed_by_digits, pos, d)) return false;
    } else if (f == ' ') {
      // One or more blanks.
      if (*pos >= s.size() || (s[*pos] != ' ' && s[*pos] != '\t')) return false;
      while (*pos < s.size() && (s[*pos] == ' ' || s[*pos] == '\t')) ++*pos;
    } else {
      if (*pos >= s.size() || s[*pos] != f) return false;
      ++*pos;
    }
  }
  return true;
}

std::optional<int64_t> day_of(const DateParts& d) {
  int64_t year = d.year;
  // 69 to 99 become 1969 to 1999, and 0 to 68 become 2000 to 2068.
  if (d.two_digit_year) year += year >= 69 ? 1900 : 2000;
  if (year < 1 || year > 9999) return std::nullopt;
  const int64_t day = model::day_number(static_cast<int>(year), d.month, d.day);
  if (day == 0) return std::nullopt;
  return day;
}

}  // namespace

std::optional<int64_t> parse_rule_date(std::string_view text, std::string_view layout) {
  const std::string_view s = trim(text);
  if (!layout.empty()) {
    size_t pos = 0;
    DateParts d;
    // Text left over behind the layout makes the date unreadable, as does a layout without a year.
    if (!read_layout(s, layout, &pos, &d) || pos != s.size() || d.year < 0) return std::nullopt;
    return day_of(d);
  }
  // Without a layout the date is year, month, day with the same separator twice: "2026/3/5" is
  // read, "2026-3/5" is not. Each pass starts afresh at the front.
  for (const char separator : {'-', '/', '.'}) {
    size_t pos = 0;
    DateParts d;
    const int64_t year = digits_at(s, &pos, 4, 4);
    if (year < 0 || pos >= s.size() || s[pos] != separator) continue;
    ++pos;
    const int64_t month = digits_at(s, &pos, 1, 2);
    if (month < 0 || pos >= s.size() || s[pos] != separator) continue;
    ++pos;
    const int64_t day = digits_at(s, &pos, 1, 2);
    if (day < 0 || pos != s.size()) continue;
    d.year = year;
    d.month = static_cast<int>(month);
    d.day = static_cast<int>(day);
    // Final even when there is no such day, since a text of this shape fits no other separator.
    return day_of(d);
  }
  return std::nullopt;
}

}  // namespace tool
