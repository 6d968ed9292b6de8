// Sorting unsigned integers in place a byte of their bits at a time, from the highest bit in
// which they differ (American flag sort): each pass counts a run's numbers by that byte, moves
// every number straight into its byte's part of the run, and sorts each part on from its own
// highest differing bit; short runs are left to a comparison sort. No memory beyond the counts,
// and about half a comparison sort's time on a million numbers. Internal to the keyed file
// services (the entries of an index, the record numbers of a chunk).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace runtime::detail {

inline int highest_bit(uint64_t v) { return 63 - std::countl_zero(v); }
inline int highest_bit(unsigned __int128 v) {
  const auto high = static_cast<uint64_t>(v >> 64);
  return high != 0 ? 64 + highest_bit(high) : highest_bit(static_cast<uint64_t>(v));
}

// Sorts a[0 .. n) ascending; T is uint64_t or unsigned __int128.
template <typename T>
void radix_sort(T* a, size_t n) {
  // Runs shorter than this are left to a comparison sort.
  constexpr size_t kShortRun = 64;
  if (n < kShortRun) {
    std::sort(a, a + n);
    return;
  }
  T differ = 0;
  for (size_t i = 1; i < n; ++i) differ |= a[i] ^ a[0];
  if (differ == 0) return;  // all equal
  const int shift = std::max(highest_bit(differ) - 7, 0);
  const auto byte_of = [shift](T v) { return static_cast<size_t>(v >> shift) & 0xFF; };
  size_t count[256] = {};
  for (size_t i = 0; i < n; ++i) ++count[byte_of(a[i])];
  size_t next[256];  // where the next number of each byte goes
  size_t end[256];
  size_t at = 0;
  for (size_t b = 0; b < 256; ++b) {
    next[b] = at;
    at += count[b];
    end[b] = at;
  }
  for (size_t b = 0; b < 256; ++b) {
    while (next[b] < end[b]) {
      T v = a[next[b]];
      size_t vb = byte_of(v);
      // Carries each number to its part, taking the one it displaces, until one of this part
      // comes back.
      while (vb != b) {
        std::swap(v, a[next[vb]++]);
        vb = byte_of(v);
      }
      a[next[b]++] = v;
    }
  }
  if (shift == 0) return;  // the last byte: each part holds one value
  size_t first = 0;
  for (size_t b = 0; b < 256; ++b) {
    if (count[b] > 1) radix_sort(a + first, count[b]);
    first += count[b];
  }
}

}  // namespace runtime::detail
