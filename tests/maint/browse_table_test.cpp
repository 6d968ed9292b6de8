// The browse tables from the user's side: what the table shows and where the bar stands after
// each key, what the update form is handed and what the table does with what the form did,
// and how the table is left (the request word and the record buffer it leaves behind).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/files/keyed_file.h"
#include "tests/support/browse_fixture.h"

namespace browse_test {
namespace {

using testing_support::Step;
using Looks = std::vector<std::string>;

// A form step that writes transaction `ref` with the date of transaction `day` (and keeps the
// other fields of the buffer).
FormStep write_transaction(int64_t ref, int64_t day) {
  // The first member says how the form ends: true means it wrote the record, false that it was
  // left. The lambda sets the buffer before the form ends, and the null third member means the
  // form takes no look at the table.
  return {true,
          [=] {
            // The day decides where the record sorts among the others. A day of day_of(5) + 5 puts
            // the record between transactions 5 and 6, whatever its reference.
            TRA::DATE.set_scaled(day);
            TRA::TYPE.set_scaled(1);
            TRA::ACCOUNT.set_scaled(100);
            // The reference is what the looks and form calls show as the record's number, so it
            // has to differ from the numbers make() gave out for the row to be told apart.
            TRA::REFERENCE.set_scaled(ref);
          },
          nullptr};
}

// A form step that writes a record with n in one field, for files whose identity is a single
// number. The pointer is captured by value and used only when the form opens, so the field must
// outlive the step; the callers pass fields of the global record buffers.
FormStep write_number(runtime::DecimalField* field, int64_t n) {
  return {true, [=] { field->set_scaled(n); }, nullptr};
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class BrowseTableTest : public BrowseTest {};

// Only keys that move the bar or do nothing are played here, so no case queues a form step and any
// form that opens is a failure.
TEST_F(BrowseTableTest, PagesScrollsAndBar) {
  struct {
    const char* what;
    // The table fixes the page size: kTypes shows 7 rows, kAccts and kTrans 10. With three types
    // the looks therefore carry four blank rows.
    const TableInfo* table;
    int records;
    std::vector<Step> keys;  // "?" looks at the table
    // One string per "?" in keys, in order. Records stand as ranges, each blank row as "_", and
    // the bar's row follows "@": "16-25 @10" is a full page of ten with the bar on its last row.
    Looks looks;
    // Left at 0, the case must be silent. The last case expects 3, one each for F2, F5 and F10,
    // and none for the letter, the digit, Backspace or Ctrl-Enter.
    int beeps = 0;
  } const kCases[] = {
      {"three types: blank rows below; End stops on the last record; Down runs over the blank "
       "rows, nothing scrolls, and the bar comes back on row 1",
       &kTypes,
       3,
       {"?", "End", "?", "Down", "?"},
       {"1-3 _ _ _ _ @1", "1-3 _ _ _ _ @3", "1-3 _ _ _ _ @1"}},
      {"exactly a page: PgDn, Ctrl-PgDn and Down on the last row only move the bar",
       &kAccts,
       10,
       {"?", "PgDn", "?", "Home", "Ctrl-PgDn", "?", "Down", "?", "Home", "Up", "?", "PgUp", "?"},
       {"1-10 @1", "1-10 @10", "1-10 @10", "1-10 @10", "1-10 @1", "1-10 @1"}},
      {"eleven transactions: PgDn shows 2 to 11 on the same row, PgUp 1 to 10 again",
       &kTrans,
       11,
       {"Down", "Down", "?", "PgDn", "?", "PgUp", "?", "PgUp", "?"},
       {"1-10 @3", "2-11 @3", "1-10 @3", "1-10 @1"}},
      {"twenty-five transactions: Ctrl-PgDn the last page, Ctrl-PgUp the first",
       &kTrans,
       25,
       {"Down", "Down", "Ctrl-PgDn", "?", "Ctrl-PgUp", "?", "Ctrl-PgDn", "Ctrl-PgDn", "?"},
       {"16-25 @10", "1-10 @1", "16-25 @10"}},
      {"twenty-five transactions page by page, down and back up",
       &kTrans,
       25,
       {"PgDn", "?", "PgDn", "?", "PgDn", "?", "PgUp", "?", "PgUp", "?", "PgUp", "?"},
       {"11-20 @1", "16-25 @1", "16-25 @10", "6-15 @10", "1-10 @10", "1-10 @1"}},
      {"Down on the last row scrolls one record in; Up on row 1 scrolls one back",
       &kTrans,
       25,
       {"End", "Down", "?", "Down", "?", "Home", "Up", "?", "Up", "?", "Up", "?"},
       {"2-11 @10", "3-12 @10", "2-11 @1", "1-10 @1", "1-10 @1"}},
      {"Up on the first page's row 1 and Down on the last page's last row do nothing",
       &kTrans,
       25,
       {"Up", "?", "Ctrl-PgDn", "Down", "?", "Down", "?"},
       {"1-10 @1", "16-25 @10", "16-25 @10"}},
      {"scrolling over the last page of seven types",
       &kTypes,
       9,
       {"End", "Down", "Down", "Down", "?", "Home", "Up", "Up", "Up", "?"},
       {"3-9 @7", "1-7 @1"}},
      {"Tab and Right move down, Left and Shift-Tab up; from row 1 back to field 1 and the bar "
       "comes back where it was; Tab on the last row does nothing",
       &kTrans,
       25,
       {"Tab", "Right", "?", "Left", "?", "Shift-Tab", "?", "Left", "?", "End", "Tab", "?"},
       {"1-10 @3", "1-10 @2", "1-10 @1", "1-10 @1", "1-10 @10"}},
      {"letters, digits, Backspace and Ctrl-Enter do nothing; F2 to F10 beep",
       &kTrans,
       25,
       {"Down", "a", "7", "Backspace", "Ctrl-Enter", "?", "F2", "F5", "F10", "?"},
       {"1-10 @2", "1-10 @2"},
       3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case compares whole lists of looks, beeps and form calls, so what the case before it
    // left must be gone before the new file is made.
    reset_program_state();
    terminal_.clear_script();
    terminal_.clear_beeps();
    make(*c.table, c.records);
    // play() is false when the script ran out with the table still waiting for a key. True here
    // would mean that a moving key had closed the table.
    EXPECT_FALSE(play(*c.table, c.keys));
    EXPECT_EQ(looks(), c.looks);
    EXPECT_EQ(terminal_.beeps().size(), static_cast<size_t>(c.beeps));
    for (const testing_support::Beep& beep : terminal_.beeps()) {
      EXPECT_EQ(beep, (testing_support::Beep{150, 16}));  // the standard beep
    }
    // Guards against a key such as "a" or Backspace opening an update form without changing the
    // page, which the looks alone would not show.
    EXPECT_TRUE(form_calls().empty());
  }
}

// A written record starts the page unless fewer than a full page follow from it; then the last
// page is shown with the bar on it. Transaction 3 moved behind 20 has only 21 to 25 after it, so
// the ten rows are 17 to 20, 3, 21 to 25, with the bar on row 5. A delete keeps the bar's row
// while there is a record to fill the page from below or, on the last page, from above.
TEST_F(BrowseTableTest, FormsAndWhatTheyWrote) {
  struct {
    const char* what;
    const TableInfo* table;
    int records;
    // One step for each form that opens, taken in order. A file with no records opens its insert
    // form by itself, so there the first step is used before any key is read.
    std::vector<FormStep> forms;
    std::vector<Step> keys;
    Looks looks;
    // What each form was opened for, in order: "ins", or "chg" or "del" with the number of the
    // record handed to it. This shows that the record under the bar, not the one last read,
    // reached the form.
    std::vector<std::string> calls;
  } const kCases[] = {
      {"an insert that sorts after all 25 shows 17 to 26 with the bar on the new record",
       &kTrans,
       25,
       {write_transaction(26, day_of(26))},
       {"Ins", "?"},
       {"17-26 @10"},
       {"ins"}},
      {"an insert in the middle starts the page with the new record",
       &kTrans,
       25,
       {write_transaction(100, day_of(5) + 5)},
       {"Down", "Ins", "?"},
       {"100 6-14 @1"},
       {"ins"}},
      {"an abandoned insert changes nothing, and Enter then opens the record under the bar",
       &kTrans,
       25,
       {kLeave, kLeave},
       {"Down", "Ins", "?", "Enter", "?"},
       {"1-10 @2", "1-10 @2"},
       {"ins", "chg 2"}},
      {"a change that moves the record restarts the page at its new place, bar on it",
       &kTrans,
       25,
       {{true, [] { TRA::DATE.set_scaled(day_of(20) + 5); }, nullptr}},
       {"Down", "Down", "Enter", "?"},
       {"17-20 3 21-25 @5"},
       {"chg 3"}},
      {"a change that keeps the record's place starts the page with it",
       &kTrans,
       25,
       {{true, [] { TRA::AMOUNT = 99.99; }, nullptr}},
       {"PgDn", "Down", "Down", "Down", "Enter", "?"},
       {"14-23 @1"},
       {"chg 14"}},
      {"a delete on row 4 in the middle: the rows below move up and 21 enters on the last row",
       &kTrans,
       25,
       {kWrite},
       {"PgDn", "Down", "Down", "Down", "Del", "?"},
       {"11-13 15-21 @4"},
       {"del 14"}},
      {"a delete on row 4 of the last page: the rows above move down and 15 enters on row 1",
       &kTrans,
       25,
       {kWrite},
       {"Ctrl-PgDn", "Up", "Up", "Up", "Up", "Up", "Up", "Del", "?"},
       {"15-18 20-25 @4"},
       {"del 19"}},
      {"a delete on row 1 of the first page",
       &kTrans,
       25,
       {kWrite},
       {"Del", "?", "PgUp", "?"},
       {"2-11 @1", "2-11 @1"},
       {"del 1"}},
      {"an abandoned change keeps page and bar, and the next Enter opens the same record",
       &kTrans,
       25,
       {kLeave, kLeave},
       {"Down", "Down", "Down", "Down", "Enter", "?", "Enter", "?"},
       {"1-10 @5", "1-10 @5"},
       {"chg 5", "chg 5"}},
      {"an abandoned delete keeps the position on the last row",
       &kTrans,
       25,
       {kLeave},
       {"PgDn", "Down", "Del", "?", "End", "Down", "?"},
       {"11-20 @2", "12-21 @10"},
       {"del 12"}},
      {"the record under the bar after scrolling",
       &kTrans,
       25,
       {kLeave, kLeave},
       {"End", "Down", "Enter", "Home", "Up", "Enter"},
       {},
       {"chg 11", "chg 1"}},
      {"deleting the last record of a short page blanks its row",
       &kTypes,
       3,
       {kWrite},
       {"End", "Del", "?"},
       {"1-2 _ _ _ _ _ @1"},
       {"del 3"}},
      {"the first record of an empty file goes on row 1 under the bar",
       &kTypes,
       0,
       {write_number(&TYP::KEY, 5)},
       {"?", "Ins", "?"},
       {"5 _ _ _ _ _ _ @1", "5 _ _ _ _ _ _ @1"},
       {"ins", "ins"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    terminal_.clear_script();
    make(*c.table, c.records);
    forms(c.forms);
    EXPECT_FALSE(play(*c.table, c.keys));
    EXPECT_EQ(looks(), c.looks);
    // An empty list here means that the calls are not compared, not that none may happen. WaysOut
    // compares them in every case.
    if (!c.calls.empty()) {
      EXPECT_EQ(form_calls(), c.calls);
    }
  }
}

// The four ways out, with the request word and the record buffer each leaves behind.
TEST_F(BrowseTableTest, WaysOut) {
  // With request 4 the table is a pick list that starts at the key in the buffer. Key 25 among 10,
  // 20, 30, 40 starts on 30; Enter leaves 30 with request 0, Esc leaves 30 with request 4.
  struct {
    const char* what;
    const TableInfo* table;
    // The record numbers themselves rather than a count, so that a case can have gaps or an empty
    // file.
    std::vector<int64_t> records;
    int16_t request;  // WRK::REQUEST on entry
    int64_t key;      // in the record buffer on entry
    std::vector<FormStep> forms;
    std::vector<Step> keys;
    // Entry value restored by Esc, 0 after a choice from a pick list, and 1 when the insert form
    // of an empty file is left without adding.
    int16_t request_after;
    int64_t id_after;      // the identity in the record buffer (0: cleared)
    bool current = false;  // the record in the buffer is the file's current record
    std::vector<std::string> calls = {};
    // clang-format off
  } const kCases[] = {
      {"Esc gives back the request word of entry",
       &kTrans, {1, 2, 3}, 7, 0, {}, {"Down", "Esc"}, 7, 0},
      {"Ctrl-Esc leaves at once",
       &kTrans, {1, 2, 3}, 7, 0, {}, {"Down", "Ctrl-Esc"}, 7, 0},
      {"Shift-Tab on row 1 and Esc",
       &kTrans, {1, 2, 3}, 0, 0, {}, {"Shift-Tab", "Esc"}, 0, 0},
      {"after a one-line scroll the record that entered stays in the buffer",
       &kAccts, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0, 0, {}, {"End", "Down", "Esc"}, 0, 11, true},
      {"after an abandoned change the record under the bar stays in the buffer",
       &kTrans, {1, 2, 3}, 0, 0, {kLeave}, {"Down", "Enter", "Esc"}, 0, 2, false, {"chg 2"}},
      {"an empty file: the insert form opens at once; left without adding, the table returns "
       "with the buffer cleared of what was typed",
       &kTypes, {}, 0, 0, {{false, [] { TYP::KEY.set_scaled(5); }, nullptr}}, {}, 1, 0, false,
       {"ins"}},
      {"an empty file: the type added shows, and Esc returns",
       &kTypes, {}, 3, 0, {write_number(&TYP::KEY, 5)}, {"Esc"}, 3, 0, false, {"ins"}},
      {"deleting the only record offers the insert form",
       &kTypes, {4}, 0, 0, {kWrite, kLeave}, {"Del"}, 1, 0, false, {"del 4", "ins"}},
      {"a pick list at a number no account has starts at the next one; Enter chooses it",
       &kAccts, {10, 20, 30, 40}, 4, 25, {}, {"Enter"}, 0, 30, true},
      {"a pick list left with Esc returns 4 and the record it started on",
       &kAccts, {10, 20, 30, 40}, 4, 25, {}, {"Esc"}, 4, 30, true},
      {"a pick list chooses the record under the bar",
       &kAccts, {10, 20, 30, 40}, 4, 5, {}, {"Down", "Down", "Enter"}, 0, 30, true},
      {"a pick list above every type chooses the last type",
       &kTypes, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 4, 50, {}, {"Enter"}, 0, 9, true},
      {"a record added from a pick list can be chosen",
       &kAccts, {10, 20}, 4, 0, {write_number(&ACC::ACCT_NUMBER, 15)}, {"Ins", "Enter"}, 0, 15,
       true, {"ins"}},
      {"the first record of an empty file added from a pick list can be chosen at once",
       &kTypes, {}, 4, 3, {write_number(&TYP::KEY, 3)}, {"Enter"}, 0, 3, true, {"ins"}},
      {"a pick list emptied by a delete and added to again chooses the new record at once",
       &kTypes, {4}, 4, 4, {kWrite, write_number(&TYP::KEY, 3)}, {"Del", "Enter"}, 0, 3, true,
       {"del 4", "ins"}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    terminal_.clear_script();
    make(*c.table, c.records);
    forms(c.forms);
    // The entry state is set last, directly before play(), so that the table finds these values
    // whatever the set-up steps did to the request word and the buffer.
    WRK::REQUEST = c.request;
    c.table->id->set_scaled(c.key);
    // Every case must end with the table closed, the opposite of the two tests above.
    EXPECT_TRUE(play(*c.table, c.keys));
    // No key may be left over: the table has to close on the last key of the script, not on an
    // earlier one.
    EXPECT_EQ(terminal_.pending(), 0u);
    EXPECT_EQ(WRK::REQUEST, c.request_after);
    EXPECT_EQ(c.table->id->scaled(), c.id_after);
    // False only means that the case makes no claim about the file's position; it does not assert
    // that the record is not current.
    if (c.current) {
      EXPECT_TRUE(is_current(*c.table, c.id_after));
    }
    // Compared even when empty, so a case that lists no calls fails if a form opens.
    EXPECT_EQ(form_calls(), c.calls);
  }
}

// Where a pick list starts, and an empty file's page before the insert form opens.
TEST_F(BrowseTableTest, FirstPage) {
  // A start record too near the end does not start the page. Accounts 1 to 20 without 5 and key 17
  // would leave only four rows filled, so the last ten, 11 to 20, are shown with the bar on row 7.
  struct {
    const char* what;
    const TableInfo* table;
    std::vector<int64_t> records;
    int16_t request;
    int64_t key;
    // One look per case, taken by "?" or, for the empty file, by the insert form. "@-" means that
    // no bar is shown.
    Looks looks;
    // clang-format off
  } const kCases[] = {
      {"a pick list at a missing account starts at the next higher one",
       &kAccts, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 4, 5,
       {"6-15 @1"}},
      {"a pick list near the end shows the last page with the bar on its record",
       &kAccts, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 4, 17,
       {"11-20 @7"}},
      {"a pick list below every key starts at the first",
       &kTypes, {2, 3, 4}, 4, 0, {"2-4 _ _ _ _ @1"}},
      {"a pick list above every type shows the last page with the bar on the last type",
       &kTypes, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 4, 50, {"3-9 @7"}},
      {"from a menu the table starts at the first record, whatever the buffer holds",
       &kAccts, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13}, 0, 9, {"1-4 6-11 @1"}},
      {"an empty file blanks every row before the insert form opens",
       &kTrans, {}, 0, 0, {"_ _ _ _ _ _ _ _ _ _ @-"}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    terminal_.clear_script();
    make(*c.table, c.records);
    // An empty file's insert form looks at the table beneath it and leaves.
    forms({{false, nullptr, [this] { looks_.push_back(look()); }}});
    WRK::REQUEST = c.request;
    c.table->id->set_scaled(c.key);
    // For the empty file neither key is read: the form is left without adding and the table
    // returns by itself. The result is not checked because this test is only about the first page.
    play(*c.table, {"?", "Esc"});
    EXPECT_EQ(looks(), c.looks);
  }
}

// A long walk of moving keys over a file of full pages, checked after every key against the
// page and bar row that the keys mean (first record f, bar row b): a step that left the file's
// position anywhere but on the record of the last row would show the wrong records later on.
TEST_F(BrowseTableTest, LongWalkAgreesWithThePagesTheKeysMean) {
  // Ctrl-PgUp has no branch of its own below but falls to the final else, so a key added to this
  // list needs a branch there.
  const std::vector<std::string> kKeys = {"Down", "Up",        "PgDn", "PgUp",
                                          "Home", "Ctrl-PgDn", "End",  "Ctrl-PgUp"};
  // With 11 records the first and last page differ by a single row, so f is only ever 1 or 2. With
  // 25 the last page, 16 to 25, overlaps the one before it.
  for (const int n : {11, 25}) {
    SCOPED_TRACE(n);
    reset_program_state();
    terminal_.clear_script();
    make(kTrans, n);
    // The arithmetic below needs n to be at least p: a shorter file would make n - p + 1 less than
    // 1 and put blank rows in the looks.
    const int p = kTrans.rows;
    int f = 1, b = 1;
    std::vector<Step> keys;
    Looks expected;
    // A fixed seed makes the same walk on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
      // Unsigned arithmetic wraps around by definition, which the generator relies on.
      seed = seed * 1103515245u + 12345u;
      // The key comes from the upper half of the seed because the lowest bits of such a generator
      // repeat after a few steps.
      const std::string& key = kKeys[(seed >> 16) % kKeys.size()];
      if (key == "Down") {
        // The bar moves first, and the page only once the bar is on the last row and a record lies
        // below. With 25 records, f 1 and b 10 give f 2 and b 10; f 16 and b 10 stay.
        if (b < p)
          ++b;
        else if (f + p - 1 < n)
          ++f;
      } else if (key == "Up") {
        if (b > 1)
          --b;
        else if (f > 1)
          --f;
      } else if (key == "PgDn") {
        // The bar keeps its row while the page moves and jumps to the last row only on the last
        // page. From f 11 of 25 the next page would be 21, which min() holds at 16, so the page
        // stays full.
        if (f + p - 1 == n)
          b = p;
        else
          f = std::min(f + p, n - p + 1);
      } else if (key == "PgUp") {
        // The mirror of PgDn. From the last page f goes 16, 6, 1, as max() turns -4 into 1; pages
        // going up need not match those going down.
        if (f == 1)
          b = 1;
        else
          f = std::max(f - p, 1);
      } else if (key == "Home") {
        b = 1;
      } else if (key == "End") {
        b = p;
      } else if (key == "Ctrl-PgDn") {
        f = n - p + 1;
        b = p;
      } else {
        f = 1;
        b = 1;
      }
      keys.push_back(key);
      // A look after each key makes keys twice as long as expected, which is why the key of look i
      // is found at 2 * i below.
      keys.push_back("?");
      expected.push_back(std::to_string(f) + "-" + std::to_string(f + p - 1) + " @" +
                         std::to_string(b));
    }
    EXPECT_FALSE(play(kTrans, keys));
    // Stops here on a different count, since the loop below indexes looks() by the size of
    // expected.
    ASSERT_EQ(looks().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      // The first mismatch ends the test: each page follows from the one before, so later
      // differences would only repeat it. The message names the key that led to it.
      ASSERT_EQ(looks()[i], expected[i])
          << "after key " << i + 1 << ", " << std::get<std::string>(keys[2 * i].action);
    }
  }
}

}  // namespace
}  // namespace browse_test
