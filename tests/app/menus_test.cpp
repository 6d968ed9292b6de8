// Walks through the title screen and the three menus with the key script: which window is on
// top and which item is highlighted after each key, which procedures are called, the beeps, and
// how each menu is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/calendar.h"
#include "model/cp437.h"
#include "runtime/screen/screen.h"
#include "tests/support/shell_fixture.h"

namespace shell_test {
namespace {

using Events = std::vector<std::string>;

class MenusTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The menus' procedures that other work builds are stand-ins here; FILE_MENU and
    // UTIL_MENU are the real ones.
    stand_in_for({"SHOW_TRANS", "REPORT_MENU", "SHOW_ACCTS", "SHOW_TYPES", "SHOW_COMPS", "SET_COMP",
                  "PURGE"});
  }
};

TEST_F(MenusTest, WalksTheMenuTree) {
  struct {
    const char* what;
    std::vector<std::string> keys;  // from the title screen; "?" looks at the screen
    Events events;
    int beeps = 0;
    bool title_returns = false;
  } const kCases[] = {
      {"the title waits on ENTER", {"?"}, {"TITLE ENTER"}},
      {"Enter opens the main menu", {"Enter", "?"}, {"MAIN Enter Expenses"}},
      {"Down on the title chooses ENTER too", {"Down", "?"}, {"MAIN Enter Expenses"}},
      {"keys that do nothing on the title",
       {"Up", "e", "E", "Home", "End", "Left", "Right", "Tab", "Shift-Tab", "Ctrl-Enter", "?"},
       {"TITLE ENTER"}},
      {"any other key on the title beeps", {"x", "1", "F2", "?"}, {"TITLE ENTER"}, 3},
      {"Esc on the title returns", {"Esc"}, {}, 0, true},
      {"Ctrl-Esc on the title returns", {"Ctrl-Esc"}, {}, 0, true},
      {"Up on the first item goes to Quit, Down from Quit back to the first",
       {"Enter", "Up", "?", "Down", "?"},
       {"MAIN Quit", "MAIN Enter Expenses"}},
      {"Right and Left from the first item",
       {"Enter", "Right", "?", "Home", "Left", "?"},
       {"MAIN Reports Menu", "MAIN File Maintenance"}},
      {"a letter moves without opening; Enter opens; back on the first item",
       {"Enter", "r", "?", "Enter", "?"},
       {"MAIN Reports Menu", "call REPORT_MENU", "MAIN Enter Expenses"}},
      {"upper case letters too", {"Enter", "U", "?"}, {"MAIN Utility Menu"}},
      {"a letter no item begins with beeps and stays",
       {"Enter", "Down", "x", "?"},
       {"MAIN File Maintenance"},
       1},
      {"Enter Expenses", {"Enter", "Enter", "?"}, {"call SHOW_TRANS", "MAIN Enter Expenses"}},
      {"Quit leads back to the title", {"Enter", "End", "Enter", "?"}, {"TITLE ENTER"}},
      {"Esc leads back to the title", {"Enter", "Esc", "?"}, {"TITLE ENTER"}},
      {"Ctrl-Esc leads back to the title", {"Enter", "Ctrl-Esc", "?"}, {"TITLE ENTER"}},
      {"Ctrl-Enter in the main menu chooses nothing",
       {"Enter", "Ctrl-Enter", "?", "Enter"},
       {"MAIN Enter Expenses", "call SHOW_TRANS"}},
      {"the file menu and Esc back with the highlight on the first item",
       {"Enter", "Down", "Enter", "?", "Down", "?", "Esc", "?"},
       {"FILE Expense  Accounts", "FILE Transaction Types", "MAIN Enter Expenses"}},
      {"the file menu's items",
       {"Enter", "f", "Enter", "Enter", "?", "Down", "Enter", "End", "Enter", "Up", "?"},
       {"call SHOW_ACCTS", "FILE Expense  Accounts", "call SHOW_TYPES", "call SHOW_COMPS",
        "FILE Directories"}},
      {"Ctrl-Esc in the file menu returns one level",
       {"Enter", "f", "Enter", "Down", "Ctrl-Esc", "?", "Esc", "?"},
       {"MAIN Enter Expenses", "TITLE ENTER"}},
      {"Ctrl-Enter in the file menu chooses nothing",
       {"Enter", "f", "Enter", "Ctrl-Enter", "?"},
       {"FILE Expense  Accounts"}},
      {"the utility menu's items and Ctrl-Esc",
       {"Enter", "u", "Enter", "?", "Enter", "Down", "?", "Enter", "Ctrl-Esc", "?"},
       {"UTIL Select Directory", "call SET_COMP", "UTIL Purge Old Transactions", "call PURGE",
        "MAIN Enter Expenses"}},
      {"Up on the utility menu's first item wraps to the last",
       {"Enter", "u", "Enter", "Up", "?", "Esc", "?"},
       {"UTIL Purge Old Transactions", "MAIN Enter Expenses"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    stand_in_for({"SHOW_TRANS", "REPORT_MENU", "SHOW_ACCTS", "SHOW_TYPES", "SHOW_COMPS", "SET_COMP",
                  "PURGE"});
    terminal_.clear_script();
    terminal_.clear_beeps();
    EXPECT_EQ(play("TITLE", c.keys), c.title_returns);
    EXPECT_EQ(events(), c.events);
    EXPECT_EQ(terminal_.beeps().size(), static_cast<size_t>(c.beeps));
    if (c.title_returns) {
      EXPECT_EQ(where(), "CLEAR");
    }
  }
}

TEST_F(MenusTest, TitleScreenCells) {
  std::vector<std::string> seen;
  terminal_.script({[&] {
    // The frame round the window at screen row 2, column 2, in the window colour.
    EXPECT_EQ(row_utf8(2, 2, 2), "╔═");
    EXPECT_EQ(row_utf8(2, 79, 1), "╗");
    EXPECT_EQ(row_utf8(25, 2, 1), "╚");
    EXPECT_EQ(row_utf8(25, 78, 2), "═╝");
    EXPECT_EQ(row_utf8(14, 2, 1), "║");
    EXPECT_EQ(attr_at(2, 2), 0x1B);
    EXPECT_EQ(attr_at(25, 79), 0x1B);
    // Outside the window the cleared screen stays.
    EXPECT_EQ(attr_at(1, 1), 0x07);
    EXPECT_EQ(attr_at(25, 80), 0x07);
    // The shaded panel: red on black, the title in yellow on black inside it.
    EXPECT_EQ(row_utf8(3, 25, 32), model::repeat(32, "▒"));
    EXPECT_EQ(attr_at(3, 25), 0x04);
    EXPECT_EQ(row_utf8(4, 25, 32), "▒ VNX Expense Reporting System ▒");
    EXPECT_EQ(attr_at(4, 27), 0x0E);
    EXPECT_EQ(attr_at(4, 54), 0x0E);
    EXPECT_EQ(attr_at(4, 26), 0x0E);  // a transparent cell of the panel side: the yellow area
    EXPECT_EQ(attr_at(4, 55), 0x07);  // the light grey shadow cell under a transparent cell
    EXPECT_EQ(attr_at(4, 56), 0x04);
    EXPECT_EQ(row_utf8(5, 25, 32), model::repeat(32, "▒"));
    EXPECT_EQ(attr_at(5, 40), 0x04);
    // The notice in the window colour.
    EXPECT_EQ(row_utf8(7, 6, 17), "Keep the books of");
    EXPECT_EQ(attr_at(7, 6), 0x1B);
    EXPECT_EQ(row_utf8(16, 8, 28), "F1               help on any");  // the help key
    // The prompt line, "ENTER" highlighted while the title waits, "ESC" in yellow on black.
    EXPECT_EQ(row_utf8(24, 15, 52), "Please press ENTER to continue or ESC to quit to DOS");
    EXPECT_EQ(attr_at(24, 28), 0x1E);
    EXPECT_EQ(attr_at(24, 32), 0x1E);
    EXPECT_EQ(attr_at(24, 49), 0x0E);
    EXPECT_EQ(attr_at(24, 15), 0x1B);
    seen.push_back("looked");
  }});
  EXPECT_FALSE(play("TITLE", {}));
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(MenusTest, MainMenuCellsAndClock) {
  clock_.set(model::day_number(1991, 1, 5), 13 * 3600);
  runtime::Frame title_before, title_after;
  int looks = 0;
  auto main_menu_cells = [&] {
    // The frame round the whole screen, with the title panel cut into its top line.
    EXPECT_EQ(row_utf8(1, 1, 28), "╔" + model::repeat(27, "═"));
    EXPECT_EQ(row_utf8(1, 29, 25), model::repeat(25, "░"));
    EXPECT_EQ(attr_at(1, 29), 0x40);
    EXPECT_EQ(row_utf8(1, 80, 1), "╗");
    EXPECT_EQ(row_utf8(25, 1, 1), "╚");
    EXPECT_EQ(row_utf8(25, 80, 1), "╝");
    EXPECT_EQ(attr_at(1, 1), 0x1B);
    EXPECT_EQ(attr_at(25, 80), 0x1B);
    EXPECT_EQ(row_utf8(2, 31, 21), "VNX Expense Reporting");
    EXPECT_EQ(attr_at(2, 31), 0x0F);
    EXPECT_EQ(row_utf8(3, 38, 7), "v. 1.01");
    EXPECT_EQ(row_utf8(8, 33, 18), "M A I N    M E N U");
    EXPECT_EQ(attr_at(8, 33), 0x1E);
    // The menu box with its top edge and shadow; the highlight on the first item.
    EXPECT_EQ(row_utf8(9, 24, 1), "▀");
    EXPECT_EQ(attr_at(9, 24), 0x39);
    EXPECT_EQ(row_utf8(10, 58, 1), "▓");
    EXPECT_EQ(attr_at(22, 58), 0x18);
    EXPECT_EQ(row_utf8(11, 35, 14), "Enter Expenses");
    EXPECT_EQ(attr_at(11, 35), 0x13);
    EXPECT_EQ(attr_at(11, 48), 0x13);
    EXPECT_EQ(attr_at(13, 34), 0x31);
    EXPECT_EQ(row_utf8(21, 40, 4), "Quit");
    // The bottom line: the frame's transparent cells show the colour areas beneath.
    EXPECT_EQ(row_utf8(25, 21, 40), "█ Please make a choice and press ENTER █");
    EXPECT_EQ(attr_at(25, 22), 0x0B);
    EXPECT_EQ(attr_at(25, 23), 0x0B);
    EXPECT_EQ(attr_at(25, 54), 0x0E);
    EXPECT_EQ(row_utf8(24, 21, 40), model::repeat(40, "▄"));
    ++looks;
  };
  auto clock_shows = [&](const std::string& date, const std::string& time) {
    return [&, date, time] {
      EXPECT_EQ(row_utf8(2, 3, 8), date);
      EXPECT_EQ(row_utf8(2, 72, 7), time);
      EXPECT_EQ(attr_at(2, 3), 0x1E);
      EXPECT_EQ(attr_at(2, 78), 0x1E);
      ++looks;
    };
  };
  terminal_.script(
      {[&] { title_before = runtime::screen(); }, "Enter", main_menu_cells,
       clock_shows(" 1/05/91", " 1:00PM"), [&] { clock_.set(model::day_number(1999, 12, 31), 0); },
       "Down",  // not brought up to date while the menu waits
       clock_shows(" 1/05/91", " 1:00PM"), "Home",
       "Enter",  // SHOW_TRANS returns: the menu shows the clock again
       clock_shows("12/31/99", "12:00AM"), "Esc", [&] { title_after = runtime::screen(); }});
  EXPECT_FALSE(play("TITLE", {}));
  EXPECT_EQ(looks, 4);
  EXPECT_EQ(events(), Events{"call SHOW_TRANS"});
  // The title comes back exactly as it was.
  for (int r = 0; r < runtime::kScreenRows; ++r)
    for (int c = 0; c < runtime::kScreenCols; ++c)
      ASSERT_EQ(title_before.cells[r][c], title_after.cells[r][c]) << r + 1 << "," << c + 1;
}

}  // namespace
}  // namespace shell_test
