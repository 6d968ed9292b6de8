// The record sorter gives its items back in the order of their entries, each with its own
// record, whether they fit into memory or lie in a hundred runs of a temporary file, whether the
// record numbers came in ascending order or not (ties of the components then go by number); a
// search of every run finds the first item not below a bound and the last one below it, as a
// search of the sorted items would. A temporary file that cannot be made or written makes the
// sorter say so with the cause; nothing of it is ever left in the directory.
#include "runtime/storage/record_sort.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "runtime/storage/spill_file.h"
#include "tests/runtime/file_fixture.h"

namespace runtime::internal {
namespace {

using u128 = RecordSorter::u128;

constexpr int kRecnoBits = 40;
constexpr int kLength = 12;

struct Item {
  u128 entry;
  std::string record;
};

// n items of components drawn from few values (so that many share them) and unique record
// numbers, in ascending order of the numbers or shuffled; each record names its item.
std::vector<Item> items(size_t n, bool ascending, uint32_t seed) {
  std::mt19937_64 random(seed);
  std::vector<int64_t> recnos(n);
  for (size_t i = 0; i < n; ++i) recnos[i] = static_cast<int64_t>(3 * i + 1);
  if (!ascending) std::shuffle(recnos.begin(), recnos.end(), random);
  std::vector<Item> out;
  for (size_t i = 0; i < n; ++i) {
    const u128 components = random() % 97;
    Item item{components << kRecnoBits | static_cast<u128>(recnos[i]), std::string(kLength, ' ')};
    const std::string name = std::to_string(recnos[i]);
    std::memcpy(item.record.data(), name.data(), std::min<size_t>(name.size(), kLength));
    out.push_back(item);
  }
  return out;
}

std::vector<Item> sorted(std::vector<Item> v) {
  std::sort(v.begin(), v.end(), [](const Item& a, const Item& b) { return a.entry < b.entry; });
  return v;
}

std::string record_at(const RecordSorter& s) {
  return std::string(reinterpret_cast<const char*>(s.record()), kLength);
}

// Every item from the sorter's present place on.
std::vector<Item> read_on(RecordSorter& s) {
  std::vector<Item> out;
  while (!s.at_end()) {
    out.push_back({s.entry(), record_at(s)});
    if (!s.advance()) break;
  }
  return out;
}

void expect_same(const std::vector<Item>& got, const std::vector<Item>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_TRUE(got[i].entry == want[i].entry) << "item " << i;
    ASSERT_EQ(got[i].record, want[i].record) << "item " << i;
  }
}

class Sorter : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("vnx-sort-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    old_ = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    fail_spill_writes_after(-1);
    if (old_.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", old_.c_str(), 1);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_)) << "nothing is left in the directory";
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  std::string old_;
};

TEST_F(Sorter, GivesTheItemsBackInOrderInMemoryAndFromManyRuns) {
  const struct {
    const char* name;
    size_t n;
    bool ascending;
    size_t budget;
    bool spills;
  } kCases[] = {
      {"in memory, numbers ascending", 5000, true, size_t{1} << 20, false},
      {"in memory, numbers shuffled", 5000, false, size_t{1} << 20, false},
      {"a hundred runs, numbers ascending", 5000, true, 4096, true},
      {"a hundred runs, numbers shuffled", 5000, false, 4096, true},
      {"a run of one item each", 300, false, 1, true},
      {"nothing", 0, true, 4096, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<Item> in = items(c.n, c.ascending, 7);
    RecordSorter s(kLength, kRecnoBits, c.budget);
    for (const Item& item : in) {
      ASSERT_TRUE(s.add(item.entry, reinterpret_cast<const uint8_t*>(item.record.data())));
    }
    ASSERT_TRUE(s.finish()) << s.why();
    EXPECT_EQ(s.size(), c.n);
    EXPECT_EQ(s.runs() > 1, c.spills);
    EXPECT_EQ(s.spilled_bytes(), c.spills ? c.n * (16 + kLength) : 0);
    const std::vector<Item> want = sorted(in);
    expect_same(read_on(s), want);

    // Searches from bounds below, between, on and above the entries.
    std::mt19937_64 random(11);
    for (int k = 0; k < 40 && !want.empty(); ++k) {
      const u128 bound = k == 0   ? 0
                         : k == 1 ? ~u128{0}
                         : k % 2  ? want[random() % want.size()].entry
                                  : want[random() % want.size()].entry + 1;
      const auto first = std::lower_bound(want.begin(), want.end(), bound,
                                          [](const Item& a, u128 b) { return a.entry < b; });
      ASSERT_TRUE(s.seek(bound));
      std::vector<Item> rest(first, want.end());
      expect_same(read_on(s), rest);
      bool found = false;
      u128 entry = 0;
      std::string record(kLength, '\0');
      ASSERT_TRUE(s.last_below(bound, &found, &entry, reinterpret_cast<uint8_t*>(record.data())));
      ASSERT_EQ(found, first != want.begin());
      if (found) {
        EXPECT_TRUE(entry == (first - 1)->entry);
        EXPECT_EQ(record, (first - 1)->record);
      }
    }
  }
}

TEST_F(Sorter, ATemporaryFileThatCannotBeWrittenIsToldWithItsCause) {
  const std::vector<Item> in = items(3000, true, 5);
  const struct {
    const char* name;
    int64_t room;     // bytes the disk takes, -1 without limit
    std::string dir;  // TMPDIR, "" for the test's
    std::string cause;
  } kCases[] = {
      {"a full disk from the start", 0, "", "No space left on device"},
      {"a disk that fills on the way", 20000, "", "No space left on device"},
      {"no such directory", -1, "/nonexistent/vnx", "/nonexistent/vnx"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (!c.dir.empty()) ::setenv("TMPDIR", c.dir.c_str(), 1);
    fail_spill_writes_after(c.room);
    RecordSorter s(kLength, kRecnoBits, 4096);
    bool added = true;
    for (const Item& item : in) {
      added = added && s.add(item.entry, reinterpret_cast<const uint8_t*>(item.record.data()));
    }
    EXPECT_FALSE(added && s.finish());
    EXPECT_NE(s.why().find(c.cause), std::string::npos) << s.why();
    fail_spill_writes_after(-1);
    ::setenv("TMPDIR", dir_.c_str(), 1);
  }
}

TEST_F(Sorter, TheTemporaryFileHasNoNameWhileItIsUsed) {
  const std::vector<Item> in = items(3000, false, 9);
  RecordSorter s(kLength, kRecnoBits, 4096);
  for (const Item& item : in)
    s.add(item.entry, reinterpret_cast<const uint8_t*>(item.record.data()));
  ASSERT_TRUE(s.finish());
  ASSERT_GT(s.runs(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
  // The open file is there all the same, without a name.
  int unnamed = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    const std::string target = std::filesystem::read_symlink(fd.path(), ignored).string();
    if (target.rfind(dir_.string(), 0) == 0 && target.find("(deleted)") != std::string::npos) {
      ++unnamed;
    }
  }
  EXPECT_EQ(unnamed, 1);
}

}  // namespace
}  // namespace runtime::internal
