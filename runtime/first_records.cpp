// Keeping the first entries of an index with their records while it is built.
#include "runtime/first_records.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace runtime::detail {
namespace {

using u128 = unsigned __int128;

constexpr size_t kSample = 4096;

}  // namespace

FirstRecords::FirstRecords(size_t capacity, int record_length)
    : capacity_(capacity),
      length_(static_cast<size_t>(record_length)),
      // Not cleared: pages never filled are never taken from the system.
      pool_(capacity > 0 ? new uint8_t[capacity * length_] : nullptr),
      bound_(~u128{0}) {
  entries_.reserve(capacity);
}

void FirstRecords::offer(u128 entry, const uint8_t* record) {
  if (capacity_ == 0 || !(entry < bound_)) return;
  if (entries_.size() == capacity_) {
    shrink();
    if (!(entry < bound_)) return;
  }
  std::memcpy(pool_.get() + entries_.size() * length_, record, length_);
  entries_.push_back(entry);
}

void FirstRecords::shrink() {
  const size_t n = entries_.size();
  std::vector<u128> sample;
  const size_t step = std::max<size_t>(1, n / kSample);
  for (size_t i = 0; i < n; i += step) sample.push_back(entries_[i]);
  const size_t at = sample.size() - std::max<size_t>(1, sample.size() / 20);
  std::nth_element(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(at), sample.end());
  bound_ = sample[at];
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!(entries_[i] < bound_)) continue;
    if (kept != i) {
      entries_[kept] = entries_[i];
      std::memcpy(pool_.get() + kept * length_, pool_.get() + i * length_, length_);
    }
    ++kept;
  }
  entries_.resize(kept);
}

void FirstRecords::into(RecordChunk& chunk, const void* owner) {
  const size_t n = entries_.size();
  // The place of each entry's record, in the entries' order.
  std::vector<uint32_t> place(n);
  std::iota(place.begin(), place.end(), uint32_t{0});
  std::sort(place.begin(), place.end(),
            [&](uint32_t a, uint32_t b) { return entries_[a] < entries_[b]; });
  entries_ = {};
  chunk.adopt(owner, 0, n, std::move(pool_), place);
}

}  // namespace runtime::detail
