// The report menu: its screen, the checks of the two dates (a blank or invalid date beeps and
// keeps the cursor there, on Enter and on Ctrl-Enter), the three reports it calls, the ways out,
// and the period kept for the next visit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records.h"
#include "model/calendar.h"
#include "model/cp437.h"
#include "runtime/core/style.h"
#include "runtime/screen/note.h"
#include "runtime/screen/screen.h"
#include "tests/support/shell_fixture.h"

namespace shell_test {
namespace {

using Events = std::vector<std::string>;

int64_t day(int month, int day_of_month) { return model::day_number(1991, month, day_of_month); }

class ReportMenuTest : public ShellTest {
 protected:
  void reset_program_state() override {
    ShellTest::reset_program_state();
    stand_in_for({"EXP_RPT", "EXP_TYPE_RPT", "JOURN_RPT"});
  }

  // The window on top with its highlighted item, and the cursor when it is shown:
  // "REPORT - @12,45" while the beginning date is edited.
  std::string look() const {
    std::string out = where();
    const runtime::Frame& f = runtime::screen();
    // The frame counts from zero and the text from one: row 11, column 44 reads "@12,45".
    if (f.cursor != runtime::CursorShape::kHidden)
      out += " @" + std::to_string(f.cursor_row + 1) + "," + std::to_string(f.cursor_col + 1);
    return out;
  }

