// The browse tables in the present style: the transactions' table over the whole width of the
// screen shows each transaction's account and payee under column names, with the present keys in
// its legend, and pages and scrolls by the same rules as the legacy table; the account and type
// tables keep their layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maint/browse_table.h"
#include "model/cp437.h"
#include "model/screen_def.h"
#include "runtime/core/style.h"
#include "runtime/screen/screen.h"
#include "tests/support/browse_fixture.h"

namespace browse_test {
namespace {

using model::ElementKind;
using testing_support::Step;
using Looks = std::vector<std::string>;

class PresentBrowseTest : public BrowseTest {
 protected:
  void reset_program_state() override {
    BrowseTest::reset_program_state();
    runtime::set_style(runtime::Style::kPresent);
  }
  // Screen row `row` from column `col`, `len` cells, as UTF-8.
  std::string at(int row, int col, int len) const { return row_utf8(row, col, len); }
};

TEST_F(PresentBrowseTest, TheTransactionsTableShowsAccountAndPayee) {
  make(kTransWide, 12);
  runtime::Frame before = runtime::screen();
  std::vector<std::string> seen;
  std::vector<uint8_t> colours;
  // The inside of a screen row of the window (columns 2 to 79), its blanks at the end left out.
  auto inside = [this](int row) {
    std::string s = at(row, 2, 78);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  };
  EXPECT_TRUE(play(kTransWide, {[&] {
                                  for (int row : {8, 10, 11, 12, 20, 22, 24})
                                    seen.push_back(inside(row));
                                  for (int row : {7, 8, 9, 21, 25})
                                    seen.push_back(at(row, 1, 1) + at(row, 80, 1));
                                  colours = {attr_at(11, 3), attr_at(11, 78), attr_at(12, 3),
                                             attr_at(12, 4), attr_at(10, 4),  attr_at(22, 40)};
                                },
                                "Esc"}));
  EXPECT_EQ(seen, (std::vector<std::string>{
                      std::string(29, ' ') + "Expense Transactions",
                      "  Date     Type Acct   Ref.      Amount  Description/Payee",
                      // Row 1 under the bar: date, type, account, reference, amount, payee.
                      "   1/11/89  01  00100  00001       1.34  Payee 1",
                      "   1/21/89  01  00100  00002       2.34  Payee 2",
                      "   4/11/89  01  00100  00010      10.34  Payee 10",
                      " INS to Add      ENTER to Change      F5 to Copy      F3 to Find",
                      " ESC to Quit     DEL to Delete        F1 for Help     F6 for Receipts", "╔╗",
                      "║║", "╠╣", "╟╢", "╚╝"}));
  // The bar over the whole row, the values light cyan on blue, the column names light grey, the
  // key names yellow on black.
  EXPECT_EQ(colours, (std::vector<uint8_t>{0x01, 0x01, 0x10, 0x1B, 0x17, 0x0E}));
  for (int r = 0; r < runtime::kScreenRows; ++r)
    for (int col = 0; col < runtime::kScreenCols; ++col)
      ASSERT_EQ(runtime::screen().cells[r][col], before.cells[r][col]) << r + 1 << "," << col + 1;
}

TEST_F(PresentBrowseTest, TheWideTableAgreesWithItsScreen) {
  const maint::BrowseTable& t = maint::show_trans_table();
  EXPECT_EQ(t.bar_width, 76);
  int64_t bar_row = 0;
  model::NumberVariable bar(&bar_row);
  const model::ScreenDef def = t.screen(&bar);
  EXPECT_EQ(model::validate(def), "");
  const std::vector<int> fields = model::field_elements(def);
  ASSERT_EQ(fields.size(), 2u);
  const model::Element& list = def.elements[static_cast<size_t>(fields[1])];
  ASSERT_EQ(list.kind, ElementKind::kListField);
  EXPECT_EQ(list.width, t.bar_width);
  std::vector<model::Variable*> shown;
  for (const model::Element& e : def.elements) {
    if (e.kind == ElementKind::kDisplayField && e.group == list.group) {
      shown.push_back(e.variable);
      EXPECT_LE(e.col + e.picture.width, list.col + list.width);
    }
  }
  EXPECT_EQ(shown, t.columns);
  // The legacy table is the specified one.
  runtime::set_style(runtime::Style::kLegacy);
  EXPECT_EQ(maint::show_trans_table().bar_width, 35);
  EXPECT_EQ(maint::show_trans_table().columns.size(), 4u);
}

TEST_F(PresentBrowseTest, TheWideTablePagesAndScrollsAsTheLegacyOne) {
  struct {
    const char* what;
    int records;
    std::vector<Step> keys;
    Looks looks;
  } const kCases[] = {
      {"PgDn and PgUp",
       25,
       {"PgDn", "?", "PgDn", "?", "PgUp", "?"},
       {"11-20 @1", "16-25 @1", "6-15 @1"}},
      {"Down on the last row scrolls a record in",
       25,
       {"End", "Down", "?", "Home", "Up", "?"},
       {"2-11 @10", "1-10 @1"}},
      {"Ctrl-PgDn and Ctrl-PgUp",
       25,
       {"Ctrl-PgDn", "?", "Ctrl-PgUp", "?"},
       {"16-25 @10", "1-10 @1"}},
      {"three records: blank rows, End on the last", 3, {"End", "?"}, {"1-3 _ _ _ _ _ _ _ @3"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    terminal_.clear_script();
    make(kTransWide, c.records);
    EXPECT_FALSE(play(kTransWide, c.keys));
    EXPECT_EQ(looks(), c.looks);
  }
}

// The account and type tables keep the layout of the legacy style.
TEST_F(PresentBrowseTest, TheAccountAndTypeTablesKeepTheirLayout) {
  for (const TableInfo* t : {&kAccts, &kTypes}) {
    SCOPED_TRACE(t->procedure);
    runtime::set_style(runtime::Style::kLegacy);
    reset_program_state();
    runtime::set_style(runtime::Style::kLegacy);
    terminal_.clear_script();
    make(*t, 5);
    runtime::Frame legacy;
    EXPECT_TRUE(play(*t, {[&] { legacy = runtime::screen(); }, "Esc"}));
    reset_program_state();
    terminal_.clear_script();
    make(*t, 5);
    runtime::Frame present;
    EXPECT_TRUE(play(*t, {[&] { present = runtime::screen(); }, "Esc"}));
    for (int r = 0; r < runtime::kScreenRows; ++r)
      for (int col = 0; col < runtime::kScreenCols; ++col)
        ASSERT_EQ(present.cells[r][col], legacy.cells[r][col]) << r + 1 << "," << col + 1;
  }
}

}  // namespace
}  // namespace browse_test
