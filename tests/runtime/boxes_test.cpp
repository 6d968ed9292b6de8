// The program-stop box and the device-error box: what they show, their keys, the program's end
// through them, and the screen beneath coming back unchanged.
#include "runtime/screen/boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/program.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "tests/support/program_test.h"

namespace runtime {
namespace {

using testing_support::ProgramEnded;

// Runs the boxes on a scripted terminal and checks three things: what they show, which keys they
// take, and that the screen beneath returns. A box reads its keys inside the call, so each script
// is set before the box is opened. A lambda in a script runs while the box waits for a key, which
// is the moment to copy the screen. Afterwards unchanged() compares the screen with before_, the
// copy SetUp took. Calls that end the program arrive here as a thrown ProgramEnded.
class BoxesTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    set_default_colour(0x1B);
    blank();
    reset_default_colour();
    // Copied last, so that it holds the screen as blank() left it; a copy taken earlier would make
    // unchanged() fail for every box.
    before_ = screen();
  }

  // The whole screen as text, to find what a box shows.
  std::string all_text() const {
    std::string out;
    // row_utf8 counts rows and columns from 1, while the cells in unchanged() count from 0. The
    // line break keeps a search from matching text that runs from one row into the next.
    for (int r = 1; r <= 25; ++r) out += row_utf8(r, 1, 80) + "\n";
    return out;
  }

  bool unchanged() const {
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenCols; ++c)
        if (!(screen().cells[r][c] == before_.cells[r][c])) return false;
    return true;
  }

  Frame before_;
};

TEST_F(BoxesTest, ProgramStopShowsTheMessageAndGoesOnWithEnter) {
  std::string shown;
  // The lambda stands first, so the box is copied before a key can close it. "x" and "F1" are
  // refused with a beep each, which makes the 2 beeps expected below.
  terminal_.script({[&] { shown = all_text(); }, "x", "F1", "Enter"});
  program_stop("CREATES DUPLICATE KEY");
  EXPECT_NE(shown.find("Program Stop"), std::string::npos);
  EXPECT_NE(shown.find("'CREATES DUPLICATE KEY'"), std::string::npos);
  EXPECT_NE(shown.find("Press Esc to quit program, Enter to continue"), std::string::npos);
  EXPECT_NE(shown.find("╔"), std::string::npos);
  EXPECT_EQ(terminal_.beeps().size(), 2u);
  EXPECT_TRUE(unchanged());
  terminal_.script({"Ctrl-Enter"});
  program_stop("again");
  EXPECT_TRUE(unchanged());
}