  // Plays the keys on REPORT_MENU; "?" records look(). True when the menu returned.
  bool play_menu(const std::vector<std::string>& keys) {
    std::vector<testing_support::Step> steps;
    for (const std::string& k : keys) {
      // A look is a step of the script, not a key. It runs once the menu has taken the keys before
      // it, so it falls in order among the report calls.
      if (k == "?")
        steps.emplace_back([this] { events().push_back(look()); });
      else
        steps.emplace_back(k);
    }
    terminal_.script(steps);
    return !runs_out_of_keys([] { runtime::call("REPORT_MENU"); });
  }
};

// Both date fields start in column 45: the longer label begins in column 29 and takes 15
// characters, then comes one blank.
constexpr char kBeginning[] = "REPORT - @12,45";
constexpr char kEnding[] = "REPORT - @13,45";
constexpr char kChoice[] = "REPORT Detailed Expense Report";

// "03/01/91" fills the eight places and moves on without Enter, while "3/1/91" needs one. Hence
// the two Enters after the short date: the first completes it, the second meets the blank ending
// date and beeps.
TEST_F(ReportMenuTest, DateChecksAndReports) {
  struct {
    const char* what;
    int64_t from, to;               // the period left by an earlier visit
    std::vector<std::string> keys;  // "?" looks at the screen
    Events events;
    int beeps;
    // False when the keys run out while the menu still waits, the expected end of a case that
    // stays on a field or on the choice.
    bool returns;
    int64_t from_after, to_after;
  } const kCases[] = {
      {"Enter on the blank beginning date beeps and stays",
       0,
       0,
       {"Enter", "?"},
       {kBeginning},
       1,
       false,
       0,
       0},
      {"a date typed in full completes its field",
       0,
       0,
       {"03/01/91", "?"},
       {kEnding},
       0,
       false,
       day(3, 1),
       0},
      {"Enter on the blank ending date beeps and stays",
       0,
       0,
       {"3/1/91", "Enter", "Enter", "?"},
       {kEnding},
       1,
       false,
       day(3, 1),
       0},
      {"a date the picture makes zero is refused",
       0,
       0,
       {"13/45/91", "?"},
       {kBeginning},
       1,
       false,
       0,
       0},
      {"both dates, then the detailed report; back on the first item",
       0,
       0,
       {"03/01/91", "03/31/91", "?", "Enter", "?"},
       {kChoice, "call EXP_RPT", kChoice},
       0,
       false,
       day(3, 1),
       day(3, 31)},
      {"the summary by type and the journal",
       0,
       0,
       {"03/01/91", "03/31/91", "Down", "Enter", "End", "Enter", "?"},
       {"call EXP_TYPE_RPT", "call JOURN_RPT", kChoice},
       0,
       false,
       day(3, 1),
       day(3, 31)},
      {"an ending date before the beginning date is accepted",
       0,
       0,
       {"03/31/91", "03/01/91", "Enter"},
       {"call EXP_RPT"},
       0,
       false,
       day(3, 31),
       day(3, 1)},
      {"Ctrl-Enter with both dates blank: the beginning date",
       0,
       0,
       {"Ctrl-Enter", "?"},
       {kBeginning},
       1,
       false,
       0,
       0},
      {"Ctrl-Enter with the ending date blank: the ending date",
       day(3, 1),
       0,
       {"Ctrl-Enter", "?"},
       {kEnding},
       1,
       false,
       day(3, 1),
       0},
      {"Ctrl-Enter with the beginning date blank: the beginning date",
       0,
       day(3, 31),
       {"Ctrl-Enter", "?"},
       {kBeginning},
       1,
       false,
       0,
       day(3, 31)},
      {"Ctrl-Enter with both dates: the report choice, no report",
       day(3, 1),
       day(3, 31),
       {"Ctrl-Enter", "?", "Ctrl-Enter", "?"},
       {kChoice, kChoice},
       0,
       false,
       day(3, 1),
       day(3, 31)},
      {"Ctrl-Enter takes what the field shows",
       day(3, 1),
       day(3, 31),
       {"4/1/91", "Ctrl-Enter", "Enter"},
       {"call EXP_RPT"},
       0,
       false,
       day(4, 1),
       day(3, 31)},
      {"Ctrl-Esc returns at once, without a check", 0, 0, {"Ctrl-Esc"}, {}, 0, true, 0, 0},
      {"Ctrl-Esc on the report choice",
       day(3, 1),
       day(3, 31),
       {"Ctrl-Enter", "Ctrl-Esc"},
       {},
       0,
       true,
       day(3, 1),
       day(3, 31)},
      {"Esc on the unchanged beginning date returns", 0, 0, {"Esc"}, {}, 0, true, 0, 0},
      {"Esc worked back from the ending date returns",
       0,
       0,
       {"03/01/91", "Esc", "Esc"},
       {},
       0,
       true,
       day(3, 1),
       0},
      {"Esc from the report choice goes back to the field visited before it",
       day(3, 1),
       day(3, 31),
       {"Ctrl-Enter", "Esc", "?"},
       {kBeginning},
       0,
       false,
       day(3, 1),
       day(3, 31)},
      {"Esc from the report choice reached through both dates",
       day(3, 1),
       day(3, 31),
       {"Enter", "Enter", "Esc", "?"},
       {kEnding},
       0,
       false,
       day(3, 1),
       day(3, 31)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The cases share events, dates and terminal, so what one leaves behind would be played or
    // counted in the next.
    reset_program_state();
    terminal_.clear_script();
    terminal_.clear_beeps();
    WRK::FROM_DATE.set_scaled(c.from);
    WRK::TO_DATE.set_scaled(c.to);
    EXPECT_EQ(play_menu(c.keys), c.returns);
    EXPECT_EQ(events(), c.events);
    EXPECT_EQ(terminal_.beeps().size(), static_cast<size_t>(c.beeps));
    // Checked however the run ended: a refused "13/45/91" must leave zero, and "03/01/91" followed
    // by two Esc must keep the beginning date.
    EXPECT_EQ(WRK::FROM_DATE.scaled(), c.from_after);
    EXPECT_EQ(WRK::TO_DATE.scaled(), c.to_after);
  }
}

TEST_F(ReportMenuTest, ScreenAndThePeriodOfTheLastVisit) {
  // Counts the looks that ran. Their expectations sit inside script steps, so a menu that returned
  // early would skip them without a failure.
  int looks = 0;
  auto first_visit = [&] {
    // The title's 11 characters in a window of 34, columns 24 to 57, leave 12 blanks before and 11
    // after, so column 36 is its first letter.
    EXPECT_EQ(row_utf8(8, 24, 34), std::string(12, ' ') + "REPORT MENU" + std::string(11, ' '));
    EXPECT_EQ(attr_at(8, 24), 0x1E);
    EXPECT_EQ(attr_at(8, 36), 0x1E);
    EXPECT_EQ(row_utf8(9, 24, 34), model::repeat(34, "▀"));
    EXPECT_EQ(attr_at(9, 57), 0x39);
    EXPECT_EQ(row_utf8(11, 27, 18), "Print Reports for:");
    EXPECT_EQ(row_utf8(12, 29, 24), "Beginning Date:   /  /  ");
    EXPECT_EQ(row_utf8(13, 29, 24), "Ending Date:      /  /  ");
    EXPECT_EQ(attr_at(11, 27), 0x31);
    // The field being edited shows the window's 0x31 with its two digits swapped, foreground for
    // background.
    EXPECT_EQ(attr_at(12, 45), 0x13);  // the beginning date being edited
    EXPECT_EQ(attr_at(13, 45), 0x31);
    EXPECT_EQ(row_utf8(16, 30, 23), "Detailed Expense Report");
    EXPECT_EQ(row_utf8(18, 30, 23), "Expense Summary By Type");
    EXPECT_EQ(row_utf8(20, 31, 21), "Expense Journal Entry");
    EXPECT_EQ(attr_at(16, 30), 0x31);
    EXPECT_EQ(attr_at(22, 57), 0x31);  // the window's last cell
    EXPECT_EQ(attr_at(23, 57), 0x07);  // below it the cleared screen
    ++looks;
  };
  // The dates are shown from their stored day numbers, not the typed text, so the month typed as
  // "03" comes back as a blank and 3.
  auto second_visit = [&] {
    EXPECT_EQ(row_utf8(12, 45, 8), " 3/01/91");
    EXPECT_EQ(row_utf8(13, 45, 8), "12/31/91");
    ++looks;
  };
  terminal_.script({first_visit, "03/01/91", "12/31/91", "Ctrl-Esc"});
  EXPECT_FALSE(runs_out_of_keys([] { runtime::call("REPORT_MENU"); }));
  // No reset between the visits: the second must find the period that the first left in WRK.
  terminal_.script({second_visit, "Ctrl-Esc"});
  EXPECT_FALSE(runs_out_of_keys([] { runtime::call("REPORT_MENU"); }));
  EXPECT_EQ(looks, 2);
  EXPECT_EQ(WRK::FROM_DATE.scaled(), day(3, 1));
  EXPECT_EQ(WRK::TO_DATE.scaled(), day(12, 31));
}

}  // namespace
}  // namespace shell_test

namespace shell_test {
namespace {

// The same keys on the report's dates in both styles: the present style waits for Enter on a
// date typed in full and says why a date is refused; the legacy style completes the date and
// beeps alone.
TEST_F(ReportMenuTest, TheDatesInBothStyles) {
  struct {
    runtime::Style style;
    // One text for each look: the place, a blank, then the note. Legacy gives no note, so its
    // texts end in the blank.
    Events seen;
  } const kSides[] = {
      {runtime::Style::kLegacy, {"REPORT - @13,45 ", "REPORT - @12,45 ", "REPORT - @12,45 "}},
      {runtime::Style::kPresent,
       {"REPORT - @12,52 ", "REPORT - @12,45 a day of the calendar: mm/dd/yy",
        "REPORT - @12,45 a date is needed: mm/dd/yy"}},
  };
  for (const auto& side : kSides) {
    SCOPED_TRACE(side.style == runtime::Style::kPresent ? "present" : "legacy");
    reset_program_state();
    runtime::set_style(side.style);
    terminal_.clear_script();
    terminal_.clear_beeps();
    auto seen = [this] { events().push_back(look() + " " + runtime::note_text()); };
    // After the first date legacy is already on row 13, and Up brings it back; the present style
    // is still on row 12, at the field's last column, 45 + 7 = 52. The second look follows a
    // refused month 13, the third an Enter on a blank field.
    terminal_.script(
        {"01/01/91", seen, "Up", "13/40/91", "Enter", seen, "Ctrl-Home", "Enter", seen});
    // The menu still waits on the beginning date after the last look, so the keys run out in both
    // styles and the result is not tested.
    runs_out_of_keys([] { runtime::call("REPORT_MENU"); });
    EXPECT_EQ(events(), side.seen);
  }
}

}  // namespace
}  // namespace shell_test
