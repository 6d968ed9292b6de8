// Display forms of the pictures and the parsing of typed values.
#include "model/picture.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "model/calendar.h"
#include "model/decimal.h"

namespace model {
namespace {

// "00" "01" ... "99": two digits a look-up.
struct DigitPairs {
  char text[200];
};

constexpr DigitPairs make_digit_pairs() {
  DigitPairs p{};
  for (int i = 0; i < 100; ++i) {
    p.text[2 * i] = static_cast<char>('0' + i / 10);
    p.text[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return p;
}

constexpr DigitPairs kDigitPairs = make_digit_pairs();

// The first value of 19 digits.
constexpr uint64_t kLimit = 1000000000000000000ULL;

// Room for the digits of any 64-bit value, its sign and the commas of an amount.
constexpr int kScratch = 32;

uint64_t magnitude_of(int64_t v) {
  return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

// Writes the decimal digits of m so that they end just before `end`; answers where they begin.
char* digits_before(char* end, uint64_t m) {
  while (m >= 100) {
    end -= 2;
    std::memcpy(end, &kDigitPairs.text[(m % 100) * 2], 2);
    m /= 100;
  }
  if (m >= 10) {
    end -= 2;
    std::memcpy(end, &kDigitPairs.text[m * 2], 2);
  } else {
    *--end = static_cast<char>('0' + m);
  }
  return end;
}

// Writes v as std::to_string spells it so that it ends just before `end`; answers where it
// begins.
char* signed_before(char* end, int64_t v) {
  char* begin = digits_before(end, magnitude_of(v));
  if (v < 0) *--begin = '-';
  return begin;
}

void put_stars(int width, char* out) {
  if (width > 0) std::memset(out, '*', static_cast<size_t>(width));
}

// Writes text left-aligned in width places: cut, or padded with blanks.
void put_left(const char* text, int n, int width, char* out) {
  const int copied = n < width ? n : width;
  if (copied > 0) std::memcpy(out, text, static_cast<size_t>(copied));
  if (width > copied) std::memset(out + copied, ' ', static_cast<size_t>(width - copied));
}

// Writes text right-aligned in width places; asterisks when it does not fit.
void put_right(const char* text, int n, int width, char* out) {
  if (n > width) {
    put_stars(width, out);
    return;
  }
  std::memset(out, ' ', static_cast<size_t>(width - n));
  std::memcpy(out + (width - n), text, static_cast<size_t>(n));
}

void put_two_digits(int v, char* out) {
  out[0] = static_cast<char>('0' + v / 10);
  out[1] = static_cast<char>('0' + v % 10);
}

// 1 ... 99 in two places, a blank instead of a leading zero.
void put_blank_led(int v, char* out) {
  out[0] = v < 10 ? ' ' : static_cast<char>('0' + v / 10);
  out[1] = static_cast<char>('0' + v % 10);
}

// The date form is 8 bytes, the time form 7; a picture of another width shows it cut or
// padded.
void put_date(int64_t n, int width, char* out) {
  char text[8];
  CivilDate d;
  if (!civil_date(n, &d)) {
    std::memcpy(text, "  /  /  ", 8);
  } else {
    put_blank_led(d.month, text);
    text[2] = '/';
    put_two_digits(d.day, text + 3);
    text[5] = '/';
    put_two_digits(d.year % 100, text + 6);
  }
  if (width == 8) {
    std::memcpy(out, text, 8);
  } else {
    put_left(text, 8, width, out);
  }
}

void put_time(int64_t seconds, int width, char* out) {
  char text[7];
  if (seconds < 0 || seconds >= 24 * 3600) {
    std::memset(text, '*', 7);
  } else {
    const int minutes = static_cast<int>(seconds / 60);
    const int hour = minutes / 60;
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    put_blank_led(hour12, text);
    text[2] = ':';
    put_two_digits(minutes % 60, text + 3);
    text[5] = hour < 12 ? 'A' : 'P';
    text[6] = 'M';
  }
  put_left(text, 7, width, out);
}

// The number of decimal digits of m (1 for 0).
int digit_count(uint64_t m) {
  int n = 1;
  while (m >= 10) {
    m /= 10;
    ++n;
  }
  return n;
}

// The fields are written in place from their right end: short runs, written byte by byte.
void put_run(char* from, char* to, char c) {
  for (; from < to; ++from) *from = c;
}

void put_zero_filled(int64_t v, int width, char* out) {
  const bool negative = v < 0;
  const uint64_t m = magnitude_of(v);
  const int room = width - (negative ? 1 : 0);
  if (digit_count(m) > room) {
    put_stars(width, out);
    return;
  }
  char* const first = out + (negative ? 1 : 0);
  put_run(first, digits_before(out + width, m), '0');
  if (negative) out[0] = '-';
}

void put_amount(int64_t cents, int width, char* out) {
  const uint64_t m = magnitude_of(cents);
  const uint64_t whole = m / 100;
  if (whole >= 100000) {  // more than five integer digits
    put_stars(width, out);
    return;
  }
  // [-]d,ddd.cc: the integer digits, a comma before the last three of four or five, the point
  // and the cents. An amount that fits only without its comma (-12345.67 in nine places) shows
  // without it: the books hold such amounts and the forms take them.
  const int digits = digit_count(whole);
  const int bare = (cents < 0 ? 1 : 0) + digits + 3;
  if (bare > width) {
    put_stars(width, out);
    return;
  }
  const bool comma = digits > 3 && bare + 1 <= width;
  char* p = out + width - 2;
  std::memcpy(p, &kDigitPairs.text[(m % 100) * 2], 2);
  *--p = '.';
  if (comma) {
    char* const group = p - 3;  // the last three integer digits, zero filled
    put_run(group, digits_before(p, whole % 1000), '0');
    p = group;
    *--p = ',';
    p = digits_before(p, whole / 1000);
  } else {
    p = digits_before(p, whole);
  }
  if (cents < 0) *--p = '-';
  put_run(out, p, ' ');
}

void put_signed(int64_t v, bool right, int width, char* out) {
  char scratch[kScratch];
  char* end = scratch + kScratch;
  const char* text = signed_before(end, v);
  const int n = static_cast<int>(end - text);
  if (right) {
    put_right(text, n, width, out);
  } else {
    put_left(text, n, width, out);
  }
}

// The length of the display form: the picture's width, but always 8 for a date and 7 for a
// time, and nothing for no picture.
int form_width(const Picture& p) {
  switch (p.kind) {
    case PictureKind::kNone: return 0;
    case PictureKind::kDate: return 8;
    case PictureKind::kTime: return 7;
    default: return p.width;
  }
}

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::optional<int64_t> parse_date(const std::string& s, int first_year, bool full_years) {
  if (s.empty()) return 0;
  int m = 0, d = 0, y = 0;
  if (s.find('/') == std::string::npos) {
    if (s.size() != 6 || !all_digits(s)) return 0;
    m = std::stoi(s.substr(0, 2));
    d = std::stoi(s.substr(2, 2));
    y = std::stoi(s.substr(4, 2));
  } else {
    size_t a = s.find('/'), b = s.find('/', a + 1);
    if (b == std::string::npos || s.find('/', b + 1) != std::string::npos) return 0;
    std::string ms = trim(s.substr(0, a)), ds = trim(s.substr(a + 1, b - a - 1)),
                ys = trim(s.substr(b + 1));
    if (!all_digits(ms) || !all_digits(ds) || !all_digits(ys)) return 0;
    if (ms.size() > 2 || ds.size() > 2) return 0;
    m = std::stoi(ms);
    d = std::stoi(ds);
    if (full_years && ys.size() == 4) return day_number(std::stoi(ys), m, d);
    if (ys.size() != 2) return 0;
    y = std::stoi(ys);
  }
  return day_number_yy(y, m, d, first_year);
}

std::optional<int64_t> parse_digits(const std::string& s, int width) {
  if (s.empty()) return 0;
  if (!all_digits(s) || static_cast<int>(s.size()) > width) return std::nullopt;
  return std::stoll(s);
}

std::optional<int64_t> parse_amount(const std::string& s) {
  if (s.empty()) return 0;
  size_t i = 0;
  bool negative = false;
  if (s[0] == '-') {
    negative = true;
    i = 1;
  }
  std::string whole, cents;
  bool point = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == ',' && !point) continue;
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    (point ? cents : whole) += c;
  }
  if (cents.size() > 2) return std::nullopt;
  while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
  if (whole.size() > 5) return std::nullopt;
  while (cents.size() < 2) cents += '0';
  int64_t v = (whole.empty() ? 0 : std::stoll(whole)) * 100 + std::stoll(cents);
  return negative ? -v : v;
}

}  // namespace

void format_number_to(const Picture& p, int64_t v, char* out) {
  switch (p.kind) {
    case PictureKind::kNone:
      if (p.width > 0) std::memset(out, ' ', static_cast<size_t>(p.width));
      return;
    case PictureKind::kDate: return put_date(v, p.width, out);
    case PictureKind::kTime: return put_time(v, p.width, out);
    case PictureKind::kNumber: return put_zero_filled(v, p.width, out);
    case PictureKind::kAmount: return put_amount(v, p.width, out);
    case PictureKind::kPageNumber: return put_signed(v, true, p.width, out);
    case PictureKind::kText: return put_signed(v, false, p.width, out);
  }
}

void format_value_to(const Picture& p, int64_t number, int decimals, char* out) {
  if (p.kind == PictureKind::kNone || p.kind == PictureKind::kText) {
    format_number_to(p, number, out);
    return;
  }
  // The places of the value are mostly the picture's own: nothing to rescale then, but a value
  // beyond 18 digits still fits no picture.
  if (decimals == p.decimals() && magnitude_of(number) < kLimit) {
    format_number_to(p, number, out);
    return;
  }
  int64_t scaled = 0;
  if (!rescale(number, decimals, p.decimals(), &scaled)) {
    put_stars(p.width, out);
    return;
  }
  format_number_to(p, scaled, out);
}

void format_to(const Picture& p, const Variable& v, char* out) {
  if (p.kind == PictureKind::kNone) {
    format_number_to(p, 0, out);
  } else if (v.is_text()) {
    v.copy_text(out, p.width);
  } else {
    format_value_to(p, v.number(), v.decimals(), out);
  }
}

std::string format_number(const Picture& p, int64_t v) {
  Picture form = p;
  form.width = form_width(p);
  std::string out(static_cast<size_t>(form.width > 0 ? form.width : 0), ' ');
  format_number_to(form, v, out.data());
  return out;
}

std::string format_text(const Picture& p, std::string_view s) {
  std::string out(s.substr(0, static_cast<size_t>(p.width)));
  out.resize(static_cast<size_t>(p.width), ' ');
  return out;
}

std::string format(const Picture& p, const Variable& v) {
  if (p.kind == PictureKind::kNone) return {};
  if (v.is_text()) return format_text(p, v.text());
  Picture form = p;
  form.width = form_width(p);
  std::string out(static_cast<size_t>(form.width > 0 ? form.width : 0), ' ');
  format_value_to(form, v.number(), v.decimals(), out.data());
  return out;
}

std::optional<int64_t> parse_number(const Picture& p, std::string_view typed,
                                    int two_digit_years_from, bool full_years) {
  std::string s = trim(typed);
  switch (p.kind) {
    case PictureKind::kDate:
      return parse_date(s, two_digit_years_from, full_years);
    case PictureKind::kAmount:
      return parse_amount(s);
    case PictureKind::kNumber:
    case PictureKind::kPageNumber: return parse_digits(s, p.width);
    default: return std::nullopt;
  }
}

bool accepts_char(const Picture& p, int ch) {
  if (ch < 32 || ch > 255) return false;
  switch (p.kind) {
    case PictureKind::kDate: return (ch >= '0' && ch <= '9') || ch == '/' || ch == ' ';
    case PictureKind::kNumber:
    case PictureKind::kPageNumber: return (ch >= '0' && ch <= '9') || ch == ' ';
    case PictureKind::kAmount:
      return (ch >= '0' && ch <= '9') || ch == ',' || ch == '.' || ch == '-' || ch == ' ';
    case PictureKind::kText: return true;
    default: return false;
  }
}

}  // namespace model
