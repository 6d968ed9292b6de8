// The real program in tmux: an account and a type added through File Maintenance and listed in
// their tables; a transaction entered from the main menu, seen in the table with the description
// of its type on the form, its amount changed, and deleted, after which the empty table offers
// the insert form again and Esc leaves it.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tmux_harness.h"

namespace e2e {
namespace {

// Line n (1-based) of the pane.
std::string line(const TmuxHarness& tmux, int n) {
  std::istringstream in(tmux.capture());
  std::string l;
  for (int i = 0; i < n && std::getline(in, l); ++i) {
  }
  return l;
}

// Polls until line n shows every one of the texts. True when it did within a few seconds.
bool wait_line(const TmuxHarness& tmux, int n, const std::vector<std::string>& texts) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    const std::string l = line(tmux, n);
    bool all = true;
    for (const std::string& t : texts) all = all && l.find(t) != std::string::npos;
    if (all) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool wait_gone(const TmuxHarness& tmux, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    if (tmux.capture().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(MaintenanceE2e, AccountTypeAndTransactionThroughTheMenus) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;
  ASSERT_TRUE(tmux.start({EXPENSE_BINARY}));
  ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();

  // File Maintenance, Expense Accounts: the empty file opens the account form at once.
  tmux.send_keys({"f", "Enter"});
  ASSERT_TRUE(tmux.wait_for("FILE MAINTENANCE MENU")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("Record will be Added")) << tmux.capture();
  tmux.send_text("100");
  tmux.send_keys({"Enter"});
  tmux.send_text("Travel");
  tmux.send_keys({"Enter"});
  // The table (window row 5 is screen row 11) lists the new account under the bar.
  ASSERT_TRUE(wait_line(tmux, 11, {"00100", "Travel"})) << tmux.capture();
  tmux.send_keys({"IC"});  // Ins: a second account
  ASSERT_TRUE(tmux.wait_for("Record will be Added")) << tmux.capture();
  tmux.send_text("200");
  tmux.send_keys({"Enter"});
  tmux.send_text("Office");
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(wait_line(tmux, 12, {"00200", "Office"})) << tmux.capture();
  EXPECT_TRUE(wait_line(tmux, 11, {"00100", "Travel"})) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(wait_gone(tmux, "to Delete")) << tmux.capture();

  // Transaction Types, likewise; the type table's first row is screen row 14.
  tmux.send_keys({"Down", "Enter"});
  ASSERT_TRUE(tmux.wait_for("Record will be Added")) << tmux.capture();
  tmux.send_text("1");
  tmux.send_keys({"Enter"});
  tmux.send_text("Cash");
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(wait_line(tmux, 14, {"01", "Cash"})) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(wait_gone(tmux, "to Delete")) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(wait_gone(tmux, "FILE MAINTENANCE MENU")) << tmux.capture();

  // Enter Expenses: the empty file opens the transaction form at once.
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("Expense Transaction")) << tmux.capture();
  ASSERT_TRUE(tmux.wait_for("Record will be Added")) << tmux.capture();
  tmux.send_text("01/15/95");  // complete when full
  tmux.send_text("1");
  tmux.send_keys({"Enter"});
  // The type's description beside its code (form row 8 is screen row 13).
  ASSERT_TRUE(wait_line(tmux, 13, {"Transaction Type:", "01", "Cash"})) << tmux.capture();
  tmux.send_text("100");
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(wait_line(tmux, 15, {"Expense Account:", "00100", "Travel"})) << tmux.capture();
  tmux.send_text("5");
  tmux.send_keys({"Enter"});
  tmux.send_text("1234.56");
  tmux.send_keys({"Enter"});
  tmux.send_text("Taxi");
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(wait_gone(tmux, "Record will be Added")) << tmux.capture();
  ASSERT_TRUE(wait_line(tmux, 11, {"1/15/95", "01", "00005", "1,234.56"})) << tmux.capture();

  // Enter on the bar: change only the amount.
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("Record will be Changed")) << tmux.capture();
  tmux.send_keys({"Enter", "Enter", "Enter", "Enter"});
  tmux.send_text("99.99");
  tmux.send_keys({"Enter", "Enter"});
  ASSERT_TRUE(wait_gone(tmux, "Record will be Changed")) << tmux.capture();
  ASSERT_TRUE(wait_line(tmux, 11, {"1/15/95", "00005", "99.99"})) << tmux.capture();
  EXPECT_EQ(line(tmux, 11).find("1,234.56"), std::string::npos);

  // Del and Enter: the file is empty again, so the table offers the insert form at once;
  // leaving it with Esc leaves the table too, back to the main menu.
  tmux.send_keys({"DC"});
  ASSERT_TRUE(tmux.wait_for("Press Enter to Delete")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("Record will be Added")) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(wait_gone(tmux, "Expense Transaction")) << tmux.capture();
  EXPECT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
  tmux.send_keys({"Escape"});
  EXPECT_EQ(tmux.wait_exit(), 0);
}

}  // namespace
}  // namespace e2e