TEST_F(BoxesTest, ProgramStopCutsTheMessage) {
  std::string shown;
  terminal_.script({[&] { shown = all_text(); }, "Enter"});
  // The message has 49 characters and the box shows 46: forty a's and "bcdefg". The closing quote
  // in the search proves that the cut falls right after the g.
  program_stop(std::string(40, 'a') + "bcdefgXYZ");
  EXPECT_NE(shown.find("'" + std::string(40, 'a') + "bcdefg'"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("XYZ"), std::string::npos);
}

TEST_F(BoxesTest, EscInProgramStopEndsTheProgram) {
  for (const char* key : {"Esc", "Ctrl-Esc"}) {
    bool ended_work = false;
    at_end([&] { ended_work = true; });
    terminal_.script({key});
    try {
      program_stop("RECORD NOT AVAILABLE");
      // ADD_FAILURE notes the failure and goes on, where FAIL would leave the test before the
      // checks below and the second key.
      ADD_FAILURE() << "returned after " << key;
    } catch (const ProgramEnded& e) {
      EXPECT_NE(e.status, 0);
      EXPECT_NE(e.message.find("RECORD NOT AVAILABLE"), std::string::npos);
    }
    EXPECT_TRUE(ended_work);
    EXPECT_TRUE(unchanged());  // the box was closed on the way out
  }
  // One restore for each of the two keys, as the count runs on through the loop.
  EXPECT_EQ(terminal_.restores(), 2);
}

TEST_F(BoxesTest, DeviceErrorKeys) {
  std::string shown;
  // Enter is refused like "x", so this box has no default action; the small "r" is taken as Retry,
  // and the capital "I" below as Ignore.
  terminal_.script({[&] { shown = all_text(); }, "x", "Enter", "r"});
  EXPECT_EQ(device_error("PRINTER", "DISK FULL", true), DeviceAction::kRetry);
  EXPECT_NE(shown.find("Device: PRINTER"), std::string::npos);
  EXPECT_NE(shown.find("Cause:  DISK FULL"), std::string::npos);
  EXPECT_NE(shown.find("Retry"), std::string::npos);
  EXPECT_NE(shown.find("Abort"), std::string::npos);
  EXPECT_NE(shown.find("Ignore"), std::string::npos);
  EXPECT_EQ(terminal_.beeps().size(), 2u);
  EXPECT_TRUE(unchanged());

  terminal_.script({"I"});
  EXPECT_EQ(device_error("PRINTER", "OFFLINE", true), DeviceAction::kIgnore);
  // The lambda fills shown afresh, so the search for "Ignore" sees this box alone. Beeps are
  // counted over the whole test: 2 from the first box, none from the second, 1 here.
  terminal_.script({[&] { shown = all_text(); }, "i", "R"});
  EXPECT_EQ(device_error("/dev/lp0", "NOT READY", false), DeviceAction::kRetry);
  EXPECT_EQ(shown.find("Ignore"), std::string::npos);
  EXPECT_EQ(terminal_.beeps().size(), 3u);  // I is not offered: a beep

  terminal_.script({"a"});
  try {
    device_error("PRINTER", "PAPER OUT", true);
    ADD_FAILURE() << "returned after Abort";
  } catch (const ProgramEnded& e) {
    EXPECT_NE(e.status, 0);
    EXPECT_NE(e.message.find("PRINTER"), std::string::npos);
    EXPECT_NE(e.message.find("PAPER OUT"), std::string::npos);
  }
  EXPECT_TRUE(unchanged());
}

// A cause longer than its line (a command's error line) wraps at blanks within the frame, the
// box growing by a row a line, up to three lines and "..." after them; a short cause keeps the
// box at eight rows.
TEST_F(BoxesTest, ALongCauseWrapsWithinTheBox) {
  // A line holds 40 characters. The second cause breaks after 39, since " default" no longer fits;
  // 45 x's have no blank and are cut into 40 and 5. In the fourth, the third line gives up its
  // last three y's to the dots: 37 + 3 = 40. The last comes in as UTF-8 and is shown with one
  // byte, 0x82, for each accented e.
  struct {
    std::string cause;
    std::vector<std::string> lines;  // as shown after "Cause:  " and the indent below it
  } const kCases[] = {
      {"DISK FULL", {"DISK FULL"}},
      {"COMMAND FAILED (EXIT 1): lp: Error - no default destination available.",
       {"COMMAND FAILED (EXIT 1): lp: Error - no", "default destination available."}},
      {std::string(45, 'x'), {std::string(40, 'x'), "xxxxx"}},
      {"COMMAND FAILED (EXIT 1): " + std::string(100, 'y') + " and more",
       {"COMMAND FAILED (EXIT 1):", std::string(40, 'y'), std::string(37, 'y') + "..."}},
      {"COMMAND FAILED (EXIT 1): caf\xc3\xa9 ferm\xc3\xa9",
       {"COMMAND FAILED (EXIT 1): caf\x82 ferm\x82"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cause);
    int top = 0, bottom = 0;
    std::vector<std::string> shown;
    std::string action;
    terminal_.script({[&] {
                        for (int r = 1; r <= 25; ++r) {
                          // The box is 54 columns wide from column 14. Its corners are sought as
                          // UTF-8, to match the literals here, while the lines are read with
                          // row_text, whose bytes are the screen's own codes.
                          const std::string row = row_utf8(r, 14, 54);
                          if (row.rfind("╔", 0) == 0) top = r;
                          if (row.rfind("╚", 0) == 0) bottom = r;
                        }
                        // The cause starts four rows below the top border, and the action line
                        // stands just above the bottom one.
                        for (int r = top + 4; r < top + 4 + static_cast<int>(c.lines.size()); ++r)
                          shown.push_back(row_text(r, 14, 54));
                        action = row_text(bottom - 1, 14, 54);
                      },
                      "r"});
    device_error("PRINTER |lp", c.cause, true);
    EXPECT_EQ(bottom - top + 1, 7 + static_cast<int>(c.lines.size()));
    ASSERT_EQ(shown.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      // Frame and label, or frame and indent, take 11 columns; 40 of text make 51, blanks fill up
      // to 53, and the right frame is the 54th.
      std::string expected = (i == 0 ? "\xba  Cause:  " : "\xba          ") + c.lines[i];
      expected.resize(53, ' ');
      EXPECT_EQ(shown[i], expected + "\xba") << i;
    }
    EXPECT_NE(action.find("Action:  Retry   Abort   Ignore"), std::string::npos) << action;
    EXPECT_TRUE(unchanged());
  }
}

TEST_F(BoxesTest, NotPrintedWholeSaysSoAndGoesOnWithAnyKey) {
  // Esc is among the keys because here it only closes the box, where in the program stop it ends
  // the program.
  for (const char* key : {"x", "Esc", "Enter", "F1"}) {
    std::string shown;
    terminal_.script({[&] { shown = all_text(); }, key});
    not_printed_whole("PRINTER |lp");
    EXPECT_NE(shown.find("Device: PRINTER |lp"), std::string::npos) << shown;
    EXPECT_NE(shown.find("The report was not printed whole."), std::string::npos) << shown;
    EXPECT_NE(shown.find("Press any key to continue"), std::string::npos) << shown;
    // Nothing pending means that the box itself took the key and did not return without waiting.
    EXPECT_EQ(terminal_.pending(), 0u);
    EXPECT_TRUE(terminal_.beeps().empty());
    EXPECT_TRUE(unchanged());
  }
}

TEST_F(BoxesTest, BoxesKeepTheStateOfTheWindowBeneath) {
  const model::ScreenDef def{5, 10, 1, 1, 0x1B, {model::place_holder(1, 1)}};
  Window w(def);
  terminal_.script({"Enter"});
  program_stop("x");
  // A box that left a window of its own open, or lost the fields of the one beneath, would change
  // these counts.
  EXPECT_EQ(window_depth(), 1);
  EXPECT_EQ(field_count(), 1);
}

}  // namespace
}  // namespace runtime
