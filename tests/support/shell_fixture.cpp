// The shell test fixture: stand-ins, the look at the screen and the key player.
#include "tests/support/shell_fixture.h"

#include <map>

#include "app/procedures.h"
#include "runtime/screen/window.h"

namespace shell_test {
namespace {

struct Item {
  int row, col;  // screen position of the item's first cell
  const char* text;
};

struct KnownScreen {
  const char* name;
  int row, col;  // a text only this screen shows there
  const char* mark;
  uint8_t highlight;  // the items' highlight colour
  std::vector<Item> items;
};

// Topmost windows first: the submenus lie over the main menu, which covers the title.
const std::vector<KnownScreen>& known_screens() {
  static const std::vector<KnownScreen> k = {
      {"FILE",
       8,
       31,
       "FILE MAINTENANCE MENU",
       0x13,
       {{11, 33, "Expense  Accounts"}, {13, 33, "Transaction Types"}, {15, 36, "Directories"}}},
      {"UTIL",
       8,
       35,
       "UTILITY MENU",
       0x13,
       {{12, 33, "Select Directory"}, {16, 30, "Purge Old Transactions"}}},
      {"REPORT",
       8,
       36,
       "REPORT MENU",
       0x13,
       {{16, 30, "Detailed Expense Report"},
        {18, 30, "Expense Summary By Type"},
        {20, 31, "Expense Journal Entry"}}},
      {"MAIN",
       8,
       33,
       "M A I N    M E N U",
       0x13,
       {{11, 35, "Enter Expenses"},
        {13, 34, "File Maintenance"},
        {15, 36, "Reports Menu"},
        {17, 36, "Utility Menu"},
        {21, 40, "Quit"}}},
      {"TITLE", 4, 27, "VNX Expense Reporting System", 0x1E, {{24, 28, "ENTER"}}},
  };
  return k;
}

}  // namespace

std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}

void ShellTest::reset_program_state() {
  // The base goes first because it clears the procedure table, which would otherwise wipe what
  // register_procedures() enters below.
  ProgramTest::reset_program_state();
  events().clear();
  app::register_procedures();
}

void ShellTest::stand_in_for(const std::vector<std::string>& names) {
  static const std::map<std::string, runtime::Procedure> kStandIns = {
      {"SHOW_TRANS", stand_in<"SHOW_TRANS">},
      {"FILE_MENU", stand_in<"FILE_MENU">},
      {"REPORT_MENU", stand_in<"REPORT_MENU">},
      {"UTIL_MENU", stand_in<"UTIL_MENU">},
      {"SHOW_ACCTS", stand_in<"SHOW_ACCTS">},
      {"SHOW_TYPES", stand_in<"SHOW_TYPES">},
      {"SHOW_COMPS", stand_in<"SHOW_COMPS">},
      {"SET_COMP", stand_in<"SET_COMP">},
      {"PURGE", stand_in<"PURGE">},
      {"EXP_RPT", stand_in<"EXP_RPT">},
      {"EXP_TYPE_RPT", stand_in<"EXP_TYPE_RPT">},
      {"JOURN_RPT", stand_in<"JOURN_RPT">},
      {"MENU_EXP", stand_in<"MENU_EXP">},
      {"TITLE", stand_in<"TITLE">},
  };
  for (const std::string& n : names) runtime::register_procedure(n, kStandIns.at(n));
}

std::string ShellTest::where() const {
  if (runtime::window_depth() == 0) {
    // Without a window, a single leftover character or a cell in another attribute than 0x07 is
    // enough to give "?".
    for (int r = 1; r <= runtime::kScreenRows; ++r)
      for (int c = 1; c <= runtime::kScreenCols; ++c)
        if (char_at(r, c) != ' ' || attr_at(r, c) != 0x07) return "?";
    return "CLEAR";
  }
  for (const KnownScreen& s : known_screens()) {
    // The mark's length in bytes serves as the number of cells, which holds because the marks are
    // plain ASCII: FILE compares 21 cells from row 8, column 31.
    if (row_utf8(s.row, s.col, static_cast<int>(std::string(s.mark).size())) != s.mark) continue;
    std::string out = std::string(s.name) + " ";
    // Only an item's first cell is tested: with MAIN on top and 0x13 first found at row 15, column
    // 36, the answer is "MAIN Reports Menu".
    for (const Item& item : s.items)
      if (attr_at(item.row, item.col) == s.highlight) return out + item.text;
    return out + "-";
  }
  return "?";
}

bool ShellTest::play(const char* procedure, const std::vector<std::string>& keys) {
  std::vector<testing_support::Step> steps;
  for (const std::string& k : keys) {
    if (k == "?")
      steps.emplace_back([this] { events().push_back(where()); });
    else
      steps.emplace_back(k);
  }
  terminal_.script(steps);
  return !runs_out_of_keys([procedure] { runtime::call(procedure); });
}

}  // namespace shell_test
