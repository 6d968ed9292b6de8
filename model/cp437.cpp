// The code page 437 table, both directions, and the UTF-8 conversions built on it.
#include "model/cp437.h"

#include <array>
#include <unordered_map>

namespace model {
namespace {

// Unicode of CP437 codes 0x00 ... 0x1F and 0x7F ... 0xFF; 0x20 ... 0x7E are ASCII.
constexpr char32_t kLow[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};

// Entry 0 belongs to code 0x7F, so to_unicode subtracts 0x7F from the code; the 129 entries reach
// exactly to 0xFF.
constexpr char32_t kHigh[129] = {
    0x2302,                                                          // 7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Built on the first call and kept until the program ends, so the reference stays valid for
// callers.
const std::unordered_map<char32_t, uint8_t>& reverse_table() {
  static const std::unordered_map<char32_t, uint8_t> table = [] {
    std::unordered_map<char32_t, uint8_t> t;
    // Filling the map through to_unicode keeps the two directions in step: a change in kLow or
    // kHigh reaches from_unicode as well. emplace does not replace an entry, so the look-alikes
    // below cannot displace a character the set really holds.
    for (int c = 0; c < 256; ++c) t.emplace(to_unicode(static_cast<uint8_t>(c)), c);
    // Look-alikes that keyboards and editors produce for the same CP437 glyphs.
    t.emplace(0x03B2, 0xE1);  // Greek beta for sharp s
    t.emplace(0x03BC, 0xE6);  // Greek mu for micro sign
    t.emplace(0x2211, 0xE4);  // n-ary summation for capital sigma
    t.emplace(0x2126, 0xEA);  // ohm sign for capital omega
    return t;
  }();
  return table;
}

// The letters of U+00C0 ... U+00FF and U+0100 ... U+017F without their accents ('-': none).
constexpr char kLatin1Bases[] = "AAAAAA-CEEEEIIIIDNOOOOO-OUUUUY--aaaaaa-ceeeeiiiidnooooo-ouuuuy-y";
constexpr char kExtendedABases[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi--JjKk-LlLlLlLlLlNnNnNn---"
    "OoOoOo--RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZz-";
// Both strings are indexed by code point less the start of their block, so a dropped or added
// letter would shift every base after it. The + 1 is the terminating zero.
static_assert(sizeof kLatin1Bases == 64 + 1 && sizeof kExtendedABases == 128 + 1);

// The small letter of a capital of Latin-1, Latin Extended-A or the Greek alphabet; the
// character itself for any other.
char32_t small_of(char32_t c) {
  // 0xD7 is the multiplication sign, which sits among the capitals but has no small form.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  // The small ÿ lies back in Latin-1, so neither the step of 0x20 nor the step of 1 reaches it.
  if (c == 0x178) return 0xFF;
  // In Latin Extended-A a capital stands just before its small letter, but on even codes in some
  // runs (Ā 0x100, ā 0x101) and on odd ones in others (Ĺ 0x139, ĺ 0x13A). The runs leave out 0x138
  // and 0x149, small letters without a capital here that shift the parity.
  const bool even_capitals = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
  const bool odd_capitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  if ((even_capitals && c % 2 == 0) || (odd_capitals && c % 2 == 1)) return c + 1;
  // 0x3A2 is an unassigned gap between capital rho and capital sigma.
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  return c;
}

// Decodes one UTF-8 sequence at *i; U+FFFD for a malformed one (consuming one byte).
char32_t decode(std::string_view s, size_t* i) {
  unsigned char b = static_cast<unsigned char>(s[*i]);
  int extra = 0;
  if (b < 0x80) {
    ++*i;
    return b;
  } else if ((b & 0xE0) == 0xC0) {
    extra = 1;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
  } else {
    ++*i;
    return 0xFFFD;
  }
  // All continuation bytes must lie inside the text before the loop below reads them. A sequence
  // cut off at the end gives one U+FFFD for each byte left.
  if (*i + static_cast<size_t>(extra) >= s.size()) {
    ++*i;
    return 0xFFFD;
  }
  // The mask keeps the payload bits of the lead byte: five, four or three for one, two or three
  // extra bytes. For Ô, bytes C3 94, it leaves 3, and the loop makes 3 * 64 + 0x14 = 0xD4.
  char32_t ch = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char c = static_cast<unsigned char>(s[*i + static_cast<size_t>(k)]);
    // Only the lead byte is skipped, so a good character right behind a broken sequence is still
    // read: C3 followed by A gives U+FFFD and then A.
    if ((c & 0xC0) != 0x80) {
      ++*i;
      return 0xFFFD;
    }
    ch = (ch << 6) | (c & 0x3F);
  }
  *i += static_cast<size_t>(extra) + 1;
  return ch;
}

std::string convert(std::string_view utf8, bool transparent) {
  std::string out;
  out.reserve(utf8.size());
  // The loop has no step of its own because decode moves i on by at least one byte. Each character
  // decoded adds one byte to the result, so its length is a count of screen cells.
  for (size_t i = 0; i < utf8.size();) {
    char32_t ch = decode(utf8, &i);
    // Must come before the table look-up, which would find the middle dot as 0xFA.
    if (transparent && ch == 0x00B7) {
      out += kTransparent;
      continue;
    }
    std::optional<uint8_t> code = from_unicode(ch);
    out += code ? static_cast<char>(*code) : '?';
  }
  return out;
}

}  // namespace

char32_t to_unicode(uint8_t c) {
  if (c < 0x20) return kLow[c];
  if (c < 0x7F) return c;
  return kHigh[c - 0x7F];
}

std::optional<uint8_t> from_unicode(char32_t ch) {
  // ASCII skips the map. Control characters do not pass here and are not in the map either, since
  // codes below 0x20 stand for glyphs there: a line feed gives nullopt, and convert writes '?'.
  if (ch >= 0x20 && ch < 0x7F) return static_cast<uint8_t>(ch);
  const auto& t = reverse_table();
  auto it = t.find(ch);
  if (it == t.end()) return std::nullopt;
  return it->second;
}

std::optional<uint8_t> small_letter_of(char32_t ch) {
  const char32_t small = small_of(ch);
  // A character with no small form, or one the set already holds, needs no substitute. Ô passes
  // and gives ô; Ő passes too, but ő is not in the set, so the last line returns nullopt.
  if (small == ch || from_unicode(ch)) return std::nullopt;
  return from_unicode(small);
}

std::optional<uint8_t> base_letter_of(char32_t ch) {
  char base = '-';
  if (ch >= 0xC0 && ch <= 0xFF) base = kLatin1Bases[ch - 0xC0];
  if (ch >= 0x100 && ch <= 0x17F) base = kExtendedABases[ch - 0x100];
  if (base == '-') return std::nullopt;
  // The tables keep the case of the letter, so Ø gives 'O' here and folding makes it 'o'.
  return fold_case(static_cast<uint8_t>(base));
}

std::optional<uint8_t> search_letter(char32_t ch) {
  // The order matters: base_letter_of would also answer for Ô, but with a plain o, and the accent
  // would be lost.
  if (const std::optional<uint8_t> small = small_letter_of(ch)) return small;
  return base_letter_of(ch);
}

std::string cp437(std::string_view utf8) { return convert(utf8, true); }

std::string cp437(std::u8string_view utf8) {
  return convert(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()), true);
}

std::string cp437_plain(std::string_view utf8) { return convert(utf8, false); }

// Splits the code point into groups of six bits from the right, the reverse of decode: 0xD4
// becomes C3 94.
void append_utf8(char32_t ch, std::string* out) {
  if (ch < 0x80) {
    *out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    *out += static_cast<char>(0xC0 | (ch >> 6));
    *out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    *out += static_cast<char>(0xE0 | (ch >> 12));
    *out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (ch >> 18));
    *out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string to_utf8(std::string_view bytes) {
  std::string out;
  // Only a first guess: box-drawing characters take three bytes each, and the string grows when
  // they need more.
  out.reserve(bytes.size() * 2);
  for (char b : bytes) {
    uint8_t c = static_cast<uint8_t>(b);
    // Code 0 would otherwise put a zero byte in the text. A transparent cell therefore does not
    // survive a round trip: it comes back from cp437 as an ordinary blank.
    append_utf8(c == 0 ? U' ' : to_unicode(c), &out);
  }
  return out;
}

std::string repeat(int n, std::string_view utf8) {
  std::string out;
  // A count of zero or less gives an empty string.
  for (int i = 0; i < n; ++i) out += utf8;
  return out;
}

}  // namespace model
