// The forms in the present style beside the legacy style, by the same keys: in the present
// style no field completes when full (a date typed in full waits for Enter, a reference of five
// digits does not jump to the amount), and each refusal keeps its beep and says why on the
// message line until the next key ("01/01/89 to 12/31/99; mm/dd/yy", "not a day of the calendar:
// mm/dd/yy", "from -99,999.99 to 99,999.99", "at most 5 digits", "no account 999: Enter opens
// the list", whose second Enter then opens the list). A date may be typed with its year in four
// digits. The legacy style keeps every completion, beep and pick list of the forms as they were,
// with no note.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/date_window.h"
#include "data/dates.h"
#include "data/records.h"
#include "model/keys.h"
#include "runtime/core/style.h"
#include "runtime/screen/note.h"
#include "tests/support/form_fixture.h"

namespace form_test {
namespace {

using Texts = std::vector<std::string>;
using runtime::Style;

const Transaction kHotel{data::day_number(1995, 1, 15), 1, 10, 100, 1234, "Hotel"};

class PresentFormTest : public FormTest {
 protected:
  void reset_program_state() override {
    FormTest::reset_program_state();
    enter_fake_pick_lists();
    add_type(1, "Cash");
    add_type(2, "Check");
    add_account(10, "Travel");
    add_account(30, "Meals");
    add_transaction(kHotel);
    runtime::clear(TYP::FILE);
    runtime::clear(ACC::FILE);
    runtime::clear(TRA::FILE);  // as the browse table clears it for an add
  }
  // The field the cursor is in and the note on the message line: "@3", "@2 at most 5 digits".
  std::string seen() const {
    std::string look = FormTest::look();
    look = look.substr(look.find('@'));
    look = look.substr(0, look.find(' '));
    const std::string note = runtime::note_text();
    return note.empty() ? look : look + " " + note;
  }
};

struct Side {
  Texts seen;
  int beeps = 0;
  Texts picks = {};
  bool returns = true;  // the form returned with the last key
};

struct Case {
  const char* what;
  const char* form;
  int request;
  std::vector<testing_support::Step> keys;  // "?" looks: the field in hand and the note
  Side legacy;
  Side present;
};

TEST_F(PresentFormTest, TheSameKeysInBothStyles) {
  const Case kCases[] = {
      // clang-format off
      {"a date typed in full: legacy moves on at its eighth character, so the Enter typed after"
       " it opens the types list; present waits for the Enter",
       "TRANS_UPD", 1, {"12/04/95", "?", "Enter", "?", "Ctrl-Esc"},
       {{"@3", "@-"}, 0, {"SHOW_TYPES at 0 (4) -> left on 1"}, false}, {{"@2", "@3"}}},
      {"a month and day that do not exist",
       "TRANS_UPD", 1, {"13/40/95", "?", "Enter", "?", "Right", "?", "Ctrl-Esc"},
       {{"@2", "@2", "@2"}, 2}, {{"@2", "@2 not a day of the calendar: mm/dd/yy", "@2"}, 1}},
      {"30 February",
       "TRANS_UPD", 1, {"02/30/95", "Enter", "?", "Ctrl-Esc"},
       {{"@2"}, 2}, {{"@2 not a day of the calendar: mm/dd/yy"}, 1}},
      {"a four-digit year: legacy takes 12/04/19 when full, a day outside the window, and"
       " refuses it; present takes the year",
       "TRANS_UPD", 1, {"12/04/1995", "?", "Enter", "?", "Ctrl-Esc"},
       {{"@2", "@2"}, 2}, {{"@2", "@3"}}},
      {"a year of three digits",
       "TRANS_UPD", 1, {"1/1/199", "Enter", "?", "Ctrl-Esc"},
       {{"@2"}, 1}, {{"@2 the year in two or four digits: mm/dd/yy"}, 1}},
      {"an eleventh character of a date",
       "TRANS_UPD", 1, {"12/04/19955", "?", "Ctrl-Esc"},
       {{"@2"}, 1}, {{"@2 at most 10 characters: mm/dd/yyyy"}, 1}},
      {"a date outside the books' window",
       "TRANS_UPD", 1, {"12/31/88", "Enter", "?", "Ctrl-Esc"},
       {{"@2"}, 2}, {{"@2 01/01/89 to 12/31/99; mm/dd/yy"}, 1}},
      {"no date at all",
       "TRANS_UPD", 1, {"Enter", "?", "Ctrl-Esc"},
       {{"@2"}, 1}, {{"@2 01/01/89 to 12/31/99; mm/dd/yy"}, 1}},
      {"a reference of five digits: legacy jumps to the amount, present waits",
       "TRANS_UPD", 1, {"1/15/95", "Enter", "2", "Enter", "30", "Enter", "00009", "?", "Enter",
                        "?", "Ctrl-Esc"},
       {{"@6", "@7"}}, {{"@5", "@6"}}},
      {"an amount too large: present refuses the sixth digit as it is typed",
       "TRANS_UPD", 1, {"1/15/95", "Enter", "2", "Enter", "30", "Enter", "9", "Enter",
                        "123456", "?", "Enter", "?", "Ctrl-Esc"},
       {{"@6", "@6"}, 1}, {{"@6 from -99,999.99 to 99,999.99", "@7"}, 1}},
      {"a sixth digit of a reference: legacy goes on to the amount with it",
       "TRANS_UPD", 1, {"1/15/95", "Enter", "2", "Enter", "30", "Enter", "123456", "?",
                        "Ctrl-Esc"},
       {{"@6"}}, {{"@5 at most 5 digits"}, 1}},
      {"a 31st character of a payee",
       "TRANS_UPD", 1, {"1/15/95", "Enter", "2", "Enter", "30", "Enter", "9", "Enter", "Enter",
                        std::string(31, 'x'), "?", "Ctrl-Esc"},
       {{"@7"}, 1}, {{"@7 at most 30 characters"}, 1}},
      {"a character the PC set lacks in a payee",
       "TRANS_UPD", 1, {"1/15/95", "Enter", "2", "Enter", "30", "Enter", "9", "Enter", "Enter",
                        keys::lacked_key(0x20AC), "?", "Ctrl-Esc"},
       {{"@7"}, 1},
       {{"@7 not in the PC character set: type EUR"}, 1}},
      {"a capital the PC set has only in small, in an account's description",
       "ACCTS_UPD", 1, {"50", "Enter", keys::lacked_key(0xD4), "?", "Ctrl-Esc"},
       {{"@3"}, 1}, {{"@3 not in the PC character set: type \x93"}, 1}},  // Ô: ô
      {"an amount that is no amount",
       "TRANS_UPD", 1, {"1/15/95", "Enter", "2", "Enter", "30", "Enter", "9", "Enter",
                        "1.2.3", "Enter", "?", "Ctrl-Esc"},
       {{"@6"}, 1}, {{"@6 an amount such as 1,234.56 or -12.50"}, 1}},
      {"an account that does not exist: present names it, and Enter again opens the list",
       "TRANS_UPD", 1, {"1/15/95", "Enter", "2", "Enter", "999", "Enter", "?", "Enter", "?",
                        "Enter", "?", "Ctrl-Esc"},
       {{"@-", "@5", "@6"}, 0, {"SHOW_ACCTS at 999 (4) -> 30 chosen"}},
       {{"@4 no account 999: Enter opens the list", "@-", "@5"}, 1,
        {"SHOW_ACCTS at 999 (4) -> 30 chosen"}}},
      {"a blank type: no list under an Enter typed ahead",
       "TRANS_UPD", 1, {"1/15/95", "Enter", "Enter", "?", "Esc", "?", "Ctrl-Esc"},
       {{"@-", "@3"}, 0, {"SHOW_TYPES at 0 (4) -> left on 1"}},
       {{"@3 no type 0: Enter opens the list", "@2"}, 1}},
      {"a key another transaction has: present names the next free reference, which goes on",
       "TRANS_UPD", 1, {"1/15/95", "Enter", "1", "Enter", "10", "Enter", "100", "Enter", "?",
                        "101", "Enter", "?", "Ctrl-Esc"},
       {{"@5", "@6"}, 1}, {{"@5 same date, type, account, reference: 00101 is free", "@6"}, 1}},
      {"a type code outside 1 to 9",
       "TYPES_UPD", 1, {"0", "Enter", "?", "Ctrl-Esc"},
       {{"@2"}, 1}, {{"@2 a type code from 1 to 9"}, 1}},
      {"an account number another account has",
       "ACCTS_UPD", 1, {"10", "Enter", "?", "Ctrl-Esc"},
       {{"@2"}, 1}, {{"@2 another account has this number"}, 1}},
      // clang-format on
  };
  for (const Case& c : kCases) {
    for (const Style style : {Style::kLegacy, Style::kPresent}) {
      const Side& want = style == Style::kLegacy ? c.legacy : c.present;
      SCOPED_TRACE(std::string(c.what) + (style == Style::kLegacy ? " (legacy)" : " (present)"));
      reset_program_state();
      runtime::set_style(style);
      terminal_.clear_script();
      terminal_.clear_beeps();
      std::vector<testing_support::Step> steps;
      Texts seen;
      for (const testing_support::Step& k : c.keys) {
        const std::string* name = std::get_if<std::string>(&k.action);
        if (name != nullptr && *name == "?") {
          steps.emplace_back([&seen, this] { seen.push_back(this->seen()); });
        } else {
          steps.emplace_back(k);
        }
      }
      EXPECT_EQ(play_steps(c.form, c.request, steps), want.returns);
      EXPECT_EQ(terminal_.pending(), 0u) << "the form returned before the last key";
      EXPECT_EQ(seen, want.seen);
      EXPECT_EQ(terminal_.beeps().size(), static_cast<size_t>(want.beeps));
      EXPECT_EQ(picks(), want.picks);
    }
  }
}

// The window of the books names its own dates, as the user typed them; the date refused
// stays in the field, and typing starts it again.
// A year typed in four digits is that year, inside the window or refused by it.
TEST_F(PresentFormTest, TheNoteNamesTheWindowInForce) {
  runtime::set_style(Style::kPresent);
  data::use_date_window(data::DateWindow::from_year(1950));
  Texts seen;
  auto look = [&seen, this] { seen.push_back(this->seen() + " [" + row_text(11, 25, 8) + "]"); };
  EXPECT_TRUE(play_steps("TRANS_UPD", 1,
                         {"13/40/26", "Enter", look, "1/1/2050", "Enter", look, "12/04/2026", look,
                          "Enter", look, "Ctrl-Esc"}));
  EXPECT_EQ(seen, (Texts{"@2 not a day of the calendar: mm/dd/yy [13/40/26]",
                         "@2 01/01/1950 to 12/31/2049; mm/dd/yy [ 1/01/50]", "@2 [/04/2026]",
                         "@3 [12/04/26]"}));
  EXPECT_EQ(TRA::DATE.scaled(), data::day_number(2026, 12, 4));
  data::use_date_window(data::DateWindow());
}

// A refund of -10,000.00 or more shows in the nine cells without its comma, in both styles,
// and Enter on it as shown keeps it: the change is written with the amount the books held.
TEST_F(PresentFormTest, ALargeRefundShowsAndEnterKeepsIt) {
  const Transaction refund{data::day_number(1995, 2, 1), 1, 10, 7, -9999999, "Refund"};
  for (const Style style : {Style::kLegacy, Style::kPresent}) {
    SCOPED_TRACE(style == Style::kLegacy ? "legacy" : "present");
    reset_program_state();
    runtime::set_style(style);
    add_transaction(refund);
    read_transaction(refund);
    terminal_.clear_beeps();
    std::string shown, fields;
    std::vector<testing_support::Step> steps = {[&] { shown = row_text(19, 25, 9); }};
    for (int i = 0; i < 5; ++i) {
      steps.emplace_back("Enter");
      steps.emplace_back([&] { fields += this->seen(); });
    }
    steps.emplace_back("Ctrl-Enter");
    EXPECT_TRUE(play_steps("TRANS_UPD", WRK::kRequestChange, steps));
    EXPECT_EQ(shown, "-99999.99");
    // Enter by Enter past the amount (the last two fields) without a beep.
    EXPECT_TRUE(fields.ends_with("@6@7")) << fields;
    EXPECT_TRUE(terminal_.beeps().empty());
    EXPECT_NE(transactions().find("-99999.99 Refund"), std::string::npos) << transactions();
  }
}

// The note lasts until the next key and the message line is then as it was: the message the
// form showed comes back cell for cell.
TEST_F(PresentFormTest, TheMessageLineComesBackAfterTheNote) {
  runtime::set_style(Style::kPresent);
  std::string before, during, after;
  EXPECT_TRUE(play_steps(
      "TRANS_UPD", 1,
      {[&] { before = row_text(9, 2, 56); }, "Enter", [&] { during = row_text(9, 2, 56); }, "Left",
       [&] { after = row_text(9, 2, 56); }, "Ctrl-Esc"}));
  EXPECT_NE(during.find("01/01/89 to 12/31/99; mm/dd/yy"), std::string::npos) << during;
  EXPECT_EQ(after, before);
  EXPECT_NE(before.find("Record will be Added"), std::string::npos) << before;
}

}  // namespace
}  // namespace form_test
