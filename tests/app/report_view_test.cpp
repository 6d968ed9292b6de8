// The reports of the report menu printed to the view printer, over the real data files: each
// report opens in the viewer under its own name when it has printed, its pages as they print,
// and Esc brings back the report menu cell for cell, as a report printed to paper leaves it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records.h"
#include "model/calendar.h"
#include "runtime/core/program.h"
#include "runtime/files/keyed_file.h"
#include "runtime/print/view_printer.h"
#include "runtime/screen/screen.h"
#include "tests/support/shell_fixture.h"

namespace shell_test {
namespace {

using testing_support::Step;

int64_t march(int day) { return model::day_number(1991, 3, day); }

class ReportViewTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    runtime::install({&terminal_, &clock_, &view_, &exit_});
    for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) {
      runtime::create(*f);
      ASSERT_EQ(runtime::errorcode(), 0) << f->file_name();
    }
    runtime::clear(ACC::FILE);
    ACC::ACCT_NUMBER.set_scaled(110);
    ACC::ACCT_DESC = "Travel";
    runtime::add(ACC::FILE);
    // 120 transactions of one account: 127 body lines, three printed pages.
    for (int i = 0; i < 120; ++i) {
      runtime::clear(TRA::FILE);
      TRA::DATE.set_scaled(march(1 + i % 28));
      TRA::TYPE.set_scaled(1 + i % 3);
      TRA::REFERENCE.set_scaled(i + 1);
      TRA::ACCOUNT.set_scaled(110);
      TRA::AMOUNT.set_scaled(100 * (i + 1));
      TRA::DESC = i == 77 ? "Parking at the station" : "Train";
      runtime::add(TRA::FILE);
    }
    ASSERT_EQ(runtime::errorcode(), 0);
  }

  std::string title_row() const { return row_text(1, 1, 80); }

  // Plays the steps on the report menu, then leaves it with Ctrl-Esc.
  void play_menu(std::vector<Step> steps) {
    steps.emplace_back("Ctrl-Esc");
    terminal_.script(steps);
    EXPECT_FALSE(runs_out_of_keys([] { runtime::call("REPORT_MENU"); }));
  }

  runtime::ViewPrinter view_;
};

TEST_F(ReportViewTest, EachReportOpensUnderItsNameWhenItHasPrinted) {
  const struct {
    std::vector<Step> to_item;
    const char* title;
    const char* pages;
  } kCases[] = {
      {{}, "Detailed Expense Report", "Page 1 of 3"},
      {{"Down"}, "Expense Summary By Type", "Page 1 of 3"},
      {{"Down", "Down"}, "Expense Journal Entry", "Page 1 of 1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.title);
    std::vector<Step> steps = {"03/01/91", "03/31/91"};
    steps.insert(steps.end(), c.to_item.begin(), c.to_item.end());
    steps.emplace_back("Enter");
    steps.emplace_back([&] {
      EXPECT_EQ(title_row().rfind(std::string(" ") + c.title + " ", 0), 0u) << title_row();
      EXPECT_NE(title_row().find(c.pages), std::string::npos) << title_row();
    });
    steps.emplace_back("Esc");
    play_menu(steps);
  }
}

TEST_F(ReportViewTest, ShowsThePagesAndGivesBackTheMenuCellForCell) {
  runtime::Frame menu;
  play_menu({"03/01/91", "03/31/91", [&] { menu = runtime::screen(); }, "Enter",
             [&] {
               EXPECT_NE(title_row().find("Page 1 of 3   Line 1"), std::string::npos);
               // Page line 4: the header's first line; line 7: the account heading's caption.
               EXPECT_EQ(row_text(5, 20, 42), "Expense Summary for  3/01/91 thru  3/31/91");
               EXPECT_EQ(row_text(6, 68, 9), "Page:   1");
             },
             "Ctrl-PgDn",
             [&] {
               EXPECT_NE(title_row().find("Page 2 of 3   Line 1"), std::string::npos);
               EXPECT_EQ(row_text(5, 20, 42), "Expense Summary for  3/01/91 thru  3/31/91");
               EXPECT_EQ(row_text(6, 68, 9), "Page:   2");
             },
             "/", "parking", "Enter",
             [&] {
               EXPECT_NE(row_text(25, 1, 80).find("Found on page 2, line"), std::string::npos)
                   << row_text(25, 1, 80);
             },
             "Esc",
             [&] {
               EXPECT_EQ(where(), "REPORT Detailed Expense Report");
               for (int r = 0; r < runtime::kScreenRows; ++r)
                 for (int col = 0; col < runtime::kScreenCols; ++col)
                   ASSERT_EQ(runtime::screen().cells[r][col], menu.cells[r][col])
                       << "row " << r + 1 << ", column " << col + 1;
               EXPECT_EQ(runtime::screen().cursor, menu.cursor);
             }});
  EXPECT_TRUE(terminal_.beeps().empty());
}

}  // namespace
}  // namespace shell_test
