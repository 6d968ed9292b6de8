// The layout of a keyed file in its store: the count of records kept in the file through every
// kind of write; a file of the former layout (format 1, a table per index and no count) read as
// it is when opened for reading only and brought up to date when opened for writing; reading on
// in batches, across their edges, in key and index order, whatever order the records lie in,
// and inside a moment as a stream sorted from one pass when they lie spread over the file (in
// memory or in runs of a temporary file), damage met in the stream told as ever;
// and verification naming what is wrong with the orderings and the count kept in the file, the
// same lines whether the entries of a key fit in memory, lie in runs of a temporary file, or
// fall back to memory when the temporary file cannot be written.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "runtime/files/keyed_file.h"
#include "runtime/sqlite/sqlite_store.h"
#include "runtime/storage/record_sort.h"
#include "runtime/storage/spill_file.h"
#include "tests/runtime/file_fixture.h"

namespace runtime {
namespace {

using testing::Items;
using testing::read_bytes;
using testing::TempDir;

// A number SQL reads from an open file.
int64_t sql_number(KeyedFile& file, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  int64_t n = -1;
  if (sqlite3_prepare_v2(runtime::internal::sqlite_connection(file), sql.c_str(), -1, &stmt,
                         nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    n = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  return n;
}

// Runs SQL on a closed file, as another program would.
void sql(const std::string& path, const std::string& statements) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

// The nums of the records in the order of a key or index, read on with eof and next.
std::vector<int64_t> forwards(Items& items, Key& key) {
  std::vector<int64_t> nums;
  set(key);
  while (!eof(items.file)) {
    next(items.file);
    if (errorcode() != 0) break;
    nums.push_back(items.num.scaled());
  }
  return nums;
}

std::vector<int64_t> backwards(Items& items, Key& key) {
  std::vector<int64_t> nums;
  set(key);
  for (previous(items.file); errorcode() == 0; previous(items.file)) {
    nums.push_back(items.num.scaled());
  }
  return nums;
}

TEST(StoreLayout, TheCountKeptInTheFileFollowsEveryWrite) {
  TempDir dir;
  Items items;
  const struct {
    const char* what;
    std::function<void()> write;
    int64_t records;
  } kSteps[] = {
      {"adds",
       [&] {
         for (int n = 1; n <= 5; ++n) items.add_item(n);
       },
       5},
      {"a refused add", [&] { EXPECT_EQ(items.add_item(3), kDuplicateKey); }, 5},
      {"an erase",
       [&] {
         get(items.file, 2);
         erase(items.file);
       },
       4},
      {"bulk work with a refused step",
       [&] {
         begin_bulk(items.file);
         for (int n = 10; n < 20; ++n) items.add_item(n);
         EXPECT_EQ(items.add_item(12), kDuplicateKey);
         get(items.file, 1);
         erase(items.file);
         commit_bulk(items.file);
         EXPECT_EQ(errorcode(), 0);
       },
       13},
      {"bulk work rolled back",
       [&] {
         begin_bulk(items.file);
         for (int n = 30; n < 40; ++n) items.add_item(n);
         rollback_bulk(items.file);
       },
       13},
  };
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.what);
    s.write();
    EXPECT_EQ(records(items.file), s.records);
    EXPECT_EQ(sql_number(items.file, "SELECT n FROM record_count"), s.records);
    EXPECT_EQ(sql_number(items.file, "SELECT count(*) FROM records"), s.records);
    close(items.file);
    open(items.file);
    EXPECT_EQ(records(items.file), s.records) << "as the file keeps it";
  }
}

// Turns a file of this layout into one of format 1 exactly as that format made it: no count, a
// table per index (here holding stale entries, which nothing may read), no history, format
// version 1.
void to_format_1(const std::string& path) {
  sql(path,
      "DROP TABLE record_count; DROP TABLE history;"
      " CREATE TABLE index_2(k0 INTEGER NOT NULL, k1 INTEGER NOT NULL, recno INTEGER NOT NULL,"
      " PRIMARY KEY(k0, k1, recno)) WITHOUT ROWID;"
      " INSERT INTO index_2 VALUES(-5, 1, 1), (999, 2, 2);"
      " PRAGMA user_version = 1;");
}

TEST(StoreLayout, AFileOfTheFormerLayoutIsReadAsItIsAndUpgradedWhenWritten) {
  TempDir dir;
  std::vector<int64_t> by_key, by_index;
  {
    Items items;
    for (int n = 50; n >= 1; --n) items.add_item(n, (n * 7) % 5);
    build(items.group_index);
    by_key = forwards(items, items.group_key);
    by_index = forwards(items, items.group_index);
    close(items.file);
  }
  to_format_1("ITEMS.DAT");
  const std::string before = read_bytes("ITEMS.DAT");

  Items items(true, false);
  open_read_only(items.file);
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  EXPECT_EQ(records(items.file), 50);
  EXPECT_EQ(forwards(items, items.group_key), by_key);
  build(items.group_index);
  EXPECT_EQ(forwards(items, items.group_index), by_index) << "built afresh, not the old table";
  EXPECT_EQ(sql_number(items.file, "PRAGMA user_version"), 1);
  close(items.file);
  EXPECT_EQ(read_bytes("ITEMS.DAT"), before) << "read as it is";

  open(items.file);
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  EXPECT_EQ(sql_number(items.file, "PRAGMA user_version"), 3);
  EXPECT_EQ(sql_number(items.file, "SELECT count(*) FROM sqlite_master WHERE name = 'index_2'"), 0);
  EXPECT_EQ(sql_number(items.file, "SELECT count(*) FROM history"), 0);
  EXPECT_EQ(sql_number(items.file, "SELECT n FROM record_count"), 50);
  EXPECT_EQ(forwards(items, items.group_key), by_key);
  build(items.group_index);
  EXPECT_EQ(forwards(items, items.group_index), by_index);
  ASSERT_EQ(items.add_item(51, 1), 0);
  EXPECT_EQ(sql_number(items.file, "SELECT n FROM record_count"), 51);
  EXPECT_EQ(verify(items.file, [](const std::string& line) { ADD_FAILURE() << line; }), 0);
}

TEST(StoreLayout, ReadingOnInBatchesGivesEveryEntryOnceInOrder) {
  TempDir dir;
  Items items;
  // 5000 records added in a random order, so that no order lies in the file as it reads.
  std::vector<int64_t> nums(5000);
  for (size_t i = 0; i < nums.size(); ++i) nums[i] = static_cast<int64_t>(i) + 1;
  std::shuffle(nums.begin(), nums.end(), std::mt19937(7));
  std::map<int64_t, int64_t> group_of, recno_of;
  begin_bulk(items.file);
  for (int64_t n : nums) {
    items.add_item(n, n % 17);
    group_of[n] = n % 17;
    recno_of[n] = pointer(items.file);
  }
  commit_bulk(items.file);
  // Every 7th record goes after the index is built: the index passes over them.
  build(items.group_index);
  for (int64_t n = 7; n <= 5000; n += 7) {
    items.num.set_scaled(n);
    get(items.file, items.num_key);
    erase(items.file);
    group_of.erase(n);
  }
  // The key with duplicates orders a group by record number, the index by num.
  std::vector<std::tuple<int64_t, int64_t, int64_t>> key_order, index_order;
  for (auto [n, g] : group_of) {
    key_order.push_back({g, recno_of[n], n});
    index_order.push_back({g, n, n});
  }
  std::sort(key_order.begin(), key_order.end());
  std::sort(index_order.begin(), index_order.end());
  std::vector<int64_t> by_group_key, by_group, by_num;
  for (auto [g, r, n] : key_order) by_group_key.push_back(n);
  for (auto [g, m, n] : index_order) by_group.push_back(n);
  for (auto [n, g] : group_of) by_num.push_back(n);
  const struct {
    const char* name;
    Key& key;
    const std::vector<int64_t>& expected;
  } kOrders[] = {{"unique key", items.num_key, by_num},
                 {"key with duplicates", items.group_key, by_group_key},
                 {"index", items.group_index, by_group}};
  for (const auto& o : kOrders) {
    SCOPED_TRACE(o.name);
    EXPECT_EQ(forwards(items, o.key), o.expected);
    std::vector<int64_t> reversed(o.expected.rbegin(), o.expected.rend());
    EXPECT_EQ(backwards(items, o.key), reversed);
  }
  // A record added half way through a read in key order is read in its place.
  set(items.num_key);
  std::vector<int64_t> read;
  while (!eof(items.file)) {
    next(items.file);
    read.push_back(items.num.scaled());
    if (read.size() == 2000) {
      ASSERT_EQ(items.add_item(7 * 600, 1), 0);  // number 4200, deleted above, back again
      items.num.set_scaled(read.back());
      get(items.file, items.num_key);  // a get does not move the position
    }
  }
  by_num.insert(std::lower_bound(by_num.begin(), by_num.end(), 4200), 4200);
  EXPECT_EQ(read, by_num);
}

// The temporary files without a name in the directory that this process holds open.
int unnamed_files(const std::string& dir) {
  int n = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    const std::string target = std::filesystem::read_symlink(fd.path(), ignored).string();
    if (target.rfind(dir, 0) == 0 && target.find("(deleted)") != std::string::npos) ++n;
  }
  return n;
}

TEST(StoreLayout, ReadingOnSpreadRecordsInAMomentGivesEveryEntryOnceInOrder) {
  TempDir dir;
  const std::string spill = dir.path() + "/spill";
  std::filesystem::create_directory(spill);
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string old_tmpdir = tmpdir != nullptr ? tmpdir : "";
  ::setenv("TMPDIR", spill.c_str(), 1);
  std::vector<int64_t> nums(20000);
  for (size_t i = 0; i < nums.size(); ++i) nums[i] = static_cast<int64_t>(i) + 1;
  std::shuffle(nums.begin(), nums.end(), std::mt19937(5));
  std::map<int64_t, int64_t> recno_of;
  {
    Items items;
    begin_bulk(items.file);
    for (int64_t n : nums) {
      items.add_item(n, n % 17);
      recno_of[n] = pointer(items.file);
    }
    commit_bulk(items.file);
    close(items.file);
  }
  std::vector<std::pair<int64_t, int64_t>> by_group;  // group, record number
  for (int64_t n : nums) by_group.emplace_back(n % 17, recno_of[n]);
  std::sort(by_group.begin(), by_group.end());
  std::vector<int64_t> by_num(nums.begin(), nums.end()), by_group_key;
  std::sort(by_num.begin(), by_num.end());
  for (auto [g, r] : by_group) by_group_key.push_back(nums[static_cast<size_t>(r - 1)]);
  const struct {
    const char* name;
    bool moment;
    size_t budget;  // of the sorter, 0 the default
  } kCases[] = {{"outside a moment", false, 0},
                {"a stream in memory", true, 0},
                {"a stream in runs of a temporary file", true, 8192}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    internal::set_sort_budget(c.budget);
    Items items(true, false);
    open_read_only(items.file);
    if (c.moment) begin_read(items.file);
    EXPECT_EQ(forwards(items, items.num_key), by_num);
    EXPECT_EQ(forwards(items, items.group_key), by_group_key);
    // Told that reading stops at 9000, it reads on past it all the same.
    std::vector<int64_t> read;
    set(items.num_key);
    read_only_up_to(items.num_key, 9000);
    for (next(items.file); errorcode() == 0; next(items.file)) read.push_back(items.num.scaled());
    EXPECT_EQ(read, by_num);
    // Half way through, the runs lie in a file without a name.
    set(items.num_key);
    for (int i = 0; i < 10000; ++i) next(items.file);
    EXPECT_EQ(items.num.scaled(), 10000);
    EXPECT_EQ(unnamed_files(spill), c.budget != 0 ? 1 : 0);
    end_read(items.file);
    close(items.file);
    EXPECT_TRUE(std::filesystem::is_empty(spill));
  }
  // Two records of one value of the unique key deep in the stream: the program ends, naming both.
  const int64_t later = recno_of[15000], earlier = recno_of[14999];
  sql("ITEMS.DAT",
      "DROP INDEX key_0; UPDATE records SET data = (SELECT data FROM records WHERE recno = " +
          std::to_string(earlier) + "), c0 = 14999, c1 = 14999 % 17 WHERE recno = " +
          std::to_string(later) + "; CREATE INDEX key_0 ON records(c0)");
  for (size_t budget : {size_t{0}, size_t{8192}}) {
    internal::set_sort_budget(budget);
    testing::CatchProgramEnd catching;
    Items items(true, false);
    open_read_only(items.file);
    begin_read(items.file);
    int reads = 0;
    try {
      for (set(items.num_key); !eof(items.file) && reads < 30000; ++reads) next(items.file);
      ADD_FAILURE() << "read on over the damage";
    } catch (const testing::ProgramEnded& ended) {
      EXPECT_NE(ended.message.find("record " + std::to_string(std::min(earlier, later)) +
                                   " and record " + std::to_string(std::max(earlier, later)) +
                                   " share one value of NUM_KEY"),
                std::string::npos)
          << ended.message;
    }
    EXPECT_EQ(reads, 14999);
    end_read(items.file);
    close(items.file);
  }
  internal::set_sort_budget(0);
  if (old_tmpdir.empty()) {
    ::unsetenv("TMPDIR");
  } else {
    ::setenv("TMPDIR", old_tmpdir.c_str(), 1);
  }
}

TEST(StoreLayout, VerifyNamesWhatIsWrongWithTheOrderingsAndTheCount) {
  const struct {
    const char* what;
    const char* damage;
    const char* found;
  } kCases[] = {
      {"the count kept", "UPDATE record_count SET n = n + 5",
       "the record count kept in the file is 15, but 10 records are in it"},
      {"no index of a key", "DROP INDEX key_0",
       "the ordering of NUM_KEY (its SQLite index key_0) is missing"},
      {"an index of another making", "DROP INDEX key_1; CREATE INDEX key_1 ON records(c1)",
       "the ordering of GROUP_KEY is not made as the layout says"},
      {"an index that lacks a record",
       "DROP INDEX key_0; CREATE UNIQUE INDEX key_0 ON records(c0) WHERE recno <> 4;"
       " PRAGMA writable_schema = ON;"
       " UPDATE sqlite_master SET sql = 'CREATE UNIQUE INDEX key_0 ON records(c0)'"
       " WHERE name = 'key_0';",
       "record 4: missing from the ordering of NUM_KEY"},
      {"two records of one value of a unique key",
       "DROP INDEX key_0; CREATE INDEX key_0 ON records(c0);"
       " UPDATE records SET data = (SELECT data FROM records WHERE recno = 3), c0 = 3,"
       " c1 = (SELECT c1 FROM records WHERE recno = 3) WHERE recno = 8",
       "record 3 and record 8 share one value of NUM_KEY"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    {
      Items items;
      for (int n = 1; n <= 10; ++n) items.add_item(n, n % 3);
      close(items.file);
    }
    sql("ITEMS.DAT", c.damage);
    Items items(true, false);
    open_read_only(items.file);
    ASSERT_EQ(errorcode(), 0) << last_error_detail();
    std::string lines;
    const int64_t problems =
        verify(items.file, [&](const std::string& line) { lines += line + "\n"; });
    EXPECT_GT(problems, 0);
    EXPECT_NE(lines.find(c.found), std::string::npos) << lines;
  }
}

TEST(StoreLayout, VerifyTellsTheSameLinesWhereverTheEntriesOfAKeyAreSorted) {
  TempDir dir;
  {
    Items items;
    begin_bulk(items.file);
    for (int n = 1; n <= 3000; ++n) items.add_item((n * 7919) % 30011, n % 7);
    commit_bulk(items.file);
    ASSERT_EQ(errorcode(), 0);
    close(items.file);
  }
  // Two records of one value of the unique key, a record whose stored key value differs from its
  // bytes, and an index of the unique key that lacks three records.
  sql("ITEMS.DAT",
      "DROP INDEX key_0; UPDATE records SET data = (SELECT data FROM records WHERE recno = 30),"
      " c0 = (SELECT c0 FROM records WHERE recno = 30) WHERE recno = 2000;"
      " UPDATE records SET c1 = c1 + 1 WHERE recno = 77;"
      " CREATE INDEX key_0 ON records(c0) WHERE recno NOT IN (5, 1500, 2999);"
      " PRAGMA writable_schema = ON;"
      " UPDATE sqlite_master SET sql = 'CREATE UNIQUE INDEX key_0 ON records(c0)'"
      " WHERE name = 'key_0';");
  const auto lines = [] {
    Items items(true, false);
    open_read_only(items.file);
    EXPECT_EQ(errorcode(), 0) << last_error_detail();
    std::string told;
    verify(items.file, [&](const std::string& line) { told += line + "\n"; });
    EXPECT_EQ(errorcode(), 0) << last_error_detail();
    close(items.file);
    return told;
  };
  const std::string in_memory = lines();
  for (const char* found : {"record 30 and record 2000 share one value of NUM_KEY",
                            "record 1500: missing from the ordering of NUM_KEY",
                            "record 77: a stored key value differs from the record"}) {
    EXPECT_NE(in_memory.find(found), std::string::npos) << found << " in:\n" << in_memory;
  }
  const struct {
    const char* name;
    int64_t room;  // bytes the temporary files may take, -1 without limit
  } kCases[] = {{"in runs of a temporary file", -1},
                {"a temporary file that fills on the way", 8000},
                {"a temporary file that takes nothing", 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    internal::set_sort_budget(4096);
    internal::fail_spill_writes_after(c.room);
    EXPECT_EQ(lines(), in_memory);
    internal::fail_spill_writes_after(-1);
    internal::set_sort_budget(0);
  }
}

}  // namespace
}  // namespace runtime
