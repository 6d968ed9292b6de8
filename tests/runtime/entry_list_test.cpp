// The entries of an order sort as their positions do (component values, then record number),
// over the shapes of data a file gives: random values, many entries of one value, entries that
// differ only in the record number, values already in order or in reverse, negative values and
// the largest the digits allow, lists shorter and far longer than a run the sort leaves to
// comparisons. The record numbers of a chunk (64-bit numbers) sort as a comparison sort sorts
// them, by one thread or several.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runtime/storage/entry_list.h"
#include "runtime/storage/internal/radix_sort.h"

namespace runtime::internal {
namespace {

using Row = std::array<int64_t, 3>;  // account (5 digits), day (6 digits), record number

struct Case {
  std::string name;
  size_t size;
  // The row of entry i, drawn from the generator.
  std::function<Row(size_t, std::mt19937_64&)> row;
};

int64_t uniform(std::mt19937_64& random, int64_t lo, int64_t hi) {
  return std::uniform_int_distribution<int64_t>(lo, hi)(random);
}

TEST(EntryList, SortsAsThePositionsOrder) {
  const std::vector<Case> cases = {
      {"random accounts and days", 300000,
       [](size_t i, std::mt19937_64& r) {
         return Row{uniform(r, 101, 160), uniform(r, 68670, 72686), static_cast<int64_t>(i) + 1};
       }},
      {"one value, record numbers in reverse", 50000,
       [](size_t i, std::mt19937_64&) { return Row{7, 70000, static_cast<int64_t>(50000 - i)}; }},
      {"record numbers at random over a wide range", 40000,
       [](size_t, std::mt19937_64& r) {
         return Row{uniform(r, 1, 3), 0, uniform(r, 0, (int64_t{1} << 40))};
       }},
      {"already in order", 70000,
       [](size_t i, std::mt19937_64&) {
         return Row{static_cast<int64_t>(i / 1000), static_cast<int64_t>(i % 1000),
                    static_cast<int64_t>(i)};
       }},
      {"in reverse", 70000,
       [](size_t i, std::mt19937_64&) {
         return Row{static_cast<int64_t>(99999 - i / 1000), static_cast<int64_t>(999 - i % 1000),
                    static_cast<int64_t>(70000 - i)};
       }},
      {"negative and extreme values, duplicates", 100000,
       [](size_t, std::mt19937_64& r) {
         const int64_t accounts[] = {-99999, -1, 0, 1, 99999};
         const int64_t days[] = {-999999, 0, 999999};
         return Row{accounts[uniform(r, 0, 4)], days[uniform(r, 0, 2)], uniform(r, 0, 20)};
       }},
      {"shorter than a run left to comparisons", 60,
       [](size_t, std::mt19937_64& r) {
         return Row{uniform(r, -5, 5), uniform(r, -5, 5), uniform(r, 0, 5)};
       }},
      {"one entry", 1, [](size_t, std::mt19937_64&) { return Row{3, 4, 5}; }},
  };
  const std::vector<KeyComponent> components = {{0, 5, 0}, {3, 6, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 random(42);
    EntryList list(components);
    std::vector<Row> rows;
    for (size_t i = 0; i < c.size; ++i) {
      const Row row = c.row(i, random);
      rows.push_back(row);
      list.push(row.data(), row[2]);
    }
    ASSERT_TRUE(list.packed());
    list.sort();
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(list.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row got{list.value(i, 0), list.value(i, 1), list.recno(i)};
      ASSERT_EQ(got, rows[i]) << "at entry " << i;
    }
  }
}

TEST(RadixSort, SixtyFourBitNumbersSortByOneThreadOrSeveral) {
  std::mt19937_64 random(3);
  std::vector<uint64_t> numbers(300000);
  for (size_t i = 0; i < numbers.size(); ++i) {
    // Record numbers above a place, as a chunk makes them, some of them repeated.
    numbers[i] = (random() % 200000) << 19 | (i % 1000);
  }
  std::vector<uint64_t> expected = numbers;
  std::sort(expected.begin(), expected.end());
  for (unsigned threads : {1u, 2u, 4u}) {
    SCOPED_TRACE(threads);
    std::vector<uint64_t> sorted = numbers;
    radix_sort_in_parallel(sorted.data(), sorted.size(), threads);
    EXPECT_EQ(sorted, expected);
  }
}

}  // namespace
}  // namespace runtime::internal
