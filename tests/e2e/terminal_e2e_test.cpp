// The real terminal in a real terminal emulator: keyecho (a small program over CursesTerminal)
// runs in tmux; the tests read what it draws and which key codes it reads.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/tmux_harness.h"

namespace e2e {
namespace {

class TerminalE2e : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  }
  // Starts keyecho and waits for its first screen.
  void start(std::vector<std::string> args = {},
             TmuxHarness::StartOptions options = TmuxHarness::StartOptions{}) {
    args.insert(args.begin(), KEYECHO_BINARY);
    ASSERT_TRUE(tmux_.start(args, options));
    ASSERT_TRUE(tmux_.wait_for("KEYECHO")) << tmux_.capture();
  }
  // Sends one key and answers the code keyecho read for it (-1 when none came).
  int code_of(const std::vector<std::string>& tmux_keys) {
    tmux_.send_keys(tmux_keys);
    return next_code();
  }
  int code_of_bytes(const std::string& bytes) {
    tmux_.send_bytes(bytes);
    return next_code();
  }
  int next_code() {
    const std::string tag = "#" + std::to_string(++keys_) + "=";
    if (!tmux_.wait_for(tag)) return -1;
    const std::string screen = tmux_.capture();
    return std::atoi(screen.c_str() + screen.find(tag) + tag.size());
  }
  // The terminal is back as it was: the alternate screen left, the cursor shown.
  void expect_restored() {
    EXPECT_TRUE(tmux_.wait_display("#{alternate_on}", "0"));
    EXPECT_TRUE(tmux_.wait_display("#{cursor_flag}", "1"));
  }

  TmuxHarness tmux_;
  int keys_ = 0;
};

TEST_F(TerminalE2e, DrawsCp437CharactersInTheirColours) {
  start();
  ASSERT_EQ(tmux_.display("#{pane_width}x#{pane_height}"), "80x25");
  EXPECT_TRUE(tmux_.wait_for("KEYECHO UTF8 COLOURS=16"));
  EXPECT_TRUE(tmux_.wait_for("╔═╗ ░▒▓ █ é £"));
  const auto cells = tmux_.capture_cells();
  ASSERT_GE(cells.size(), 3u);
  ASSERT_GE(cells[1].size(), 7u);
  struct {
    int col;
    const char* ch;
    int fg, bg;
    bool blink;
  } const kSamples[] = {
      {0, "A", 11, 4, false},  // 0x1E yellow on blue: VGA 1 is ANSI 4, bright is 8 + 3
      {1, "B", 15, 1, false},  // 0x4F white on red
      {2, "C", 7, 0, false},   // 0x07 light grey on black
      {3, "D", 0, 7, false},   // 0x70 black on light grey
      {4, "E", 10, 0, true},   // 0x8A light green, blinking
      {5, "F", 8, 0, false},   // 0x08 dark grey
      {6, "G", 3, 0, false},   // 0x06 brown: ANSI 3
  };
  for (const auto& s : kSamples) {
    const StyledCell& c = cells[1][s.col];
    EXPECT_EQ(c.ch, s.ch);
    EXPECT_EQ(c.fg, s.fg) << s.ch;
    EXPECT_EQ(c.bg, s.bg) << s.ch;
    EXPECT_EQ(c.blink, s.blink) << s.ch;
    EXPECT_FALSE(c.bold) << s.ch;
  }
}

// A terminal without a separate screen for the program is left blank, as the program found
// it cleared, not with the program's last picture.
TEST_F(TerminalE2e, ATerminalWithoutItsOwnProgramScreenIsLeftClear) {
  TmuxHarness::StartOptions options;
  options.term = "vt100";
  start({}, options);
  ASSERT_TRUE(tmux_.send_keys({"F10"}));
  EXPECT_TRUE(tmux_.wait_display("#{cursor_flag}", "1"));
  for (int tries = 0; tries < 50 && tmux_.capture().find("KEYECHO") != std::string::npos; ++tries)
    usleep(100000);
  EXPECT_EQ(tmux_.capture().find("KEYECHO"), std::string::npos) << tmux_.capture();
}

