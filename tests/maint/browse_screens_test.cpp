// The three browse screens as the user sees them: frame, title band, dividers, legend and the
// table rows with their values and the bar, in their colours; the screen beneath comes back
// when the table is left; and each table's data agrees with its screen definition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maint/browse_table.h"
#include "model/cp437.h"
#include "model/screen_def.h"
#include "runtime/screen/screen.h"
#include "tests/support/browse_fixture.h"

namespace browse_test {
namespace {

using model::ElementKind;

// A text at a position of the window (1-based, relative to its top-left cell), and the colour
// of every one of its cells.
struct Mark {
  int row, col;
  const char* text;
  uint8_t attr;
};

class BrowseScreensTest : public BrowseTest {
 protected:
  // The marks that the screen does not show as given, for a window at screen row top and
  // column left: "16,3 shows \"INS\"" or "16,3 colour 15".
  std::vector<std::string> mismatches(int top, int left, const std::vector<Mark>& marks) const {
    std::vector<std::string> out;
    for (const Mark& m : marks) {
      const std::string want = model::cp437_plain(m.text);
      const int row = top + m.row - 1, col = left + m.col - 1;
      const std::string where = std::to_string(m.row) + "," + std::to_string(m.col);
      const std::string seen = row_text(row, col, static_cast<int>(want.size()));
      if (seen != want) out.push_back(where + " shows \"" + model::to_utf8(seen) + "\"");
      for (int k = 0; k < static_cast<int>(want.size()); ++k) {
        if (attr_at(row, col + k) != m.attr) {
          out.push_back(where + " colour " + std::to_string(attr_at(row, col + k)));
          break;
        }
      }
    }
    return out;
  }
};

TEST_F(BrowseScreensTest, ScreensAsDrawn) {
  struct {
    const TableInfo* table;
    int top, left, rows, cols;
    std::vector<Mark> marks;
  } const kCases[] = {
      {&kTrans,
       7,
       16,
       19,
       49,
       {
           {1, 1, "╔══", 0x10},
           {1, 48, "═╗", 0x10},
           {2, 1, "║", 0x10},
           {18, 49, "║", 0x10},
           {19, 1, "╚═", 0x10},
           {19, 48, "═╝", 0x10},
           {2, 15, " Expense Transactions ", 0x0F},
           {3, 1, "╠══", 0x10},
           {3, 49, "╣", 0x10},
           {15, 1, "╟──", 0x10},
           {15, 48, "─╢", 0x10},
           {16, 3, "INS", 0x0E},
           {16, 7, "to Add", 0x1B},
           {16, 33, "ENTER", 0x0E},
           {16, 39, "to Change", 0x1B},
           {18, 3, "ESC", 0x0E},
           {18, 7, "to Quit", 0x1B},
           {18, 33, "DEL", 0x0E},
           {18, 37, "to Delete", 0x1B},
           // Row 1 under the bar; row 2: date, type, reference and amount of transaction 2.
           {5, 8, "  1/11/89   01   00001        1.34 ", 0x01},
           {6, 8, " ", 0x10},
           {6, 9, " 1/21/89   01   00002        2.34 ", 0x1B},
           {14, 9, " 4/11/89   01   00010       10.34 ", 0x1B},
       }},
      {&kTypes,
       10,
       31,
       16,
       50,
       {
           {1, 1, "╔═", 0x10},
           {1, 50, "╗", 0x10},
           {15, 50, "║", 0x10},
           {16, 1, "╚", 0x10},
           {16, 50, "╝", 0x10},
           {2, 17, " Transaction Types ", 0x0F},
           {3, 1, "╠═", 0x10},
           {3, 50, "╣", 0x10},
           {12, 1, "╟─", 0x10},
           {12, 50, "╢", 0x10},
           {13, 3, "INS", 0x0E},
           {13, 7, "to Add", 0x1B},
           {13, 34, "ENTER", 0x0E},
           {13, 40, "to Change", 0x1B},
           {15, 3, "ESC", 0x0E},
           {15, 7, "to Quit", 0x1B},
           {15, 34, "DEL", 0x0E},
           {15, 38, "to Delete", 0x1B},
           {5, 14, " 01 Type 1               ", 0x01},
           {6, 15, "02 Type 2               ", 0x1B},
           {11, 15, "07 Type 7               ", 0x1B},
       }},
      {&kAccts,
       7,
       1,
       19,
       50,
       {
           {1, 1, "╔═", 0x10},
           {1, 50, "╗", 0x10},
           {19, 1, "╚", 0x10},
           {19, 50, "╝", 0x10},
           {2, 17, " Expense Accounts ", 0x0F},
           {3, 1, "╠═", 0x10},
           {15, 1, "╟─", 0x10},
           {15, 50, "╢", 0x10},
           {16, 4, "INS", 0x0E},
           {16, 8, "to Add", 0x1B},
           {16, 33, "ENTER", 0x0E},
           {16, 39, "to Change", 0x1B},
           {18, 4, "Esc", 0x0E},
           {18, 8, "to Quit", 0x1B},
           {18, 33, "DEL", 0x0E},
           {18, 37, "to Delete", 0x1B},
           {5, 11, " 00001   Account 1            ", 0x01},
           {6, 12, "00002   Account 2            ", 0x1B},
           {14, 12, "00010   Account 10           ", 0x1B},
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.table->procedure);
    reset_program_state();
    terminal_.clear_script();
    make(*c.table, 12);
    runtime::Frame before = runtime::screen();
    std::vector<std::string> problems;
    EXPECT_TRUE(play(*c.table, {[&] { problems = mismatches(c.top, c.left, c.marks); }, "Esc"}));
    EXPECT_EQ(problems, std::vector<std::string>{});
    // Outside the window nothing was touched, and leaving the table puts everything back.
    EXPECT_EQ(terminal_.pending(), 0u);
    for (int r = 0; r < runtime::kScreenRows; ++r)
      for (int col = 0; col < runtime::kScreenCols; ++col)
        ASSERT_EQ(runtime::screen().cells[r][col], before.cells[r][col]) << r + 1 << "," << col + 1;
  }
}

// Each table's page rows, bar width and columns are those of its screen: field 1 the
// place-holder, field 2 the list field over the repeat group of the rows, and the columns the
// display fields that the same group repeats.
TEST_F(BrowseScreensTest, TablesAgreeWithTheirScreens) {
  const maint::BrowseTable* kTables[] = {&maint::show_trans_table(), &maint::show_types_table(),
                                         &maint::show_accts_table()};
  for (const maint::BrowseTable* t : kTables) {
    SCOPED_TRACE(std::string(t->form));
    int64_t bar_row = 0;
    model::NumberVariable bar(&bar_row);
    const model::ScreenDef def = t->screen(&bar);
    EXPECT_EQ(model::validate(def), "");
    const std::vector<int> fields = model::field_elements(def);
    ASSERT_EQ(fields.size(), 2u);
    const model::Element& holder = def.elements[static_cast<size_t>(fields[0])];
    const model::Element& list = def.elements[static_cast<size_t>(fields[1])];
    EXPECT_EQ(holder.kind, ElementKind::kPlaceHolder);
    ASSERT_EQ(list.kind, ElementKind::kListField);
    EXPECT_EQ(list.variable, &bar);
    EXPECT_EQ(list.width, t->bar_width);
    const model::Element& group = def.elements[static_cast<size_t>(list.group - 1)];
    EXPECT_EQ(group.rows_down, t->page_rows);
    EXPECT_EQ(group.cols_across, 1);
    std::vector<model::Variable*> shown;
    for (const model::Element& e : def.elements) {
      if (e.kind == ElementKind::kDisplayField && e.group == list.group) {
        shown.push_back(e.variable);
        EXPECT_GT(e.col, list.col);
        EXPECT_LE(e.col + e.picture.width, list.col + list.width);
      }
    }
    EXPECT_EQ(shown, t->columns);
  }
}

}  // namespace
}  // namespace browse_test
