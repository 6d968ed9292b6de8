// The rules of the field in hand, as the help box states them: by the variable the field edits
// (a type code, an account number, a reference) and else by its picture (a date, an amount, a
// text), so that one kind of field reads the same on every screen. The dates follow the books'
// date window in force.
#include <string>
#include <vector>

#include "data/companies.h"
#include "data/date_window.h"
#include "data/records.h"
#include "data/style.h"
#include "model/calendar.h"
#include "model/cp437.h"
#include "screens/company_screens.h"
#include "screens/help_text.h"

namespace screens::help {
using model::Element;
using model::ElementKind;
using model::PictureKind;
using model::ScreenDef;
using model::to_utf8;
using model::Variable;
using model::year_of_two_digits;

namespace {

// Shared by all three date texts. It is a string_view, which plain + does not join to a
// std::string, so each use wraps it in std::string first.
const std::string_view kTyped = "typed m/d/yy, mm/dd/yy or mmddyy (1/5/91, 01/05/91 or 010591)";

// What a two-digit year means in the window in force.
std::string two_digit_years() {
  // The window is asked for on every call and nothing is kept here, so the text follows whatever
  // window is in force when help is shown.
  const data::DateWindow& w = data::date_window();
  if (w.legacy()) return "yy means 19yy";
  // The first year of a span of a hundred, both ends included, so each two-digit ending falls in
  // it exactly once. With 1950 the text names 1950 to 2049, and the samples read 26 as 2026 and 89
  // as 1989. The samples are computed rather than written out, so they stay true for another start
  // year.
  const int from = w.two_digit_years();
  return "yy means the year of " + std::to_string(from) + " to " + std::to_string(from + 99) +
         " that ends in yy (26 is " + std::to_string(year_of_two_digits(26, from)) + ", 89 is " +
         std::to_string(year_of_two_digits(89, from)) + ")";
}

// Which window the books keep and how to set another.
Entry window_entry() {
  const data::DateWindow& w = data::date_window();
  if (w.legacy()) {
    // The year in the command and the range after it are fixed text and belong together: a start
    // of 1950 gives 1950 to 2049. The line break and the two blanks put the command on an indented
    // line of its own.
    return {"Window",
            "These books keep the legacy date window. For today's years, run in the books' "
            "directory\n  expense-tool config date-window 1950\nand the forms take 01/01/1950 "
            "to 12/31/2049 once the books are opened again."};
  }
  return {"Window", "These books keep the date window " + w.text() +
                        ". To change it, run in the books' directory\n"
                        "  expense-tool config date-window legacy|YEAR"};
}

// Chosen by the screen's topic, since the same kind of field has different limits on different
// screens. Each branch gives the rule first and the window entry after it. The label is expected
// to be filled in already; entry_rules puts "Date" for an empty one.
std::vector<Entry> date_rules(const ScreenDef& screen, const std::string& label) {
  const data::DateWindow& w = data::date_window();
  if (screen.topic == "REPORT_MENU") {
    return {{label, "Any date, " + std::string(kTyped) + "; " + two_digit_years() +
                        ". A blank date beeps. An ending date before the beginning date makes "
                        "an empty report."},
            window_entry()};
  }
  // The text makes the day itself the first one kept: for 01/05/91 it speaks of transactions up to
  // 01/04/91.
  if (screen.topic == "PURGE") {
    return {{label,
             "The transactions dated before this day are moved to ARCHIVE.DAT beside "
             "the books; " +
                 std::string(kTyped) + ", " + two_digit_years() + ". A blank date beeps."},
            window_entry()};
  }
  // Any other topic lands here, so a new screen with a date field promises the window's limits
  // unless it gets a branch above.
  return {{label, "From " + w.first_text() + " to " + w.last_text() + ", " + std::string(kTyped) +
                      "; " + two_digit_years() + ". A blank date, or one outside these, beeps."},
          window_entry()};
}

// Finds the rule by the identity of the variable, comparing addresses, so a field gets the same
// text on whichever screen edits that variable. A variable that matches none, or a null one, falls
// through to the rule by width.
std::vector<Entry> number_rules(const Element& field, const std::string& label) {
  const Variable* v = field.variable;
  // In the present style a code that does not exist is named first; Enter again opens the list.
  const std::string opens = data::present_style()
                                ? " is named on the message line, and Enter again opens the list"
                                : " opens the list";
  // The phrase in opens is set into the middle of this sentence, so both of its forms begin with a
  // blank and end without a stop: "... not in the list of types opens the list: Enter chooses a
  // type".
  if (v == &TRA::TYPE) {
    return {{label, "A type code from 1 to 9. A code that is not in the list of types" + opens +
                        ": Enter chooses a type; Esc leaves it, the field takes the code the "
                        "list was on and the cursor comes back."}};
  }
  // The other side of the type code: here it names a new record and must not exist yet, while in a
  // transaction it must match one that does.
  if (v == &TYP::KEY) {
    return {{label,
             "A code from 1 to 9 that no other type has. A code outside 1 ... 9 beeps; "
             "one another type has gives CREATES DUPLICATE KEY."}};
  }
  if (v == &TRA::ACCOUNT) {
    return {{label,
             "An account number of up to 5 digits. A number that is not in the list of "
             "accounts" +
                 opens +
                 ": Enter chooses an account; Esc leaves it, the field takes the number "
                 "the list was on and the cursor comes back."}};
  }
  if (v == &ACC::ACCT_NUMBER) {
    return {{label,
             "A number of up to 5 digits that no other account has (else CREATES "
             "DUPLICATE KEY)."}};
  }
  if (v == &TRA::REFERENCE) {
    return {{label,
             "Up to 5 digits: what tells apart two purchases on one day of one type in "
             "one account. Date, type, account and reference together are the key of a "
             "transaction, so a second one with all four equal is refused with CREATES "
             "DUPLICATE KEY, the cursor on the reference."}};
  }
  if (v == &CMP::CODE) {
    return {{label,
             "A code from 1 to 999 that no other entry has; 0 or blank beeps, one "
             "another entry has gives CREATES DUPLICATE KEY."}};
  }
  // With no known variable the picture's width is all there is to tell: a width of 5 reads "Up to
  // 5 digits."
  return {{label, "Up to " + std::to_string(field.picture.width) + " digits."}};
}

// As with numbers, the variable decides and the width is the fallback; every answer opens with the
// length, so that is built first.
std::vector<Entry> text_rules(const Element& field, const std::string& label) {
  const std::string length = "Up to " + std::to_string(field.picture.width) + " characters";
  // The match is by address, so shown_directory() has to return the very object the field was
  // built with; otherwise the field gets only the plain length rule.
  if (field.variable == &shown_directory()) {
    return {{label, length + ": the directory of the books, absolute or counted from the "
                             "directory of this list. One that does not exist is made when "
                             "you say so. A blank one beeps. Books on a PostgreSQL server: "
                             "postgresql://user@host:port/database, never with a password "
                             "(keep it in ~/.pgpass)."}};
  }
  if (field.variable == &CMP::NAME) return {{label, length + "; a blank name beeps."}};
  return {{label, length + "."}};
}

// The picture's kind picks the rule. Dates and amounts get a stand-by label when the screen shows
// none beside the field; texts and numbers pass the empty label on, and their entry is then laid
// out as a paragraph at the left edge.
std::vector<Entry> entry_rules(const ScreenDef& screen, const Element& field) {
  const std::string label = label_of(screen, field);
  switch (field.picture.kind) {
    case PictureKind::kDate:
      return date_rules(screen, label.empty() ? "Date" : label);
    case PictureKind::kAmount:
      // The limit is fixed text and does not follow the picture's width, so a wider amount picture
      // needs this sentence changed too.
      return {{label.empty() ? "Amount" : label,
               "At most 99,999.99: digits, a point and two decimals (commas may be typed)."}};
    case PictureKind::kText:
      return text_rules(field, label);
    case PictureKind::kNumber:
      return number_rules(field, label);
    // Other pictures add nothing, which leaves the screen's own help to stand alone.
    default:
      return {};
  }
}

// The pause field of a screen: what the keys do where it waits.
std::vector<Entry> pause_rules(const ScreenDef& screen) {
  // The topic alone decides here; the field itself is not looked at.
  const std::string_view t = screen.topic;
  if (t == "PURGE") {
    return {{"Purge",
             "Enter (or Ctrl-Enter) purges the transactions found; Esc leaves with "
             "nothing purged; Up goes back to the date. Other keys beep."}};
  }
  // The other waits (SET_COMP, COMPS_CREATE) are all their screen's keys say.
  if (t == "SET_COMP" || t == "COMPS_CREATE") return {};
  // The fallback for every topic not named above. A new screen whose pause asks something other
  // than a deletion needs its own case before this line.
  return {{"Delete", "Enter (or Ctrl-Enter) deletes the record; Esc keeps it."}};
}

}  // namespace

std::string label_of(const ScreenDef& screen, const Element& field) {
  // Stays null until a text qualifies, which is how a field without a label is told apart at the
  // end.
  const Element* nearest = nullptr;
  for (const Element& e : screen.elements) {
    // Texts are compared by the column they start in, not where they end. With texts at columns 2
    // and 20 and the field at 30, the one at 20 wins; of two at the same column the first defined
    // is kept.
    if (e.kind != ElementKind::kText || e.row != field.row || e.col >= field.col) continue;
    if (nearest == nullptr || e.col > nearest->col) nearest = &e;
  }
  if (nearest == nullptr) return "";
  // Trimming byte by byte works after the conversion because the blank, "$" and ":" are single
  // bytes in UTF-8 and never part of a longer character.
  std::string label = to_utf8(nearest->text);
  while (!label.empty() && (label.back() == ' ' || label.back() == '$')) label.pop_back();
  // Comes after the padding is gone, since the colon may stand before it: "Amount: $" becomes
  // "Amount:" and then "Amount". Just one colon is taken, and blanks before it would stay.
  if (!label.empty() && label.back() == ':') label.pop_back();
  return label;
}

// The form's date limits without a field or a screen to start from, built from the same helpers as
// date_rules so that both word the window alike.
std::vector<Entry> window_rules() {
  const data::DateWindow& w = data::date_window();
  return {{"Dates", "From " + w.first_text() + " to " + w.last_text() + " in the forms; " +
                        two_digit_years() + "."},
          window_entry()};
}

// The way in from outside: entry fields go on by picture and variable, pause fields by topic.
std::vector<Entry> field_rules(const ScreenDef& screen, const Element& field) {
  switch (field.kind) {
    case ElementKind::kEntryField:
      return entry_rules(screen, field);
    case ElementKind::kPauseField:
      return pause_rules(screen);
    // Any other kind of element yields an empty list, so a caller can append the result without a
    // check.
    default:
      return {};
  }
}

}  // namespace screens::help
