// The form that remembers, through the real table and form of transactions: in the present style
// Ins starts on today's date (when the books' window takes it) with the type of the last
// transaction added in the run; F4 on the date lists the recent payees, most used first with the
// type, account and amount of each one's latest transaction, and Enter on one fills the form
// and puts the cursor on the amount; F5 adds a copy of the transaction under the bar, dated
// today. The same keys in the legacy style: a blank form, and F4 and F5 beep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/date_window.h"
#include "data/dates.h"
#include "data/records.h"
#include "maint/payee_list.h"
#include "runtime/core/style.h"
#include "runtime/screen/note.h"
#include "tests/support/form_fixture.h"

namespace form_test {
namespace {

using Texts = std::vector<std::string>;
using runtime::Style;

int64_t day(int y, int m, int d) { return data::day_number(y, m, d); }

class RememberTest : public FormTest {
 protected:
  void reset_program_state() override {
    FormTest::reset_program_state();
    data::use_date_window(data::DateWindow::from_year(1950));
    clock_.set(day(2026, 4, 20), 0);
    add_type(1, "Cash");
    add_type(2, "Check");
    add_account(100, "Office");
    add_account(200, "Travel");
    add_transaction({day(2026, 3, 2), 2, 100, 1, 18900, "Staples"});
    add_transaction({day(2026, 3, 9), 1, 200, 2, 41250, "Hilton Chicago"});
    add_transaction({day(2026, 4, 2), 2, 100, 3, 2500, "STAPLES"});
    add_transaction({day(2026, 4, 3), 1, 100, 4, 999, ""});
  }
  void TearDown() override {
    data::use_date_window(data::DateWindow());
    FormTest::TearDown();
  }
  // The form as the user sees it: the date, type, account, reference, amount and payee fields
  // (screen rows 11 to 21 of the window at row 6) and the field the cursor is in; "payees" while
  // the list of payees is up, "table" when no form is.
  std::string form() const {
    if (row_text(9, 32, 13) == "Recent Payees") return "payees";
    if (row_text(7, 21, 19) != "Expense Transaction") return "table";
    std::string out;
    const std::pair<int, int> kFields[] = {{11, 8}, {13, 2}, {15, 5}, {17, 5}, {19, 9}, {21, 30}};
    for (auto [row, width] : kFields) {
      std::string v = row_text(row, 25, width);
      v.erase(0, v.find_first_not_of(' '));
      v.erase(v.find_last_not_of(' ') + 1);
      out += v + "|";
    }
    const std::string look = FormTest::look();
    return out + look.substr(look.find('@'), 2);
  }
  // Plays keys on the list of transactions; "form" looks at the form.
  Texts run(const std::vector<std::string>& keys) {
    Texts seen;
    std::vector<testing_support::Step> steps;
    for (const std::string& k : keys) {
      if (k == "form") {
        steps.emplace_back([&seen, this] { seen.push_back(form()); });
      } else if (k == "note") {
        steps.emplace_back([&seen] { seen.push_back("note: " + runtime::note_text()); });
      } else {
        steps.emplace_back(k);
      }
    }
    play_steps("SHOW_TRANS", 0, steps);
    return seen;
  }
};

TEST_F(RememberTest, TheRecentPayees) {
  const std::vector<maint::Payee> payees = maint::recent_payees();
  ASSERT_EQ(payees.size(), 2u);
  // Staples twice (its latest spelling, type, account and amount), the blank payee left out.
  EXPECT_EQ(payees[0].name, "STAPLES");
  EXPECT_EQ(payees[0].uses, 2);
  EXPECT_EQ(payees[0].amount, 2500);
  EXPECT_EQ(payees[0].latest, day(2026, 4, 2));
  EXPECT_EQ(payees[1].name, "Hilton Chicago");
  EXPECT_EQ(payees[1].type, 1);
  EXPECT_EQ(payees[1].account, 200);
  EXPECT_EQ(payees[1].uses, 1);
}

TEST_F(RememberTest, TheSameKeysInBothStyles) {
  struct {
    const char* what;
    std::vector<std::string> keys;
    Texts legacy, present;
    int legacy_beeps = 0, present_beeps = 0;
  } const kCases[] = {
      {"Ins: today's date in the present style, a blank form in the legacy one",
       {"Ins", "form", "Ctrl-Esc", "Esc"},
       {"/  /|00|00000|00000|0.00||@2"},
       {"4/20/26|00|00000|00000|0.00||@2"}},
      {"F4 on the date: the payees; Enter on the second fills the form, the cursor on the amount",
       {"Ins", "F4", "form", "Down", "Enter", "form", "Ctrl-Esc", "Esc"},
       {"/  /|00|00000|00000|0.00||@2", "/  /|00|00000|00000|0.00||@2"},
       {"payees", "4/20/26|01|00200|00000|412.50|Hilton Chicago|@6"},
       3},
      {"F4 and Esc: back on the date, nothing filled",
       {"Ins", "F4", "Esc", "form", "Ctrl-Esc", "Esc"},
       {"table"},
       {"4/20/26|00|00000|00000|0.00||@2"},
       1},
      {"F4 on another field says where it works",
       {"Ins", "Enter", "F4", "note", "form", "Ctrl-Esc", "Esc"},
       {"note: ", "/  /|00|00000|00000|0.00||@2"},
       {"note: F4 lists payees on the date field", "4/20/26|00|00000|00000|0.00||@3"},
       2,
       1},
      {"F5 on the second transaction: its copy dated today",
       {"Down", "F5", "form", "Ctrl-Esc", "Esc"},
       {"table"},
       {"4/20/26|01|00200|00002|412.50|Hilton Chicago|@2"},
       1},
  };
  for (const auto& c : kCases) {
    for (const Style style : {Style::kLegacy, Style::kPresent}) {
      SCOPED_TRACE(std::string(c.what) + (style == Style::kLegacy ? " (legacy)" : " (present)"));
      reset_program_state();
      runtime::set_style(style);
      terminal_.clear_script();
      terminal_.clear_beeps();
      EXPECT_EQ(run(c.keys), style == Style::kLegacy ? c.legacy : c.present);
      EXPECT_EQ(terminal_.beeps().size(),
                static_cast<size_t>(style == Style::kLegacy ? c.legacy_beeps : c.present_beeps));
    }
  }
}

// A transaction added from a payee, then the next Ins starts with its type; a copy added with
// F5 is written whole and the table shows it under the bar.
TEST_F(RememberTest, WhatIsAddedIsRemembered) {
  runtime::set_style(Style::kPresent);
  const Texts seen = run({"Ins",      "F4", "Down",  "Enter", "Enter", "Enter", "Ins",   "form",
                          "Ctrl-Esc", "Up", "Up",    "Up",    "Up",    "F5",    "Enter", "Enter",
                          "Enter",    "7",  "Enter", "Enter", "Enter", "Esc"});
  EXPECT_EQ(seen, (Texts{"4/20/26|01|00000|00000|0.00||@2"}));
  EXPECT_EQ(transactions(),
            "3/02/26 t2 a100 r1 189.00 Staples, 3/09/26 t1 a200 r2 412.50 Hilton Chicago, "
            "4/02/26 t2 a100 r3 25.00 STAPLES, 4/03/26 t1 a100 r4 9.99 , "
            "4/20/26 t1 a200 r0 412.50 Hilton Chicago, 4/20/26 t2 a100 r7 189.00 Staples");
}

// Today outside the books' date window: Ins starts blank, as a copy does.
TEST_F(RememberTest, TodayOutsideTheWindowGivesNoDate) {
  runtime::set_style(Style::kPresent);
  data::use_date_window(data::DateWindow());  // 1989 ... 1999
  add_transaction({day(1995, 1, 15), 2, 100, 9, 100, "Old"});
  EXPECT_EQ(run({"Ins", "form", "Ctrl-Esc", "Esc"}), (Texts{"/  /|00|00000|00000|0.00||@2"}));
}

}  // namespace
}  // namespace form_test
