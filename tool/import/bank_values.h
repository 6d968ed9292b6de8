// The values of the files banks write, as an import reads them: amounts with a decimal comma or
// point, thousands grouped, a refund written with a minus (before or after the digits) or in
// parentheses, a currency sign beside the digits; dates in a layout the user names the way
// strftime does ("%d.%m.%Y"). The data tool's own forms (tool/common/values.h) are a special case
// of these: "-1234.56" and "1991-01-05" read the same here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tool {

// An amount in UTF-8 text: blanks around it, an optional currency sign ($, €, £ or ¥) before or
// after the number, a sign (a leading '-' or '+', a trailing '-', or parentheses around the
// whole), digits with the thousands grouped by the other separator in threes ("1,234,567"), and
// one or two decimals after the decimal separator ('.', or ',' with decimal_comma). The value in
// cents; nullopt for anything else (three decimals, letters, a wrong grouping, more than 15
// digits before the decimals).
std::optional<int64_t> parse_amount(std::string_view text, bool decimal_comma);

// The form an amount is expected in, for messages: "-1234.56" or "-1234,56".
const char* amount_example(bool decimal_comma);

// Checks a date layout: each conversion is %d or %e (day, one or two digits), %m (month, one
// or two digits), %Y (four-digit year), %y (two-digit year), %b (English month name, its first
// three letters or in full) or %% (a percent sign); any other character stands for itself. It
// must name the day, the month and a year once each. "" when it can be used, else why not.
std::string check_date_format(std::string_view format);

// A date in a layout check_date_format accepts: its day number; nullopt when the text does not
// follow the layout or names no date (31.02.1995). A two-digit year is the year of the hundred
// years from two_digit_years on that ends in it, as mm/dd/yy reads it (tool/common/values.h: the
// books' date window gives it). Blanks around the text are ignored.
std::optional<int64_t> parse_date_as(std::string_view text, std::string_view format,
                                     int two_digit_years);

// A whole number that may be negative ("-4"; blanks around allowed, at most 18 digits).
std::optional<int64_t> parse_signed_whole(std::string_view text);

}  // namespace tool
