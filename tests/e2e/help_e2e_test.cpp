// The help key in the real program in a real terminal: in books that keep the date window 1950,
// F1 on the half-typed date of a new transaction shows the help of the date, naming the window;
// a key closes it and the terminal shows every cell as before, colours included; the date is
// then finished where it was left.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "data/books.h"
#include "data/date_window.h"
#include "data/records.h"
#include "runtime/files/keyed_file.h"
#include "tests/e2e/tmux_harness.h"

namespace e2e {
namespace {

// Empty books in dir that keep the window 1950.
void make_books(const std::string& dir) {
  ASSERT_EQ(data::open_books(runtime::BooksLocation::directory(dir)), "");
  const std::string why = data::keep_date_window(*data::DateWindow::parse("1950"));
  data::close_books();
  data::place_books(runtime::BooksLocation());
  data::use_date_window(data::DateWindow());
  ASSERT_EQ(why, "");
}

bool same_cells(const std::vector<std::vector<StyledCell>>& a,
                const std::vector<std::vector<StyledCell>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t r = 0; r < a.size(); ++r) {
    if (a[r].size() != b[r].size()) return false;
    for (size_t c = 0; c < a[r].size(); ++c) {
      const StyledCell &x = a[r][c], &y = b[r][c];
      if (x.ch != y.ch || x.fg != y.fg || x.bg != y.bg || x.bold != y.bold || x.blink != y.blink) {
        ADD_FAILURE() << "row " << r + 1 << " column " << c + 1 << " differs";
        return false;
      }
    }
  }
  return true;
}

// Waits until the text is gone from the screen, at most a few seconds.
bool wait_gone(const TmuxHarness& tmux, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    if (tmux.capture().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(HelpE2e, F1OnTheDateShowsTheWindowAndAKeyPutsTheScreenBack) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;
  make_books(tmux.scratch_dir());
  ASSERT_TRUE(tmux.start({EXPENSE_BINARY}));
  ASSERT_TRUE(tmux.wait_for("F1               help on any screen")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
  tmux.send_keys({"Enter"});  // Enter Expenses: the empty table offers a new transaction
  ASSERT_TRUE(tmux.wait_for("Record will be Added")) << tmux.capture();
  const std::string date_line = "Date:" + std::string(15, ' ');
  tmux.send_text("12/2");
  ASSERT_TRUE(tmux.wait_for(date_line + "12/2 ")) << tmux.capture();
  const auto before = tmux.capture_cells();

  tmux.send_keys({"F1"});
  ASSERT_TRUE(tmux.wait_for("date window 1950")) << tmux.capture();
  EXPECT_TRUE(tmux.wait_for("From 01/01/1950 to 12/31/2049")) << tmux.capture();
  tmux.send_text("5");
  ASSERT_TRUE(wait_gone(tmux, "date window 1950")) << tmux.capture();
  EXPECT_TRUE(same_cells(tmux.capture_cells(), before)) << tmux.capture();

  tmux.send_text("2/26");
  ASSERT_TRUE(tmux.wait_for(date_line + "12/22/26")) << tmux.capture();
  tmux.send_keys({"C-q"});  // leaves the form, and the table that is still empty
  ASSERT_TRUE(tmux.wait_for("Enter Expenses")) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for("Please press ENTER to continue")) << tmux.capture();
  tmux.send_keys({"Escape"});
  EXPECT_EQ(tmux.wait_exit(), 0);
}

}  // namespace
}  // namespace e2e
