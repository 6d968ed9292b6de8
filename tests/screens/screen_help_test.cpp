// The help of every screen: it fits the help box for every field of every screen, in every
// window and as a pick list; it names the screen; and it states the rules of the field in hand,
// the dates of the books' date window among them.
#include "screens/screen_help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/date_window.h"
#include "data/records.h"
#include "model/cp437.h"
#include "runtime/core/style.h"
#include "runtime/screen/help.h"
#include "screens/browse_screens.h"
#include "screens/company_screens.h"
#include "screens/find_prompt_screen.h"
#include "screens/form_screens.h"
#include "screens/menu_screens.h"
#include "screens/payee_list_screen.h"
#include "screens/purge_screen.h"
#include "screens/report_menu_screen.h"

namespace screens {
using model::ElementKind;
using model::field_elements;
using model::NumberVariable;
using model::ScreenDef;
using model::text;
using model::to_utf8;
using model::with_topic;

namespace {

int64_t bar_row = 1;
NumberVariable bar(&bar_row);

struct Named {
  const char* title;  // the first line of its help
  ScreenDef def;
};

std::vector<Named> every_screen() {
  return {{"VNX Expense Reporting System", title_screen()},
          {"Main menu", main_menu_screen()},
          {"File Maintenance", file_menu_screen()},
          {"Utility Menu", util_menu_screen()},
          {"Report Menu", report_menu_screen()},
          {"Expense Transactions", show_trans_screen(&bar)},
          {"Expense Accounts", show_accts_screen(&bar)},
          {"Transaction Types", show_types_screen(&bar)},
          {"Directories", show_comps_screen(&bar)},
          {"Expense Transaction", trans_upd_screen()},
          {"Expense Account", accts_upd_screen()},
          {"Transaction Type", types_upd_screen()},
          {"Directory", comps_upd_screen()},
          {"Create Directory", comps_create_screen()},
          {"Select Directory", set_comp_screen()},
          {"Purge Old Transactions", purge_screen()},
          // The report viewer: a window of the runtime without fields, waiting for its keys.
          {"Printed report", with_topic({25, 80, 1, 1, 0x17, {}}, "REPORT_VIEWER")}};
}

// The fields accept waits in (every one but the place-holders); 0 alone for a window without
// fields, which waits for keys of its own.
std::vector<int> waiting_fields(const ScreenDef& def) {
  const std::vector<int> elements = field_elements(def);
  if (elements.empty()) return {0};
  std::vector<int> out;
  for (size_t f = 0; f < elements.size(); ++f) {
    if (def.elements[static_cast<size_t>(elements[f])].kind != ElementKind::kPlaceHolder) {
      out.push_back(static_cast<int>(f + 1));
    }
  }
  return out;
}

data::DateWindow window(int first_year) {
  return first_year == 0 ? data::DateWindow() : data::DateWindow::from_year(first_year);
}

// The help as one text with every run of blanks (and every line end) made one blank, so that a
// phrase wrapped over two lines, or a label and its text, is found whole.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    for (char c : to_utf8(line) + " ") {
      if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    }
  }
  return out;
}

class ScreenHelp : public ::testing::Test {
 protected:
  void TearDown() override {
    data::use_date_window(data::DateWindow());
    WRK::REQUEST = 0;
  }
};

TEST_F(ScreenHelp, EveryFieldOfEveryScreenHasHelpThatFitsTheBox) {
  for (int first_year : {0, 1801, 1950, 2000}) {
    data::use_date_window(window(first_year));
    for (int request : {0, 4}) {
      WRK::REQUEST = static_cast<int16_t>(request);
      for (const Named& s : every_screen()) {
        for (int field : waiting_fields(s.def)) {
          SCOPED_TRACE(std::string(s.title) + " field " + std::to_string(field) + " window " +
                       std::to_string(first_year) + " request " + std::to_string(request));
          const std::vector<std::string> lines = help_lines(s.def, field);
          ASSERT_FALSE(lines.empty());
          EXPECT_EQ(to_utf8(lines.front()), s.title);
          EXPECT_LE(lines.size(), static_cast<size_t>(runtime::kHelpLines));
          for (const std::string& line : lines) {
            EXPECT_LE(line.size(), static_cast<size_t>(runtime::kHelpWidth)) << line;
          }
          // The stand-ins of Ctrl-Enter and Ctrl-Esc, for terminals that cannot send them.
          const std::string text = joined(lines);
          for (const char* stand_in : {"Ctrl-S", "Ctrl-J", "Ctrl-Q"}) {
            EXPECT_NE(text.find(stand_in), std::string::npos) << stand_in << ": " << text;
          }
        }
      }
    }
  }
}

