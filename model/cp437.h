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

}  // namespace model
