// The program-stop box and the device-error box: what they show, their keys, the program's end
// through them, and the screen beneath coming back unchanged.
#include "runtime/boxes.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/program.h"
#include "runtime/screen.h"
#include "runtime/window.h"
#include "tests/support/program_test.h"

namespace runtime {
namespace {

using testing_support::ProgramEnded;

class BoxesTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    set_default_colour(0x1B);
    blank();
    reset_default_colour();
    before_ = screen();
  }

  // The whole screen as text, to find what a box shows.
  std::string all_text() const {
    std::string out;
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
      ADD_FAILURE() << "returned after " << key;
    } catch (const ProgramEnded& e) {
      EXPECT_NE(e.status, 0);
      EXPECT_NE(e.message.find("RECORD NOT AVAILABLE"), std::string::npos);
    }
    EXPECT_TRUE(ended_work);
    EXPECT_TRUE(unchanged());  // the box was closed on the way out
  }
  EXPECT_EQ(terminal_.restores(), 2);
}

TEST_F(BoxesTest, DeviceErrorKeys) {
  std::string shown;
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

TEST_F(BoxesTest, BoxesKeepTheStateOfTheWindowBeneath) {
  const screens::ScreenDef def{5, 10, 1, 1, 0x1B, {screens::place_holder(1, 1)}};
  Window w(def);
  terminal_.script({"Enter"});
  program_stop("x");
  EXPECT_EQ(window_depth(), 1);
  EXPECT_EQ(field_count(), 1);
}

}  // namespace
}  // namespace runtime
