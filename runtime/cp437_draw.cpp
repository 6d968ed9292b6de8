// Code page 437 to Unicode and back, and the stand-ins for terminals without UTF-8.
#include "runtime/cp437_draw.h"

#include <algorithm>
#include <array>
#include <utility>

namespace runtime {
namespace {

// The Unicode character of every CP437 code. 0x20 ... 0x7E are ASCII and filled in below.
constexpr char16_t kGlyphs[256] = {
    // 0x00: blank, then the symbols the PC shows for control codes
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    // 0x20 ... 0x7E: ASCII (set below), 0x7F: house
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2302,
    // 0x80: accented letters and currency
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    // 0xB0: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    // 0xE0: Greek and mathematics
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,  //
};

char32_t glyph_of(int ch) {
  if (ch >= 0x20 && ch <= 0x7E) return static_cast<char32_t>(ch);
  return kGlyphs[ch];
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
