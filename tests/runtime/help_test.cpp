// The help key: F1 in accept opens the help box with the lines the source gives for the window
// and the field in hand; any key closes it, the frame (every cell, attribute and the cursor)
// is as before, and the field goes on with what was typed, the closing key going nowhere.
// So it does over a window with a topic that waits for keys of its own. Without a source, with
// an empty answer, or in a box that waits for keys of its own, F1 is a key like any other.
#include "runtime/screen/help.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/keys.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/boxes.h"
#include "runtime/screen/internal/screen_state.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "tests/support/program_test.h"
#include "tests/support/test_variables.h"

namespace runtime {
namespace {

using namespace model;
using testing_support::Number;
using testing_support::TextVariable;

bool same_frame(const Frame& a, const Frame& b) {
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) {
      if (!(a.cells[r][c] == b.cells[r][c])) {
        ADD_FAILURE() << "cell " << r + 1 << "," << c + 1 << " differs";
        return false;
      }
    }
  }
  return a.cursor_row == b.cursor_row && a.cursor_col == b.cursor_col && a.cursor == b.cursor;
}

// The screen row (1-based) that holds the text, 0 when none does.
int row_with(const std::string& text) {
  for (int r = 0; r < kScreenRows; ++r) {
    std::string line;
    for (int c = 0; c < kScreenCols; ++c) line += static_cast<char>(screen().cells[r][c].ch);
    if (line.find(text) != std::string::npos) return r + 1;
  }
  return 0;
}

class HelpTest : public testing_support::ProgramTest {
 protected:
  Number code_{5};
  TextVariable desc_{10};
  const ScreenDef def_{.rows = 10,
                       .cols = 40,
                       .top = 5,
                       .left = 5,
                       .color = 0x1B,
                       .elements = {place_holder(1, 30),                      // 1
                                    entry(3, 10, number_picture(2), &code_),  // 2
                                    entry(5, 10, text_picture(10), &desc_)},  // 3
                       .topic = "SAMPLE"};
  std::vector<std::string> asked_;  // "SAMPLE 3" for each question to the source
  std::vector<std::string> answer_ = {"Sample screen", "", "Desc      up to 10 characters"};

  void SetUp() override {
    ProgramTest::SetUp();
    set_help_source([this](const ScreenDef& screen, int field) {
      asked_.push_back(std::string(screen.topic) + " " + std::to_string(field));
      return answer_;
    });
    window_.emplace(def_);
    accept();  // field 1, passed over
    terminal_.script({"Enter"});
    accept();  // the code
  }
  std::optional<Window> window_;
};

TEST_F(HelpTest, F1ShowsTheHelpOfTheFieldAndAnyKeyPutsEverythingBack) {
  Frame before;
  terminal_.script({"a", "b", [&] { before = screen(); }, "F1",
                    [&] {
                      EXPECT_NE(row_with("Help"), 0);
                      EXPECT_NE(row_with("Desc      up to 10 characters"), 0);
                      EXPECT_EQ(screen().cursor, CursorShape::kHidden);
                    },
                    "5",  // closes the box, and is typed nowhere
                    [&] { EXPECT_TRUE(same_frame(screen(), before)); }, "c", "Enter"});
  accept();
  EXPECT_EQ(asked_, std::vector<std::string>{"SAMPLE 3"});
  EXPECT_EQ(field_left(), 3);
  EXPECT_EQ(last_key(), keys::kEnter);
  EXPECT_EQ(desc_.text(), "abc       ");
  EXPECT_TRUE(terminal_.beeps().empty());
}

TEST_F(HelpTest, ALongAnswerIsCutToTheBoxOnTheScreen) {
  answer_.assign(40, std::string(100, 'x'));
  terminal_.script({"F1",
                    [&] {
                      // The box fills the screen from top to bottom and stops at its edges.
                      EXPECT_EQ(row_with("Help"), 2);
                      EXPECT_EQ(row_with(std::string(kHelpWidth, 'x')), 4);
                      EXPECT_EQ(row_with(std::string(kHelpWidth + 1, 'x')), 0);
                    },
                    "Esc", "Enter"});
  accept();
  EXPECT_EQ(field_left(), 3) << "Esc closed the box and was not taken by the field";
}

TEST_F(HelpTest, WithoutHelpF1IsAnyOtherKey) {
  struct {
    const char* what;
    bool source;
    bool empty_answer;
  } const kCases[] = {{"no source", false, false}, {"an empty answer", true, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (!c.source) set_help_source({});
    if (c.empty_answer) answer_.clear();
    terminal_.clear_beeps();
    terminal_.script({"F1", [&] { EXPECT_EQ(row_with("Help"), 0); }, "Enter"});
    accept();
    EXPECT_EQ(terminal_.beeps().size(), 1u) << "the field refuses F1 as it refuses any key";
    select(3);
  }
}

TEST_F(HelpTest, AWindowWithATopicThatWaitsForItsOwnKeysHasItsHelp) {
  // As the report viewer waits: a window of its own on top, keys read one by one.
  const ScreenDef viewer = with_topic({25, 80, 1, 1, 0x17, {}}, "VIEWER");
  Window window(viewer);
  const Frame before = screen();
  terminal_.script({"F1", [&] { EXPECT_NE(row_with("Desc      up to 10 characters"), 0); },
                    "x", [&] { EXPECT_TRUE(same_frame(screen(), before)); }, "q"});
  EXPECT_EQ(internal::read_key(), 'q') << "the key that closed the box goes nowhere";
  EXPECT_EQ(asked_, std::vector<std::string>{"VIEWER 0"});
}

TEST_F(HelpTest, BoxesThatWaitForTheirOwnKeysGiveNoHelp) {
  terminal_.script({"F1", "Enter"});
  program_stop("WRITE FAILED");
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(terminal_.beeps().size(), 1u);
}

}  // namespace
}  // namespace runtime
