// Accept on small test screens: where it starts and ends, passing over fields with nothing to
// edit, going back through the visited fields, select, the alert list and the pause field.
#include "runtime/screen/accept.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "model/keys.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "tests/support/program_test.h"
#include "tests/support/test_variables.h"

namespace runtime {
namespace {

using namespace model;
using testing_support::Number;
using testing_support::TextVariable;

struct Outcome {
  int field, key;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "{F=" << o.field << ", key=" << o.key << "}";
}

// The shape of an update form: leading field, two data fields, commit field, confirmation.
class FormTest : public testing_support::ProgramTest {
 protected:
  Number code_{5};
  TextVariable desc_{10, "Desc"};
  const ScreenDef def_{10,
                       40,
                       5,
                       5,
                       0x1B,
                       {
                           place_holder(1, 30),                      // 1
                           entry(3, 10, number_picture(2), &code_),  // 2
                           entry(5, 10, text_picture(10), &desc_),   // 3
                           place_holder(5, 30),                      // 4: commit
                           pause_field(5, 30),                       // 5: confirmation
                       }};
  void SetUp() override {
    ProgramTest::SetUp();
    window_.emplace(def_);
  }
  std::optional<Window> window_;

  Outcome run() {
    accept();
    return {field_left(), last_key()};
  }
};

TEST_F(FormTest, FirstAcceptEndsOnFieldOneWithoutAKey) {
  EXPECT_EQ(run(), (Outcome{1, 0}));
  EXPECT_EQ(terminal_.keys_read(), 0);
  terminal_.script({"Enter"});
  EXPECT_EQ(run(), (Outcome{2, keys::kEnter}));  // the next accept starts at field 2
  // Enter on the description, then the commit field is passed over with the key unchanged.
  terminal_.script({"Enter"});
  EXPECT_EQ(run(), (Outcome{3, keys::kEnter}));
  EXPECT_EQ(run(), (Outcome{4, keys::kEnter}));
  EXPECT_EQ(terminal_.keys_read(), 2);
}

TEST_F(FormTest, EscUndoesThenWalksBackThroughVisitedFields) {
  run();
  terminal_.script({"Enter"});
  run();
  terminal_.script({"x", [&] { EXPECT_EQ(row_text(9, 14, 10), "x         "); }, "Esc",
                    [&] { EXPECT_EQ(row_text(9, 14, 10), "Desc      "); }, "Esc", "Esc"});
  EXPECT_EQ(run(), (Outcome{1, keys::kEsc}));  // back from 3 to 2, then to field 1
  EXPECT_EQ(desc_.text(), "Desc      ");
  EXPECT_EQ(code_.value(), 5);
  EXPECT_EQ(terminal_.pending(), 0u);
}

TEST_F(FormTest, UpUndoesAndGoesBack) {
  run();
  terminal_.script(
      {"Enter", "x", "Up", [&] { EXPECT_EQ(row_text(9, 14, 10), "Desc      "); }, "Enter"});
  EXPECT_EQ(run(), (Outcome{2, keys::kEnter}));
  EXPECT_EQ(run(), (Outcome{2, keys::kEnter}));  // back on field 2, which waits again
  EXPECT_EQ(desc_.text(), "Desc      ");
  EXPECT_EQ(terminal_.pending(), 0u);
}

TEST_F(FormTest, GoingBackSkipsFieldsNeverVisited) {
  run();
  select(3);
  terminal_.script({"Esc"});
  EXPECT_EQ(run(), (Outcome{1, keys::kEsc}));
}

TEST_F(FormTest, ConfirmationFieldWaitsForOneKey) {
  run();
  struct {
    const char* key;
    Outcome outcome;
  } const kCases[] = {
      {"x", {5, 'x'}},          {"F2", {5, keys::f_key(2)}}, {"Enter", {5, keys::kEnter}},
      {"Esc", {1, keys::kEsc}},  // nothing visited before it: back to field 1
      {"Up", {1, keys::kUp}},
  };
  for (const auto& c : kCases) {
    select(5);
    terminal_.script({c.key});
    EXPECT_EQ(run(), c.outcome) << c.key;
  }
  select(5);
  terminal_.script({"x", "y"});
  run();
  EXPECT_EQ(run(), (Outcome{5, 'y'}));  // after the last field the next accept stays on it
}

TEST_F(FormTest, AlertedKeysEndAnyFieldAsEnterWould) {
  alert_clear();
  alert(keys::kCtrlEsc);
  alert(keys::kCtrlEnter);
  run();
  terminal_.script({"4", "2", "Ctrl-Enter"});
  EXPECT_EQ(run(), (Outcome{2, keys::kCtrlEnter}));
  EXPECT_EQ(code_.value(), 42);  // stored as Enter would
  select(5);
  terminal_.script({"Ctrl-Esc"});
  EXPECT_EQ(run(), (Outcome{5, keys::kCtrlEsc}));
  alert_clear();
  select(5);
  terminal_.script({"Ctrl-Esc"});
  EXPECT_EQ(run(), (Outcome{5, keys::kCtrlEsc}));  // an ordinary key of the pause field now
  select(2);
  terminal_.script({"Ctrl-Enter", "Enter"});  // not alerted: the editor beeps on it
  EXPECT_EQ(run(), (Outcome{2, keys::kEnter}));
  EXPECT_EQ(terminal_.beeps().size(), 1u);
}

// The wait at the top of every main loop: the alert list is made afresh (a key alerted before
// ends nothing), Ctrl-Esc and Ctrl-Enter end any field, so do the extra keys given, and the
// answer says when the procedure leaves: on Ctrl-Esc, and on Esc worked back to field 1 only.
TEST_F(FormTest, AcceptPassAlertsAfreshAndSaysWhenToLeave) {
  run();
  struct {
    const char* what;
    int start;
    std::vector<testing_support::Step> keys;
    bool esc_and_up;  // alerted besides Ctrl-Esc and Ctrl-Enter
    Outcome outcome;
    bool quit, backed_out;
  } const kCases[] = {
      // First, while no field before the confirmation has been visited.
      {"Up not alerted goes back to field 1", 5, {"Up"}, false, {1, keys::kUp}, false, false},
      {"Ctrl-Esc", 3, {"Ctrl-Esc"}, false, {3, keys::kCtrlEsc}, true, false},
      {"Ctrl-Enter", 2, {"Ctrl-Enter"}, false, {2, keys::kCtrlEnter}, false, false},
      {"Esc worked back to field 1", 2, {"Esc"}, false, {1, keys::kEsc}, false, true},
      {"an old alert is gone", 3, {"x", "Enter"}, false, {3, keys::kEnter}, false, false},
      {"Esc alerted ends the field", 2, {"Esc"}, true, {2, keys::kEsc}, false, false},
      {"Up alerted ends the field", 5, {"Up"}, true, {5, keys::kUp}, false, false},
  };
  for (const auto& c : kCases) {
    alert_clear();
    alert('x');
    select(c.start);
    terminal_.script(c.keys);
    const Accepted step = c.esc_and_up ? accept_pass({keys::kEsc, keys::kUp}) : accept_pass();
    EXPECT_EQ((Outcome{step.field, step.key}), c.outcome) << c.what;
    EXPECT_EQ(step.quit(), c.quit) << c.what;
    EXPECT_EQ(step.backed_out(), c.backed_out) << c.what;
    EXPECT_EQ(step.leave(), c.quit || c.backed_out) << c.what;
  }
  EXPECT_EQ(terminal_.pending(), 0u);
}

TEST_F(FormTest, AlertListHoldsSixteenEntriesAndRanges) {
  alert_clear();
  EXPECT_TRUE(alert(keys::f_key(1), keys::f_key(10)));
  for (int i = 1; i < 16; ++i) EXPECT_TRUE(alert('a' + i));
  EXPECT_FALSE(alert(keys::kCtrlEnter));
  run();
  select(5);
  terminal_.script({"Ctrl-Enter"});
  EXPECT_EQ(run(), (Outcome{5, keys::kCtrlEnter}));  // not alerted: the list was full
  select(3);
  terminal_.script({"F7"});
  EXPECT_EQ(run(), (Outcome{3, keys::f_key(7)}));
}

TEST_F(FormTest, OpeningAnotherWindowKeepsThisOnesState) {
  run();
  terminal_.script({"Enter"});
  run();
  {
    const ScreenDef other{3, 10, 1, 1, 0x70, {place_holder(1, 1)}};
    Window w(other);
    EXPECT_EQ(last_key(), 0);
    EXPECT_EQ(field_left(), 0);
  }
  EXPECT_EQ(last_key(), keys::kEnter);
  EXPECT_EQ(field_left(), 2);
}

TEST_F(FormTest, EditedFieldShowsHighlightAndCursor) {
  run();
  terminal_.script({[&] {
                      const Frame& f = terminal_.last_frame();
                      EXPECT_EQ(f.cells[6][13].attr, 0x31);  // 0x1B reversed while edited
                      EXPECT_EQ(f.cursor_row, 6);            // frame positions are 0-based
                      EXPECT_EQ(f.cursor_col, 13);
                      EXPECT_NE(f.cursor, CursorShape::kHidden);
                    },
                    "Right", [&] { EXPECT_EQ(terminal_.last_frame().cursor_col, 14); }, "Enter"});
  run();
  EXPECT_EQ(attr_at(7, 14), 0x1B);
  EXPECT_EQ(screen().cursor, CursorShape::kHidden);
}

}  // namespace
}  // namespace runtime
