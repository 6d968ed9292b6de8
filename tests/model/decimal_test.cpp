// Rescaling scaled decimals: one rounding, half away from zero on the exact value, for every
// user (stored fields, pictures, typed values, report totals), and the refusal of results
// beyond 18 digits.
#include "model/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "model/picture.h"
#include "model/variable.h"

namespace model {
namespace {

TEST(Rescale, RoundsTheWholeRestAtOnceHalfAwayFromZero) {
  struct {
    int64_t scaled;
    int from, to;
    int64_t out;
  } const kCases[] = {
      // Digit-by-digit rounding would carry these up: 0.0149 -> 0.015 -> 0.02.
      {149, 4, 2, 1},
      {-149, 4, 2, -1},
      {499, 5, 2, 0},  // 0.00499
      {1449, 3, 1, 14},
      {14999, 4, 0, 1},
      // Halves go away from zero.
      {150, 4, 2, 2},
      {-150, 4, 2, -2},
      {50, 4, 2, 1},
      {-50, 4, 2, -1},
      {25, 1, 0, 3},
      {-25, 1, 0, -3},
      {1250, 2, 0, 13},
      {-1250, 2, 0, -13},
      // Below the half: toward zero, and a negative that rounds to zero is plain zero.
      {1249, 2, 0, 12},
      {-1249, 2, 0, -12},
      {-4, 1, 0, 0},
      {-49, 4, 2, 0},
      // Carries across every digit.
      {9995, 3, 2, 1000},
      {-9995, 3, 2, -1000},
      {99999995, 3, 2, 10000000},
      {99995, 4, 2, 1000},
      // More places, and none changed.
      {12, 0, 2, 1200},
      {-5, 1, 3, -500},
      {1238, 2, 2, 1238},
      {0, 0, 18, 0},
      {999999999999999999, 0, 0, 999999999999999999},
      {std::numeric_limits<int64_t>::min(), 18, 0, -9},
      {std::numeric_limits<int64_t>::max(), 1, 0, 922337203685477581},
  };
  for (const auto& c : kCases) {
    int64_t out = 77;
    ASSERT_TRUE(rescale(c.scaled, c.from, c.to, &out)) << c.scaled << " " << c.from << "->" << c.to;
    EXPECT_EQ(out, c.out) << c.scaled << " " << c.from << "->" << c.to;
  }
}

TEST(Rescale, RefusesResultsBeyondEighteenDigitsAndPlacesOutOfRange) {
  struct {
    int64_t scaled;
    int from, to;
  } const kCases[] = {
      {power_of_ten(16), 0, 2},
      {-power_of_ten(16), 0, 2},
      {power_of_ten(18), 2, 2},
      {std::numeric_limits<int64_t>::max(), 0, 0},
      {1, 0, 19},
      {1, -1, 0},
      {1, 19, 2},
  };
  for (const auto& c : kCases) {
    int64_t out = 77;
    EXPECT_FALSE(rescale(c.scaled, c.from, c.to, &out))
        << c.scaled << " " << c.from << "->" << c.to;
    EXPECT_EQ(out, 77);
  }
  int64_t out = 0;
  ASSERT_TRUE(rescale(power_of_ten(16) - 1, 0, 2, &out));
  EXPECT_EQ(out, power_of_ten(18) - 100);
}

TEST(Rescale, PicturesShowAVariableRoundedOnce) {
  struct {
    Picture picture;
    int64_t scaled;
    int decimals;
    const char* shown;
  } const kCases[] = {
      {amount_picture(), 149, 4, "     0.01"},
      {amount_picture(), -149, 4, "    -0.01"},
      {amount_picture(), 99995, 4, "    10.00"},
      {amount_picture(), 12, 0, "    12.00"},
      {number_picture(3), 1449, 1, "145"},
      {number_picture(3), 14449, 2, "144"},
      // A value that has no 18-digit form at the picture's places fits no picture.
      {amount_picture(), power_of_ten(17), 0, "*********"},
  };
  for (const auto& c : kCases) {
    int64_t value = c.scaled;
    NumberVariable v(&value, c.decimals);
    EXPECT_EQ(format(c.picture, v), c.shown) << c.scaled << "/" << c.decimals;
  }
}

}  // namespace
}  // namespace model
