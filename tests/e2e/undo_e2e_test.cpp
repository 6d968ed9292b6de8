// Ctrl-Z through the real program in tmux, the byte 0x1A as a terminal sends it: in the present
// style the list of transactions names the change made in this run in a box and takes it back on
// Enter; in the legacy style the key has no code, the screen stays as it was.
#include <gtest/gtest.h>

#include <string>

#include "data/books.h"
#include "data/date_window.h"
#include "data/records.h"
#include "model/calendar.h"
#include "runtime/files/keyed_file.h"
#include "tests/e2e/tmux_harness.h"

namespace e2e {
namespace {

// Books in dir with the window 1950, type 1, account 100 and one transaction of 12.50.
void make_books(const std::string& dir) {
  ASSERT_EQ(data::open_books(runtime::BooksLocation::directory(dir)), "");
  ASSERT_EQ(data::keep_date_window(*data::DateWindow::parse("1950")), "");
  ACC::ACCT_NUMBER.set_scaled(100);
  ACC::ACCT_DESC = "Office";
  runtime::add(ACC::FILE);
  TYP::KEY.set_scaled(1);
  TYP::DESCRIPTION = "Cash";
  runtime::add(TYP::FILE);
  runtime::clear(TRA::FILE);
  TRA::DATE.set_scaled(model::day_number(2026, 4, 2));
  TRA::TYPE.set_scaled(1);
  TRA::ACCOUNT.set_scaled(100);
  TRA::REFERENCE.set_scaled(1);
  TRA::AMOUNT.set_scaled(1250);
  TRA::DESC = "Staples";
  runtime::add(TRA::FILE);
  ASSERT_EQ(runtime::errorcode(), 0);
  data::close_books();
  data::place_books(runtime::BooksLocation());
  data::use_date_window(data::DateWindow());
}

// Starts the program in a style and changes the amount of the one transaction to 99.00.
void change_the_amount(TmuxHarness& tmux, const char* style) {
  make_books(tmux.scratch_dir());
  ASSERT_TRUE(tmux.start({EXPENSE_BINARY, "--style", style}));
  ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("12.50")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("Record will be Changed")) << tmux.capture();
  tmux.send_keys({"Enter", "Enter", "Enter", "Enter"});
  tmux.send_text("99");
  tmux.send_keys({"Enter"});
  tmux.send_bytes("\x13");  // Ctrl-S: the whole form accepted
  ASSERT_TRUE(tmux.wait_for("99.00")) << tmux.capture();
}

TEST(UndoE2e, CtrlZTakesTheChangeBackInThePresentStyle) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;
  change_the_amount(tmux, "present");
  tmux.send_bytes("\x1a");
  ASSERT_TRUE(tmux.wait_for("Enter: undo   Esc: leave it")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("Change the transaction back?"), std::string::npos)
      << tmux.capture();
  EXPECT_NE(tmux.capture().find("Amount 99.00 goes back to 12.50."), std::string::npos)
      << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("12.50")) << tmux.capture();
  EXPECT_TRUE(tmux.wait_for("Taken back: your change of ")) << tmux.capture();
  EXPECT_EQ(tmux.capture().find("99.00"), std::string::npos) << tmux.capture();
}

TEST(UndoE2e, CtrlZHasNoCodeInTheLegacyStyle) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;
  change_the_amount(tmux, "legacy");
  // Had Ctrl-Z opened a box, Enter would answer it; the key has no code, and Enter opens the
  // form of the transaction under the bar, changed as it was.
  tmux.send_bytes("\x1a");
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("Record will be Changed")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("99.00"), std::string::npos) << tmux.capture();
  EXPECT_EQ(tmux.capture().find("Undo"), std::string::npos) << tmux.capture();
}

}  // namespace
}  // namespace e2e
