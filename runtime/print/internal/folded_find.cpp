// The search for a text whatever the case of its letters: two rare bytes of the text are looked
// for at many places at once with the processor's vector instructions, and only where both stand
// is the whole text compared.
#include "runtime/print/internal/folded_find.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace runtime {
namespace {

// True when the m bytes at h are the folded needle, letters taken whatever their case.
bool equal_folded(const uint8_t* h, const uint8_t* needle, size_t m) {
  for (size_t k = 0; k < m; ++k)
    if (fold(h[k]) != needle[k]) return false;
  return true;
}

#if defined(__x86_64__)
// How rarely a byte stands in a printed report, roughly: blanks fill most of it, figures and
// their signs much of the rest, letters less, anything else seldom.
int rarity(uint8_t c) {
  if (c == ' ') return 0;
  if ((c >= '0' && c <= '9') || c == '-' || c == '.' || c == ',' || c == ':') return 1;
  if (c >= 'a' && c <= 'z') return 2;
  return 3;
}

// The two bytes of the needle every place is first tried by: the rarest of them, the first and
// the last of those (one byte for a needle of one).
struct Probes {
  size_t first = 0, second = 0;
};
Probes probes_of(const uint8_t* n, size_t m) {
  int best = -1;
  Probes p;
  for (size_t k = 0; k < m; ++k) {
    if (rarity(n[k]) > best) {
      best = rarity(n[k]);
      p.first = p.second = k;
    } else if (rarity(n[k]) == best) {
      p.second = k;
    }
  }
  return p;
}

// The places from *i on, below `end`, where the two probe bytes of the folded needle stand, 32
// at a time (each compared with both cases of its letter); each place where both agree is
// compared in full. Answers the match, or npos with *i at the first place not tried.
__attribute__((target("avx2"))) size_t scan_avx2(const uint8_t* h, const uint8_t* n, size_t m,
                                                 Probes p, size_t end, size_t* i) {
  const __m256i first = _mm256_set1_epi8(static_cast<char>(n[p.first]));
  const __m256i second = _mm256_set1_epi8(static_cast<char>(n[p.second]));
  const __m256i first_capital = _mm256_set1_epi8(static_cast<char>(model::capital_of(n[p.first])));
  const __m256i second_capital =
      _mm256_set1_epi8(static_cast<char>(model::capital_of(n[p.second])));
  for (; *i + 32 <= end; *i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + *i + p.first));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + *i + p.second));
    const __m256i at_first =
        _mm256_or_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(a, first_capital));
    const __m256i at_second =
        _mm256_or_si256(_mm256_cmpeq_epi8(b, second), _mm256_cmpeq_epi8(b, second_capital));
    auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(at_first, at_second)));
    while (mask != 0) {
      const size_t at = *i + static_cast<size_t>(__builtin_ctz(mask));
      if (equal_folded(h + at, n, m)) return at;
      mask &= mask - 1;
    }
  }
  return std::string_view::npos;
}

// The same, 16 places at a time, on every x86-64 processor.
size_t scan_sse2(const uint8_t* h, const uint8_t* n, size_t m, Probes p, size_t end, size_t* i) {
  const __m128i first = _mm_set1_epi8(static_cast<char>(n[p.first]));
  const __m128i second = _mm_set1_epi8(static_cast<char>(n[p.second]));
  const __m128i first_capital = _mm_set1_epi8(static_cast<char>(model::capital_of(n[p.first])));
  const __m128i second_capital = _mm_set1_epi8(static_cast<char>(model::capital_of(n[p.second])));
  for (; *i + 16 <= end; *i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + *i + p.first));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + *i + p.second));
    const __m128i at_first =
        _mm_or_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(a, first_capital));
    const __m128i at_second =
        _mm_or_si128(_mm_cmpeq_epi8(b, second), _mm_cmpeq_epi8(b, second_capital));
    auto mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(at_first, at_second)));
    while (mask != 0) {
      const size_t at = *i + static_cast<size_t>(__builtin_ctz(mask));
      if (equal_folded(h + at, n, m)) return at;
      mask &= mask - 1;
    }
  }
  return std::string_view::npos;
}
#endif

}  // namespace

std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(fold(static_cast<uint8_t>(c)));
  return out;
}

// The processor's vector instructions try many places at once by two rare bytes of the needle;
// the rest is tried one place at a time.
size_t find_folded(std::string_view hay, std::string_view folded_needle) {
  const size_t m = folded_needle.size();
  if (m == 0 || hay.size() < m) return std::string_view::npos;
  const auto* h = reinterpret_cast<const uint8_t*>(hay.data());
  const auto* n = reinterpret_cast<const uint8_t*>(folded_needle.data());
  const size_t end = hay.size() - m + 1;  // places a match can start at
  size_t i = 0;
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  const Probes p = probes_of(n, m);
  const size_t found = avx2 ? scan_avx2(h, n, m, p, end, &i) : scan_sse2(h, n, m, p, end, &i);
  if (found != std::string_view::npos) return found;
#endif
  for (; i < end; ++i)
    if (fold(h[i]) == n[0] && equal_folded(h + i, n, m)) return i;
  return std::string_view::npos;
}

}  // namespace runtime
