// The rules' patterns: the case of every letter the PC character set holds is ignored, not only
// A to Z, and no accent.
#include <string>

#include "model/cp437.h"
#include "tests/tool/import/import_fixture.h"
#include "tool/import/internal/pattern.h"

namespace tool_test {
namespace {

std::string utf8_of(uint8_t cp437) {
  std::string text;
  model::append_utf8(model::to_unicode(cp437), &text);
  return text;
}

bool matches(const std::string& pattern, const std::string& text) {
  std::string why;
  const auto p = tool::Pattern::compile(pattern, &why);
  EXPECT_NE(p, nullptr) << pattern << ": " << why;
  return p != nullptr && p->found_in(text);
}

TEST(RulesMatch, EveryLetterOfThePcCharacterSetMatchesItsOtherCase) {
  int letters = 0;
  for (int c = 0; c < 256; ++c) {
    const auto small = static_cast<uint8_t>(c);
    const uint8_t capital = model::capital_of(small);
    if (capital == small) continue;
    ++letters;
    const std::string lower = "caf" + utf8_of(small) + " x";
    const std::string upper = "CAF" + utf8_of(capital) + " X";
    EXPECT_TRUE(matches(upper, lower)) << upper << " / " << lower;
    EXPECT_TRUE(matches(lower, upper)) << lower << " / " << upper;
    EXPECT_TRUE(matches("[" + utf8_of(small) + "]", upper)) << "a bracket of " << c;
  }
  EXPECT_EQ(letters, 36);
  const struct {
    const char* pattern;
    const char* payee;
    bool found;
  } kCases[] = {
      {"H\xc3\x94TEL", "H\xc3\xb4tel Ibis Gen\xc3\xa8ve", true},  // Ô is no CP437 letter, ô is
      {"caf\xc3\xa9", "CAF\xc3\x89", true},
      {"gen\xc3\xa8ve", "GEN\xc3\x88VE", true},
      {"hotel", "H\xc3\xb4tel", false},  // no accent is ignored
      {"[a-z]", "\xc3\x89", false},
      {"^.{5}$",
       "\xc3\x89"
       "COLE",
       true},  // a character, not a byte
      {"\\<sj\\>", "SJ resa", true},
      {"\\<sj\\>", "sjuk", false},
      {"#\\d+", "#123", true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(matches(c.pattern, c.payee), c.found) << c.pattern << " / " << c.payee;
  }
  std::string why;
  EXPECT_EQ(tool::Pattern::compile("(f)\\1", &why), nullptr);
  EXPECT_NE(why.find("\\1"), std::string::npos) << why;
}

}  // namespace
}  // namespace tool_test
