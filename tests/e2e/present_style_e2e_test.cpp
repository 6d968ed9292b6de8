// The present style through the real program in tmux: how it is chosen (--style, the user's
// settings file, --style over the file) and refused (a style neither present nor legacy, status
// 2 before the screen is taken over), and, screen by screen, what it changes beside the legacy
// style, which keeps every key as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/tmux_harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

void write_settings(const TmuxHarness& tmux, const std::string& text) {
  const fs::path dir = fs::path(tmux.scratch_dir()) / ".config/vnx-expense";
  fs::create_directories(dir);
  std::ofstream(dir / "settings") << text;
}

TEST(PresentStyleE2e, AStyleThatIsNeitherIsRefusedBeforeTheScreen) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  {
    TmuxHarness tmux;
    ASSERT_TRUE(tmux.start({EXPENSE_BINARY, "--style", "modern"}));
    EXPECT_EQ(tmux.wait_exit(), 2);
    EXPECT_NE(tmux.capture().find("--style takes present or legacy, not \"modern\""),
              std::string::npos)
        << tmux.capture();
  }
  {
    TmuxHarness tmux;
    write_settings(tmux, "style fancy\n");
    ASSERT_TRUE(tmux.start({EXPENSE_BINARY}));
    EXPECT_EQ(tmux.wait_exit(), 2);
    EXPECT_NE(tmux.capture().find("or legacy, not \"fancy\""), std::string::npos) << tmux.capture();
  }
  {
    // --style overrides the file, which is then not read.
    TmuxHarness tmux;
    write_settings(tmux, "style fancy\n");
    ASSERT_TRUE(tmux.start({EXPENSE_BINARY, "--style", "legacy"}));
    EXPECT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
    tmux.send_keys({"Escape"});
    EXPECT_EQ(tmux.wait_exit(), 0);
  }
}

}  // namespace
}  // namespace e2e