TEST_F(ScreenHelp, TheFieldInHandHasItsRules) {
  struct {
    const ScreenDef& screen;
    int field;
    int first_year;  // 0: legacy
    std::vector<std::string> says;
  } const kCases[] = {
      {trans_upd_screen(),
       2,
       0,
       {"Date From 01/01/89 to 12/31/99", "m/d/yy, mm/dd/yy or mmddyy", "yy means 19yy",
        "A blank date, or one outside these, beeps", "legacy date window"}},
      {trans_upd_screen(),
       2,
       1950,
       {"From 01/01/1950 to 12/31/2049", "26 is 2026, 89 is 1989", "date window 1950",
        "expense-tool config date-window legacy|YEAR"}},
      {trans_upd_screen(), 2, 2000, {"From 01/01/2000 to 12/31/2099", "89 is 2089"}},
      // The title screen names the window of the books it opens, as the form's date does.
      {title_screen(),
       1,
       0,
       {"Dates From 01/01/89 to 12/31/99", "yy means 19yy", "legacy date window",
        "expense-tool config date-window 1950"}},
      {title_screen(),
       1,
       1950,
       {"Dates From 01/01/1950 to 12/31/2049", "26 is 2026, 89 is 1989", "date window 1950",
        "expense-tool config date-window legacy|YEAR"}},
      {title_screen(), 1, 2000, {"Dates From 01/01/2000 to 12/31/2099", "89 is 2089"}},
      {trans_upd_screen(), 3, 0, {"Transaction Type", "from 1 to 9", "opens the list"}},
      {trans_upd_screen(), 4, 0, {"Expense Account", "opens the list"}},
      {trans_upd_screen(),
       5,
       0,
       {"tells apart two purchases on one day", "Date, type, account and reference",
        "CREATES DUPLICATE KEY"}},
      {trans_upd_screen(), 6, 0, {"Amount At most 99,999.99"}},
      {trans_upd_screen(), 7, 0, {"Description/Payee Up to 30 characters"}},
      {trans_upd_screen(), 9, 0, {"Delete Enter (or Ctrl-Enter) deletes the record"}},
      {types_upd_screen(), 2, 0, {"from 1 to 9 that no other type has", "outside 1 ... 9 beeps"}},
      {report_menu_screen(), 3, 1950, {"Ending Date", "26 is 2026", "A blank date beeps"}},
      {purge_screen(), 2, 0, {"dated before this day", "A blank date beeps"}},
  };
  for (const auto& c : kCases) {
    data::use_date_window(window(c.first_year));
    const std::string text = joined(help_lines(c.screen, c.field));
    for (const std::string& phrase : c.says) {
      EXPECT_NE(text.find(phrase), std::string::npos)
          << "field " << c.field << " window " << c.first_year << ": \"" << phrase
          << "\" not in: " << text;
    }
  }
}

// A list called as a pick list serves a form (the types and the accounts for the transaction)
// or Select Directory (the directories): its keys name no caller, and say what Enter and Esc do.
TEST_F(ScreenHelp, APickListsKeysFitEveryCaller) {
  WRK::REQUEST = 4;
  for (const Named& s : {Named{"Transaction Types", show_types_screen(&bar)},
                         Named{"Directories", show_comps_screen(&bar)}}) {
    SCOPED_TRACE(s.title);
    const std::string text = joined(help_lines(s.def, waiting_fields(s.def).front()));
    EXPECT_EQ(text.find("form"), std::string::npos) << text;
    EXPECT_NE(text.find("Enter chooses the record under the bar"), std::string::npos) << text;
    EXPECT_NE(text.find("goes back without a choice"), std::string::npos) << text;
  }
}

TEST_F(ScreenHelp, TheCommandThatSetsTheWindowStandsOnALineOfItsOwn) {
  // So that it can be read (and copied) whole.
  bool found = false;
  for (const std::string& line : help_lines(trans_upd_screen(), 2)) {
    const size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos &&
        line.substr(first) == "expense-tool config date-window 1950") {
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace screens

namespace screens {
namespace {

// The present style's help: it fits the box on every field of every screen as the legacy help
// does, and names the keys the present style adds or changes.
class PresentHelp : public ScreenHelp {
 protected:
  void SetUp() override { runtime::set_style(runtime::Style::kPresent); }
  void TearDown() override {
    runtime::set_style(runtime::Style::kLegacy);
    ScreenHelp::TearDown();
  }
};

TEST_F(PresentHelp, FitsTheBoxAndNamesThePresentKeys) {
  std::vector<Named> screens = every_screen();
  screens.push_back({"Expense Transactions", show_trans_wide_screen(&bar)});
  screens.push_back({"Recent Payees", payee_list_screen(&bar)});
  screens.push_back({"Find", find_prompt_screen(23, 2, 78)});
  for (int first_year : {0, 1950}) {
    data::use_date_window(window(first_year));
    for (int request : {0, 4}) {
      WRK::REQUEST = static_cast<int16_t>(request);
      for (const Named& s : screens) {
        for (int field : waiting_fields(s.def)) {
          SCOPED_TRACE(std::string(s.title) + " field " + std::to_string(field));
          const std::vector<std::string> lines = help_lines(s.def, field);
          ASSERT_FALSE(lines.empty());
          EXPECT_EQ(to_utf8(lines.front()), s.title);
          EXPECT_LE(lines.size(), static_cast<size_t>(runtime::kHelpLines));
          for (const std::string& line : lines) {
            EXPECT_LE(line.size(), static_cast<size_t>(runtime::kHelpWidth)) << line;
          }
        }
      }
    }
  }
  struct {
    const ScreenDef& screen;
    int field;
    std::vector<const char*> texts;
  } const kCases[] = {
      {trans_upd_screen(),
       2,
       {"none moves on by itself", "A beep refused: the message line says why"}},
      {trans_upd_screen(), 3, {"is named on the message line, and Enter again opens the list"}},
      {accts_upd_screen(), 2, {"the message line says why"}},
      {trans_upd_screen(), 2, {"F4 on the date lists the recent payees"}},
      {show_trans_wide_screen(&bar), 2, {"F3 asks Find:", "F5 adds a copy", "Ins starts on"}},
      {show_accts_screen(&bar), 2, {"F3 asks Find:", "refuses to delete one that any use"}},
      {payee_list_screen(&bar), 2, {"Enter (or Ctrl-Enter, Ctrl-S, Ctrl-J) fills"}},
      {report_menu_screen(), 2, {"the message line says where it went"}},
  };
  WRK::REQUEST = 0;
  for (const auto& c : kCases) {
    const std::string text = joined(help_lines(c.screen, c.field));
    for (const char* t : c.texts) EXPECT_NE(text.find(t), std::string::npos) << t << ": " << text;
  }
}

}  // namespace
}  // namespace screens
