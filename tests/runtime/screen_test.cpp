// Blanking and scrolling rectangles of the screen, the default colour, the beep and the clock.
#include "runtime/screen/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/screen/window.h"
#include "tests/support/program_test.h"

namespace runtime {
namespace {

class ScreenTest : public testing_support::ProgramTest {
 protected:
  // Rows 1 ... 6 at column 1 read "r1" ... "r6".
  void number_rows() {
    for (int r = 1; r <= 6; ++r) {
      auto& cells = const_cast<Frame&>(screen()).cells;
      cells[r - 1][0] = Cell{'r', 0x1E};
      cells[r - 1][1] = Cell{static_cast<uint8_t>('0' + r), 0x1E};
    }
  }
  std::string column() const {
    std::string out;
    for (int r = 1; r <= 6; ++r) out += row_text(r, 2, 1);
    return out;
  }
};

TEST_F(ScreenTest, BlankUsesTheDefaultColourOrTheWindows) {
  set_default_colour(0x07);
  blank();
  EXPECT_EQ(attr_at(25, 80), 0x07);
  reset_default_colour();
  const model::ScreenDef def{5, 10, 1, 1, 0x1B, {model::text(1, 1, "abc")}};
  Window w(def);
  blank(1, 2, 1, 1);
  EXPECT_EQ(row_text(1, 1, 3), "a c");
  EXPECT_EQ(attr_at(1, 2), 0x1B);
  set_default_colour(0x4F);
  blank(1, 3, 1, 100);  // cut at the screen's edge
  EXPECT_EQ(attr_at(1, 80), 0x4F);
}

TEST_F(ScreenTest, ScrollByLines) {
  struct {
    int n;
    const char* after;  // rows 1 ... 6 after scrolling rows 2 ... 5
  } const kCases[] = {
      {1, "1345 6"},  {2, "145  6"},   {-1, "1 2346"}, {-2, "1  236"}, {0, "1345 6"},
      {30, "1345 6"}, {-30, "1345 6"}, {4, "1    6"},  {9, "1    6"},
  };
  for (const auto& c : kCases) {
    reset_screen_state();
    number_rows();
    scroll(2, 1, 4, 2, c.n);
    EXPECT_EQ(column(), c.after) << c.n;
  }
  EXPECT_EQ(attr_at(5, 1), 0x07);  // lines that enter are blank in the blank colour
}

TEST_F(ScreenTest, BeepAndClock) {
  beep();
  beep(440, 5);
  EXPECT_EQ(terminal_.beeps(), (std::vector<testing_support::Beep>{{150, 16}, {440, 5}}));
  clock_.set(72686, 13 * 3600);
  EXPECT_EQ(today(), 72686);
  EXPECT_EQ(time_of_day(), 13 * 3600);
}

}  // namespace
}  // namespace runtime
