// The display forms written straight into a buffer, against the forms as they were made before
// as strings (kept here as the reference, piece by piece as they were): every picture over a
// table of values, negatives, zero, the largest values, rounding cases and values that show as
// asterisks among them. The reports print millions of fields through the written forms, so a
// byte that differs here would differ in every report.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "model/calendar.h"
#include "model/decimal.h"
#include "model/picture.h"

namespace model {
namespace {

// The string-making forms the written ones replaced.
namespace reference {

// Runs each display form twice, once through the reference functions and once through the model,
// and compares the bytes. string_format picks the text, number or rounded form and hands it to the
// function for that picture; in_width then brings the result to field width, and written calls the
// form under test on a guarded buffer. The tests cross kPictures with numbers, with numbers at
// several decimal places, and with texts. The reference uses the model's own civil_date and
// rescale, so their results are taken as given here.
std::string stars(int width) { return std::string(static_cast<size_t>(width), '*'); }

// Text too long becomes asterisks, never a cut number. The test must come first, since the
// unsigned subtraction below would wrap.
std::string right(const std::string& text, int width) {
  if (static_cast<int>(text.size()) > width) return stars(width);
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

// Holds for 0 to 99 only; 100 would give ':' as its first character.
std::string two_digits(int v) {
  return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

// Only a leading zero turns blank: 5 gives " 5", 12 gives "12".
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
  // A time is a second of one day, 0 to 86399; 86400 already shows asterisks.
  if (seconds < 0 || seconds >= 24 * 3600) return stars(7);
  int minutes = static_cast<int>(seconds / 60);
  int hour = minutes / 60;
  // Midnight and noon both read 12. 43199 seconds are 719 minutes, shown as 11:59AM, and 43200
  // become 12:00PM.
  int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  return blank_led(hour12) + ":" + two_digits(minutes % 60) + (hour < 12 ? "AM" : "PM");
}

// The sign takes one of the places: -12 in width 5 leaves room for four digits and gives "-0012",
// while -5 in width 1 leaves none and gives "*". The smallest int64_t must not be passed, as its
// negation does not fit.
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
  const std::string sign = negative ? "-" : "";
  const std::string cents_text = "." + two_digits(static_cast<int>(magnitude % 100));
  std::string text = sign + grouped + cents_text;
  // Where the comma leaves no room (a minus and five digits in nine places), none is written.
  if (static_cast<int>(text.size()) > width) text = sign + integer + cents_text;
  return right(text, width);
}

std::string string_format_text(const Picture& p, std::string_view s) {
  std::string out(s.substr(0, static_cast<size_t>(p.width)));
  out.resize(static_cast<size_t>(p.width), ' ');
  return out;
}

std::string string_format_number(const Picture& p, int64_t v) {
  switch (p.kind) {
    case PictureKind::kNone: return {};
    case PictureKind::kDate: return format_date(v);
    case PictureKind::kTime: return format_time(v);
    case PictureKind::kNumber: return format_zero_filled(v, p.width);
    case PictureKind::kAmount: return format_amount(v, p.width);
    case PictureKind::kPageNumber: return right(std::to_string(v), p.width);
    case PictureKind::kText: return string_format_text(p, std::to_string(v));
  }
  return {};
}

// The order of the tests matters. A text variable is cut or padded under any picture but kNone,
// even a date. A number under a text picture shows its stored digits without a decimal point, so
// 149 at 4 places is "149". Other pictures first round to their own places, and a value rescale
// refuses becomes asterisks.
std::string string_format(const Picture& p, const Variable& v) {
  if (p.kind == PictureKind::kNone) return {};
  if (v.is_text()) return string_format_text(p, v.text());
  if (p.kind == PictureKind::kText) return string_format_text(p, std::to_string(v.number()));
  int64_t scaled = 0;
  if (!rescale(v.number(), v.decimals(), p.decimals(), &scaled)) return stars(p.width);
  return string_format_number(p, scaled);
}

}  // namespace reference

// A string variable for the text fields.
class TextVariable : public Variable {
 public:
  explicit TextVariable(std::string text) : text_(std::move(text)) {}
  bool is_text() const override { return true; }
  std::string text() const override { return text_; }