// A terminal that cannot place the cursor would leave the program working unseen: it refuses
// to start and says why.
TEST_F(TerminalE2e, ATerminalThatCannotPlaceTheCursorIsRefused) {
  TmuxHarness::StartOptions options;
  options.term = "dumb";
  ASSERT_TRUE(tmux_.start({KEYECHO_BINARY}, options));
  EXPECT_TRUE(tmux_.wait_for("keyecho: the terminal type dumb cannot place the cursor"))
      << tmux_.capture();
  EXPECT_EQ(tmux_.capture().find("KEYECHO"), std::string::npos);
}

// On a terminal of eight colours, bright foregrounds are bold; without UTF-8 the line characters
// come from the alternate character set.
TEST_F(TerminalE2e, EightColoursAndNoUtf8) {
  TmuxHarness::StartOptions options;
  options.term = "screen";
  options.env = {"LC_ALL=C"};
  start({}, options);
  EXPECT_TRUE(tmux_.wait_for("KEYECHO NOUTF8 COLOURS=8"));
  const auto cells = tmux_.capture_cells();
  ASSERT_GE(cells.size(), 3u);
  ASSERT_GE(cells[1].size(), 7u);
  EXPECT_EQ(cells[1][0].fg, 3);  // 0x1E: yellow is bold brown
  EXPECT_EQ(cells[1][0].bg, 4);
  EXPECT_TRUE(cells[1][0].bold);
  EXPECT_EQ(cells[1][5].fg, 0);  // 0x08: dark grey is bold black
  EXPECT_TRUE(cells[1][5].bold);
  EXPECT_FALSE(cells[1][6].bold);  // 0x06 brown stays plain
  EXPECT_EQ(cells[2][0].ch, "┌");  // ╔ as the terminal's corner
  EXPECT_EQ(cells[2][1].ch, "─");
}

TEST_F(TerminalE2e, KeysSentByTmuxArriveAsTheirCodes) {
  start();
  struct {
    std::vector<std::string> keys;
    int code;
  } const kCases[] = {
      {{"C-Enter"}, 280}, {{"C-Escape"}, 279}, {{"Enter"}, 257},  {{"KPEnter"}, 257},
      {{"C-s"}, 280},     {{"C-j"}, 280},      {{"C-q"}, 279},    {{"BSpace"}, 258},
      {{"C-h"}, 258},     {{"Tab"}, 259},      {{"BTab"}, 276},   {{"S-Enter"}, 274},
      {{"Home"}, 261},    {{"End"}, 268},      {{"IC"}, 271},     {{"DC"}, 272},
      {{"PPage"}, 263},   {{"NPage"}, 270},    {{"Up"}, 262},     {{"Left"}, 265},
      {{"C-PPage"}, 284}, {{"C-NPage"}, 288},  {{"C-Home"}, 283}, {{"C-End"}, 287},
      {{"C-Left"}, 285},  {{"C-Right"}, 286},  {{"F1"}, 2049},    {{"F12"}, 2060},
      {{"S-F1"}, 3585},   {{"C-F5"}, 2565},    {{"M-F12"}, 3084}, {{"C-Space"}, 290},
      {{"a"}, 'a'},       {{"é"}, 0x82},       {{"£"}, 0x9C},
  };
  for (const auto& c : kCases) EXPECT_EQ(code_of(c.keys), c.code) << c.keys[0];
}

// Forms other terminals send, through the same pseudo-terminal path.
TEST_F(TerminalE2e, OtherTerminalsFormsArriveToo) {
  start();
  struct {
    const char* bytes;
    int code;
  } const kCases[] = {
      {"\x1b[27;5;13~", 280}, {"\x1b[27;5;27~", 279}, {"\x1b[27u", 256},   {"\x1bOH", 261},
      {"\x1b[F", 268},        {"\x1b[[A", 2049},      {"\x1b[13;5u", 280}, {"\x1bOM", 257},
  };
  for (const auto& c : kCases) EXPECT_EQ(code_of_bytes(c.bytes), c.code) << c.bytes + 1;
}

// A lone Esc is a key of its own once the input pauses: it does not wait for the next key.
TEST_F(TerminalE2e, LoneEscArrivesWithoutAnotherKey) {
  start();
  EXPECT_EQ(code_of({"Escape"}), 256);
  EXPECT_EQ(code_of({"Escape"}), 256);
  EXPECT_EQ(code_of({"x"}), 'x');
}

