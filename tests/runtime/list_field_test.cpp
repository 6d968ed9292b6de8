// The list field over the rows of a small browse table: where the bar goes on entering, the
// keys that move it or leave the field, blank rows passed over, the highlight, and the bar row
// variable that showing a row writes into.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "model/keys.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "tests/support/program_test.h"
#include "tests/support/test_variables.h"

namespace runtime {
namespace {

using namespace model;
using testing_support::Number;
using testing_support::TextVariable;

constexpr int kPageRows = 7;

// How the list field was left: the field, the key and the bar row.
struct Left {
  int field, key, bar_row;
  bool operator==(const Left&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Left& l) {
  return os << "{F=" << l.field << ", key=" << l.key << ", bar=" << l.bar_row << "}";
}

// A table of seven rows at window row 5, column 14 (screen row 14, column 44), bar 25 wide.
class ListFieldTest : public testing_support::ProgramTest {
 protected:
  Number bar_row_{1};
  Number code_{0};
  TextVariable desc_{20};
  const ScreenDef def_{16,
                       50,
                       10,
                       31,
                       0x10,
                       {
                           place_holder(15, 47),                                      // 1: field 1
                           repeat_group(5, 14, kPageRows),                            // 2
                           display(5, 15, number_picture(2), &code_).repeated_by(2),  // 3
                           display(5, 18, text_picture(20), &desc_).repeated_by(2),   // 4
                           list_field(5, 14, 2, 25, &bar_row_),                       // 5: field 2
                       }};

  void SetUp() override {
    ProgramTest::SetUp();
    window_.emplace(def_);
    accept();  // passes field 1: the table's first accept
  }

  // Fills rows 1 ... n the way the table does (the bar row variable names the row written)
  // and blanks the rest.
  void fill(int n) {
    for (int k = 1; k <= n; ++k) {
      bar_row_.set(k);
      code_.set(k);
      desc_.set_text("Type " + std::to_string(k));
      show_element(3);
      show_element(4);
    }
    if (n < kPageRows) blank(field_row(2) + n, field_col(2), kPageRows - n, 25);
    bar_row_.set(1);
  }

  int table_row(int k) const { return 13 + k; }  // screen row of table row k

  Left run(const std::vector<testing_support::Step>& keys) {
    terminal_.script(keys);
    accept();
    EXPECT_EQ(terminal_.pending(), 0u);
    return {field_left(), last_key(), static_cast<int>(bar_row_.value())};
  }

