// The screen's character set as the terminal draws it, and back from the keyboard.
#include "runtime/terminal/internal/cp437_draw.h"

#include <gtest/gtest.h>

namespace runtime {
namespace {

TEST(Cp437Draw, GlyphsOfTheScreens) {
  struct {
    uint8_t ch;
    char32_t glyph;
  } const kCases[] = {
      {'A', U'A'},       {0x00, U' '},      {0xFF, U' '},      {0x01, U'\u263A'}, {0x7F, U'\u2302'},
      {0x80, U'\u00C7'}, {0x9C, U'\u00A3'}, {0xB0, U'\u2591'}, {0xB1, U'\u2592'}, {0xB2, U'\u2593'},
      {0xBA, U'\u2551'}, {0xBB, U'\u2557'}, {0xBC, U'\u255D'}, {0xC4, U'\u2500'}, {0xC7, U'\u255F'},
      {0xB6, U'\u2562'}, {0xC8, U'\u255A'}, {0xC9, U'\u2554'}, {0xCC, U'\u2560'}, {0xB9, U'\u2563'},
      {0xCD, U'\u2550'}, {0xDB, U'\u2588'}, {0xDC, U'\u2584'}, {0xDF, U'\u2580'}, {0xE1, U'\u00DF'},
      {0xE6, U'\u00B5'}, {0xF8, U'\u00B0'}, {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'},
  };
  for (const auto& c : kCases) EXPECT_EQ(cp437_glyph(c.ch), c.glyph) << int(c.ch);
}

TEST(Cp437Draw, EveryDrawnCharacterTypesBackToItsCode) {
  // Codes 0 and 255 are left out: both are drawn as a blank, which types back as 32. Two codes
  // within the range sharing one glyph would fail here, as only one of them could come back.
  for (int ch = 1; ch < 255; ++ch) {
    EXPECT_EQ(cp437_from_unicode(cp437_glyph(static_cast<uint8_t>(ch))), ch) << ch;
  }
  EXPECT_EQ(cp437_from_unicode(U'\u00A0'), 0xFF);
  EXPECT_EQ(cp437_from_unicode(U'\u03B2'), 0xE1);  // beta typed: the PC's sharp s
  EXPECT_EQ(cp437_from_unicode(U'\u20AC'), -1);    // the euro sign: none
  EXPECT_EQ(cp437_from_unicode(U'\u00E3'), -1);    // a with tilde: none
}

TEST(Cp437Draw, StandInsWithoutUtf8) {
  // Single and double lines share a symbol, as 0xC4 and 0xCD both give kHLine. Letters have kNone
  // and fall back on the ASCII column: 0x82 becomes 'e', and 0xEC, with no likeness, '?'.
  struct {
    uint8_t ch;
    LineSymbol symbol;
    char ascii;
  } const kCases[] = {
      {0xC9, LineSymbol::kUpperLeft, '+'}, {0xBB, LineSymbol::kUpperRight, '+'},
      {0xC8, LineSymbol::kLowerLeft, '+'}, {0xBC, LineSymbol::kLowerRight, '+'},
      {0xCD, LineSymbol::kHLine, '-'},     {0xC4, LineSymbol::kHLine, '-'},
      {0xBA, LineSymbol::kVLine, '|'},     {0xCC, LineSymbol::kLeftTee, '+'},
      {0xB9, LineSymbol::kRightTee, '+'},  {0xC7, LineSymbol::kLeftTee, '+'},
      {0xB6, LineSymbol::kRightTee, '+'},  {0xCB, LineSymbol::kTopTee, '+'},
      {0xCA, LineSymbol::kBottomTee, '+'}, {0xCE, LineSymbol::kCross, '+'},
      {0xB0, LineSymbol::kShade, '#'},     {0xDF, LineSymbol::kBlock, '#'},
      {0x82, LineSymbol::kNone, 'e'},      {0x9A, LineSymbol::kNone, 'U'},
      {'x', LineSymbol::kNone, 'x'},       {0xEC, LineSymbol::kNone, '?'},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(cp437_line_symbol(c.ch), c.symbol) << int(c.ch);
    EXPECT_EQ(cp437_ascii(c.ch), c.ascii) << int(c.ch);
  }
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop. Each
  // code must give a printable character, since a control code would act on the terminal instead
  // of filling a cell.
  for (int ch = 0; ch < 256; ++ch) {
    const char a = cp437_ascii(static_cast<uint8_t>(ch));
    EXPECT_TRUE(a >= 32 && a <= 126) << ch;
  }
}

}  // namespace
}  // namespace runtime
