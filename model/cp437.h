// Code page 437: the character set of the screen and of the printed reports. Every text of a
// screen definition is kept as CP437 bytes, the terminal turns them into Unicode to draw them,
// and the keys the user types arrive as CP437 codes. This file holds the one table for both
// directions and the helper that turns the UTF-8 texts written in screen definitions into CP437.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace model {

// The byte that marks a transparent cell in a screen text: the cell is not drawn and what lies
// beneath stays visible. CP437 code 0 is never drawn as a character by this program, so it is
// free for the purpose. Screen definitions write a transparent cell as "·" (middle dot).
inline constexpr char kTransparent = '\0';

// The Unicode character shown for a CP437 code (code 0 gives U+0000, which a terminal draws as
// a blank).
char32_t to_unicode(uint8_t cp437);

// The CP437 code of a Unicode character; nullopt when code page 437 has no such character.
std::optional<uint8_t> from_unicode(char32_t ch);

// Screen text: UTF-8 to CP437 bytes, "·" (U+00B7) becoming kTransparent; a character that code
// page 437 lacks becomes '?', and so does a malformed UTF-8 sequence.
std::string cp437(std::string_view utf8);
std::string cp437(std::u8string_view utf8);

// Plain text: UTF-8 to CP437 without transparent cells ("·" stays the CP437 middle dot, 0xFA).
std::string cp437_plain(std::string_view utf8);

// CP437 bytes to UTF-8 (kTransparent comes out as a blank).
std::string to_utf8(std::string_view cp437);

// n copies of a UTF-8 text, for box lines in screen definitions: repeat(76, "═").
std::string repeat(int n, std::string_view utf8);

// Appends the UTF-8 form of one Unicode character.
void append_utf8(char32_t ch, std::string* out);

// ---- Case ----
//
// A capital letter folds to its small letter where the PC character set holds both: A ... Z, and
// Ç Ä Å É Æ Ö Ü Ñ Σ Φ to ç ä å é æ ö ü ñ σ φ. Every other byte folds to itself (â, ß or Ω have
// no other case in the set), so two texts that differ only in the case of their letters fold
// alike. The one table of case for every search and match of the program and the tool.

// The capitals of the set beyond A ... Z and their small letters.
inline constexpr uint8_t kCasePairs[][2] = {
    {0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82}, {0x92, 0x91},
    {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4}, {0xE4, 0xE5}, {0xE8, 0xED},
};

struct CaseTable {
  uint8_t small[256];    // the folded byte
  uint8_t capital[256];  // the capital of a small letter, else the byte
};

constexpr CaseTable make_case_table() {
  CaseTable t{};
  for (int c = 0; c < 256; ++c) {
    t.small[c] = static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    t.capital[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  for (const auto& pair : kCasePairs) {
    t.small[pair[0]] = pair[1];
    t.capital[pair[1]] = pair[0];
  }
  return t;
}

inline constexpr CaseTable kCaseTable = make_case_table();

// The byte as a search compares it: a capital as its small letter.
constexpr uint8_t fold_case(uint8_t cp437) { return kCaseTable.small[cp437]; }

// The capital of a small letter the set holds both cases of (é gives É); any other byte itself.
// With fold_case, the two bytes a folded letter stands for.
constexpr uint8_t capital_of(uint8_t cp437) { return kCaseTable.capital[cp437]; }

// ---- Letters the set lacks ----
//
// Where a letter the set lacks is typed into a search (Ô, Ā, Α): the small letter of that letter
// where the set holds it (Ô as ô, Greek Α as α), which a search matches in either case; else the
// letter without its accent, small (Ő as o, Ā as a, Ø as o); nullopt for any other character (€,
// Œ, a letter of another script), for which a search has no letter to take.
std::optional<uint8_t> search_letter(char32_t ch);
// The first half alone: the small letter in the set of a capital the set lacks (Ô as ô).
std::optional<uint8_t> small_letter_of(char32_t ch);
// The second half alone: a Latin letter without its accent, small (Ô, Ő and ő as o).
std::optional<uint8_t> base_letter_of(char32_t ch);

}  // namespace model
