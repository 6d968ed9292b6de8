// The values of a bank's CSV file as a rules file of hledger's form reads them: amounts with a
// sign in front, behind or around them (parentheses), a currency symbol or code on either side,
// digits grouped by any usual mark, the decimal mark told as hledger tells it; and dates in a
// layout of strptime's conversions (%d.%m.%Y, %d %b %Y, %Y%m%d, %m/%d/%y).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tool {

// An amount of the file, in cents, or nullopt with the reason in *why. The text is, after the
// blanks around it, [sign] [commodity] [sign] NUMBER [commodity] [sign], or a number in
// parentheses (negative): a '+' is no sign, each '-' in front turns the sign ("--5" is 5, so
// that "-%amount" turns a signed field), a '-' behind turns it too; the commodity a run of
// letters (EUR, USD, kr) or a symbol ($, £, €, ¥, US$), one at most. The digits may be grouped
// by ',' '.' a blank, a non-breaking or thin blank, or an apostrophe (' or ’), one kind in a
// number. When both '.' and ',' stand in it the last is the decimal mark; a mark that stands
// twice, a blank or an apostrophe groups; one mark standing once is the decimal mark when
// decimal_mark is it or, without decimal_mark (0), always. Cents are the most a number holds:
// "1.234" as a decimal is refused, with the way to read it as thousands.
std::optional<int64_t> parse_rule_amount(std::string_view text, char decimal_mark,
                                         std::string* why);

// Whether the text reads as an amount of zero or is empty, as hledger takes an empty or zero
// amount-in or amount-out for none.
bool zero_or_empty_amount(std::string_view text, char decimal_mark);

// A date of the file in the layout (strptime's conversions as hledger reads them: %d %m two
// digits, %-d %-m one or more, %e a day with a blank before one digit, %Y a year of any number
// of digits, %y two digits (69 ... 99 the 1900s, 00 ... 68 the 2000s), %b %h an English month's
// first three letters, %B its name, %D %m/%d/%y, %F %Y-%m-%d, %H %M %S %Z read and passed over,
// %% a percent sign; a blank stands for one or more blanks, any other character for itself):
// its day number, or nullopt. Without a layout: yyyy-m-d, yyyy/m/d or yyyy.m.d. The whole text,
// blanks around it aside, must be read, and name a day of the calendar.
std::optional<int64_t> parse_rule_date(std::string_view text, std::string_view layout);

}  // namespace tool
