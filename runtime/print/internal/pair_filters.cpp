// The sets of byte pairs of the blocks: made as the bytes come, joined when they outgrow their
// budget, and tried against a text.
#include "runtime/print/internal/pair_filters.h"

#include <algorithm>

#include "runtime/print/internal/folded_find.h"

namespace runtime {
namespace {

constexpr unsigned kFirstShift = 12;  // 4 KB
static_assert(PairFilters::kFirstBlockBytes == uint64_t{1} << kFirstShift);

// The bit of every pair of bytes, the first in the low half of the index: the two bytes folded
// and hashed to 9 bits.
const uint16_t* pair_bits() {
  static const std::vector<uint16_t> bits = [] {
    std::vector<uint16_t> out(1 << 16);
    for (unsigned a = 0; a < 256; ++a) {
      for (unsigned b = 0; b < 256; ++b) {
        const uint32_t pair =
            uint32_t{fold(static_cast<uint8_t>(a))} << 8 | fold(static_cast<uint8_t>(b));
        out[a | b << 8] = static_cast<uint16_t>((pair * 0x9E3779B1u) >> 23);
      }
    }
    return out;
  }();
  return bits.data();
}

unsigned pair_bit(const uint16_t* bits, uint8_t first, uint8_t second) {
  return bits[first | unsigned{second} << 8];
}

// Marks the pairs that begin at the `count` bytes at p (each with the byte after it, which must
// be there). Four sets are filled in turn and joined at the end, so that marking one pair need
// not wait for the pair before it.
void mark_pairs(const uint8_t* p, size_t count, std::array<uint64_t, 8>* out) {
  const uint16_t* bits = pair_bits();
  uint64_t sets[4][8] = {};
  size_t j = 0;
  for (; j + 4 <= count; j += 4) {
    for (int k = 0; k < 4; ++k) {
      const unsigned bit = pair_bit(bits, p[j + k], p[j + k + 1]);
      sets[k][bit >> 6] |= uint64_t{1} << (bit & 63);
    }
  }
  for (; j < count; ++j) {
    const unsigned bit = pair_bit(bits, p[j], p[j + 1]);
    sets[0][bit >> 6] |= uint64_t{1} << (bit & 63);
  }
  for (const auto& set : sets)
    for (size_t w = 0; w < 8; ++w) (*out)[w] |= set[w];
}

}  // namespace

PairFilters::PairFilters(size_t budget)
    : most_blocks_(std::max<size_t>(2, budget / sizeof(Bits))), shift_(kFirstShift) {}

void PairFilters::clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  shift_ = kFirstShift;
  size_ = 0;
  last_ = 0;
}

PairFilters::Bits& PairFilters::block_at(uint64_t offset) {
  while ((offset >> shift_) >= most_blocks_) coarsen();
  const auto k = static_cast<size_t>(offset >> shift_);
  if (k >= blocks_.capacity())  // grown by hand, never past the budget
    blocks_.reserve(std::min(most_blocks_, std::max(2 * blocks_.capacity(), k + 1)));
  if (k >= blocks_.size()) blocks_.resize(k + 1, Bits{});
  return blocks_[k];
}

void PairFilters::coarsen() {
  const size_t joined = (blocks_.size() + 1) / 2;
  for (size_t k = 0; k < joined; ++k) {
    Bits both = blocks_[2 * k];
    if (2 * k + 1 < blocks_.size())
      for (size_t w = 0; w < both.size(); ++w) both[w] |= blocks_[2 * k + 1][w];
    blocks_[k] = both;
  }
  blocks_.resize(joined);
  ++shift_;
}

void PairFilters::add(std::string_view bytes) {
  if (bytes.empty()) return;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  if (size_ > 0) {
    // The pair of the last byte taken before and the first of these.
    const unsigned bit = pair_bit(pair_bits(), last_, p[0]);
    block_at(size_ - 1)[bit >> 6] |= uint64_t{1} << (bit & 63);
  }
  // The pairs that begin at p[i], block by block; the last byte's pair waits for the next bytes.
  for (size_t i = 0; i + 1 < n;) {
    Bits& bits = block_at(size_ + i);
    const uint64_t block_end = (((size_ + i) >> shift_) + 1) << shift_;
    const auto end = static_cast<size_t>(std::min<uint64_t>(n - 1, block_end - size_));
    mark_pairs(p + i, end - i, &bits);
    i = end;
  }
  last_ = p[n - 1];
  size_ += n;
}

PairFilters::Query PairFilters::query(std::string_view folded_text) const {
  Query q;
  q.filters_ = this;
  const size_t m = folded_text.size();
  // A text whose pairs can reach past the next block is not tried (none can come from the
  // viewer's prompt).
  if (m < 2 || m - 1 > block_bytes()) return q;
  q.every_block_ = false;
  const auto* t = reinterpret_cast<const uint8_t*>(folded_text.data());
  const uint16_t* bits = pair_bits();
  q.first_ = pair_bit(bits, t[0], t[1]);
  for (size_t j = 0; j + 1 < m; ++j) {
    const unsigned bit = pair_bit(bits, t[j], t[j + 1]);
    q.all_[bit >> 6] |= uint64_t{1} << (bit & 63);
  }
  return q;
}

bool PairFilters::Query::may_begin_in(uint64_t k) const {
  if (every_block_) return true;
  const std::vector<Bits>& blocks = filters_->blocks_;
  // A block with no set begins no pair, so no text of two bytes.
  if (k >= blocks.size()) return false;
  const Bits& here = blocks[k];
  if ((here[first_ >> 6] >> (first_ & 63) & 1) == 0) return false;
  const Bits* next = k + 1 < blocks.size() ? &blocks[k + 1] : nullptr;
  for (size_t w = 0; w < here.size(); ++w) {
    const uint64_t marked = here[w] | (next != nullptr ? (*next)[w] : 0);
    if ((all_[w] & ~marked) != 0) return false;
  }
  return true;
}

}  // namespace runtime
