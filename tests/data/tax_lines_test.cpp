// The VAT in an amount paid: gross * rate / (100 + rate), rounded half away from zero to the
// cent, for refunds as for expenses, at the edges of the amounts and rates the books hold.
#include "data/tax_lines.h"

#include <gtest/gtest.h>

namespace {

TEST(VatIn, RoundsEachAmountHalfAwayFromZeroToTheCent) {
  const struct {
    int64_t gross;  // cents
    int64_t rate;   // hundredths of a percent
    int64_t vat;    // cents
  } kCases[] = {
      {11900, 1900, 1900},  // 119.00 at 19 %: exactly 19.00
      {4567, 1900, 729},    // 45.67 at 19 %: 7.2918 ...
      {-1190, 1900, -190},  // a refund holds negative VAT
      {3, 2000, 1},         // 0.03 at 20 %: 0.005, half a cent, away from zero
      {-3, 2000, -1},       // and so for a refund
      {9, 2000, 2},         // 0.015
      {15, 700, 1},         // 0.0098 ...
      {10700, 700, 700},    // 107.00 at 7 %
      {100, 0, 0},          // a rate of 0 %
      {0, 1900, 0},        {9999999, 9999, 4999749},  // 99,999.99 at 99.99 %: 49,997.4949 ...
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(data::vat_in(c.gross, c.rate), c.vat) << c.gross << " at " << c.rate;
  }
}

}  // namespace
