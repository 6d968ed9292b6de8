// The real program in a real terminal emulator: started in tmux at 80x25 in an empty directory,
// it creates its three data files, shows the title screen, and is walked to the main menu, into
// the file maintenance menu, out of it with Ctrl-Q (the stand-in for Ctrl-Esc), back to the
// title with Esc and out of the program with Esc: status 0 and the terminal as it was found.
#include <gtest/gtest.h>
#include <signal.h>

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

// NO_COLOR set and not empty: no cell has a colour, and the menu's current item still stands out
// (shown plain among items shown reversed, as on a terminal without colours). Set but empty, it
// changes nothing.
TEST(ExpenseE2e, NoColorDrawsWithoutColours) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  struct {
    const char* setting;
    bool coloured;
  } const kCases[] = {{"NO_COLOR=1", false}, {"NO_COLOR=", true}};
  // The first cell of each main menu item: Enter Expenses, File Maintenance, Reports Menu,
  // Utility Menu, Quit (rows and columns from 0).
  const int kItems[][2] = {{10, 34}, {12, 33}, {14, 35}, {16, 35}, {20, 39}};
  auto coloured_cells = [](const std::vector<std::vector<StyledCell>>& cells) {
    int n = 0;
    for (const auto& row : cells)
      for (const StyledCell& cell : row) n += cell.fg != -1 || cell.bg != -1;
    return n;
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.setting);
    TmuxHarness tmux;
    TmuxHarness::StartOptions options;
    options.env.push_back(c.setting);
    ASSERT_TRUE(tmux.start({EXPENSE_BINARY}, options));
    ASSERT_TRUE(tmux.wait_for(kTitlePrompt)) << tmux.capture();
    auto cells = tmux.capture_cells();
    ASSERT_GE(cells.size(), 24u);
    ASSERT_GE(cells[23].size(), 28u);
    EXPECT_EQ(cells[23][27].ch, "E");
    if (c.coloured) {
      EXPECT_GT(coloured_cells(cells), 0);
      EXPECT_EQ(cells[23][27].fg, 11);
      EXPECT_EQ(cells[23][27].bg, 4);
    } else {
      EXPECT_EQ(coloured_cells(cells), 0) << tmux.capture(true);
      EXPECT_TRUE(cells[23][27].bold);  // yellow: bright
    }
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for(kMainMenu)) << tmux.capture();
    cells = tmux.capture_cells();
    EXPECT_EQ(coloured_cells(cells) > 0, c.coloured) << tmux.capture(true);
    for (int current = 0; current < 2 && !c.coloured; ++current) {
      if (current == 1) {
        // Down: the next item becomes the current one, once the screen has caught up.
        tmux.send_keys({"Down"});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          cells = tmux.capture_cells();
        } while (cells.size() > 12 && cells[12].size() > 33 && cells[12][33].reverse &&
                 std::chrono::steady_clock::now() < until);
      }
      ASSERT_GE(cells.size(), 21u);
      for (int i = 0; i < 5; ++i) {
        ASSERT_GT(cells[kItems[i][0]].size(), static_cast<size_t>(kItems[i][1]));
        EXPECT_EQ(cells[kItems[i][0]][kItems[i][1]].reverse, i != current)
            << "item " << i << " with item " << current << " current";
      }
    }
    tmux.send_keys({"Escape"});
    ASSERT_TRUE(tmux.wait_for(kTitlePrompt)) << tmux.capture();
    tmux.send_keys({"Escape"});
    EXPECT_EQ(tmux.wait_exit(), 0);
  }
}

// A vt100 has no screen of its own for the program and its terminfo strings carry delays
// ("$<50>" after a clear): the program leaves the terminal clear, with no delay shown as text,
// when it ends and when a signal ends it.
TEST(ExpenseE2e, AVt100IsLeftClearWithoutDelaysAsText) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  struct {
    const char* way_out;
    int signal_number;  // 0: Esc on the title screen
    int status;
  } const kCases[] = {{"Esc", 0, 0}, {"SIGTERM", SIGTERM, 128 + SIGTERM}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.way_out);
    TmuxHarness tmux;
    TmuxHarness::StartOptions options;
    options.term = "vt100";
    ASSERT_TRUE(tmux.start({EXPENSE_BINARY}, options));
    ASSERT_TRUE(tmux.wait_for(kTitlePrompt)) << tmux.capture();
    if (c.signal_number == 0) {
      tmux.send_keys({"Escape"});
    } else {
      ASSERT_EQ(::kill(tmux.program_pid(), c.signal_number), 0);
    }
    EXPECT_EQ(tmux.wait_exit(), c.status);
    EXPECT_TRUE(tmux.wait_display("#{cursor_flag}", "1"));
    EXPECT_TRUE(wait_gone(tmux, kTitlePrompt)) << tmux.capture();
    const std::string screen = tmux.capture();
    EXPECT_EQ(screen.find("$<"), std::string::npos) << screen;
    EXPECT_EQ(screen.find_first_not_of(" \n"), std::string::npos) << screen;
  }
}

}  // namespace
}  // namespace e2e
