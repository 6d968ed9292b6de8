// Sorting unsigned integers in place a byte of their bits at a time, from the highest bit in
// which they differ (American flag sort): each pass counts a run's numbers by that byte, moves
// every number straight into its byte's part of the run, and sorts each part on from its own
// highest differing bit; short runs are left to a comparison sort. No memory beyond the counts,
// and about half a comparison sort's time on a million numbers; a long run's parts can be
// sorted by a few threads at once. Internal to the keyed file services (the entries of an
// index, the record numbers of a chunk).
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace runtime::internal {

inline int highest_bit(uint64_t v) { return 63 - std::countl_zero(v); }
inline int highest_bit(unsigned __int128 v) {
  const auto high = static_cast<uint64_t>(v >> 64);
  return high != 0 ? 64 + highest_bit(high) : highest_bit(static_cast<uint64_t>(v));
}

// Runs shorter than this are left to a comparison sort.
inline constexpr size_t kShortRun = 64;
// Runs shorter than this are sorted by one thread.
inline constexpr size_t kParallelRun = size_t{1} << 17;

// Moves the numbers of a[0 .. n) into parts by the byte below their highest differing bit,
// counted in count; answers the shift of that byte, or -1 when the numbers are all equal.
template <typename T>
int partition_by_byte(T* a, size_t n, size_t (&count)[256]) {
  T differ = 0;
  for (size_t i = 1; i < n; ++i) differ |= a[i] ^ a[0];
  if (differ == 0) return -1;
  const int shift = std::max(highest_bit(differ) - 7, 0);
  const auto byte_of = [shift](T v) { return static_cast<size_t>(v >> shift) & 0xFF; };
  std::fill(std::begin(count), std::end(count), size_t{0});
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
  return shift;
}

// Sorts a[0 .. n) ascending; T is uint64_t or unsigned __int128.
template <typename T>
void radix_sort(T* a, size_t n) {
  if (n < kShortRun) {
    std::sort(a, a + n);
    return;
  }
  size_t count[256];
  // All equal, or parted by the last byte: each part holds one value.
  if (partition_by_byte(a, n, count) <= 0) return;
  size_t first = 0;
  for (size_t b = 0; b < 256; ++b) {
    if (count[b] > 1) radix_sort(a + first, count[b]);
    first += count[b];
  }
}

// The same, the parts of a long run sorted by up to `threads` threads at once (the caller's
// among them); a thread that cannot be started leaves its share to the others.
template <typename T>
void radix_sort_in_parallel(T* a, size_t n, unsigned threads) {
  if (threads < 2 || n < kParallelRun) {
    radix_sort(a, n);
    return;
  }
  size_t count[256];
  if (partition_by_byte(a, n, count) <= 0) return;
  size_t first[256];
  size_t at = 0;
  for (size_t b = 0; b < 256; ++b) {
    first[b] = at;
    at += count[b];
  }
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t b = next++; b < 256; b = next++) {
      if (count[b] > 1) radix_sort(a + first[b], count[b]);
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

// The threads a long sort may use (asked of the system once: each asking reads a file of it).
inline unsigned sort_threads() {
  static const unsigned threads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
  return threads;
}

}  // namespace runtime::internal