TEST_F(TerminalE2e, CursorShowsOnlyWhileAFieldIsEdited) {
  start();
  EXPECT_EQ(tmux_.display("#{cursor_flag}"), "0");
  ASSERT_EQ(code_of({"F2"}), 2050);
  ASSERT_TRUE(tmux_.wait_for("CURSOR=insert"));
  EXPECT_TRUE(tmux_.wait_display("#{cursor_flag}", "1"));
  EXPECT_TRUE(tmux_.wait_display("#{cursor_x},#{cursor_y}", "20,24"));
  ASSERT_EQ(code_of({"F2"}), 2050);
  ASSERT_TRUE(tmux_.wait_for("CURSOR=overwrite"));
  EXPECT_TRUE(tmux_.wait_display("#{cursor_flag}", "1"));
  ASSERT_EQ(code_of({"F2"}), 2050);
  ASSERT_TRUE(tmux_.wait_for("CURSOR=hidden"));
  EXPECT_TRUE(tmux_.wait_display("#{cursor_flag}", "0"));
}

// A form's first field may be in overwrite: the cursor goes from hidden straight to the block,
// which some terminals (tmux, screen) only show after the normal cursor has been switched on.
TEST_F(TerminalE2e, OverwriteCursorShowsStraightFromHidden) {
  start();
  EXPECT_EQ(tmux_.display("#{cursor_flag}"), "0");
  ASSERT_EQ(code_of({"F3"}), 2051);
  ASSERT_TRUE(tmux_.wait_for("CURSOR=overwrite"));
  EXPECT_TRUE(tmux_.wait_display("#{cursor_flag}", "1"));
  EXPECT_TRUE(tmux_.wait_display("#{cursor_x},#{cursor_y}", "20,24"));
}

TEST_F(TerminalE2e, SmallTerminalShowsANoticeLargerOneTheScreenCentred) {
  start();
  ASSERT_TRUE(tmux_.resize(60, 20));
  EXPECT_TRUE(tmux_.wait_for("needs a terminal of 80 x 25")) << tmux_.capture();
  EXPECT_TRUE(tmux_.wait_for("This one is 60 x 20"));
  tmux_.send_keys({"x"});  // typed blind: dropped
  ASSERT_TRUE(tmux_.resize(100, 31));
  ASSERT_TRUE(tmux_.wait_for("KEYECHO")) << tmux_.capture();
  const std::string screen = tmux_.capture();
  EXPECT_EQ(screen.find("needs a terminal"), std::string::npos);
  // (31 - 25) / 2 = 3 rows and (100 - 80) / 2 = 10 columns above and left of the screen.
  EXPECT_NE(screen.find("\n\n\n          KEYECHO"), std::string::npos) << screen;
  EXPECT_EQ(code_of({"q"}), 'q');  // keys still arrive after the resizes
  EXPECT_TRUE(tmux_.wait_for("          #1=113"));
}

TEST_F(TerminalE2e, NormalEndRestoresTheTerminal) {
  start();
  EXPECT_EQ(tmux_.display("#{alternate_on}"), "1");
  tmux_.send_keys({"F10"});
  EXPECT_EQ(tmux_.wait_exit(), 0);
  expect_restored();
}

TEST_F(TerminalE2e, EndProgramRestoresTheTerminalAndKeepsItsStatus) {
  start({"--end-program", "3"});
  tmux_.send_keys({"F10"});
  EXPECT_EQ(tmux_.wait_exit(), 3);
  expect_restored();
}

TEST_F(TerminalE2e, SignalsRestoreTheTerminalAndEndWithNonZeroStatus) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    TmuxHarness tmux;
    ASSERT_TRUE(tmux.start({KEYECHO_BINARY}));
    ASSERT_TRUE(tmux.wait_for("KEYECHO"));
    const int pid = tmux.program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, signal_number), 0);
    EXPECT_EQ(tmux.wait_exit(), 128 + signal_number) << signal_number;
    EXPECT_TRUE(tmux.wait_display("#{alternate_on}", "0")) << signal_number;
    EXPECT_TRUE(tmux.wait_display("#{cursor_flag}", "1")) << signal_number;
  }
}

}  // namespace
}  // namespace e2e
