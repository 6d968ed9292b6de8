// Ctrl-Z in the browse tables of the present style: a box names the newest change this person
// made in this run (the record as the screens show it, and each value that goes back); Enter
// takes it back, the message line says so and the table shows the record put back under the bar,
// Esc leaves everything as it was; a change another program made since is not taken back (a box
// says why); nothing of the kind happens before any change of this run, nor in the legacy style.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/records.h"
#include "model/cp437.h"
#include "model/keys.h"
#include "runtime/core/style.h"
#include "runtime/files/history.h"
#include "runtime/screen/note.h"
#include "tests/support/browse_fixture.h"

namespace browse_test {
namespace {

using testing_support::Step;

class PresentUndoTest : public BrowseTest {
 protected:
  void reset_program_state() override {
    BrowseTest::reset_program_state();
    runtime::set_style(runtime::Style::kPresent);
  }
  void TearDown() override {
    runtime::set_style(runtime::Style::kLegacy);
    BrowseTest::TearDown();
  }
  // The books as another program left them: made, and none of it a change of this run.
  void books(int n) {
    make(kTransWide, n);
    runtime::forget_own_entries();
  }
  // The rows of the box in the middle of the screen, their frame left out ("" none there).
  std::string box() const {
    std::string lines;
    for (int row = 9; row <= 17; ++row) {
      const std::string line = row_utf8(row, 16, 50);
      if (line.find_first_not_of(' ') == std::string::npos) continue;
      lines += line.substr(0, line.find_last_not_of(' ') + 1) + "|";
    }
    return lines;
  }
  // The amount of transaction n as the record holds it, in cents.
  static int64_t amount_of(int64_t n) {
    TRA::REFERENCE.set_scaled(n);
    TRA::DATE.set_scaled(day_of(n));
    TRA::TYPE.set_scaled(1);
    TRA::ACCOUNT.set_scaled(100);
    runtime::get(TRA::FILE, TRA::TRANS_KEY);
    return runtime::errorcode() == 0 ? TRA::AMOUNT.scaled() : -1;
  }
  // The form's step that changes the amount of the record it was given.
  static FormStep new_amount(int64_t cents) {
    return {true, [cents] { TRA::AMOUNT.set_scaled(cents); }, nullptr};
  }
};

TEST_F(PresentUndoTest, EnterTakesTheChangeBackAndTheBarShowsTheRecord) {
  books(12);
  const int64_t before = amount_of(2);
  forms({new_amount(777)});
  std::string asked, note;
  EXPECT_TRUE(play(kTransWide, {"Down", "Enter", "?", keys::kCtrlZ, [&] { asked = box(); }, "Enter",
                                "?", [&] { note = runtime::note_text(); }, "Esc"}));
  // The record as the screens show it, and what goes back.
  EXPECT_NE(asked.find("| Change the transaction back?|"), std::string::npos) << asked;
  EXPECT_NE(asked.find("| 1/21/89, type 01, account 00100, ref. 00002|"), std::string::npos)
      << asked;
  EXPECT_NE(asked.find("| Amount 7.77 goes back to 2.34.|"), std::string::npos) << asked;
  EXPECT_NE(asked.find("| Your change of "), std::string::npos) << asked;
  EXPECT_NE(asked.find("Enter: undo   Esc: leave it"), std::string::npos) << asked;
  // The table says it was done, whether or not it shows the record.
  EXPECT_EQ(note.rfind("Taken back: your change of ", 0), 0u) << note;
  // As after the change itself: the page from the record, the bar on it.
  EXPECT_EQ(looks(), (std::vector<std::string>{"2-11 @1", "2-11 @1"}));
  EXPECT_EQ(amount_of(2), before);
}

TEST_F(PresentUndoTest, EscLeavesTheChangeAsItIs) {
  books(3);
  forms({new_amount(777)});
  EXPECT_TRUE(play(kTransWide, {"Enter", keys::kCtrlZ, "Esc", "?", "Esc"}));
  EXPECT_EQ(looks(), (std::vector<std::string>{"1-3 _ _ _ _ _ _ _ @1"}));
  EXPECT_EQ(amount_of(1), 777);
}

TEST_F(PresentUndoTest, AChangeAnotherProgramMadeSinceIsNotTakenBack) {
  books(3);
  forms({new_amount(777)});
  std::string refused;
  EXPECT_TRUE(
      play(kTransWide, {"Enter",
                        [] {
                          // Another program changes the record meanwhile.
                          const pid_t child = ::fork();
                          if (child == 0) {
                            runtime::KeyedFile other(data::transactions_layout());
                            runtime::open(other);
                            runtime::DecimalField(other.buffer(), 0, 7, 0).set_scaled(day_of(1));
                            runtime::DecimalField(other.buffer(), 4, 3, 0).set_scaled(1);
                            runtime::DecimalField(other.buffer(), 6, 5, 0).set_scaled(1);
                            runtime::DecimalField(other.buffer(), 9, 5, 0).set_scaled(100);
                            runtime::Key key(other, 0);
                            runtime::get(other, key);
                            runtime::DecimalField(other.buffer(), 12, 5, 2).set_scaled(888);
                            runtime::put(other);
                            ::_exit(runtime::errorcode());
                          }
                          int status = -1;
                          ::waitpid(child, &status, 0);
                          ASSERT_EQ(status, 0);
                        },
                        keys::kCtrlZ, "Enter", [&] { refused = box(); }, "Enter", "Esc"}));
  EXPECT_NE(refused.find("Not Undone"), std::string::npos) << refused;
  EXPECT_NE(refused.find("was changed since"), std::string::npos) << refused;
  EXPECT_NE(refused.find("Nothing was changed."), std::string::npos) << refused;
  EXPECT_EQ(amount_of(1), 888);
}

TEST_F(PresentUndoTest, BeforeAnyChangeOfThisRunThereIsNothingToUndo) {
  books(3);
  std::string note;
  EXPECT_TRUE(play(kTransWide, {keys::kCtrlZ, [&] { note = runtime::note_text(); }, "Esc"}));
  EXPECT_EQ(note, "Nothing to undo: nothing you changed here is on record");
  EXPECT_EQ(terminal_.beeps().size(), 1u);
}

TEST_F(PresentUndoTest, TheLegacyStyleHasNoUndo) {
  runtime::set_style(runtime::Style::kLegacy);
  make(kTrans, 3);
  forms({{true, [] { TRA::AMOUNT.set_scaled(777); }, nullptr}});
  std::string shown;
  EXPECT_TRUE(play(kTrans, {"Enter", "?", keys::kCtrlZ, [&] { shown = box(); }, "?", "Esc"}));
  EXPECT_EQ(looks()[0], looks()[1]);
  EXPECT_EQ(shown.find("Undo"), std::string::npos) << shown;
  EXPECT_EQ(amount_of(1), 777);
}

}  // namespace
}  // namespace browse_test
