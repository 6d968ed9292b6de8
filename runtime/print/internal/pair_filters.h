// What each block of a long run of bytes holds, in brief, so that a search reads only the blocks
// where its text may stand. For each block (4 KB at first) a set of 512 bits marks the pairs of
// bytes that begin in it, each pair hashed to one bit, letters taken in small letters as the
// search folds them. A text of two bytes or more can begin in a block only when the pair of its
// first two bytes is marked there and each of its pairs is marked there or in the next block: a
// block that fails this holds no place where the text begins, and need not be read. A block that
// passes may still hold none (two pairs can share a bit, and pairs can stand apart); the search
// reads it and finds out. A text of one byte is never helped.
//
// The sets take 64 bytes a block, at most kDefaultBudget in all: when the bytes outgrow that,
// each two neighbouring blocks become one of twice the size (their sets joined), so the sets
// stay within the budget whatever the number of bytes, only coarser.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace runtime {

class PairFilters {
 public:
  static constexpr uint64_t kFirstBlockBytes = 4096;
  static constexpr size_t kDefaultBudget = 4 << 20;

  // budget: the most bytes the sets may take (at least that of two blocks).
  explicit PairFilters(size_t budget = kDefaultBudget);

  // Forgets every byte.
  void clear();
  // Takes the bytes that follow those taken before.
  void add(std::string_view bytes);
  // The number of bytes taken.
  uint64_t size() const { return size_; }
  // The size of a block now.
  uint64_t block_bytes() const { return uint64_t{1} << shift_; }
  // The memory the sets take.
  size_t memory() const { return blocks_.capacity() * sizeof(Bits); }

  // A text to look for, ready to be tried against the blocks.
  class Query {
   public:
    // Whether the text may begin at a place in block k; never false where it does.
    bool may_begin_in(uint64_t k) const;

   private:
    friend class PairFilters;
    const PairFilters* filters_ = nullptr;
    bool every_block_ = true;        // no test can be made: every block may hold it
    std::array<uint64_t, 8> all_{};  // the bits of all the text's pairs
    unsigned first_ = 0;             // the bit of its first pair
  };
  // The query for the folded text.
  Query query(std::string_view folded_text) const;

 private:
  using Bits = std::array<uint64_t, 8>;
  // The set of the block that holds offset, made (and the blocks made coarser) as needed.
  Bits& block_at(uint64_t offset);
  // Joins each two neighbouring blocks.
  void coarsen();

  size_t most_blocks_;
  std::vector<Bits> blocks_;
  unsigned shift_;
  uint64_t size_ = 0;
  uint8_t last_ = 0;  // the last byte taken, whose pair waits for the next one
};

}  // namespace runtime
