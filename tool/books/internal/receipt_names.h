// The date and the amount in the name of a receipt's file, as phone scanners and people write
// them: "2026-12-04 Staples 45.67.pdf", "20261204_45,67.jpg", "Scan 04.12.2026 1.234,56.pdf".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tool {

// What a name says: its day and its amount (in cents, never negative), or why they cannot be
// told (none, or more than one of either that differ).
struct NameReading {
  int64_t day = 0;
  int64_t cents = 0;
  std::string why;  // "" when both were read
};

// Reads a file's name (its extension, such as ".pdf", is no part of the amount).
//  - A date is yyyy-mm-dd with '-', '_' or '.' between its parts, or yyyymmdd (followed by
//    nothing or a time, hhmm or hhmmss, in the same run of digits), or dd.mm.yyyy, or
//    mm-dd-yyyy (or dd-mm-yyyy: the one that names a day; one where both do and differ is
//    unclear, and said); the year 1900 ... 2099, the date one of the calendar.
//  - An amount is a run of digits with a decimal point or comma and two decimals, grouped by
//    thousands or not: 45.67, 45,67, 1,234.56, 1.234,56, 1 234,56 (a space, a no-break space or
//    a narrow one between the groups); a currency sign or code around it is
//    no part of it, and neither is a sign. A time such as 15.30.12 is no amount.
NameReading read_receipt_name(std::string_view name);

}  // namespace tool
