// The date and the amount in a receipt's file name: the forms scanners and people write, the
// extension no part of the amount, a time no amount, and a name that says too little or too
// much told apart.
#include "tool/books/internal/receipt_names.h"

#include <gtest/gtest.h>

#include "data/dates.h"

namespace tool_test {
namespace {

TEST(ReceiptNames, TheDateAndTheAmountInTheUsualForms) {
  const int64_t dec4 = data::day_number(2026, 12, 4);
  const struct {
    const char* name;
    int64_t day;
    int64_t cents;
    const char* why;
  } kCases[] = {
      {"2026-12-04 Staples 45.67.pdf", dec4, 4567, ""},
      {"20261204_45,67.jpg", dec4, 4567, ""},
      {"IMG_20261204_153012 45.67.jpeg", dec4, 4567, ""},  // the time is no amount
      {"Scan 2026_12_04 15.30.12 45.67.pdf", dec4, 4567, ""},
      {"2026.12.04-1,234.56.png", dec4, 123456, ""},
      {"04.12.2026 1.234,56 EUR.pdf", dec4, 123456, ""},
      // Thousands grouped by blanks are read whole, never as the last group alone.
      {"2026-12-04 1 234,56.pdf", dec4, 123456, ""},
      {"2026-12-04 12 345 678.90.pdf", dec4, 1234567890, ""},
      {"2026-12-04 1\xC2\xA0"
       "234,56 €.pdf",
       dec4, 123456, ""},
      {"2026-12-04 1\xE2\x80\xAF"
       "234,56.pdf",
       dec4, 123456, ""},
      {"2026-12-04 Page 2 45.67.pdf", dec4, 4567, ""},                 // two digits after: no group
      {"2026-12-04 1 234.567,89.pdf", 0, 0, "no amount in the name"},  // blanks and dots both
      {"4.12.2026 Taxi 12,00.pdf", dec4, 1200, ""},
      {"03-20-2026 176.17.pdf", data::day_number(2026, 3, 20), 17617, ""},  // United States
      {"Taxi 3-20-2026 45.67.pdf", data::day_number(2026, 3, 20), 4567, ""},
      {"20-03-2026 176.17.pdf", data::day_number(2026, 3, 20), 17617, ""},  // elsewhere
      {"04-12-2026 45.67.pdf", 0, 0, "the date 04-12-2026 may be 2026-04-12 or 2026-12-04"},
      {"04-04-2026 45.67.pdf", data::day_number(2026, 4, 4), 4567, ""},
      {"$45.67 on 2026-12-04", dec4, 4567, ""},        // no extension: the decimals stay
      {"2026-12-04 45.67 45.67.pdf", dec4, 4567, ""},  // said twice alike
      {"Staples 45.67.pdf", 0, 0, "no date in the name"},
      {"2026-12-04 Staples.pdf", 0, 0, "no amount in the name"},
      {"2026-12-04 Staples 45.pdf", 0, 0, "no amount in the name"},  // whole numbers are not
      {"2026-02-30 45.67.pdf", 0, 0, "no date in the name"},         // no such day
      {"2026-12-04 2026-12-05 45.67.pdf", 0, 0,
       "more than one date in the name (2026-12-04, 2026-12-05)"},
      {"2026-12-04 12.00 45.67.pdf", 0, 0, "more than one amount in the name (12.00, 45.67)"},
      {"2026-12-04 1,23,45.67.pdf", 0, 0, "no amount in the name"},  // no thousands' grouping
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const tool::NameReading r = tool::read_receipt_name(c.name);
    EXPECT_EQ(r.why, c.why);
    if (r.why.empty()) {
      EXPECT_EQ(r.day, c.day);
      EXPECT_EQ(r.cents, c.cents);
    }
  }
}

}  // namespace
}  // namespace tool_test
