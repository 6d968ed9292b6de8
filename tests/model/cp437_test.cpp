// The code page 437 table and the conversion of screen texts.
#include "model/cp437.h"

#include <gtest/gtest.h>

#include "model/screen_def.h"

namespace model {
namespace {

TEST(Cp437, EveryCodeRoundTripsThroughUnicode) {
  for (int c = 0; c < 256; ++c) {
    char32_t u = to_unicode(static_cast<uint8_t>(c));
    ASSERT_EQ(from_unicode(u), static_cast<uint8_t>(c)) << c;
  }
}

TEST(Cp437, BoxCharactersAndTransparentCells) {
  struct {
    const char* utf8;
    std::string bytes;
  } const kCases[] = {
      {"╔═╗║╚╝╠╣", "\xC9\xCD\xBB\xBA\xC8\xBC\xCC\xB9"},
      {"─╟╢", "\xC4\xC7\xB6"},
      {"░▒▓█▀▄", "\xB0\xB1\xB2\xDB\xDF\xDC"},
      {"║··║", std::string("\xBA\0\0\xBA", 4)},
      {"Ab 1", "Ab 1"},
      {"é£½", "\x82\x9C\xAB"},
      {"€", "?"},
  };
  for (const auto& c : kCases) EXPECT_EQ(cp437(c.utf8), c.bytes) << c.utf8;
  EXPECT_EQ(cp437(u8"╔·"), std::string("\xC9\0", 2));
  EXPECT_EQ(cp437_plain("·"), "\xFA");
  EXPECT_EQ(cp437("\xFF"), "?");  // malformed UTF-8
  EXPECT_EQ(to_utf8("\xC9\xCD\xBB"), "╔═╗");
  EXPECT_EQ(to_utf8(std::string("a\0b", 3)), "a b");
  EXPECT_EQ(text(1, 1, repeat(3, "═")).text, "\xCD\xCD\xCD");
}

}  // namespace
}  // namespace model