  std::optional<Window> window_;
};

TEST_F(ListFieldTest, ShowingARowWritesTheRowOfTheBarVariable) {
  fill(3);
  EXPECT_EQ(row_text(table_row(1), 44, 10), " 01 Type 1");
  EXPECT_EQ(row_text(table_row(3), 44, 10), " 03 Type 3");
  EXPECT_EQ(row_text(table_row(4), 45, 25), std::string(25, ' '));
  EXPECT_EQ(field_row(2), 14);
  EXPECT_EQ(field_col(2), 44);
  EXPECT_EQ(field_height(2), 1);
}

TEST_F(ListFieldTest, KeysOnAFullPage) {
  fill(kPageRows);
  struct {
    int bar_before;
    std::vector<std::string> keys;
    Left left;
  } const kCases[] = {
      {1, {"Up"}, {2, keys::kUp, 1}},  // Up on row 1 leaves forward
      {3, {"Up", "Up", "Up"}, {2, keys::kUp, 1}},
      {7, {"Down"}, {2, keys::kDown, 7}},  // Down on the last row leaves forward
      {1, {"Down", "Tab", "Right", "Enter"}, {2, keys::kEnter, 4}},
      {5, {"Left", "Shift-Tab", "Enter"}, {2, keys::kEnter, 3}},
      {4, {"Home", "Enter"}, {2, keys::kEnter, 1}},
      {1, {"End", "Enter"}, {2, keys::kEnter, 7}},
      {7, {"Tab"}, {2, keys::kTab, 7}},
      {2, {"Backspace"}, {2, keys::kBackspace, 2}},
      {2, {"PgUp"}, {2, keys::kPgUp, 2}},
      {2, {"PgDn"}, {2, keys::kPgDn, 2}},
      {2, {"Ins"}, {2, keys::kIns, 2}},
      {2, {"Del"}, {2, keys::kDel, 2}},
      {2, {"Ctrl-PgUp"}, {2, keys::kCtrlPgUp, 2}},
      {2, {"Ctrl-PgDn"}, {2, keys::kCtrlPgDn, 2}},
      {2, {"x"}, {2, 'x', 2}},
      {9, {"Enter"}, {2, keys::kEnter, 1}},  // a bar row beyond the page starts on row 1
      // Back to field 1: the bar row keeps the value it had on entering.
      {3, {"Up", "Esc"}, {1, keys::kEsc, 3}},
      {3, {"Up", "Up", "Left"}, {1, keys::kLeft, 3}},
      {1, {"Shift-Tab"}, {1, keys::kShiftTab, 1}},
  };
  for (const auto& c : kCases) {
    bar_row_.set(c.bar_before);
    select(2);
    EXPECT_EQ(run({c.keys.begin(), c.keys.end()}), c.left) << c.keys[0] << " from " << c.bar_before;
  }
  EXPECT_EQ(terminal_.beeps().size(), 0u);
  select(2);
  EXPECT_EQ(run({"F2", "Ctrl-Left", "Enter"}), (Left{2, keys::kEnter, 1}));
  EXPECT_EQ(terminal_.beeps().size(), 2u);
}

TEST_F(ListFieldTest, BlankRowsArePassedOver) {
  fill(3);
  select(2);
  EXPECT_EQ(run({"End", "Enter"}), (Left{2, keys::kEnter, 3}));  // End stops on the last record
  select(2);
  bar_row_.set(3);
  // Down on the last record runs through the blank rows and leaves on the last table row.
  EXPECT_EQ(run({"Down"}), (Left{2, keys::kDown, 7}));
  // Entering on a blank row puts the bar on the first row that is not blank.
  select(2);
  EXPECT_EQ(run({"Enter"}), (Left{2, keys::kEnter, 1}));
}

TEST_F(ListFieldTest, BarHighlightsItsRowAndGivesTheColoursBack) {
  fill(3);
  uint8_t value_colour = attr_at(table_row(2), 45);
  uint8_t gap_colour = attr_at(table_row(2), 44);
  bar_row_.set(2);
  select(2);
  run({[&] {
         for (int c = 44; c < 44 + 25; ++c) EXPECT_EQ(attr_at(table_row(2), c), 0x01) << c;
         EXPECT_EQ(attr_at(table_row(2), 69), 0x10);
         EXPECT_EQ(row_text(table_row(2), 44, 10), " 02 Type 2");
       },
       "Down",
       [&] {
         EXPECT_EQ(attr_at(table_row(2), 45), value_colour);
         EXPECT_EQ(attr_at(table_row(2), 44), gap_colour);
         EXPECT_EQ(attr_at(table_row(3), 45), 0x01);
       },
       "Enter"});
  EXPECT_EQ(attr_at(table_row(3), 45), value_colour);  // no bar once the field is left
}

TEST_F(ListFieldTest, ScrollingTheTableAreaByTheBarHeight) {
  fill(kPageRows);
  scroll(field_row(2), field_col(2), kPageRows, 25, field_height(2));
  EXPECT_EQ(row_text(table_row(1), 44, 10), " 02 Type 2");
  EXPECT_EQ(row_text(table_row(7), 44, 25), std::string(25, ' '));
  bar_row_.set(kPageRows);
  code_.set(8);
  desc_.set_text("Type 8");
  show_element(3);
  show_element(4);
  EXPECT_EQ(row_text(table_row(7), 44, 10), " 08 Type 8");
  scroll(field_row(2), field_col(2), kPageRows, 25, -field_height(2));
  EXPECT_EQ(row_text(table_row(2), 44, 10), " 02 Type 2");
  EXPECT_EQ(row_text(table_row(1), 44, 25), std::string(25, ' '));
}

}  // namespace
}  // namespace runtime
