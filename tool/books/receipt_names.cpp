// Reading a date and an amount from a file's name: one pass over the name without its
// extension, each run of digits taken for a date when it and what follows make one, else for an
// amount when its digits and separators make one, else passed over.
#include "tool/books/internal/receipt_names.h"

#include <cctype>
#include <set>
#include <vector>

#include "model/calendar.h"
#include "tool/common/values.h"

namespace tool {
namespace {

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The name without its extension: a last dot followed by one to five letters or digits, at
// least one of them a letter ("scan.pdf", "IMG.jpeg"; "45.67" keeps its decimals).
std::string_view stem_of(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  const std::string_view ext = name.substr(dot + 1);
  if (ext.empty() || ext.size() > 5) return name;
  bool letter = false;
  for (char c : ext) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) return name;
    letter = letter || std::isalpha(static_cast<unsigned char>(c)) != 0;
  }
  return letter ? name.substr(0, dot) : name;
}

// The digits at `at` (n of them exactly, the next character not a digit unless open_end):
// their value, or -1.
int number_at(std::string_view s, size_t at, size_t n, bool open_end = false) {
  if (at + n > s.size()) return -1;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (!digit(s[i])) return -1;
    v = v * 10 + (s[i] - '0');
  }
  if (!open_end && at + n < s.size() && digit(s[at + n])) return -1;
  return v;
}

// The length of the run of digits at `at`.
size_t digits_at(std::string_view s, size_t at) {
  size_t n = 0;
  while (at + n < s.size() && digit(s[at + n])) ++n;
  return n;
}

int64_t date_of(int year, int month, int day) {
  if (year < 1900 || year > 2099) return 0;
  return model::day_number(year, month, day);
}

// A date beginning at `at` (where a run of digits begins): its day number and *end, or 0 (with
// *end and why in *unclear when it is a date that may name two days).
int64_t date_at(std::string_view s, size_t at, size_t* end, std::string* unclear) {
  const size_t run = digits_at(s, at);
  // yyyymmdd, alone or with the time of day in the same run.
  if (run == 8 || run == 12 || run == 14) {
    const int64_t day = date_of(number_at(s, at, 4, true), number_at(s, at + 4, 2, true),
                                number_at(s, at + 6, 2, true));
    if (day != 0) {
      *end = at + run;
      return day;
    }
  }
  // yyyy-mm-dd, yyyy_mm_dd, yyyy.mm.dd.
  if (run == 4 && at + 10 <= s.size()) {
    const char sep = s[at + 4];
    if ((sep == '-' || sep == '_' || sep == '.') && s[at + 7] == sep) {
      const int64_t day =
          date_of(number_at(s, at, 4), number_at(s, at + 5, 2), number_at(s, at + 8, 2));
      if (day != 0) {
        *end = at + 10;
        return day;
      }
    }
  }
  // mm-dd-yyyy as in the United States, dd-mm-yyyy elsewhere: the one that names a day, and
  // none when both do and differ (03-04-2026), said in *unclear.
  if ((run == 1 || run == 2) && at + run < s.size() && s[at + run] == '-') {
    const size_t b_at = at + run + 1;
    const size_t b_run = digits_at(s, b_at);
    const size_t y_at = b_at + b_run + 1;
    if ((b_run == 1 || b_run == 2) && y_at < s.size() && s[b_at + b_run] == '-') {
      const int year = number_at(s, y_at, 4);
      const int a = number_at(s, at, run), b = number_at(s, b_at, b_run);
      const int64_t us = year < 0 ? 0 : date_of(year, a, b);
      const int64_t other = year < 0 ? 0 : date_of(year, b, a);
      if (us != 0 || other != 0) {
        *end = y_at + 4;
        if (us != 0 && other != 0 && us != other) {
          *unclear = "the date " + std::string(s.substr(at, *end - at)) + " may be " +
                     iso_date(us) + " or " + iso_date(other);
          return 0;
        }
        return us != 0 ? us : other;
      }
    }
  }
  // dd.mm.yyyy (d and m of one or two digits).
  if (run == 1 || run == 2) {
    const size_t m_at = at + run + 1;
    if (m_at < s.size() && s[at + run] == '.') {
      const size_t m_run = digits_at(s, m_at);
      const size_t y_at = m_at + m_run + 1;
      if ((m_run == 1 || m_run == 2) && y_at < s.size() && s[m_at + m_run] == '.') {
        const int year = number_at(s, y_at, 4);
        const int64_t day =
            year < 0 ? 0 : date_of(year, number_at(s, m_at, m_run), number_at(s, at, run));
        if (day != 0) {
          *end = y_at + 4;
          return day;
        }
      }
    }
  }
  return 0;
}