 private:
  std::string text_;
};

// Widths 18 to 20 surround the 19 digits of the largest int64_t: it overflows 18, fits 19, and its
// negative needs 20.
const Picture kPictures[] = {
    no_picture(),      date_picture(),      time_picture(),      number_picture(1),
    number_picture(2), number_picture(3),   number_picture(5),   number_picture(7),
    number_picture(18), number_picture(19), number_picture(20),  amount_picture(),
    text_picture(1),   text_picture(5),     text_picture(30),    page_number_picture(),
};

// Values every picture is shown with: the edges of each form and of 64 bits.
std::vector<int64_t> values() {
  std::vector<int64_t> v = {0,
                            1,
                            5,
                            9,
                            10,
                            59,
                            60,
                            99,
                            100,
                            999,
                            1000,
                            3599,
                            3600,
                            9999,
                            12345,
                            43199,
                            43200,
                            86399,
                            86400,
                            99999,
                            100000,
                            999999,
                            1000000,
                            9999999,
                            10000000,
                            123456789,
                            first_day_number() - 1,
                            first_day_number(),
                            day_number(1989, 1, 1),
                            day_number(1991, 1, 5),
                            day_number(1999, 12, 31),
                            day_number(2000, 2, 29),
                            last_day_number(),
                            last_day_number() + 1,
                            power_of_ten(17),
                            power_of_ten(18) - 1,
                            power_of_ten(18),
                            std::numeric_limits<int64_t>::max()};
  // The size is taken before the loop because the loop appends to the same vector. Starting at 1
  // keeps 0 from appearing twice.
  const size_t positives = v.size();
  for (size_t i = 1; i < positives; ++i) v.push_back(-v[i]);
  return v;
}

// The reference form as a field of the picture's width shows it: cut, or padded with blanks.
std::string in_width(std::string shown, int width) {
  shown.resize(static_cast<size_t>(width), ' ');
  return shown;
}

// What a written form put into a buffer of guard bytes: the picture's width, and false when a
// byte beyond it was touched.
template <typename Write>
bool written(int width, Write write, std::string* shown) {
  // The filler also shows up inside the width: a form that leaves a cell unwritten leaves 0x7F
  // there and fails the caller's comparison. An overrun is noticed only within the eight bytes
  // after the field.
  std::vector<char> buffer(static_cast<size_t>(width) + 8, '\x7f');
  write(buffer.data());
  shown->assign(buffer.data(), static_cast<size_t>(width));
  for (size_t i = static_cast<size_t>(width); i < buffer.size(); ++i) {
    if (buffer[i] != '\x7f') return false;
  }
  return true;
}

TEST(PictureWritten, NumbersShowTheBytesTheStringFormsShowed) {
  for (const Picture& p : kPictures) {
    for (int64_t v : values()) {
      const std::string expected = reference::string_format_number(p, v);
      EXPECT_EQ(format_number(p, v), expected) << int(p.kind) << "/" << p.width << " " << v;
      std::string shown;
      // A write beyond the field ends the whole test, while differing bytes are reported and the
      // table goes on.
      ASSERT_TRUE(written(p.width, [&](char* out) { format_number_to(p, v, out); }, &shown));
      EXPECT_EQ(shown, in_width(expected, p.width)) << int(p.kind) << "/" << p.width << " " << v;
    }
  }
}

TEST(PictureWritten, VariablesOfAnyPlacesRoundAsTheStringFormsRounded) {
  // Rounding cases on top of the table: halves either way, nines that carry into a new digit
  // or into asterisks.
  std::vector<int64_t> numbers = values();
  // As an amount, 99999994 at 3 places rounds to 99,999.99 and still fits; 99999995 rounds to
  // 100,000.00 and shows asterisks. At 4 places the latter carries from 9,999.9995 to 10,000.00.
  for (int64_t v : {4LL, 15LL, 149LL, 994LL, 995LL, 12345LL, 99999994LL, 99999995LL,
                    999999995LL, 9999999995LL}) {
    numbers.push_back(v);
    numbers.push_back(-v);
  }
  for (const Picture& p : kPictures) {
    // 19 places are more than rescale takes, so this covers the refusal for each picture that
    // rounds.
    for (int decimals : {0, 1, 2, 3, 4, 18, 19}) {
      for (int64_t v : numbers) {
        // The variable is given the address of the number, so value must live as long as it does.
        int64_t value = v;
        const NumberVariable variable(&value, decimals);
        const std::string expected = reference::string_format(p, variable);
        // The label is a lambda because gtest evaluates streamed text only on failure; this loop
        // would otherwise build strings for each passing case.
        const auto where = [&] {
          return std::to_string(int(p.kind)) + "/" + std::to_string(p.width) + " " +
                 std::to_string(v) + " at " + std::to_string(decimals);
        };
        EXPECT_EQ(format(p, variable), expected) << where();
        std::string shown;
        ASSERT_TRUE(written(p.width, [&](char* out) { format_to(p, variable, out); }, &shown));
        EXPECT_EQ(shown, in_width(expected, p.width)) << where();
        // format_value_to gets the number and its places without a Variable and must show the same
        // bytes.
        ASSERT_TRUE(written(
            p.width, [&](char* out) { format_value_to(p, v, decimals, out); }, &shown));
        EXPECT_EQ(shown, in_width(expected, p.width)) << where();
      }
    }
  }
}

TEST(PictureWritten, TextsAreCutOrPaddedAsTheStringFormsWere) {
  const std::string kTexts[] = {"", "a", "ab   ", "  lead", "exactly five", std::string(40, 'x'),
                                std::string("\x01\xb0\xdb", 3)};
  // Number, date and time pictures are included on purpose, since text under them is cut or padded
  // too. Forty characters exceed the widest text picture, 30.
  for (const Picture& p : kPictures) {
    for (const std::string& text : kTexts) {
      const TextVariable variable(text);
      const std::string expected = reference::string_format(p, variable);
      EXPECT_EQ(format(p, variable), expected) << p.width << " " << text;
      std::string shown;
      ASSERT_TRUE(written(p.width, [&](char* out) { format_to(p, variable, out); }, &shown));
      EXPECT_EQ(shown, in_width(expected, p.width)) << p.width << " " << text;
    }
  }
}

}  // namespace
}  // namespace model
