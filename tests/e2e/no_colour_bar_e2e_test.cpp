// NO_COLOR and the bar of a list: without colours the bar is shown reversed between rows that
// are not, so that it stands out as its colour makes it stand out (the legacy bar, blue on black
// among bright cyan on blue rows, would otherwise be plain among bold rows); it moves with Down.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "data/books.h"
#include "data/date_window.h"
#include "data/records.h"
#include "model/calendar.h"
#include "runtime/files/keyed_file.h"
#include "tests/e2e/tmux_harness.h"

namespace e2e {
namespace {

// Books in dir with the window 1950 and two transactions, of 12.50 and 34.00.
void make_books(const std::string& dir) {
  ASSERT_EQ(data::open_books(runtime::BooksLocation::directory(dir)), "");
  ASSERT_EQ(data::keep_date_window(*data::DateWindow::parse("1950")), "");
  for (const int64_t cents : {1250, 3400}) {
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(model::day_number(2026, 4, 2));
    TRA::TYPE.set_scaled(1);
    TRA::ACCOUNT.set_scaled(100);
    TRA::REFERENCE.set_scaled(cents);
    TRA::AMOUNT.set_scaled(cents);
    TRA::DESC = "Staples";
    runtime::add(TRA::FILE);
    ASSERT_EQ(runtime::errorcode(), 0);
  }
  data::close_books();
  data::place_books(runtime::BooksLocation());
  data::use_date_window(data::DateWindow());
}

// The cell of the first digit of an amount on the screen, as "row col" ({-1, -1}: not there).
std::pair<int, int> where_is(const std::vector<std::vector<StyledCell>>& cells,
                             const std::string& text) {
  for (size_t r = 0; r < cells.size(); ++r) {
    std::string row;
    std::vector<int> column;
    for (size_t c = 0; c < cells[r].size(); ++c) {
      column.insert(column.end(), cells[r][c].ch.size(), static_cast<int>(c));
      row += cells[r][c].ch;
    }
    const size_t at = row.find(text);
    if (at != std::string::npos) return {static_cast<int>(r), column[at]};
  }
  return {-1, -1};
}

TEST(NoColourBarE2e, TheBarIsReversedAndMovesWithDown) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  for (const char* style : {"legacy", "present"}) {
    SCOPED_TRACE(style);
    TmuxHarness tmux;
    make_books(tmux.scratch_dir());
    TmuxHarness::StartOptions options;
    options.env.push_back("NO_COLOR=1");
    ASSERT_TRUE(tmux.start({EXPENSE_BINARY, "--style", style}, options));
    ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("34.00")) << tmux.capture();
    auto cells = tmux.capture_cells();
    const auto first = where_is(cells, "12.50"), second = where_is(cells, "34.00");
    ASSERT_GE(first.first, 0);
    ASSERT_GE(second.first, 0);
    EXPECT_TRUE(cells[first.first][first.second].reverse) << tmux.capture(true);
    EXPECT_FALSE(cells[second.first][second.second].reverse) << tmux.capture(true);
    tmux.send_keys({"Down"});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      cells = tmux.capture_cells();
    } while (!cells[second.first][second.second].reverse &&
             std::chrono::steady_clock::now() < until);
    EXPECT_TRUE(cells[second.first][second.second].reverse) << tmux.capture(true);
    EXPECT_FALSE(cells[first.first][first.second].reverse) << tmux.capture(true);
    tmux.send_keys({"Escape", "Escape"});
    ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
    tmux.send_keys({"Escape"});
    EXPECT_EQ(tmux.wait_exit(), 0);
  }
}

}  // namespace
}  // namespace e2e
