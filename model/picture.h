// Pictures: the fixed width and display form through which a value appears on the screen and in
// the printed reports, and the rules by which typed characters become a value again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/calendar.h"
#include "model/variable.h"

namespace model {

enum class PictureKind {
  kNone,        // place-holder fields: nothing shown
  kDate,        // 8: " 1/05/91", a blank month digit instead of a leading zero
  kTime,        // 7: " 9:05AM", 12-hour clock, hour 0 shows as 12
  kNumber,      // n digits, right-aligned, leading zeros shown: 7 in 2 shows as 07
  kAmount,      // 9: "12,345.67", leading zeros and a lone comma as blanks
  kText,        // n characters, left-aligned, blank padded
  kPageNumber,  // 3: right-aligned, leading zeros as blanks (reports only)
};

struct Picture {
  PictureKind kind = PictureKind::kNone;
  int width = 0;

  // Decimal places of the value the picture shows (2 for an amount, 0 otherwise).
  int decimals() const { return kind == PictureKind::kAmount ? 2 : 0; }
  bool is_text() const { return kind == PictureKind::kText; }
};

constexpr Picture no_picture() { return {PictureKind::kNone, 0}; }
constexpr Picture date_picture() { return {PictureKind::kDate, 8}; }
constexpr Picture time_picture() { return {PictureKind::kTime, 7}; }
constexpr Picture number_picture(int digits) { return {PictureKind::kNumber, digits}; }
constexpr Picture amount_picture() { return {PictureKind::kAmount, 9}; }
constexpr Picture text_picture(int width) { return {PictureKind::kText, width}; }
constexpr Picture page_number_picture() { return {PictureKind::kPageNumber, 3}; }

// The display form of a number scaled to the picture's decimals (cents for an amount, a day
// number for a date, seconds since midnight for a time). Always exactly picture.width bytes;
// a value the picture cannot hold shows as "*" over the whole width. A negative amount or number
// shows a minus sign just before its first digit when there is room.
std::string format_number(const Picture& picture, int64_t scaled);

// The same display forms written straight into out[0 .. picture.width), for the reports that
// fill millions of fields: no string is made. No picture writes picture.width blanks; the date
// and time forms (8 and 7 bytes) are cut or blank padded to the picture's width.
void format_number_to(const Picture& picture, int64_t scaled, char* out);
// A number of `decimals` places written through the picture as format() shows a number
// variable of that value: rescaled to the picture's decimals, asterisks when that cannot be.
void format_value_to(const Picture& picture, int64_t number, int decimals, char* out);
// format() written into out[0 .. picture.width).
void format_to(const Picture& picture, const Variable& variable, char* out);

// The display form of a string: cut or blank padded to the width.
std::string format_text(const Picture& picture, std::string_view cp437);

// The display form of a variable through a picture (numbers are rescaled to the picture's
// decimals, rounding half away from zero).
std::string format(const Picture& picture, const Variable& variable);

// Turns what the user typed into a value scaled to the picture's decimals.
//  - date: m/d/yy, mm/dd/yy or six digits mmddyy; blank gives 0; no valid date gives 0. The
//    two-digit year is the year of the hundred years from two_digit_years_from on that ends in
//    those digits (calendar.h): 1900, the default, reads 89 as 1989. With full_years a date may
//    also be typed m/d/yyyy (one or two digits of month and day), its four digits the year.
//  - number: digits only (blanks around them allowed); blank gives 0.
//  - amount: optional minus, digits with optional thousands commas, optional point and up to
//    two decimals; blank gives 0.
// nullopt when the characters cannot form a value of the picture (letters in a number, three
// decimals, more digits than the picture holds).
std::optional<int64_t> parse_number(const Picture& picture, std::string_view typed,
                                    int two_digit_years_from = kTwoDigitYearsFrom,
                                    bool full_years = false);

// Whether a typed character may go into a field of this picture at all.
bool accepts_char(const Picture& picture, int ch);

}  // namespace model
