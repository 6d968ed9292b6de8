// The years a two-digit year names when a date is typed into a date field: the hundred years
// from a first year on (1900 at start: 89 is 1989). The books decide it (their date window) and
// set it whenever they are opened; the field editor reads every date typed through it, and so
// does moving screen contents into variables.
#pragma once

namespace runtime {

// The first of the hundred years a typed two-digit year may name (1801 ... 2000; other values
// are kept within that range).
void set_two_digit_years(int first_year);
int two_digit_years();

}  // namespace runtime
