// Receipts and cleared marks through the real programs in tmux: receipts attached and a
// statement reconciled with expense-tool, then the present style's list of transactions marks
// the transaction that holds a receipt and those no statement confirmed, F6 lists the
// receipts and Enter opens one with $EXPENSE_VIEWER; the legacy list shows no mark and beeps at
// F6, as it always did.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_books.h"
#include "tests/e2e/tmux_harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Books in dir with the window 1950, account 100 and 200, types 1 and 2, and three transactions:
// Staples (type 2) and Hilton (type 1), Office Depot (type 2).
void make_books(const std::string& dir) {
  make_books_of(dir, "Card",
                {{2026, 4, 2, 2, 100, 1, 18900, "Staples"},
                 {2026, 4, 9, 1, 200, 2, 41250, "Hilton Chicago"},
                 {2026, 4, 14, 2, 100, 3, 123456, "Office Depot"}});
}

// Runs expense-tool on the books of dir; its exit status.
int tool(const std::string& dir, const std::vector<std::string>& args) {
  std::string command = shell_quote(std::string(EXPENSE_BUILD_DIR) + "/tool/expense-tool");
  for (const std::string& a : args) command += " " + shell_quote(a);
  command += " --dir " + shell_quote(dir) + " > /dev/null 2>&1";
  return std::system(command.c_str());
}

// A receipt for Staples, and a statement of the card that confirms Office Depot.
void attach_and_reconcile(const std::string& dir) {
  std::ofstream(dir + "/staples.pdf") << "%PDF staples";
  ASSERT_EQ(tool(dir, {"receipt", "add", dir + "/staples.pdf", "--date", "2026-04-02", "--type",
                       "2", "--account", "100"}),
            0);
  std::ofstream(dir + "/april.csv")
      << "date,amount,description\n2026-04-14,-1234.56,OFFICE DEPOT\n";
  ASSERT_EQ(tool(dir, {"reconcile", dir + "/april.csv", "--type", "2", "--mark"}), 0);
}

void open_transactions(TmuxHarness& tmux, const char* style,
                       const std::vector<std::string>& env = {"LC_ALL=C.UTF-8"}) {
  TmuxHarness::StartOptions options;
  options.env = env;
  ASSERT_TRUE(tmux.start({EXPENSE_BINARY, "--style", style}, options));
  ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("to Delete")) << tmux.capture();
}

// The characters of screen row `row` (1-based), columns from ... to (1-based), as UTF-8.
std::string cells(const TmuxHarness& tmux, int row, int from, int to) {
  const auto all = tmux.capture_cells();
  std::string text;
  for (int c = from; c <= to; ++c)
    text += all[static_cast<size_t>(row - 1)][static_cast<size_t>(c - 1)].ch;
  return text;
}

TEST(ReceiptsE2e, ThePresentListMarksReceiptsAndWhatNoStatementConfirmedAndF6OpensOne) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;
  make_books(tmux.scratch_dir());
  attach_and_reconcile(tmux.scratch_dir());
  const std::string viewer = tmux.scratch_dir() + "/viewer";
  const std::string got = tmux.scratch_dir() + "/got";
  std::ofstream(viewer) << "#!/bin/sh\ncp \"$1\" " << got << ".tmp && mv " << got << ".tmp " << got
                        << "\n";
  fs::permissions(viewer, fs::perms::owner_all);
  open_transactions(tmux, "present",
                    {"LC_ALL=C.UTF-8", "EXPENSE_VIEWER=" + viewer, "TMPDIR=" + tmux.scratch_dir()});
  ASSERT_TRUE(tmux.wait_for("Office Depot")) << tmux.capture();
  // Rows 11, 12 and 13: Staples (a receipt, not confirmed), Hilton (cash, a type no statement
  // was reconciled against: no mark), Office Depot (confirmed by the statement).
  EXPECT_EQ(cells(tmux, 11, 74, 76), "■ ?") << tmux.capture();
  EXPECT_EQ(cells(tmux, 12, 74, 76), "   ") << tmux.capture();
  EXPECT_EQ(cells(tmux, 13, 74, 76), "   ") << tmux.capture();
  EXPECT_NE(tmux.capture().find("F6 for Receipts"), std::string::npos) << tmux.capture();

  tmux.send_keys({"F6"});
  ASSERT_TRUE(tmux.wait_for("Receipts   ")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("staples.pdf"), std::string::npos) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("Opened with viewer:")) << tmux.capture();
  for (int i = 0; i < 300 && !fs::exists(got); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::stringstream bytes;
  bytes << std::ifstream(got).rdbuf();
  EXPECT_EQ(bytes.str(), "%PDF staples");
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for("F6 for Receipts")) << tmux.capture();
  // A transaction without a receipt says so.
  tmux.send_keys({"Down", "F6"});
  EXPECT_TRUE(tmux.wait_for("No receipt is attached to this transaction")) << tmux.capture();
}

TEST(ReceiptsE2e, TheLegacyListShowsNoMarkAndF6DoesNothing) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;
  make_books(tmux.scratch_dir());
  attach_and_reconcile(tmux.scratch_dir());
  open_transactions(tmux, "legacy");
  ASSERT_TRUE(tmux.wait_for("1,234.56")) << tmux.capture();
  const std::string before = tmux.capture();
  EXPECT_EQ(before.find("■"), std::string::npos) << before;
  EXPECT_EQ(before.find("Receipts"), std::string::npos) << before;
  tmux.send_keys({"F6"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(tmux.capture(), before);
}

}  // namespace
}  // namespace e2e
