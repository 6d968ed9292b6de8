// Display forms of the pictures and the parsing of typed values.
#include "model/picture.h"

#include <cctype>
#include <cstdlib>

#include "model/calendar.h"
#include "model/decimal.h"

namespace screens {
namespace {

std::string stars(int width) { return std::string(static_cast<size_t>(width), '*'); }

// Right-aligns text in width blanks; asterisks when it does not fit.
std::string right(const std::string& text, int width) {
  if (static_cast<int>(text.size()) > width) return stars(width);
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

std::string two_digits(int v) {
  return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

// 1 ... 99 in two places, a blank instead of a leading zero.
std::string blank_led(int v) {
  return std::string{v < 10 ? ' ' : static_cast<char>('0' + v / 10),
                     static_cast<char>('0' + v % 10)};
}

std::string format_date(int64_t n) {
  CivilDate d;
  if (!civil_date(n, &d)) return "  /  /  ";
  return blank_led(d.month) + "/" + two_digits(d.day) + "/" + two_digits(d.year % 100);
}

std::string format_time(int64_t seconds) {
  if (seconds < 0 || seconds >= 24 * 3600) return stars(7);
  int minutes = static_cast<int>(seconds / 60);
  int hour = minutes / 60;
  int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  return blank_led(hour12) + ":" + two_digits(minutes % 60) + (hour < 12 ? "AM" : "PM");
}

std::string format_zero_filled(int64_t v, int width) {
  bool negative = v < 0;
  std::string digits = std::to_string(negative ? -v : v);
  int room = width - (negative ? 1 : 0);
  if (static_cast<int>(digits.size()) > room) return stars(width);
  digits = std::string(static_cast<size_t>(room) - digits.size(), '0') + digits;
  return negative ? "-" + digits : digits;
}

std::string format_amount(int64_t cents, int width) {
  bool negative = cents < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  uint64_t whole = magnitude / 100;
  std::string integer = std::to_string(whole);
  if (integer.size() > 5) return stars(width);
  std::string grouped;
  for (size_t i = 0; i < integer.size(); ++i) {
    if (i > 0 && (integer.size() - i) % 3 == 0) grouped += ',';
    grouped += integer[i];
  }
  std::string text = (negative ? "-" : "") + grouped + "." + two_digits(static_cast<int>(magnitude % 100));
  return right(text, width);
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

std::optional<int64_t> parse_date(const std::string& s, int first_year) {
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
    if (ms.size() > 2 || ds.size() > 2 || ys.size() != 2) return 0;
    m = std::stoi(ms);
    d = std::stoi(ds);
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

std::string format_number(const Picture& p, int64_t v) {
  switch (p.kind) {
    case PictureKind::kNone: return {};
    case PictureKind::kDate: return format_date(v);
    case PictureKind::kTime: return format_time(v);
    case PictureKind::kNumber: return format_zero_filled(v, p.width);
    case PictureKind::kAmount: return format_amount(v, p.width);
    case PictureKind::kPageNumber: return right(std::to_string(v), p.width);
    case PictureKind::kText: return format_text(p, std::to_string(v));
  }
  return {};
}

std::string format_text(const Picture& p, std::string_view s) {
  std::string out(s.substr(0, static_cast<size_t>(p.width)));
  out.resize(static_cast<size_t>(p.width), ' ');
  return out;
}

std::string format(const Picture& p, const Variable& v) {
  if (p.kind == PictureKind::kNone) return {};
  if (v.is_text()) return format_text(p, v.text());
  if (p.kind == PictureKind::kText) return format_text(p, std::to_string(v.number()));
  int64_t scaled = 0;
  // A value beyond 18 digits at the picture's places fits no picture.
  if (!rescale(v.number(), v.decimals(), p.decimals(), &scaled)) return stars(p.width);
  return format_number(p, scaled);
}

std::optional<int64_t> parse_number(const Picture& p, std::string_view typed,
                                    int two_digit_years_from) {
  std::string s = trim(typed);
  switch (p.kind) {
    case PictureKind::kDate: return parse_date(s, two_digit_years_from);
    case PictureKind::kAmount: return parse_amount(s);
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

}  // namespace screens