// Whether the digits of the groups after the first are three each, the first one to three.
bool grouped(const std::vector<std::string_view>& groups) {
  if (groups.front().empty() || groups.front().size() > 3) return false;
  for (size_t i = 1; i < groups.size(); ++i) {
    if (groups[i].size() != 3) return false;
  }
  return true;
}

// The length of a blank that may group the thousands of an amount at `at` ("1 234,56"): a space,
// a no-break space or a narrow one (UTF-8) followed by three digits and no fourth; 0 for none.
size_t group_blank_at(std::string_view s, size_t at) {
  size_t n = 0;
  for (std::string_view blank : {" ", "\xC2\xA0", "\xE2\x80\xAF"}) {
    if (s.substr(at, blank.size()) == blank) n = blank.size();
  }
  return n != 0 && digits_at(s, at + n) == 3 ? n : 0;
}

// An amount in the run of digits and separators (a blank that groups thousands written as a
// space): its cents, or -1.
int64_t amount_of(std::string_view run) {
  while (!run.empty() && (run.back() == '.' || run.back() == ',')) run.remove_suffix(1);
  if (run.size() < 4) return -1;
  const char decimal = run[run.size() - 3];
  if (decimal != '.' && decimal != ',') return -1;
  const std::string_view cents = run.substr(run.size() - 2);
  if (!digit(cents[0]) || !digit(cents[1])) return -1;
  const std::string_view whole = run.substr(0, run.size() - 3);
  // Grouped by blanks or by the mark that is not the decimal one, never by both.
  const char thousands = whole.find(' ') != std::string_view::npos ? ' '
                         : decimal == '.'                          ? ','
                                                                   : '.';
  std::vector<std::string_view> groups;
  size_t start = 0;
  for (size_t i = 0; i <= whole.size(); ++i) {
    if (i < whole.size() && digit(whole[i])) continue;
    if (i < whole.size() && whole[i] != thousands) return -1;
    groups.push_back(whole.substr(start, i - start));
    start = i + 1;
  }
  if (groups.size() > 1 && !grouped(groups)) return -1;
  std::string digits;
  for (std::string_view g : groups) digits += g;
  if (digits.empty() || digits.size() > 13) return -1;
  return std::stoll(digits) * 100 + (cents[0] - '0') * 10 + (cents[1] - '0');
}

}  // namespace

NameReading read_receipt_name(std::string_view name) {
  const std::string_view s = stem_of(name);
  std::set<int64_t> days;
  std::set<int64_t> amounts;
  std::string unclear;  // a date that may name two days
  for (size_t i = 0; i < s.size();) {
    if (!digit(s[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    std::string two_days;
    if (const int64_t day = date_at(s, i, &end, &two_days); day != 0) {
      days.insert(day);
      i = end;
      continue;
    }
    if (!two_days.empty()) {
      unclear = two_days;
      i = end;
      continue;
    }
    // The run of digits and marks, its blanks between groups of thousands taken in (as spaces),
    // so that "1 234,56" is read whole and never as 234.56.
    std::string run;
    end = i;
    for (;;) {
      if (end < s.size() && (digit(s[end]) || s[end] == '.' || s[end] == ',')) {
        run += s[end++];
      } else if (const size_t blank = end < s.size() ? group_blank_at(s, end) : 0;
                 blank != 0 && run.find_first_of(".,") == std::string::npos) {
        run += ' ';
        end += blank;
      } else {
        break;
      }
    }
    if (const int64_t cents = amount_of(run); cents >= 0) amounts.insert(cents);
    i = end;
  }
  NameReading reading;
  auto listed = [](const std::set<int64_t>& values, bool dates) {
    std::string text;
    for (int64_t v : values)
      text += (text.empty() ? "" : ", ") + (dates ? iso_date(v) : format_cents(v));
    return text;
  };
  if (!unclear.empty()) {
    reading.why = unclear;
  } else if (days.empty()) {
    reading.why = "no date in the name";
  } else if (days.size() > 1) {
    reading.why = "more than one date in the name (" + listed(days, true) + ")";
  } else if (amounts.empty()) {
    reading.why = "no amount in the name";
  } else if (amounts.size() > 1) {
    reading.why = "more than one amount in the name (" + listed(amounts, false) + ")";
  } else {
    reading.day = *days.begin();
    reading.cents = *amounts.begin();
  }
  return reading;
}

}  // namespace tool
