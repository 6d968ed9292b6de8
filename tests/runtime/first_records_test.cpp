// The first records of an index kept while it is built: whatever the order the records come in
// (at random, in the index's order, in reverse), and whether their numbers lie close together
// or far apart, the chunk receives exactly the first entries of the sorted index with their own
// records, between 95% and all of the pool's capacity of them; handed a list whose first
// entries are not the ones kept, it receives nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "runtime/storage/entry_list.h"
#include "runtime/storage/internal/first_records.h"
#include "runtime/storage/record_chunk.h"

namespace runtime::internal {
namespace {

constexpr int kLength = 12;

// A record that names its record number, so that a record in the wrong place shows.
std::vector<uint8_t> record_of(int64_t recno) {
  std::vector<uint8_t> bytes(kLength, 0);
  std::memcpy(bytes.data(), &recno, sizeof recno);
  bytes[8] = static_cast<uint8_t>(recno * 7);
  return bytes;
}

struct Case {
  std::string name;
  size_t records;
  size_t capacity;
  // The value and the record number of the i-th record offered.
  std::function<std::pair<int64_t, int64_t>(size_t, std::mt19937_64&)> record;
};

TEST(FirstRecords, TheChunkGetsTheFirstEntriesWithTheirRecords) {
  const std::vector<Case> cases = {
      {"values at random, numbers in storage order", 20000, 3000,
       [](size_t i, std::mt19937_64& r) {
         return std::pair<int64_t, int64_t>(static_cast<int64_t>(r() % 500),
                                            static_cast<int64_t>(i) + 1);
       }},
      {"in the index's order", 20000, 3000,
       [](size_t i, std::mt19937_64&) {
         return std::pair<int64_t, int64_t>(static_cast<int64_t>(i), static_cast<int64_t>(i) + 1);
       }},
      {"in reverse", 20000, 3000,
       [](size_t i, std::mt19937_64&) {
         return std::pair<int64_t, int64_t>(static_cast<int64_t>(20000 - i),
                                            static_cast<int64_t>(i) + 1);
       }},
      {"numbers far apart", 20000, 3000,
       [](size_t i, std::mt19937_64& r) {
         return std::pair<int64_t, int64_t>(static_cast<int64_t>(r() % 100),
                                            static_cast<int64_t>(i) * 1000003 + 5);
       }},
      {"fewer records than the pool holds", 500, 3000,
       [](size_t i, std::mt19937_64& r) {
         return std::pair<int64_t, int64_t>(static_cast<int64_t>(r() % 10),
                                            static_cast<int64_t>(i) + 1);
       }},
  };
  const std::vector<KeyComponent> components = {{0, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 random(7);
    EntryList list(components);
    FirstRecords first(c.capacity, kLength);
    for (size_t i = 0; i < c.records; ++i) {
      const auto [value, recno] = c.record(i, random);
      list.push(&value, recno);
      first.offer(list.packed_entry(list.size() - 1), record_of(recno).data());
    }
    list.sort();
    RecordChunk chunk(kLength);
    const int owner = 0;
    first.into(chunk, &owner, list);
    const size_t kept = std::min(c.records, c.capacity);
    ASSERT_GE(chunk.count() * 20, kept * 19);
    ASSERT_LE(chunk.count(), kept);
    EXPECT_EQ(chunk.first(), 0u);
    for (size_t k = 0; k < chunk.count(); ++k) {
      ASSERT_TRUE(chunk.holds(&owner, k));
      const uint8_t* bytes = chunk.record(k);
      ASSERT_NE(bytes, nullptr);
      ASSERT_EQ(std::vector<uint8_t>(bytes, bytes + kLength), record_of(list.recno(k)))
          << "entry " << k;
    }
  }
}

TEST(FirstRecords, ListWhoseFirstEntriesWereNotKeptHandsNothingOver) {
  const std::vector<KeyComponent> components = {{0, 5, 0}};
  EntryList offered(components);
  EntryList other(components);
  FirstRecords first(100, kLength);
  for (int64_t i = 0; i < 1000; ++i) {
    const int64_t value = i % 37;
    const int64_t other_value = 36 - value;
    offered.push(&value, i + 1);
    other.push(&other_value, i + 1);
    first.offer(offered.packed_entry(offered.size() - 1), record_of(i + 1).data());
  }
  other.sort();
  RecordChunk chunk(kLength);
  const int owner = 0;
  first.into(chunk, &owner, other);
  EXPECT_EQ(chunk.count(), 0u);
  EXPECT_FALSE(chunk.holds(&owner, 0));
}

}  // namespace
}  // namespace runtime::internal
