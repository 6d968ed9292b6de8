// The code page 437 table and the conversion of screen texts.
#include "model/cp437.h"

#include <gtest/gtest.h>

#include <optional>

#include "model/screen_def.h"

namespace model {
namespace {

// Checks that the byte table and the text conversions agree in both directions. Each of the 256
// codes must come back unchanged, so no two codes may share a character.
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
  // The middle dot becomes byte 0, a transparent cell, so the expected string needs its length;
  // cp437_plain keeps the dot as the character 0xFA.
  EXPECT_EQ(cp437(u8"╔·"), std::string("\xC9\0", 2));
  EXPECT_EQ(cp437_plain("·"), "\xFA");
  EXPECT_EQ(cp437("\xFF"), "?");  // malformed UTF-8
  EXPECT_EQ(to_utf8("\xC9\xCD\xBB"), "╔═╗");
  EXPECT_EQ(to_utf8(std::string("a\0b", 3)), "a b");
  EXPECT_EQ(text(1, 1, repeat(3, "═")).text, "\xCD\xCD\xCD");
}

// The case table holds every letter the set has both cases of, and no other: each capital of
// the Latin-1 and Greek alphabets whose small letter the set holds too folds to it, every
// other byte to itself.
TEST(Cp437, CaseFoldsEveryLetterTheSetHoldsBothCasesOf) {
  auto small_letter = [](char32_t ch) -> char32_t {
    if (ch >= 'A' && ch <= 'Z') return ch + 0x20;
    if (ch >= 0x00C0 && ch <= 0x00DE && ch != 0x00D7) return ch + 0x20;
    if (ch >= 0x0391 && ch <= 0x03A9 && ch != 0x03A2) return ch + 0x20;
    return ch;
  };
  int pairs = 0;
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<uint8_t>(c);
    const char32_t ch = to_unicode(b);
    const std::optional<uint8_t> small = from_unicode(small_letter(ch));
    const uint8_t expected = small_letter(ch) != ch && small ? *small : b;
    EXPECT_EQ(fold_case(b), expected) << "code " << c;
    if (expected != b) {
      ++pairs;
      EXPECT_EQ(capital_of(expected), b) << "code " << c;
    }
    EXPECT_EQ(fold_case(capital_of(b)), fold_case(b)) << "code " << c;
  }
  EXPECT_EQ(pairs, 26 + 10);
  // É and é, Σ and σ; â has no capital in the set, ß none at all.
  EXPECT_EQ(fold_case(0x90), 0x82);
  EXPECT_EQ(fold_case(0xE4), 0xE5);
  EXPECT_EQ(capital_of(0x83), 0x83);
  EXPECT_EQ(fold_case(0xE1), 0xE1);
}

// A letter the set lacks, typed into a search: its small letter where the set holds that (which
// the folded search matches in either case), else the letter without its accent; nothing for a
// character that is no Latin letter.
TEST(Cp437, ALetterTheSetLacksGivesTheLetterASearchTakes) {
  struct {
    char32_t typed;
    std::optional<uint8_t> letter;
  } const kCases[] = {
      {U'\u00D4', 0x93},          // Ô: ô
      {U'\u00C0', 0x85},          // À: à
      {U'\u0391', 0xE0},          // Greek Α: α
      {U'\u00D5', 'o'},           // Õ: no õ in the set, o
      {U'\u0150', 'o'},           // Ő
      {U'\u0101', 'a'},           // ā
      {U'\u00D8', 'o'},           // Ø
      {U'\u20AC', std::nullopt},  // €
      {U'\u0152', std::nullopt},  // Œ
      {U'\u0416', std::nullopt},  // Cyrillic Ж
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(search_letter(c.typed), c.letter) << static_cast<uint32_t>(c.typed);
  }
}

}  // namespace
}  // namespace model
