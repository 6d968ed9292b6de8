// The real program in a real terminal emulator: started in tmux at 80x25 in an empty directory,
// it creates its three data files, shows the title screen, and is walked to the main menu, into
// the file maintenance menu, out of it with Ctrl-Q (the stand-in for Ctrl-Esc), back to the
// title with Esc and out of the program with Esc: status 0 and the terminal as it was found.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/e2e/tmux_harness.h"

namespace e2e {
namespace {

constexpr char kTitlePrompt[] = "Please press ENTER to continue or ESC to quit to DOS";
constexpr char kMainMenu[] = "M A I N    M E N U";
constexpr char kFileMenu[] = "FILE MAINTENANCE MENU";

// Polls the pane until it no longer shows `text`. True when it went within a few seconds.
bool wait_gone(const TmuxHarness& tmux, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    if (tmux.capture().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(ExpenseE2e, WalksTitleMainMenuAndSubmenuAndEndsRestoringTheTerminal) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;
  ASSERT_TRUE(tmux.start({EXPENSE_BINARY}));
  ASSERT_TRUE(tmux.wait_for(kTitlePrompt)) << tmux.capture();
  ASSERT_EQ(tmux.display("#{pane_width}x#{pane_height}"), "80x25");
  for (const char* name : {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT"})
    EXPECT_TRUE(std::filesystem::is_regular_file(tmux.scratch_dir() + "/" + name)) << name;
  EXPECT_TRUE(tmux.wait_for("VNX Expense Reporting System"));
  // "ENTER" on the title's prompt line (screen row 24, column 28) waits highlighted: yellow on
  // blue, where the VGA yellow is the terminal's bright colour 3 + 8 and VGA blue is colour 4.
  const auto cells = tmux.capture_cells();
  ASSERT_GE(cells.size(), 24u);
  ASSERT_GE(cells[23].size(), 28u);
  EXPECT_EQ(cells[23][27].ch, "E");
  EXPECT_EQ(cells[23][27].fg, 11);
  EXPECT_EQ(cells[23][27].bg, 4);

  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for(kMainMenu)) << tmux.capture();
  tmux.send_keys({"f"});
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for(kFileMenu)) << tmux.capture();
  tmux.send_keys({"C-q"});  // Ctrl-Esc: back one level, to the main menu
  ASSERT_TRUE(wait_gone(tmux, kFileMenu)) << tmux.capture();
  EXPECT_TRUE(tmux.wait_for(kMainMenu)) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(wait_gone(tmux, kMainMenu)) << tmux.capture();
  EXPECT_TRUE(tmux.wait_for(kTitlePrompt)) << tmux.capture();
  tmux.send_keys({"Escape"});

  EXPECT_EQ(tmux.wait_exit(), 0);
  EXPECT_TRUE(tmux.wait_display("#{alternate_on}", "0"));
  EXPECT_TRUE(tmux.wait_display("#{cursor_flag}", "1"));
}

}  // namespace
}  // namespace e2e
