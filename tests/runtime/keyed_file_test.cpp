// The keyed file operations: opening and creating, the error codes of closed and missing files,
// reading and writing by key and record number, duplicate refusal, stale indexes, the reuse of
// record numbers, orderings, bulk work and a full disk.
#include "runtime/files/keyed_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/program.h"
#include "runtime/sqlite/sqlite_store.h"
#include "tests/runtime/file_fixture.h"

namespace runtime {
namespace {

using testing::Items;
using testing::read_bytes;
using testing::TempDir;

// The NUM values in the order of a key, read with set and next.
std::vector<int64_t> in_order(Items& items, Key& key) {
  // A next that fails ends the loop just as the end of the file does, so an error halfway shows as
  // a list that is too short. The file is left positioned in this key's order, and errorcode() is
  // not 0 when the list comes back.
  std::vector<int64_t> out;
  set(key);
  for (next(items.file); errorcode() == 0; next(items.file)) out.push_back(items.num.scaled());
  return out;
}

// Rows of the records table counted by SQL, beside the services' own count.
int64_t stored_rows(KeyedFile& file) {
  // Counts straight from the table, so a row left behind by a refused add would show here even if
  // records() did not report it.
  sqlite3_stmt* stmt = nullptr;
  std::string sql = "SELECT count(*) FROM records";
  sqlite3_prepare_v2(runtime::internal::sqlite_connection(file), sql.c_str(), -1, &stmt, nullptr);
  sqlite3_step(stmt);
  int64_t n = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return n;
}

// The tests name their files relative to the working directory, which is the directory of dir_. As
// a member, dir_ is there before a test body starts and outlives the Items the body declares, so
// files are closed before the directory object goes.
class KeyedFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(KeyedFileTest, OpenCreateAndTheirCodes) {
  // With false as the second argument Items leaves the file unmade, so the first open has nothing
  // to find.
  Items items(true, false);
  open(items.file);
  EXPECT_EQ(errorcode(), kFileNotFound);
  EXPECT_EQ(error(), "FILE NOT FOUND");
  EXPECT_FALSE(items.file.is_open());
  EXPECT_FALSE(std::filesystem::exists("ITEMS.DAT"));

  create(items.file);
  EXPECT_EQ(errorcode(), 0);
  EXPECT_EQ(error(), "");
  EXPECT_EQ(last_error_detail(), "");
  EXPECT_TRUE(items.file.is_open());
  EXPECT_EQ(items.file.path(), dir_.path() + "/ITEMS.DAT");
  // Opening an open file is refused but does not disturb it: the file stays open, and the add that
  // follows works on it.
  open(items.file);
  EXPECT_EQ(errorcode(), kFileAlreadyOpen);
  EXPECT_EQ(error(), "FILE ALREADY OPEN");
  EXPECT_TRUE(items.file.is_open());

  ASSERT_EQ(items.add_item(1), 0);
  close(items.file);
  open(items.file);
  EXPECT_EQ(errorcode(), 0);
  EXPECT_EQ(records(items.file), 1);
  create(items.file);  // makes an open file empty
  EXPECT_EQ(errorcode(), 0);
  EXPECT_EQ(records(items.file), 0);

