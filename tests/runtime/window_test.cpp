// Opening windows from screen definitions: painting order and colours, repeat groups,
// transparent cells, the window stack, and showing and moving field values.
#include "runtime/screen/window.h"

#include <gtest/gtest.h>

#include "model/calendar.h"
#include "runtime/screen/screen.h"
#include "tests/support/program_test.h"
#include "tests/support/test_variables.h"

namespace runtime {
namespace {

using namespace model;
using testing_support::Number;
using testing_support::TextVariable;

// Adds nothing to its base; it only groups the tests below under one suite name.
class WindowTest : public testing_support::ProgramTest {};

// A frame copy to compare whole screens.
bool same_cells(const Frame& a, const Frame& b) {
  // Stops at the first cell that differs, so a false result says that the screens differ but not
  // where.
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c)
      if (!(a.cells[r][c] == b.cells[r][c])) return false;
  return true;
}

TEST_F(WindowTest, FillsTheWindowAndPaintsColourAreasInOrder) {
  // The numbers are height 5, width 10, top row 3, left column 4 and the fill colour. Elements
  // count from 1 inside the window, so the first area covers screen rows 3 to 4, columns 4 to 7,
  // and the second rows 4 to 5, columns 5 to 6.
  const ScreenDef def{5,
                      10,
                      3,
                      4,
                      0x1B,
                      {
                          colour_area(1, 1, 2, 4, 0x40),
                          colour_area(2, 2, 2, 2, 0x0E),  // a later area wins where they overlap
                      }};
  Window w(def);
  EXPECT_EQ(attr_at(3, 4), 0x40);
  EXPECT_EQ(attr_at(4, 5), 0x0E);
  EXPECT_EQ(attr_at(5, 6), 0x0E);
  // Window row 3, column 4 lies outside both areas, so the window's own fill shows.
  EXPECT_EQ(attr_at(5, 7), 0x1B);
  EXPECT_EQ(attr_at(7, 13), 0x1B);  // last cell of the window
  EXPECT_EQ(attr_at(8, 13), 0x07);  // below it: the screen as it was
  // The right edge is column 4 + 10 - 1 = 13, so column 14 must keep the screen's colour.
  EXPECT_EQ(attr_at(3, 14), 0x07);
  EXPECT_EQ(row_text(3, 4, 10), std::string(10, ' '));
}

TEST_F(WindowTest, ElementColoursComeFromTheirFirstCell) {
  TextVariable message(6, "HELLO");
  const ScreenDef def{3,
                      20,
                      1,
                      1,
                      0x13,
                      {
                          colour_area(1, 1, 1, 2, 0x04),
                          text(1, 1, "▒▒▒▒▒▒"),  // wider than its area: all of it red on black
                          message_area(2, 1, 6, &message).bright(),
                          text(3, 1, "blink").blinking().swapped(),
                      }};
  Window w(def);
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(attr_at(1, c), 0x04) << c;
  EXPECT_EQ(attr_at(1, 7), 0x13);
  EXPECT_EQ(row_text(2, 1, 6), "HELLO ");
  // Bright adds 0x08 to the window's fill: 0x13 becomes 0x1B.
  EXPECT_EQ(attr_at(2, 1), 0x1B);
  // Swapping turns 0x13 into 0x31, and blinking adds 0x80, which gives 0xB1.
  EXPECT_EQ(attr_at(3, 1), 0xB1);
}

TEST_F(WindowTest, RepeatGroupDrawsEveryCopyAndTransparentCellsKeepWhatIsBeneath) {
  // A frame of 24 rows: the side repeated 22 times, over a panel drawn first.
  const ScreenDef def{24,
                      20,
                      2,
                      2,
                      0x1B,
                      {
                          colour_area(3, 5, 1, 6, 0x04),
                          text(3, 5, "PANEL!"),
                          text(1, 1, "╔" + repeat(18, "═") + "╗"),
                          repeat_group(2, 1, 22),
                          text(2, 1, "║" + repeat(18, "·") + "║").repeated_by(4),
                          text(24, 1, "╚" + repeat(18, "═") + "╝"),
                      }};
  Window w(def);
  // The group starts at window row 2, which is screen row 3, and its 22 copies end at row 24, just
  // above the bottom border.
  for (int r = 3; r <= 24; ++r) {
    EXPECT_EQ(row_utf8(r, 2, 1), "║") << r;
    EXPECT_EQ(row_utf8(r, 21, 1), "║") << r;
    EXPECT_EQ(attr_at(r, 21), 0x1B);
  }
  EXPECT_EQ(row_utf8(2, 2, 20), "╔" + repeat(18, "═") + "╗");
  EXPECT_EQ(row_utf8(25, 2, 20), "╚" + repeat(18, "═") + "╝");
  EXPECT_EQ(row_text(4, 6, 6), "PANEL!");  // window row 3 is repeated copy 2
  EXPECT_EQ(attr_at(4, 6), 0x04);
  // The side's text holds dots here, but they are transparent: with only the fill beneath, the
  // cells stay blank.
  EXPECT_EQ(row_text(5, 3, 18), std::string(18, ' '));
}

TEST_F(WindowTest, RepeatCopiesGoDownFirstAndKeepWhatWasShownLast) {
  Number value(7);
  // The group makes 2 by 2 copies, 3 rows and 10 columns apart. repeated_by(1) names the group by
  // its place in this list, counted from 1.
  const ScreenDef def{10,
                      20,
                      1,
                      1,
                      0x10,
                      {
                          repeat_group(2, 2, 2, 2, 3, 10),
                          display(2, 2, number_picture(2), &value).repeated_by(1),
                      }};
  Window w(def);
  // Copies 1 and 2 in the first column (rows 2 and 5), then 3 and 4 in the second.
  for (auto [r, c] : {std::pair{2, 2}, {5, 2}, {2, 12}, {5, 12}})
    EXPECT_EQ(row_text(r, c, 2), "07");
  value.set(42);
  // Draws element 2 in copy 3 alone. The copies share one variable, so each shows the value it had
  // when that copy was last drawn.
  show_element(2, 3);
  value.set(13);
  show_element(2, 2);
  EXPECT_EQ(row_text(2, 2, 2), "07");
  EXPECT_EQ(row_text(5, 2, 2), "13");
  EXPECT_EQ(row_text(2, 12, 2), "42");
  show_element(2, 5);  // no such copy: nothing drawn
  EXPECT_EQ(row_text(5, 12, 2), "07");
}

TEST_F(WindowTest, ValuesShowThroughTheirPictures) {
  // An amount is held as a whole number with its count of decimals: 123456 with 2 reads 1,234.56.
  Number date(0), amount(123456, 2), code(7);
  TextVariable desc(10, "Rent");
  const ScreenDef def{5,
                      40,
                      1,
                      1,
                      0x1B,
                      {
                          display(1, 1, date_picture(), &date),
                          entry(2, 1, amount_picture(), &amount),
                          entry(3, 1, number_picture(5), &code),
                          entry(4, 1, text_picture(10), &desc),
                      }};
  Window w(def);
  // A date of zero shows blanks between the slashes, not a day.
  EXPECT_EQ(row_text(1, 1, 8), "  /  /  ");
  EXPECT_EQ(row_text(2, 1, 9), " 1,234.56");
  EXPECT_EQ(row_text(3, 1, 5), "00007");
  EXPECT_EQ(row_text(4, 1, 11), "Rent       ");
  date.set(day_number(1991, 1, 5));
  // Finds the element by the variable it is bound to, so the caller needs no element number.
  show_variable(&date);
  EXPECT_EQ(row_text(1, 1, 8), " 1/05/91");
}

TEST_F(WindowTest, ClosingRestoresExactlyWhatWasBeneath) {
  const ScreenDef a{25, 80, 1, 1, 0x1B, {colour_area(5, 5, 10, 30, 0x31), text(6, 6, "main")}};
  const ScreenDef b{10, 30, 8, 20, 0x4F, {text(1, 1, "second")}};
  // This window covers rows 10 to 14, columns 10 to 59, reaching past both sides of b, so closing
  // it must bring back cells of both a and b.
  const ScreenDef c{5, 50, 10, 10, 0x70, {text(2, 2, "third")}};
  // A copy taken before anything opens, to compare with once every window is closed.
  Frame before = screen();
  {
    Window wa(a);
    Frame after_a = screen();
    {
      Window wb(b);
      Frame after_b = screen();
      open_window(c);  // left open: closing b closes it too
      EXPECT_EQ(window_depth(), 3);
      EXPECT_EQ(row_text(11, 11, 5), "third");
      close_window();
      EXPECT_TRUE(same_cells(screen(), after_b));
      open_window(c);
    }
    // The end of the block destroyed wb, which took c off the stack along with b.
    EXPECT_EQ(window_depth(), 1);
    EXPECT_TRUE(same_cells(screen(), after_a));
  }
  EXPECT_EQ(window_depth(), 0);
  EXPECT_TRUE(same_cells(screen(), before));
}

TEST_F(WindowTest, UpdateFieldsTakesWhatTheScreenShows) {
  Number code(123), amount(0, 2, 7);
  TextVariable desc(8, "old");
  const ScreenDef def{5,
                      40,
                      1,
                      1,
                      0x1B,
                      {
                          place_holder(1, 1),
                          entry(2, 5, number_picture(5), &code),
                          entry(3, 5, amount_picture(), &amount),
                          entry(4, 5, text_picture(8), &desc, {.left_justify = true}),
                      }};
  Window w(def);
  amount.set(-4550);
  desc.set_text("  padded");
  // The place holder counts as field 1, so 3 and 4 are the amount and the description.
  show_fields(3, 4);
  EXPECT_EQ(row_text(3, 5, 9), "   -45.50");
  EXPECT_EQ(row_text(4, 5, 8), "  padded");
  // Cleared without redrawing, so the values found after update_fields can only have come from the
  // screen.
  code.set(0);
  amount.set(0);
  desc.set_text("");
  update_fields();
  EXPECT_EQ(code.value(), 123);
  EXPECT_EQ(amount.value(), -4550);
  // left_justify moves the leading blanks to the end: "  padded" is stored as "padded  ", still 8
  // long.
  EXPECT_EQ(desc.text(), "padded  ");
  EXPECT_EQ(field_count(), 4);
  EXPECT_EQ(field_row(2), 2);
  EXPECT_EQ(field_col(2), 5);
  EXPECT_EQ(field_height(2), 1);
  // A field number past the last gives row 0, which no real field has as rows count from 1.
  EXPECT_EQ(field_row(9), 0);
}

}  // namespace
}  // namespace runtime
