// Laying a long text out over a few lines: words stay whole where they fit, a word too long
// for its line keeps its end, and what cannot fit at all ends in "...".
#include "runtime/screen/message_line.h"

#include <gtest/gtest.h>

namespace runtime {
namespace {

TEST(FitLines, LongTextsKeepWhatMattersAndNeverPassTheWidth) {
  struct {
    const char* name;
    const char* text;
    int width, lines;
    std::vector<std::string> expected;
  } const kCases[] = {
      {"short", "  the books  ", 20, 3, {"the books"}},
      {"broken between words",
       "cannot open TYPES.DAT: error 80",
       16,
       3,
       {"cannot open", "TYPES.DAT: error", "80"}},
      {"a path keeps its end",
       "open /home/someone/books/acme/TRANSACT.DAT: damaged",
       20,
       3,
       {"open", "...cme/TRANSACT.DAT:", "damaged"}},
      {"paths shorten further to fit",
       "a /aaaaaaaaaaaaaaaa/X.DAT b /bbbbbbbbbbbbbbbbb/Y.DAT",
       20,
       2,
       {"a ...aaaaaa/X.DAT b", "...bbbbbb/Y.DAT"}},
      {"what cannot fit ends in dots",
       "one two three four five six seven eight",
       10,
       2,
       {"one two", "three ..."}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> got = fit_lines(c.text, c.width, c.lines);
    for (const std::string& line : got) EXPECT_LE(static_cast<int>(line.size()), c.width) << line;
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
}  // namespace runtime
