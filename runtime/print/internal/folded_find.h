// Finding a text in bytes with letters matched whatever their case, as the report viewer
// searches: every letter the PC character set holds both cases of folds (A to Z, and É to é,
// Ç to ç ... as model/cp437.h has them); every other byte matches itself alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/cp437.h"

namespace runtime {

// The byte as a search compares it: a capital as its small letter.
inline uint8_t fold(uint8_t c) { return model::fold_case(c); }

// The text with its letters folded.
std::string folded(std::string_view text);

// Where the folded needle first stands in hay, its letters matched whatever their case; npos
// when it does not (or the needle is empty).
size_t find_folded(std::string_view hay, std::string_view folded_needle);

}  // namespace runtime
