// Keeping the first entries of an index with their records while it is built.
#include "runtime/storage/internal/first_records.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

namespace runtime::internal {
namespace {

using u128 = unsigned __int128;

constexpr size_t kSample = 4096;
// The mark of a place whose entry left: never kept, as no entry is kept that is not below the
// bound, and the bound never lies above it.
constexpr u128 kFree = ~u128{0};

}  // namespace

FirstRecords::FirstRecords(size_t capacity, int record_length)
    : capacity_(capacity),
      length_(static_cast<size_t>(record_length)),
      // Room for the largest chunk, so that the chunk read after this one can take over its
      // pages. Not cleared: pages never filled are never taken from the system.
      room_(capacity > 0 ? std::max(capacity, RecordChunk::capacity(record_length)) : 0),
      pool_(room_ > 0 ? new uint8_t[room_ * length_] : nullptr),
      bound_(kFree) {
  entries_.reserve(capacity);
}

void FirstRecords::offer(u128 entry, const uint8_t* record) {
  if (capacity_ == 0 || !(entry < bound_)) return;
  if (kept_ == capacity_) {
    shrink();
    if (!(entry < bound_)) return;
  }
  // A place left free, or the next one never taken (there is one: fewer than capacity_ entries
  // are kept and every place taken holds one or is free).
  size_t place = entries_.size();
  if (!free_.empty()) {
    place = free_.back();
    free_.pop_back();
    entries_[place] = entry;
  } else {
    entries_.push_back(entry);
  }
  std::memcpy(pool_.get() + place * length_, record, length_);
  ++kept_;
}

void FirstRecords::shrink() {
  const size_t n = entries_.size();
  std::vector<u128> sample;
  const size_t step = std::max<size_t>(1, n / kSample);
  for (size_t i = 0; i < n; i += step) {
    if (entries_[i] != kFree) sample.push_back(entries_[i]);
  }
  if (sample.empty()) return;
  const size_t at = sample.size() - std::max<size_t>(1, sample.size() / 20);
  std::nth_element(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(at), sample.end());
  // The bound is an entry kept: at least that one leaves.
  bound_ = sample[at];
  for (size_t i = 0; i < n; ++i) {
    if (entries_[i] == kFree || entries_[i] < bound_) continue;
    entries_[i] = kFree;
    free_.push_back(static_cast<uint32_t>(i));
    --kept_;
  }
}

void FirstRecords::close_gaps() {
  size_t gap = 0;
  size_t last = entries_.size();
  for (;;) {
    while (gap < kept_ && entries_[gap] != kFree) ++gap;
    if (gap >= kept_) break;
    // A record beyond the kept_ first places fills the gap.
    do --last;
    while (entries_[last] == kFree);
    entries_[gap] = entries_[last];
    entries_[last] = kFree;
    std::memcpy(pool_.get() + gap * length_, pool_.get() + last * length_, length_);
  }
  entries_.resize(kept_);
  std::vector<uint32_t>().swap(free_);
}

std::vector<uint32_t> FirstRecords::places(const EntryList& sorted) {
  const size_t n = entries_.size();
  std::vector<uint32_t> place;
  if (n == 0) return place;
  // The record numbers kept, as bits over their range, when the range is not too wide for that
  // (a few bits a record): the rank of a number among them, read from the bits, leads to its
  // place. The entries kept then go before the places are made, so that the memory held stays
  // what a sort of the places takes.
  int64_t least = sorted.recno_of(entries_[0]);
  int64_t greatest = least;
  for (const u128 e : entries_) {
    least = std::min(least, sorted.recno_of(e));
    greatest = std::max(greatest, sorted.recno_of(e));
  }
  const uint64_t span = static_cast<uint64_t>(greatest - least) + 1;
  if (sorted.packed() && sorted.size() >= n && n < UINT32_MAX &&
      span <= 32 * static_cast<uint64_t>(n)) {
    const size_t words = static_cast<size_t>((span + 63) / 64);
    std::vector<uint64_t> bits(words, 0);
    for (const u128 e : entries_) {
      const auto at = static_cast<uint64_t>(sorted.recno_of(e) - least);
      bits[at / 64] |= uint64_t{1} << (at % 64);
    }
    std::vector<uint32_t> before(words);  // the numbers kept in the words before each
    uint32_t count = 0;
    for (size_t w = 0; w < words; ++w) {
      before[w] = count;
      count += static_cast<uint32_t>(std::popcount(bits[w]));
    }
    const auto rank = [&](uint64_t at) {
      const uint64_t below = bits[at / 64] & ((uint64_t{1} << (at % 64)) - 1);
      return before[at / 64] + static_cast<uint32_t>(std::popcount(below));
    };
    if (count == n) {  // no number kept twice
      std::vector<uint32_t> place_of_rank(n);
      for (size_t i = 0; i < n; ++i) {
        place_of_rank[rank(static_cast<uint64_t>(sorted.recno_of(entries_[i]) - least))] =
            static_cast<uint32_t>(i);
      }
      std::vector<u128>().swap(entries_);  // its memory goes back
      place.resize(n);
      // Each place is taken once, by a number kept.
      constexpr uint32_t kTaken = UINT32_MAX;
      bool all = true;
      for (size_t k = 0; k < n && all; ++k) {
        const int64_t recno = sorted.recno(k);
        const auto at = static_cast<uint64_t>(recno - least);
        all = recno >= least && recno <= greatest && ((bits[at / 64] >> (at % 64)) & 1) != 0;
        if (!all) break;
        uint32_t& where = place_of_rank[rank(at)];
        all = where != kTaken;
        place[k] = where;
        where = kTaken;
      }
      // The first entries of the index are the ones kept: never otherwise.
      if (all) return place;
      place.clear();
      return place;
    }
  }
  // Otherwise the places sorted by their entries.
  place.resize(n);
  std::iota(place.begin(), place.end(), uint32_t{0});
  std::sort(place.begin(), place.end(),
            [&](uint32_t a, uint32_t b) { return entries_[a] < entries_[b]; });
  std::vector<u128>().swap(entries_);
  return place;
}

void FirstRecords::into(RecordChunk& chunk, const void* owner, const EntryList& sorted) {
  close_gaps();
  const size_t n = kept_;
  const std::vector<uint32_t> place = places(sorted);
  // Kept entries that are not the first ones of the index hand nothing over: the chunk is
  // loaded from the store when it is read.
  if (place.size() == n) chunk.adopt(owner, 0, n, std::move(pool_), place, room_);
  pool_.reset();
  kept_ = 0;
}

}  // namespace runtime::internal
