// The entry-field editor: how keys edit a field and how its characters become the value, for
// every kind of picture, as a table run through accept on a one-field screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/calendar.h"
#include "model/keys.h"
#include "runtime/core/style.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/window.h"
#include "tests/support/program_test.h"
#include "tests/support/test_variables.h"

namespace runtime {
namespace {

using namespace model;
using testing_support::Number;
using testing_support::TextVariable;

class EntryEditorTest : public testing_support::ProgramTest {
 protected:
  // Edits one field with the keys; returns what the screen shows afterwards.
  std::string edit(Variable* v, Picture p, FieldOptions o, const std::vector<std::string>& keys) {
    ScreenDef def{3, 40, 1, 1, 0x1B, {entry(2, 3, p, v, o)}};
    Window w(def);
    for (const std::string& k : keys) terminal_.script({k});
    accept();
    EXPECT_EQ(terminal_.pending(), 0u);
    EXPECT_EQ(field_left(), 1);
    return row_text(2, 3, p.width);
  }
};

TEST_F(EntryEditorTest, NumbersDatesAndAmounts) {
  struct {
    Picture picture;
    FieldOptions options;
    int64_t before;
    int decimals;
    std::vector<std::string> keys;
    int64_t after;
    const char* shown;
    size_t beeps;
  } const kCases[] = {
      {date_picture(), {}, 0, 0, {"12/31/99", "Enter"}, 72686, "12/31/99", 0},
      {date_picture(), {}, 0, 0, {"010591", "Enter"}, day_number(1991, 1, 5), " 1/05/91", 0},
      {date_picture(), {}, 0, 0, {"1/5/91", "Enter"}, day_number(1991, 1, 5), " 1/05/91", 0},
      {date_picture(), {}, 72686, 0, {"Ctrl-Home", "Enter"}, 0, "  /  /  ", 0},
      {date_picture(), {}, 72686, 0, {"2/30/91", "Enter"}, 0, "  /  /  ", 0},
      {date_picture(), {}, 0, 0, {"1/5/1991", "Enter"}, 0, "  /  /  ", 0},
      {date_picture(), {}, 0, 0, {"x", "1/5/91", "Down"}, day_number(1991, 1, 5), " 1/05/91", 1},
      // Complete when full: the eighth character ends the field without Enter.
      {date_picture(),
       {.complete_when_full = true},
       0,
       0,
       {"01/05/91"},
       day_number(1991, 1, 5),
       " 1/05/91",
       0},
      {number_picture(5), {}, 123, 0, {"5", "Enter"}, 5, "00005", 0},
      {number_picture(5), {}, 123, 0, {"Ctrl-Home", "Enter"}, 0, "00000", 0},
      {number_picture(5), {}, 123, 0, {"End", "4", "Enter"}, 124, "00124", 0},  // End: last cell
      {number_picture(2), {}, 0, 0, {"a", "-", "7", "Enter"}, 7, "07", 2},
      {number_picture(2), {.complete_when_full = true}, 0, 0, {"34"}, 34, "34", 0},
      {number_picture(5),
       {},
       0,
       0,
       {"1 2", "Enter", "Home", "Right", "Del", "Enter"},
       12,
       "00012",
       1},
      {amount_picture(), {}, 0, 2, {"1,234.56", "Enter"}, 123456, " 1,234.56", 0},
      {amount_picture(), {}, 0, 2, {"1234.5", "Enter"}, 123450, " 1,234.50", 0},
      {amount_picture(), {}, 0, 2, {"-12", "Enter"}, -1200, "   -12.00", 0},
      {amount_picture(), {}, 0, 2, {".5", "Tab"}, 50, "     0.50", 0},
      {amount_picture(), {}, 999, 2, {"Ctrl-Home", "Enter"}, 0, "     0.00", 0},
      // Three decimals form no amount: a beep, and the user takes one back.
      {amount_picture(), {}, 0, 2, {"12.345", "Enter", "Backspace", "Enter"}, 1234, "    12.34", 1},
      {amount_picture(), {}, 0, 2, {"12a", "Enter"}, 1200, "    12.00", 1},
      // The variable keeps one decimal: the amount is rounded half away from zero into it.
      {amount_picture(), {}, 0, 1, {"2.25", "Enter"}, 23, "     2.30", 0},
      // Into whole units the cents round at once: 1.49 is 1, not 1.5 and then 2.
      {amount_picture(), {}, 0, 0, {"1.49", "Enter"}, 1, "     1.00", 0},
      {amount_picture(), {}, 0, 0, {"-2.50", "Enter"}, -3, "    -3.00", 0},
  };
  for (const auto& c : kCases) {
    std::string keys;
    for (const auto& k : c.keys) keys += k + " ";
    Number v(c.before, c.decimals);
    terminal_.clear_beeps();
    EXPECT_EQ(edit(&v, c.picture, c.options, c.keys), c.shown) << keys;
    EXPECT_EQ(v.value(), c.after) << keys;
    EXPECT_EQ(terminal_.beeps().size(), c.beeps) << keys;
  }
}

// The present style's fields hold more than their cells show: a date with its year in four
// digits, an amount with the comma of -12,345.67. The cells show the part around the cursor
// while it is edited, and the value as the picture shows it once it is taken.
TEST_F(EntryEditorTest, ThePresentStyleTakesFourDigitYearsAndTheFullAmount) {
  set_style(Style::kPresent);
  struct {
    Picture picture;
    std::vector<std::string> keys;
    int64_t after;
    const char* shown;
    size_t beeps;
  } const kCases[] = {
      {date_picture(), {"12/04/2026", "Enter"}, day_number(2026, 12, 4), "12/04/26", 0},
      {date_picture(), {"1/5/1991", "Enter"}, day_number(1991, 1, 5), " 1/05/91", 0},
      // The eleventh character has no room; Backspace takes the last one back.
      {date_picture(),
       {"12/04/20277", "Backspace", "6", "Enter"},
       day_number(2026, 12, 4),
       "12/04/26",
       1},
      // Home shows the start again, and the month is corrected there.
      {date_picture(),
       {"11/04/2026", "Home", "Del", "2", "Enter"},
       day_number(2026, 2, 4),
       " 2/04/26",
       0},
      {amount_picture(), {"-12,345.67", "Enter"}, -1234567, "-12345.67", 0},
      // A sixth digit before the point, or a third decimal, is refused as it is typed.
      {amount_picture(), {"123456", "Enter"}, 1234500, "12,345.00", 1},
      {amount_picture(), {"1.234", "Enter"}, 123, "     1.23", 1},
  };
  for (const auto& c : kCases) {
    std::string keys;
    for (const auto& k : c.keys) keys += k + " ";
    Number v(0, c.picture.decimals());
    terminal_.clear_beeps();
    EXPECT_EQ(edit(&v, c.picture, {}, c.keys), c.shown) << keys;
    EXPECT_EQ(v.value(), c.after) << keys;
    EXPECT_EQ(terminal_.beeps().size(), c.beeps) << keys;
  }
  set_style(Style::kLegacy);
}

TEST_F(EntryEditorTest, TextEditing) {
  struct {
    FieldOptions options;
    const char* before;
    std::vector<std::string> keys;
    const char* after;
    size_t beeps;
  } const kCases[] = {
      {{}, "Rent", {"Food", "Enter"}, "Food    ", 0},       // typing first replaces it all
      {{}, "Rent", {"End", "al", "Enter"}, "Rental  ", 0},  // after an editing key, at the cursor
      {{},
       "Rent",
       {"Right", "x", "Enter"},
       "Rxnt    ",
       0},  // overwrite, the insert state being off
      {{.insert = true}, "Rent", {"Right", "x", "Enter"}, "Rxent   ", 0},
      {{}, "Rent", {"Del", "Enter"}, "ent     ", 0},
      {{}, "Rent", {"End", "Backspace", "Backspace", "Enter"}, "Re      ", 0},
      {{}, "Rent", {"Right", "Right", "Ctrl-End", "Enter"}, "Re      ", 0},
      {{}, "Rent", {"Home", "Left", "Backspace", "Enter"}, "Rent    ", 0},
      {{.left_justify = true}, "", {"  ab", "Enter"}, "ab      ", 0},
      {{}, "", {"  ab", "Enter"}, "  ab    ", 0},
      {{.insert = true}, "abcdefgh", {"Right", "x", "Enter"}, "abcdefgh", 1},  // full: no room
      {{}, "", {"café", "Enter"}, "caf\x82    ", 0},                           // CP437 bytes
      {{}, "Rent", {"x", "Esc", "Enter"}, "Rent    ", 0},                      // Esc undoes
      {{}, "Rent", {"F2", "PgDn", "Enter"}, "Rent    ", 2},
      // A key typed past the last cell beeps and changes nothing, inserting or overwriting.
      {{}, "", {"abcdefghij", "Enter"}, "abcdefgh", 2},
      {{.insert = true}, "", {"abcdefghij", "Enter"}, "abcdefgh", 2},
      {{}, "abcdefgh", {"End", "x", "y", "Enter"}, "abcdefgx", 1},  // End: on the last cell
      {{}, "", {"abcdefghi", "Backspace", "x", "Enter"}, "abcdefgx", 1},
      {{}, "", {"abcdefgh", "Left", "x", "y", "Enter"}, "abcdefxy", 0},
      {{}, "", {"abcdefgh", "F2", "x", "Enter"}, "abcdefgh", 2},  // a key of no use keeps it full
      {{}, "", {"abcdefgh", "Esc", "xy", "Enter"}, "xy      ", 0},  // undone: typing starts anew
  };
  for (const auto& c : kCases) {
    std::string keys;
    for (const auto& k : c.keys) keys += k + " ";
    TextVariable v(8, c.before);
    terminal_.clear_beeps();
    EXPECT_EQ(edit(&v, text_picture(8), c.options, c.keys), c.after) << keys;
    EXPECT_EQ(v.text(), c.after) << keys;
    EXPECT_EQ(terminal_.beeps().size(), c.beeps) << keys;
  }
}

TEST_F(EntryEditorTest, ValueThatDoesNotFitTheVariableIsRefused) {
  Number small(0, 0, 2);  // two digits only
  EXPECT_EQ(edit(&small, number_picture(5), {}, {"123", "Enter", "Backspace", "Enter"}), "00012");
  EXPECT_EQ(small.value(), 12);
  EXPECT_EQ(terminal_.beeps().size(), 1u);
  EXPECT_EQ(terminal_.beeps()[0], (testing_support::Beep{150, 16}));
}

TEST_F(EntryEditorTest, InsFlipsTheInsertStateForTheFollowingFieldsToo) {
  TextVariable a(6, "abc"), b(6, "xyz");
  const ScreenDef def{3,
                      40,
                      1,
                      1,
                      0x1B,
                      {
                          entry(1, 1, text_picture(6), &a),
                          entry(2, 1, text_picture(6), &b),
                          entry(3, 1, text_picture(6), &b, {.overwrite = true}),
                      }};
  Window w(def);
  terminal_.script({"Right", "Ins",
                    [&] { EXPECT_EQ(terminal_.last_frame().cursor, CursorShape::kInsert); }, "1",
                    "Enter"});
  accept();
  EXPECT_EQ(a.text(), "a1bc  ");
  EXPECT_TRUE(insert_state());
  terminal_.script({"Right", "2", "Enter"});
  accept();
  EXPECT_EQ(b.text(), "x2yz  ");
  terminal_.script({[&] { EXPECT_EQ(terminal_.last_frame().cursor, CursorShape::kOverwrite); },
                    "Right", "3", "Enter"});
  accept();
  EXPECT_EQ(b.text(), "x3yz  ");  // the overwrite option wins over the insert state
}

TEST_F(EntryEditorTest, NumberLockIsOnOnlyWhileTheFieldIsEdited) {
  Number v(0);
  edit(&v, number_picture(2), {.num_lock = true}, {"Enter"});
  EXPECT_EQ(terminal_.num_lock_calls(), (std::vector<bool>{true, false}));
  edit(&v, number_picture(2), {}, {"Enter"});
  EXPECT_EQ(terminal_.num_lock_calls().size(), 2u);
}

}  // namespace
}  // namespace runtime
