// A compact set of texts.
#include "tool/export/internal/text_set.h"

#include <algorithm>
#include <functional>

namespace tool {
namespace {

// Keeps distinct texts end to end in one buffer and finds them through an open-addressed hash
// table. A used slot packs the hash's high 32 bits, which this mask selects, with the text's index
// plus one, so zero marks a free slot.
constexpr uint64_t kHigh = ~uint64_t{0} << 32;

}  // namespace

std::string_view TextSet::text(size_t i) const {
  const size_t end = i + 1 < starts_.size() ? starts_[i + 1] : bytes_.size();
  return std::string_view(bytes_).substr(starts_[i], end - starts_[i]);
}

// Needs a power-of-two table with a free slot, which ends the probe for an absent text.
size_t TextSet::slot_of(std::string_view t, uint64_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const uint64_t slot = slots_[at];
    if (slot == 0) return at;
    if ((slot & kHigh) == (hash & kHigh) && text((slot & ~kHigh) - 1) == t) return at;
  }
}

void TextSet::grow() {
  std::vector<uint64_t> slots(std::max<size_t>(64, slots_.size() * 2), 0);
  const size_t mask = slots.size() - 1;
  for (size_t i = 0; i < starts_.size(); ++i) {
    // Stored texts are distinct, so rehashing needs no comparison, just the kept hashes.
    size_t at = hashes_[i] & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = (hashes_[i] & kHigh) | (i + 1);
  }
  slots_.swap(slots);
}

bool TextSet::insert(std::string_view t) {
  // With 64 slots the 33rd text doubles the table (66 > 64).
  if ((starts_.size() + 1) * 2 > slots_.size()) grow();  // at most half full
  const uint64_t hash = std::hash<std::string_view>()(t);
  const size_t at = slot_of(t, hash);
  if (slots_[at] != 0) return false;
  slots_[at] = (hash & kHigh) | (starts_.size() + 1);
  // Taken before the append: "abc" then "de" start at 0 and 3.
  starts_.push_back(static_cast<uint32_t>(bytes_.size()));
  hashes_.push_back(hash);
  bytes_.append(t);
  return true;
}

bool TextSet::contains(std::string_view t) const {
  if (slots_.empty()) return false;
  return slots_[slot_of(t, std::hash<std::string_view>()(t))] != 0;
}

// The views point into bytes_, so a later insert can invalidate them.
std::vector<std::string_view> TextSet::sorted() const {
  std::vector<std::string_view> all;
  all.reserve(starts_.size());
  for (size_t i = 0; i < starts_.size(); ++i) all.push_back(text(i));
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace tool
