// The character set of the screen, as the terminal needs it. Every cell of the 80x25 screen holds
// a code page 437 byte; a UTF-8 terminal draws it as its Unicode character, a terminal without
// UTF-8 gets the nearest line-drawing symbol (curses' alternate character set) or a plain ASCII
// stand-in. Typed characters travel the other way: a Unicode character the keyboard sends becomes
// its CP437 code, when CP437 has one.
#pragma once

#include <cstdint>

namespace runtime {

// The Unicode character that draws CP437 code `ch`. Code 0 and 255 (a blank and a no-break
// space on the PC) draw as a plain blank.
char32_t cp437_glyph(uint8_t ch);

// The CP437 code of a Unicode character, or -1 when CP437 has no such character. ASCII maps to
// itself; a few look-alikes (Greek small beta for the German sharp s, the micro sign and the Greek
// mu, the ohm sign) are accepted for the character CP437 draws in their place.
int cp437_from_unicode(char32_t c);

// Line-drawing symbols of the alternate character set that stand in for CP437 characters on a
// terminal without UTF-8. Double lines become single ones.
enum class LineSymbol {
  kNone,
  kHLine,
  kVLine,
  kUpperLeft,
  kUpperRight,
  kLowerLeft,
  kLowerRight,
  kLeftTee,    // ├
  kRightTee,   // ┤
  kTopTee,     // ┬
  kBottomTee,  // ┴
  kCross,
  kShade,  // ░ ▒ ▓
  kBlock,  // █ ▀ ▄ ▌ ▐ ■
  kBullet,
  kDegree,
  kPlusMinus,
  kLessEqual,
  kGreaterEqual,
  kPi,
  kPound,
  kArrowLeft,
  kArrowRight,
  kArrowUp,
  kArrowDown,
};

// The alternate-character-set symbol for a CP437 code, or kNone when the code has none.
LineSymbol cp437_line_symbol(uint8_t ch);

// A printable ASCII character (32 ... 126) that stands in for a CP437 code on a terminal that can
// show neither Unicode nor the symbol: accented letters lose their accent, box lines become
// "+", "-" and "|", anything else without a likeness becomes "?".
char cp437_ascii(uint8_t ch);

}  // namespace runtime