  // Same layout as ITEMS under another name, without the right to create. The refusal must come
  // before anything is written, hence the check that no OTHER.DAT appears.
  FileDef no_create = testing::items_layout();
  no_create.name = "OTHER";
  no_create.create_attribute = false;
  KeyedFile other(no_create);
  create(other);
  EXPECT_EQ(errorcode(), kNoCreateAttribute);
  EXPECT_EQ(error(), "NO CREATE ATTRIBUTE");
  EXPECT_FALSE(std::filesystem::exists("OTHER.DAT"));
}

TEST_F(KeyedFileTest, CreateWritesThroughALinkAndKeepsIt) {
  namespace fs = std::filesystem;
  // Runs fn with books/ as the working directory.
  auto in_books = [](const std::function<void()>& fn) {
    // A failed ASSERT inside fn returns from fn alone, so the working directory is still set back
    // here and the next case starts from the right place.
    const fs::path here = fs::current_path();
    fs::current_path("books");
    fn();
    fs::current_path(here);
  };
  struct {
    const char* name;
    const char* target;  // what ITEMS.DAT links to
    bool target_dir;     // the target's directory is there
    bool target_held;    // the target is a file with a record in it
    bool made;
  } const kCases[] = {
      {"a link into a directory that is not there", "gone/ITEMS.DAT", false, false, false},
      {"a link to a missing file", "books/ITEMS.DAT", true, false, true},
      {"a link to a file that is there", "books/ITEMS.DAT", true, true, true},
  };
  for (const auto& c : kCases) {
    fs::remove_all("books");
    // remove takes away the link itself and not what it leads to, and does so even when the link
    // dangles, as it does once books/ is gone. Both must go, or a case would find the leavings of
    // the one before.
    fs::remove("ITEMS.DAT");
    if (c.target_dir) fs::create_directory("books");
    if (c.target_held) {
      // Made inside books/ under its plain name, then closed at the end of the block. Its record 7
      // is what create must later empty out through the link.
      in_books([&] {
        Items held;
        ASSERT_EQ(held.add_item(7), 0) << c.name;
      });
    }
    fs::create_symlink(c.target, "ITEMS.DAT");
    Items items(true, false);
    create(items.file);
    EXPECT_EQ(errorcode() == 0, c.made) << c.name << ": " << last_error_detail();
    EXPECT_TRUE(fs::is_symlink("ITEMS.DAT")) << c.name << ": the link stays";
    EXPECT_EQ(fs::exists("gone"), false) << c.name;
    if (!c.made) continue;
    // For the target that held record 7, a count of 0 shows that create emptied the file behind
    // the link and did not just open it.
    EXPECT_EQ(records(items.file), 0) << c.name;
    ASSERT_EQ(items.add_item(1), 0) << c.name;
    close(items.file);
    in_books([&] {
      // From inside books/ the same name means the target itself, not the link. One record there
      // proves two things: record 1 went through the link, and record 7 did not survive.
      Items target(true, false);
      open(target.file);
      EXPECT_EQ(errorcode(), 0) << c.name << ": " << last_error_detail();
      EXPECT_EQ(records(target.file), 1) << c.name << ": the records went to the file linked to";
    });
  }
}

TEST_F(KeyedFileTest, NamesGetDatUnlessTheyHaveAnExtension) {
  struct {
    const char* name;
    const char* file;  // nullptr: refused with 45
  } const kCases[] = {
      {"ITEMS", "ITEMS.DAT"}, {"ITEMS.BIN", "ITEMS.BIN"}, {"sub/ITEMS", "sub/ITEMS.DAT"},
      {"", nullptr},          {"sub/", nullptr},          {"missing/ITEMS", nullptr},
  };
  // sub must be there before the loop, because create makes no directories: "missing/ITEMS" is
  // refused for that reason, while "sub/" is refused because no file name follows the directory.
  std::filesystem::create_directory("sub");
  for (const auto& c : kCases) {
    FileDef def = testing::items_layout();
    def.name = c.name;
    KeyedFile file(def);
    create(file);
    if (c.file == nullptr) {
      EXPECT_EQ(errorcode(), kInvalidFilename) << c.name;
      EXPECT_EQ(error(), "INVALID FILENAME");
      continue;
    }
    EXPECT_EQ(errorcode(), 0) << c.name << ": " << last_error_detail();
    EXPECT_TRUE(std::filesystem::exists(c.file)) << c.name;
    EXPECT_EQ(file.file_name(), c.file);
  }
}

TEST_F(KeyedFileTest, TheFileIsFoundInTheWorkingDirectoryAtOpenTime) {
  { Items made; }  // ITEMS.DAT in the test directory, closed again
  std::filesystem::create_directory("books");
  std::filesystem::current_path("books");
  // The same object fails to open in books/ and succeeds one directory up. The name is therefore
  // resolved at each open, and neither construction nor a failed open fixes the path.
  Items items(true, false);
  open(items.file);
  EXPECT_EQ(errorcode(), kFileNotFound);
  std::filesystem::current_path("..");
  open(items.file);
  EXPECT_EQ(errorcode(), 0);
}

TEST_F(KeyedFileTest, OperationsOnAClosedFile) {
  Items items;
  ASSERT_EQ(items.add_item(5), 0);
  const struct {
    const char* name;
    std::function<void()> run;
  } kRefused[] = {
      {"next", [&] { next(items.file); }},    {"previous", [&] { previous(items.file); }},
      {"put", [&] { put(items.file); }},      {"erase", [&] { erase(items.file); }},
      {"skip", [&] { skip(items.file, 1); }}, {"commit_bulk", [&] { commit_bulk(items.file); }},
  };
  for (const auto& c : kRefused) {
    // Closed before each case, so that an operation which wrongly opened the file cannot help the
    // next one. From the second case on, this also closes a file that is already closed.
    close(items.file);
    c.run();
    EXPECT_EQ(errorcode(), kRecordNotAvailable) << c.name;
    EXPECT_EQ(error(), "RECORD NOT AVAILABLE") << c.name;
    EXPECT_FALSE(items.file.is_open()) << c.name;
  }
  close(items.file);
  EXPECT_TRUE(eof(items.file));
  EXPECT_TRUE(bof(items.file));
  // The file holds one record, but a closed file answers 0 and is not opened to count.
  EXPECT_EQ(records(items.file), 0);
  EXPECT_EQ(pointer(items.file), 0);

  // These open the file themselves.
  const struct {
    const char* name;
    std::function<void()> run;
  } kOpening[] = {
      {"get by key",
       [&] {
         // get by key takes the value sought from the record buffer, so NUM is set first; 5 is the
         // record added at the start.
         items.num = 5;
         get(items.file, items.num_key);
       }},
      {"get by number", [&] { get(items.file, 1); }},
      {"set", [&] { set(items.num_key); }},
      {"set at a value", [&] { set(items.num_key, items.num_key); }},
      {"add", [&] { items.add_item(6); }},
      {"build", [&] { build(items.group_index); }},
      {"begin_bulk",
       [&] {
         // The errorcode checked afterwards is that of the rollback. Without bulk work under way a
         // rollback gives kRecordNotAvailable, so 0 shows that begin_bulk both opened the file and
         // started the work.
         begin_bulk(items.file);
         rollback_bulk(items.file);
       }},
  };
  for (const auto& c : kOpening) {
    close(items.file);
    c.run();
    EXPECT_EQ(errorcode(), 0) << c.name << ": " << last_error_detail();
    EXPECT_TRUE(items.file.is_open()) << c.name;
  }
}

TEST_F(KeyedFileTest, AutomaticOpenOfAMissingFileAnswers2) {
  Items items(true, false);
  items.num = 5;
  get(items.file, items.num_key);
  EXPECT_EQ(errorcode(), kFileNotFound);
  // Adding opens a closed file but does not make a missing one; create has to come first.
  items.add_item(1);
  EXPECT_EQ(errorcode(), kFileNotFound);
  EXPECT_FALSE(std::filesystem::exists("ITEMS.DAT"));
}

TEST_F(KeyedFileTest, GetPutEraseAndTheCurrentRecord) {
  Items items;
  // Added out of key order on purpose: 30, 10 and 20 become records 1, 2 and 3, so a mix-up of key
  // order and record number would show. Getting 10 must make record 2 current.
  for (int n : {30, 10, 20}) ASSERT_EQ(items.add_item(n, 1, "abc"), 0);
  EXPECT_EQ(pointer(items.file), 3);  // the record just added is current

  // The buffer is emptied so that the "abc" found below can only have come from the file.
  clear(items.file);
  items.num = 10;
  get(items.file, items.num_key);
  ASSERT_EQ(errorcode(), 0);
  EXPECT_EQ(pointer(items.file), 2);
  EXPECT_EQ(items.name.str(), "abc");

  // A get that finds nothing leaves the buffer and leaves no current record.
  items.num = 11;
  items.name = "zzz";
  get(items.file, items.num_key);
  EXPECT_EQ(errorcode(), kRecordNotFound);
  EXPECT_EQ(error(), "RECORD NOT FOUND");
  EXPECT_EQ(items.name.str(), "zzz");
  EXPECT_EQ(items.num.scaled(), 11);
  EXPECT_EQ(pointer(items.file), 0);
  // The failed get dropped the current record, so put and erase have nothing to act on. Were
  // record 2 still current, put would write NUM 11 and "zzz" over it.
  put(items.file);
  EXPECT_EQ(errorcode(), kRecordNotAvailable);
  erase(items.file);
  EXPECT_EQ(errorcode(), kRecordNotAvailable);
  // 0 and -1 are below the first record number, and 4 is one past the last of the three records.
  // Each gives the same code and leaves the buffer alone.
  for (int64_t missing : {0, -1, 4, 1000}) {
    get(items.file, missing);
    EXPECT_EQ(errorcode(), kRecordNotFound) << missing;
    EXPECT_EQ(items.name.str(), "zzz");
  }

  get(items.file, 1);
  ASSERT_EQ(errorcode(), 0);
  EXPECT_EQ(items.num.scaled(), 30);
  items.num = 35;  // a change of the key keeps the record number
  items.price = 1.5;
  put(items.file);
  ASSERT_EQ(errorcode(), 0);
  clear(items.file);
  get(items.file, 1);
  EXPECT_EQ(items.num.scaled(), 35);
  // PRICE has two decimals, and scaled() gives it as a whole number of hundredths: 1.5 reads as
  // 150.
  EXPECT_EQ(items.price.scaled(), 150);
  EXPECT_EQ(in_order(items, items.num_key), (std::vector<int64_t>{10, 20, 35}));

  get(items.file, 3);
  erase(items.file);
  ASSERT_EQ(errorcode(), 0);
  EXPECT_EQ(pointer(items.file), 0);
  EXPECT_EQ(records(items.file), 2);
  get(items.file, 3);
  EXPECT_EQ(errorcode(), kRecordNotFound);
  erase(items.file);
  EXPECT_EQ(errorcode(), kRecordNotAvailable);
}

TEST_F(KeyedFileTest, DuplicateKeyValuesAreRefusedAndWriteNothing) {
  Items items;
  ASSERT_EQ(items.add_item(10, 1, "one"), 0);
  ASSERT_EQ(items.add_item(20, 1, "two"), 0);
  const std::string before = read_bytes("ITEMS.DAT");
  const int64_t rows = stored_rows(items.file);

  EXPECT_EQ(items.add_item(10, 2, "new"), kDuplicateKey);
  EXPECT_EQ(error(), "CREATES DUPLICATE KEY");
  EXPECT_EQ(pointer(items.file), 2);  // the failed add made nothing current
  EXPECT_EQ(records(items.file), 2);
  EXPECT_EQ(stored_rows(items.file), rows);

  get(items.file, 2);
  items.num = 10;  // change record 20 into a second 10
  put(items.file);
  EXPECT_EQ(errorcode(), kDuplicateKey);
  // Emptied so that "two" has to be read from the file: the refused put left the stored record 20
  // as it was.
  clear(items.file);
  items.num = 20;
  get(items.file, items.num_key);
  EXPECT_EQ(errorcode(), 0);
  EXPECT_EQ(items.name.str(), "two");
  EXPECT_EQ(read_bytes("ITEMS.DAT"), before);  // nothing reached the file either

  // Keys that allow duplicates take them; the number after the refusal is the next free one.
  ASSERT_EQ(items.add_item(30, 1), 0);
  EXPECT_EQ(pointer(items.file), 3);
  // The three records share group 1. Each counts in the key, which holds equal values side by
  // side.
  EXPECT_EQ(records(items.group_key), 3);
}

TEST_F(KeyedFileTest, AnIndexIsStaleUntilBuilt) {
  Items items;
  ASSERT_EQ(items.add_item(1, 3), 0);
  ASSERT_EQ(items.add_item(2, 1), 0);
  // A new index is empty until its first build, even though two records are already in the file.
  EXPECT_EQ(records(items.group_index), 0);
  EXPECT_EQ(in_order(items, items.group_index), std::vector<int64_t>{});
  build(items.group_index);
  ASSERT_EQ(errorcode(), 0);
  EXPECT_EQ(in_order(items, items.group_index), (std::vector<int64_t>{2, 1}));

  ASSERT_EQ(items.add_item(3, 0), 0);  // would come first
  items.num = 1;
  get(items.file, items.num_key);
  items.group = 9;  // would now come last
  put(items.file);
  // The file now holds three records with groups 9, 1 and 0, but the index still has its two
  // entries: group 3 for NUM 1 and group 1 for NUM 2.
  EXPECT_EQ(records(items.group_index), 2);
  EXPECT_EQ(in_order(items, items.group_index), (std::vector<int64_t>{2, 1}));
  // The index is over GROUP and NUM, but GROUP alone is set here. NUM stays as the last record
  // read by in_order left it, which is 1, so a read put in between could change what is looked up.
  items.group = 3;
  get(items.file, items.group_index);  // the index finds what it held
  EXPECT_EQ(errorcode(), 0);
  EXPECT_EQ(items.num.scaled(), 1);

  build(items.group_index);
  EXPECT_EQ(records(items.group_index), 3);
  EXPECT_EQ(in_order(items, items.group_index), (std::vector<int64_t>{3, 2, 1}));
  items.group = 3;
  get(items.file, items.group_index);
  EXPECT_EQ(errorcode(), kRecordNotFound);
  // The key is always current.
  EXPECT_EQ(in_order(items, items.group_key), (std::vector<int64_t>{3, 2, 1}));
  // Building a key that is kept current is accepted and gives no error.
  build(items.group_key);
  EXPECT_EQ(errorcode(), 0);
}

// A rebuild after a few changes or after many: the index then holds exactly the records in its
// order, and reads them so; building it writes nothing to the file.
TEST_F(KeyedFileTest, ARebuildAfterFewOrManyChangesGivesTheFileInOrder) {
  Items items;
  // Changed in step with the file by each case below; a change made to one and not the other makes
  // every later comparison fail. Sorting its pairs by group, then num, gives the order of
  // GROUP_INDEX.
  std::map<int64_t, int64_t> group_of;  // num -> group, the file as it should read
  auto expected = [&] {
    std::vector<std::pair<int64_t, int64_t>> order;
    for (auto [num, group] : group_of) order.push_back({group, num});
    std::sort(order.begin(), order.end());
    std::vector<int64_t> nums;
    for (auto [group, num] : order) nums.push_back(num);
    return nums;
  };
  auto regroup = [&](int64_t num, int64_t group) {
    items.num.set_scaled(num);
    get(items.file, items.num_key);
    ASSERT_EQ(errorcode(), 0);
    items.group.set_scaled(group);
    put(items.file);
    ASSERT_EQ(errorcode(), 0);
    group_of[num] = group;
  };
  // The groups run from 0 to 10 in no order: records 1, 2 and 3 get 4, 8 and 1. Some 27 records
  // share each group, so the order within a group is tested too.
  for (int64_t n = 1; n <= 300; ++n) {
    ASSERT_EQ(items.add_item(n, (n * 37) % 11), 0);
    group_of[n] = (n * 37) % 11;
  }
  build(items.group_index);
  EXPECT_EQ(in_order(items, items.group_index), expected());

  struct {
    const char* what;
    std::function<void()> change;
  } const kCases[] = {
      {"a few changes",
       [&] {
         regroup(5, 0);
         regroup(17, 10);
         items.num.set_scaled(44);
         get(items.file, items.num_key);
         erase(items.file);
         group_of.erase(44);
         // Record number 44 was freed just above and numbers are reused, so NUM 301 is stored
         // under it. The rebuild meets a number it knows that now holds a different record.
         ASSERT_EQ(items.add_item(301, 3), 0);
         group_of[301] = 3;
       }},
      {"nothing changed", [] {}},
      {"every record in another group",
       [&] {
         for (int64_t n = 1; n <= 301; ++n)
           if (group_of.count(n)) regroup(n, (n * 7) % 13);
       }},
      {"most records gone",
       [&] {
         // Leaves 291 to 301, eleven records. NUM 44 went in the first case, so its get fails and
         // the erase is passed over; erasing its missing map entry does nothing.
         for (int64_t n = 1; n <= 290; ++n) {
           items.num.set_scaled(n);
           get(items.file, items.num_key);
           if (errorcode() == 0) erase(items.file);
           group_of.erase(n);
         }
       }},
  };
  for (const auto& c : kCases) {
    // The cases build on one another, in the file and in group_of, so their order matters:
    // "nothing changed" means nothing since the build that ended the case before.
    SCOPED_TRACE(c.what);
    c.change();
    // Both files are compared because SQLite, in write-ahead mode, puts a change into the -wal
    // file first; the main file alone could look untouched after a write.
    const std::string before = read_bytes("ITEMS.DAT") + read_bytes("ITEMS.DAT-wal");
    build(items.group_index);
    ASSERT_EQ(errorcode(), 0);
    EXPECT_EQ(read_bytes("ITEMS.DAT") + read_bytes("ITEMS.DAT-wal"), before);
    EXPECT_EQ(in_order(items, items.group_index), expected());
    EXPECT_EQ(records(items.group_index), static_cast<int64_t>(group_of.size()));
  }
}

TEST_F(KeyedFileTest, DeletedRecordNumbersAreReusedLowestFirst) {
  Items items;
  for (int n = 1; n <= 5; ++n) ASSERT_EQ(items.add_item(n * 10), 0);
  // 4 is freed before 2, so taking the number freed first would give 4, not 2. Later 5 is freed
  // after 4, so taking the one freed last would give 5, not 4. Just lowest first passes both.
  for (int64_t r : {4, 2}) {
    get(items.file, r);
    erase(items.file);
  }
  ASSERT_EQ(items.add_item(60), 0);
  EXPECT_EQ(pointer(items.file), 2);
  get(items.file, 5);
  erase(items.file);
  close(items.file);  // the free numbers are kept in the file
  open(items.file);
  ASSERT_EQ(items.add_item(70), 0);
  EXPECT_EQ(pointer(items.file), 4);
  ASSERT_EQ(items.add_item(80), 0);
  EXPECT_EQ(pointer(items.file), 5);
  ASSERT_EQ(items.add_item(90), 0);
  EXPECT_EQ(pointer(items.file), 6);
  EXPECT_EQ(items.add_item(90), kDuplicateKey);  // a refused add takes no number
  ASSERT_EQ(items.add_item(100), 0);
  EXPECT_EQ(pointer(items.file), 7);
}

TEST_F(KeyedFileTest, WithoutReclaimNumbersAreNeverReused) {
  Items items(false);
  for (int n = 1; n <= 3; ++n) ASSERT_EQ(items.add_item(n), 0);
  get(items.file, 3);
  erase(items.file);
  get(items.file, 1);
  erase(items.file);
  close(items.file);
  open(items.file);
  // Records 3 and 1 are gone and 2 is left. The new number is 4, neither the gap at 1 nor one more
  // than the highest record still there, so the highest number ever given out has to outlast the
  // close.
  ASSERT_EQ(items.add_item(4), 0);
  EXPECT_EQ(pointer(items.file), 4);
}

TEST_F(KeyedFileTest, KeysOrderByValueNegativesFirstTiesByRecordNumber) {
  Items items;
  const struct {
    int64_t num, group;
  } kRows[] = {{3, 0}, {-5, 2}, {0, -1}, {-1, 2}, {10, -100}, {-99999, 2}, {99999, 0}};
  for (const auto& r : kRows) ASSERT_EQ(items.add_item(r.num, r.group), 0);
  EXPECT_EQ(in_order(items, items.num_key),
            (std::vector<int64_t>{-99999, -5, -1, 0, 3, 10, 99999}));
  // GROUP_KEY allows duplicates: equal groups come in record number order.
  EXPECT_EQ(in_order(items, items.group_key),
            (std::vector<int64_t>{10, 0, 3, 99999, -5, -1, -99999}));
  // NUM now decides among equal groups. In group 2 the key gave -5, -1, -99999 (records 2, 4, 6),
  // and the index gives -99999, -5, -1.
  build(items.group_index);  // (GROUP, NUM)
  EXPECT_EQ(in_order(items, items.group_index),
            (std::vector<int64_t>{10, 0, 3, 99999, -99999, -5, -1}));
  EXPECT_EQ(in_order(items, items.num_key).size(), 7u);
  // Record number order after set(file).
  std::vector<int64_t> by_number;
  set(items.file);
  for (next(items.file); errorcode() == 0; next(items.file))
    by_number.push_back(items.num.scaled());
  EXPECT_EQ(by_number, (std::vector<int64_t>{3, -5, 0, -1, 10, -99999, 99999}));
}

TEST_F(KeyedFileTest, AStoredRecordIsItsExactBytes) {
  Items items;
  clear(items.file);
  // An empty record is not all zero bytes: the nine bytes of the numbers are zero, and the three
  // of NAME are spaces.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(items.file.buffer()), 12),
            std::string(9, '\0') + "   ");
  items.num = -42;
  items.price = 12.375;
  // The length is given because the text has a zero byte in the middle; without it the string
  // would end after the first character.
  items.name = std::string("\xDB\x00z", 3);
  const std::string bytes(reinterpret_cast<char*>(items.file.buffer()), 12);
  add(items.file);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(runtime::internal::sqlite_connection(items.file), "SELECT data FROM records", -1,
                     &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(std::string(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                        static_cast<size_t>(sqlite3_column_bytes(stmt, 0))),
            bytes);
  // The blob belongs to the statement and is gone after finalize, so it is copied and compared
  // first.
  sqlite3_finalize(stmt);
  clear(items.file);
  get(items.file, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(items.file.buffer()), 12), bytes);
}

TEST_F(KeyedFileTest, BulkWorkHappensWholeOrNotAtAll) {
  Items items;
  ASSERT_EQ(items.add_item(1), 0);
  begin_bulk(items.file);
  ASSERT_EQ(errorcode(), 0);
  EXPECT_TRUE(in_bulk(items.file));
  // With record 1 from before, this makes 100 records. The refused second 50 adds none and 101
  // makes it 101, the count below; the rollback then leaves the first one alone.
  for (int n = 2; n <= 100; ++n) ASSERT_EQ(items.add_item(n), 0);
  EXPECT_EQ(items.add_item(50), kDuplicateKey);  // a refused step; the work goes on
  ASSERT_EQ(items.add_item(101), 0);
  EXPECT_EQ(records(items.file), 101);
  rollback_bulk(items.file);
  EXPECT_EQ(errorcode(), 0);
  EXPECT_FALSE(in_bulk(items.file));
  EXPECT_EQ(records(items.file), 1);
  EXPECT_EQ(in_order(items, items.num_key), std::vector<int64_t>{1});

  begin_bulk(items.file);
  begin_bulk(items.file);  // joins
  for (int n = 2; n <= 5; ++n) ASSERT_EQ(items.add_item(n), 0);
  get(items.file, 1);
  erase(items.file);
  commit_bulk(items.file);  // the inner one: nothing yet
  // Each begin needs its own commit. The work stays open until the outer commit, so after the
  // inner one it could still be rolled back as a whole.
  EXPECT_TRUE(in_bulk(items.file));
  commit_bulk(items.file);
  EXPECT_EQ(errorcode(), 0);
  close(items.file);
  open(items.file);
  EXPECT_EQ(pointer(items.file), 0);
  EXPECT_EQ(in_order(items, items.num_key), (std::vector<int64_t>{2, 3, 4, 5}));

  begin_bulk(items.file);
  ASSERT_EQ(items.add_item(6), 0);
  close(items.file);  // unfinished work is dropped
  open(items.file);
  EXPECT_EQ(records(items.file), 4);
  commit_bulk(items.file);
  EXPECT_EQ(errorcode(), kRecordNotAvailable);
  rollback_bulk(items.file);
  EXPECT_EQ(errorcode(), kRecordNotAvailable);
}

// A file that may not grow stands for a full disk.
void limit_pages(KeyedFile& file, int extra) {
  int64_t pages = 0;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(runtime::internal::sqlite_connection(file), "PRAGMA page_count", -1, &stmt,
                     nullptr);
  sqlite3_step(stmt);
  pages = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  // SQLite keeps this limit with the connection and not in the file. Closing and opening the file
  // lifts it, and a test that needs it afterwards has to set it again.
  std::string sql = "PRAGMA max_page_count = " + std::to_string(pages + extra);
  sqlite3_exec(runtime::internal::sqlite_connection(file), sql.c_str(), nullptr, nullptr, nullptr);
}

TEST_F(KeyedFileTest, AFullDiskRefusesTheWriteAndKeepsWhatWasCommitted) {
  Items items;
  limit_pages(items.file, 2);
  int64_t added = 0;
  while (items.add_item(added + 1, 0, "abc") == 0) ++added;
  EXPECT_EQ(errorcode(), kDiskError);
  EXPECT_EQ(error(), "DISK ERROR");
  EXPECT_NE(last_error_detail().find("ITEMS.DAT"), std::string::npos);
  // Guards against a limit that bites at once, which would leave the checks around it with almost
  // nothing to prove.
  EXPECT_GT(added, 10);
  EXPECT_EQ(records(items.file), added);
  EXPECT_EQ(pointer(items.file), added);  // still the last record that was added
  close(items.file);
  open(items.file);
  EXPECT_EQ(records(items.file), added);
  EXPECT_EQ(in_order(items, items.num_key).back(), added);

  // In bulk work the failure loses the whole work, and commit says so.
  limit_pages(items.file, 2);
  begin_bulk(items.file);
  // added goes up before each try, so after the failure it also counts the add that was refused.
  // It no longer equals the number of records, and the last check compares two counts taken from
  // the file instead.
  while (items.add_item(++added, 0, "abc") == 0) {
  }
  EXPECT_EQ(errorcode(), kDiskError);
  commit_bulk(items.file);
  EXPECT_EQ(errorcode(), kDiskError);
  // The failed commit still ends the bulk work, so no rollback is needed after it.
  EXPECT_FALSE(in_bulk(items.file));
  close(items.file);
  open(items.file);
  EXPECT_EQ(records(items.file), static_cast<int64_t>(in_order(items, items.num_key).size()));
}

TEST_F(KeyedFileTest, FilesCloseAtTheEndOfTheProgram) {
  Items items;
  ASSERT_EQ(items.add_item(1), 0);
  begin_bulk(items.file);
  ASSERT_EQ(items.add_item(2), 0);
  // Closes the file in the middle of bulk work. SQLite removes the -wal file when the last
  // connection to a database closes in good order, so its absence shows a proper close.
  run_end_work();
  EXPECT_FALSE(items.file.is_open());
  EXPECT_FALSE(std::filesystem::exists("ITEMS.DAT-wal"));
  open(items.file);  // the bulk work was not committed
  EXPECT_EQ(records(items.file), 1);
  run_end_work();  // registered again by the open
  EXPECT_FALSE(items.file.is_open());
}

}  // namespace
}  // namespace runtime
