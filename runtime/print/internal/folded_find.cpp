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

// How a probe byte is compared, 32 or 16 places at a time: a byte with a case bit (A to Z)
// with that bit set, one compare; a letter whose cases differ otherwise (É and é) with both.
bool by_case_bit(uint8_t folded) {
  const uint8_t capital = model::capital_of(folded);
  return capital == folded || (capital ^ folded) == 0x20;
}

// The places from *i on, below `end`, where the two probe bytes of the folded needle stand, 32
// at a time; each place where both agree is compared in full. Answers the match, or npos with
// *i at the first place not tried.
template <bool kCaseBit>
__attribute__((target("avx2"))) size_t scan_avx2(const uint8_t* h, const uint8_t* n, size_t m,
                                                 Probes p, size_t end, size_t* i) {
  const uint8_t f = n[p.first];
  const uint8_t s = n[p.second];
  const __m256i first = _mm256_set1_epi8(static_cast<char>(f));
  const __m256i second = _mm256_set1_epi8(static_cast<char>(s));
  // With the case bit: the bit to set before the compare; else the capital to compare with.
  const __m256i first_other = _mm256_set1_epi8(
      static_cast<char>(kCaseBit ? f ^ model::capital_of(f) : model::capital_of(f)));
  const __m256i second_other = _mm256_set1_epi8(
      static_cast<char>(kCaseBit ? s ^ model::capital_of(s) : model::capital_of(s)));
  for (; *i + 32 <= end; *i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + *i + p.first));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + *i + p.second));
    __m256i both;
    if constexpr (kCaseBit) {
      both = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, first_other), first),
                              _mm256_cmpeq_epi8(_mm256_or_si256(b, second_other), second));
    } else {
      both = _mm256_and_si256(
          _mm256_or_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(a, first_other)),
          _mm256_or_si256(_mm256_cmpeq_epi8(b, second), _mm256_cmpeq_epi8(b, second_other)));
    }
    auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(both));
    while (mask != 0) {
      const size_t at = *i + static_cast<size_t>(__builtin_ctz(mask));
      if (equal_folded(h + at, n, m)) return at;
      mask &= mask - 1;
    }
  }
  return std::string_view::npos;
}

// The same, 16 places at a time, on every x86-64 processor.
template <bool kCaseBit>
size_t scan_sse2(const uint8_t* h, const uint8_t* n, size_t m, Probes p, size_t end, size_t* i) {
  const uint8_t f = n[p.first];
  const uint8_t s = n[p.second];
  const __m128i first = _mm_set1_epi8(static_cast<char>(f));
  const __m128i second = _mm_set1_epi8(static_cast<char>(s));
  const __m128i first_other =
      _mm_set1_epi8(static_cast<char>(kCaseBit ? f ^ model::capital_of(f) : model::capital_of(f)));
  const __m128i second_other =
      _mm_set1_epi8(static_cast<char>(kCaseBit ? s ^ model::capital_of(s) : model::capital_of(s)));
  for (; *i + 16 <= end; *i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + *i + p.first));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + *i + p.second));
    __m128i both;
    if constexpr (kCaseBit) {
      both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, first_other), first),
                           _mm_cmpeq_epi8(_mm_or_si128(b, second_other), second));
    } else {
      both =
          _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(a, first_other)),
                        _mm_or_si128(_mm_cmpeq_epi8(b, second), _mm_cmpeq_epi8(b, second_other)));
    }
    auto mask = static_cast<uint32_t>(_mm_movemask_epi8(both));
    while (mask != 0) {
      const size_t at = *i + static_cast<size_t>(__builtin_ctz(mask));
      if (equal_folded(h + at, n, m)) return at;
      mask &= mask - 1;
    }
  }
  return std::string_view::npos;
}

// The vector scan for the probes of the needle.
size_t scan(const uint8_t* h, const uint8_t* n, size_t m, Probes p, size_t end, size_t* i) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (by_case_bit(n[p.first]) && by_case_bit(n[p.second])) {
    return avx2 ? scan_avx2<true>(h, n, m, p, end, i) : scan_sse2<true>(h, n, m, p, end, i);
  }
  return avx2 ? scan_avx2<false>(h, n, m, p, end, i) : scan_sse2<false>(h, n, m, p, end, i);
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
  const size_t found = scan(h, n, m, probes_of(n, m), end, &i);
  if (found != std::string_view::npos) return found;
#endif
  for (; i < end; ++i)
    if (fold(h[i]) == n[0] && equal_folded(h + i, n, m)) return i;
  return std::string_view::npos;
}

}  // namespace runtime
