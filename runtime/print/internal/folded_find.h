// Finding a text in bytes with ASCII letters matched whatever their case, as the report viewer
// searches. Only the letters A to Z fold (to a to z); every other byte, the CP437 letters
// included, matches itself alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

// The byte as a search compares it: an ASCII capital as its small letter.
inline uint8_t fold(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// The text with its letters folded.
std::string folded(std::string_view text);

// Where the folded needle first stands in hay, its letters matched whatever their case; npos
// when it does not (or the needle is empty).
size_t find_folded(std::string_view hay, std::string_view folded_needle);

}  // namespace runtime
