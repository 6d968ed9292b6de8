// The report viewer in the real program in a real terminal: started with --printer view and a
// second printer, the user prints the detailed report from the report menu, sees it in the
// viewer, goes to its second page, searches, prints a copy with p and closes the viewer with
// Esc: the report menu is back as it was, cell for cell and colour for colour, and the copy
// holds the two pages of the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "data/records.h"
#include "model/calendar.h"
#include "runtime/files/keyed_file.h"
#include "tests/e2e/tmux_harness.h"

namespace e2e {
namespace {

// The books in dir: one account with 80 transactions in March 1991, two printed pages.
void make_books(const std::string& dir) {
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) runtime::create(*f);
  runtime::clear(ACC::FILE);
  ACC::ACCT_NUMBER.set_scaled(110);
  ACC::ACCT_DESC = "Travel";
  runtime::add(ACC::FILE);
  for (int i = 0; i < 80; ++i) {
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(model::day_number(1991, 3, 1 + i % 28));
    TRA::TYPE.set_scaled(1);
    TRA::REFERENCE.set_scaled(i + 1);
    TRA::ACCOUNT.set_scaled(110);
    TRA::AMOUNT.set_scaled(250);
    TRA::DESC = i == 27 ? "Parking" : "Train";  // on the second page
    runtime::add(TRA::FILE);
  }
  const int code = runtime::errorcode();
  runtime::close_all_files();
  std::filesystem::current_path(old);
  ASSERT_EQ(code, 0) << runtime::last_error_detail();
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool same_cells(const std::vector<std::vector<StyledCell>>& a,
                const std::vector<std::vector<StyledCell>>& b, std::string* where) {
  if (a.size() != b.size()) {
    *where = "the number of rows";
    return false;
  }
  for (size_t r = 0; r < a.size(); ++r) {
    if (a[r].size() != b[r].size()) {
      *where = "the length of row " + std::to_string(r + 1);
      return false;
    }
    for (size_t c = 0; c < a[r].size(); ++c) {
      const StyledCell &x = a[r][c], &y = b[r][c];
      if (x.ch != y.ch || x.fg != y.fg || x.bg != y.bg || x.bold != y.bold || x.blink != y.blink) {
        *where = "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1);
        return false;
      }
    }
  }
  return true;
}

TEST(ViewerE2e, PrintsToTheViewerAndEscGivesBackTheReportMenu) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;
  make_books(tmux.scratch_dir());
  const std::string copy = tmux.scratch_dir() + "/COPY.TXT";
  ASSERT_TRUE(tmux.start({EXPENSE_BINARY, "--printer", "view", "--printer-also", copy}));
  ASSERT_TRUE(tmux.wait_for("Please press ENTER to continue")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
  tmux.send_keys({"r"});
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("REPORT MENU")) << tmux.capture();
  tmux.send_text("03/01/91");
  tmux.send_text("03/31/91");
  ASSERT_TRUE(tmux.wait_for("Ending Date:     3/31/91")) << tmux.capture();
  const auto menu = tmux.capture_cells();

  tmux.send_keys({"Enter"});  // "Detailed Expense Report"
  ASSERT_TRUE(tmux.wait_for("Page 1 of 2   Line 1")) << tmux.capture();
  EXPECT_NE(tmux.capture().find(" Detailed Expense Report"), std::string::npos);
  EXPECT_NE(tmux.capture().find("Expense Summary for  3/01/91 thru  3/31/91"), std::string::npos);
  EXPECT_NE(tmux.capture().find("Esc close"), std::string::npos);
  tmux.send_keys({"C-NPage"});
  ASSERT_TRUE(tmux.wait_for("Page 2 of 2   Line 1")) << tmux.capture();
  EXPECT_TRUE(tmux.wait_for("Page:   2")) << tmux.capture();
  tmux.send_keys({"Home"});
  ASSERT_TRUE(tmux.wait_for("Page 1 of 2   Line 1")) << tmux.capture();
  tmux.send_text("/parking");
  ASSERT_TRUE(tmux.wait_for("Find: parking")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("Found on page 2, line")) << tmux.capture();
  tmux.send_keys({"p"});
  ASSERT_TRUE(tmux.wait_for("Sent to PRINTER " + copy)) << tmux.capture();

  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for("REPORT MENU")) << tmux.capture();
  std::string where;
  bool same = false;
  for (int tries = 0; tries < 50 && !same; ++tries) {  // until tmux has drawn all of it
    same = same_cells(tmux.capture_cells(), menu, &where);
    if (!same) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(same) << "differs at " << where << "\n" << tmux.capture();

  tmux.send_keys({"C-q"});  // Ctrl-Esc: back to the main menu
  ASSERT_TRUE(tmux.wait_for("Enter Expenses")) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for("Please press ENTER to continue")) << tmux.capture();
  tmux.send_keys({"Escape"});
  EXPECT_EQ(tmux.wait_exit(), 0);

  const std::string printed = read_file(copy);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2 * 66);
  EXPECT_EQ(printed.rfind("\r\n\n\n\r", 0), 0u);
  EXPECT_NE(printed.find("Parking"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(tmux.scratch_dir() + "/PRINTOUT.TXT"));
}

}  // namespace
}  // namespace e2e
