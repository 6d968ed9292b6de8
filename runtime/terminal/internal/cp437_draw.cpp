// Code page 437 to Unicode and back, and the stand-ins for terminals without UTF-8.
#include "runtime/terminal/internal/cp437_draw.h"

#include <algorithm>
#include <array>
#include <utility>

#include "model/cp437.h"

namespace runtime {
namespace {

// The glyph of a code: the screen model's table, with codes 0 and 255 (a blank and a no-break
// space on the PC) drawn as a plain blank.
char32_t glyph_of(int ch) {
  if (ch == 0 || ch == 0xFF) return U' ';
  return model::to_unicode(static_cast<uint8_t>(ch));
}

// Characters typed that CP437 draws with a look-alike.
constexpr std::pair<char32_t, uint8_t> kLookAlikes[] = {
    {0x00A0, 0xFF},  // no-break space
    {0x03B2, 0xE1},  // Greek beta: the PC's sharp s doubles as beta
    {0x03BC, 0xE6},  // Greek mu: micro sign
    {0x2126, 0xEA},  // ohm sign: omega
    {0x2211, 0xE4},  // n-ary sum: sigma
    {0x2208, 0xEE},  // element of: epsilon
    {0x2205, 0xED},  // empty set: phi
};

// Unicode characters sorted, with their CP437 codes, for the way back.
struct ReverseTable {
  std::array<std::pair<char32_t, uint8_t>, 256 + std::size(kLookAlikes)> entries{};
  size_t size = 0;
  ReverseTable() {
    for (int ch = 1; ch < 256; ++ch) {
      if (ch == 0xFF) continue;  // drawn as a blank; typed as the no-break space look-alike
      entries[size++] = {glyph_of(ch), static_cast<uint8_t>(ch)};
    }
    for (const auto& p : kLookAlikes) entries[size++] = p;
    std::sort(entries.begin(), entries.begin() + size);
  }
};

// Which way each box character of 0xB3 ... 0xDA runs: U(p), D(own), L(eft), R(ight).
constexpr const char* kBoxArms[] = {
    "UD", "UDL", "UDL", "UDL",  "DL",   "DL",   "UDL", "UD",   "DL",  "UL",  "UL",  // B3-BD
    "UL", "DL",  "UR",  "ULR",  "DLR",  "UDR",  "LR",  "UDLR", "UDR", "UDR", "UR",  // BE-C8
    "DR", "ULR", "DLR", "UDR",  "LR",   "UDLR", "ULR", "ULR",  "DLR", "DLR", "UR",  // C9-D3
    "UR", "DR",  "DR",  "UDLR", "UDLR", "UL",   "DR",                               // D4-DA
};

LineSymbol box_symbol(const char* arms) {
  auto has = [arms](char c) {
    for (const char* p = arms; *p; ++p)
      if (*p == c) return true;
    return false;
  };
  const int mask =
      (has('U') ? 1 : 0) | (has('D') ? 2 : 0) | (has('L') ? 4 : 0) | (has('R') ? 8 : 0);
  switch (mask) {
    case 1 | 2:
      return LineSymbol::kVLine;
    case 4 | 8:
      return LineSymbol::kHLine;
    case 2 | 8:
      return LineSymbol::kUpperLeft;
    case 2 | 4:
      return LineSymbol::kUpperRight;
    case 1 | 8:
      return LineSymbol::kLowerLeft;
    case 1 | 4:
      return LineSymbol::kLowerRight;
    case 1 | 2 | 8:
      return LineSymbol::kLeftTee;
    case 1 | 2 | 4:
      return LineSymbol::kRightTee;
    case 2 | 4 | 8:
      return LineSymbol::kTopTee;
    case 1 | 4 | 8:
      return LineSymbol::kBottomTee;
    default:
      return LineSymbol::kCross;
  }
}

}  // namespace

char32_t cp437_glyph(uint8_t ch) { return glyph_of(ch); }

int cp437_from_unicode(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return static_cast<int>(c);
  static const ReverseTable table;
  const auto* begin = table.entries.begin();
  const auto* end = begin + table.size;
  const auto* it = std::lower_bound(begin, end, std::pair<char32_t, uint8_t>{c, 0});
  if (it == end || it->first != c) return -1;
  return it->second;
}

LineSymbol cp437_line_symbol(uint8_t ch) {
  if (ch >= 0xB3 && ch <= 0xDA) return box_symbol(kBoxArms[ch - 0xB3]);
  switch (ch) {
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return LineSymbol::kShade;
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE:
      return LineSymbol::kBlock;
    case 0x07:
    case 0xF9:
    case 0xFA:
      return LineSymbol::kBullet;
    case 0xF8:
      return LineSymbol::kDegree;
    case 0xF1:
      return LineSymbol::kPlusMinus;
    case 0xF3:
      return LineSymbol::kLessEqual;
    case 0xF2:
      return LineSymbol::kGreaterEqual;
    case 0xE3:
      return LineSymbol::kPi;
    case 0x9C:
      return LineSymbol::kPound;
    case 0x1B:
    case 0x11:
      return LineSymbol::kArrowLeft;
    case 0x1A:
    case 0x10:
      return LineSymbol::kArrowRight;
    case 0x18:
    case 0x1E:
      return LineSymbol::kArrowUp;
    case 0x19:
    case 0x1F:
      return LineSymbol::kArrowDown;
    default:
      return LineSymbol::kNone;
  }
}

char cp437_ascii(uint8_t ch) {
  if (ch >= 0x20 && ch <= 0x7E) return static_cast<char>(ch);
  if (ch == 0x00 || ch == 0xFF) return ' ';
  // Accented letters and the few others with a plain likeness, 0x80 ... 0xAF.
  static constexpr char kLatin[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>";
  if (ch >= 0x80 && ch <= 0xAF) return kLatin[ch - 0x80];
  switch (cp437_line_symbol(ch)) {
    case LineSymbol::kHLine:
      return '-';
    case LineSymbol::kVLine:
      return '|';
    case LineSymbol::kNone:
      break;
    case LineSymbol::kShade:
      return '#';
    case LineSymbol::kBlock:
      return '#';
    case LineSymbol::kBullet:
      return '.';
    case LineSymbol::kArrowLeft:
      return '<';
    case LineSymbol::kArrowRight:
      return '>';
    case LineSymbol::kArrowUp:
      return '^';
    case LineSymbol::kArrowDown:
      return 'v';
    case LineSymbol::kLessEqual:
      return '<';
    case LineSymbol::kGreaterEqual:
      return '>';
    case LineSymbol::kDegree:
      return 'o';
    case LineSymbol::kPi:
      return 'p';
    case LineSymbol::kPound:
      return 'L';
    default:
      return '+';  // corners, tees, crossings, plus-minus
  }
  switch (ch) {
    case 0xE1:
      return 's';
    case 0xE6:
      return 'u';
    case 0xF6:
      return '/';
    case 0xF7:
      return '~';
    case 0xF0:
      return '=';
    case 0xFD:
      return '2';
    default:
      return '?';
  }
}

}  // namespace runtime
