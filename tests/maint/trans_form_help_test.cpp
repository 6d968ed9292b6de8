// F1 on the transaction form: on the date field, half typed, the help box names the books' date
// window and its first and last day; a key closes it, every cell of the screen (character and
// attribute) and the cursor are as before, the key goes nowhere, and the date is finished as if
// the box had never been there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/date_window.h"
#include "data/dates.h"
#include "data/records.h"
#include "runtime/screen/screen.h"
#include "tests/support/form_fixture.h"

namespace form_test {
namespace {

// The screen's text, one line a row.
std::string screen_text() {
  std::string out;
  for (const auto& row : runtime::screen().cells) {
    for (const runtime::Cell& cell : row) out += static_cast<char>(cell.ch);
    out += '\n';
  }
  return out;
}

bool same_frame(const runtime::Frame& a, const runtime::Frame& b) {
  for (int r = 0; r < runtime::kScreenRows; ++r) {
    for (int c = 0; c < runtime::kScreenCols; ++c) {
      if (!(a.cells[r][c] == b.cells[r][c])) return false;
    }
  }
  return a.cursor_row == b.cursor_row && a.cursor_col == b.cursor_col && a.cursor == b.cursor;
}

// The fixture's fresh program state puts the default window back after each test.
class TransFormHelpTest : public FormTest {};

TEST_F(TransFormHelpTest, F1OnTheDateNamesTheWindowAndAKeyPutsTheFormBack) {
  data::use_date_window(*data::DateWindow::parse("1950"));
  runtime::Frame before;
  std::string help;
  EXPECT_TRUE(play_steps(
      "TRANS_UPD", 1,
      {"12/2", [&] { before = runtime::screen(); }, "F1", [&] { help = screen_text(); },
       "5",  // any key: it closes the box and goes no further
       [&] { EXPECT_TRUE(same_frame(runtime::screen(), before)); }, "2/26", "?", "Ctrl-Esc"}));
  EXPECT_NE(help.find("Help"), std::string::npos) << help;
  EXPECT_NE(help.find("Expense Transaction"), std::string::npos) << help;
  EXPECT_NE(help.find("From 01/01/1950 to 12/31/2049"), std::string::npos) << help;
  EXPECT_NE(help.find("date window 1950"), std::string::npos) << help;
  EXPECT_NE(help.find("Ctrl-S, Ctrl-J"), std::string::npos) << help;
  // "12/2" and then "2/26": the date is complete and the cursor on the type.
  EXPECT_EQ(looks_, std::vector<std::string>{"Record will be Added @3 [|]"});
  EXPECT_EQ(TRA::DATE.scaled(), data::day_number(2026, 12, 22));
  EXPECT_TRUE(terminal_.beeps().empty());
}

TEST_F(TransFormHelpTest, TheHelpOfTheDefaultWindowSaysHowToSetAnother) {
  std::string help;
  play_steps("TRANS_UPD", 1, {"F1", [&] { help = screen_text(); }, "Esc", "Ctrl-Esc"});
  EXPECT_NE(help.find("From 01/01/89 to 12/31/99"), std::string::npos) << help;
  EXPECT_NE(help.find("expense-tool config date-window 1950"), std::string::npos) << help;
}

}  // namespace
}  // namespace form_test
