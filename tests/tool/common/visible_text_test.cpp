// Control bytes of a file's text never reach a terminal through the tool: the visible form of a
// text (a table of bytes), the stream that writes it in pieces, and the real expense-tool on a
// pseudo-terminal: an import whose date holds ESC ] 0 ; ... BEL and ESC [ 2 J and whose payee
// holds 0x9B says so in the visible form, and a report of books that hold ESC and 0x9B (let in
// as stored) shows them so on the terminal, while into a pipe it is the printer's bytes as ever.
#include "tool/common/visible_text.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

using tool::Visible;
using tool::visible;

TEST(VisibleText, ControlBytesShowAsTheirCodes) {
  const struct {
    const char* name;
    std::string text;
    std::string message;
    std::string terminal;
  } kCases[] = {
      {"plain text and UTF-8 letters", "Caf\xc3\xa9 12.38", "Caf\xc3\xa9 12.38",
       "Caf\xc3\xa9 12.38"},
      {"a title and a clear", "\x1b]0;T\x07\x1b[2J", "\\x1b]0;T\\x07\\x1b[2J",
       "\\x1b]0;T\\x07\\x1b[2J"},
      {"line ends and tabs", "a\tb\r\nc", "a\tb\\x0d\nc", "a\tb\r\nc"},
      {"DEL and NUL", std::string("x\x7fy\0z", 5), "x\\x7fy\\x00z", "x\\x7fy\\x00z"},
      {"a raw C1 byte",
       "\x9b"
       "2J",
       "\\x9b2J", "\\x9b2J"},
      {"a C1 control in UTF-8",
       "\xc2\x9b"
       "2J \xc2\xa0",
       "\\xc2\\x9b2J \xc2\xa0", "\\xc2\\x9b2J \xc2\xa0"},
      {"bytes of another character set", "\x82t\xe9", "\\x82t\\xe9", "\\x82t\xe9"},
      {"a cut and an overlong character", "\xe2\x82 \xc0\xaf", "\\xe2\\x82 \\xc0\\xaf",
       "\xe2\\x82 \xc0\xaf"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(visible(c.text), c.message) << c.name;
    EXPECT_EQ(visible(c.text, Visible::kTerminal), c.terminal) << c.name;
  }
}

// Written a byte at a time, a character is joined before it is looked at.
TEST(VisibleText, TheStreamJoinsACharacterCutBetweenWrites) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* to = open_memstream(&data, &size);
  std::FILE* shown = tool::visible_stream(to, Visible::kMessage);
  ASSERT_NE(shown, nullptr);
  std::setvbuf(shown, nullptr, _IONBF, 0);
  const std::string text = "\xe2\x82\xac \xc2\x9b\x1b \xe2\x82";  // a euro sign, C1, ESC, a cut
  for (char c : text) std::fputc(c, shown);
  EXPECT_EQ(std::fclose(shown), 0);
  std::fclose(to);
  EXPECT_EQ(std::string(data, size), "\xe2\x82\xac \\xc2\\x9b\\x1b \\xe2\\x82");
  std::free(data);
}

// Runs the real tool in `dir` with its standard output and error on a pseudo-terminal (or, with
// pipe set, standard output into a pipe): what the terminal got.
std::string on_terminal(const std::string& dir, const std::vector<std::string>& args,
                        bool pipe_out = false, int* status = nullptr) {
  int master = -1;
  int out_pipe[2] = {-1, -1};
  if (pipe_out && ::pipe(out_pipe) != 0) return "";
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (pipe_out) ::dup2(out_pipe[1], 1);
    if (::chdir(dir.c_str()) != 0) ::_exit(9);
    std::vector<char*> argv{const_cast<char*>(EXPENSE_TOOL_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(EXPENSE_TOOL_BINARY, argv.data());
    ::_exit(9);
  }
  if (pipe_out) ::close(out_pipe[1]);
  std::string got;
  char chunk[4096];
  for (ssize_t n; (n = ::read(pipe_out ? out_pipe[0] : master, chunk, sizeof chunk)) > 0;) {
    got.append(chunk, static_cast<size_t>(n));
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  if (status != nullptr) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  ::close(master);
  if (pipe_out) ::close(out_pipe[0]);
  return got;
}

class VisibleOnTerminal : public ToolTest {};

TEST_F(VisibleOnTerminal, ImportMessagesAndReportsShowTheCodes) {
  small_books();
  // The date holds a title and a clear, the payee the C1 control 0x9B (in UTF-8).
  write_file("bad.csv",
             "date,type,account,reference,amount,description\n"
             "\x1b]0;TITLE\x07\x1b[2J,1,100,1,1.00,Paper\n"
             "1991-03-01,1,100,2,1.00,Pay\xc2\x9b"
             "2Jee\n");
  int status = 0;
  const std::string told =
      on_terminal(work_dir(), {"import", "transactions", "bad.csv"}, false, &status);
  EXPECT_EQ(status, 1) << told;
  EXPECT_EQ(told.find('\x1b'), std::string::npos) << told;
  EXPECT_EQ(told.find('\x07'), std::string::npos) << told;
  EXPECT_EQ(told.find('\x9b'), std::string::npos) << told;
  EXPECT_NE(told.find("date \"\\x1b]0;TITLE\\x07\\x1b[2J\""), std::string::npos) << told;
  EXPECT_NE(told.find("\\xc2\\x9b"), std::string::npos) << told;

  // Books as stored hold ESC (CP437 0x1B, the glyph U+2190) and 0x9B (the glyph of the cent).
  write_file("stored.csv",
             "date,type,account,reference,amount,description\n"
             "1991-03-01,1,100,1,1.00,A\xe2\x86\x90[2J\xc2\xa2"
             "b\n");
  ASSERT_EQ(tool({"import", "transactions", "stored.csv", "--as-stored"}).status, 0);
  const std::vector<std::string> report = {"report",     "detailed", "--from",
                                           "1991-01-01", "--to",     "1991-12-31"};
  const std::string shown = on_terminal(work_dir(), report, false, &status);
  EXPECT_EQ(status, 0) << shown;
  EXPECT_EQ(shown.find('\x1b'), std::string::npos);
  EXPECT_EQ(shown.find('\x9b'), std::string::npos);
  EXPECT_NE(shown.find("A\\x1b[2J\\x9bb"), std::string::npos) << shown;
  const std::string piped = on_terminal(work_dir(), report, true, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(piped.find("A\x1b[2J\x9b"
                       "b"),
            std::string::npos)
      << "the printer's bytes";
}

}  // namespace
}  // namespace tool_test
