// Damaged and foreign files: open answers an error with a clear text and leaves the file exactly
// as it was; damage found while reading ends the program with the operation, file and code.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "runtime/files/keyed_file.h"
#include "runtime/sqlite/sqlite_store.h"
#include "tests/runtime/file_fixture.h"

namespace runtime {
namespace {

using testing::CatchProgramEnd;
using testing::Items;
using testing::ProgramEnded;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

void sql(const std::string& path, const std::string& statements) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

std::string garbage(size_t n) {
  std::mt19937 random(42);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// An ITEMS.DAT of many pages, closed.
void make_full_items(int n) {
  Items items;
  begin_bulk(items.file);
  for (int i = 1; i <= n; ++i) ASSERT_EQ(items.add_item(i, i % 7, "abc"), 0);
  commit_bulk(items.file);
  close(items.file);
}

void make_other_layout(int record_length, bool same_keys) {
  FileDef def = testing::items_layout();
  def.record_length = record_length;
  if (!same_keys) def.keys.pop_back();
  KeyedFile other(def);
  create(other);
  ASSERT_EQ(errorcode(), 0);
  close(other);
}

TEST(DamagedFile, OpenRefusesWithAClearTextAndWritesNothing) {
  const struct {
    const char* name;
    std::function<void()> make;
    int code;
    const char* detail;
  } kCases[] = {
      {"garbage", [] { write_bytes("ITEMS.DAT", garbage(8192)); }, kInvalidDataFile,
       "not a data file of this program (no database header)"},
      {"empty file", [] { write_bytes("ITEMS.DAT", ""); }, kInvalidDataFile, "the file is empty"},
      {"a few bytes", [] { write_bytes("ITEMS.DAT", "ACCOUNTS"); }, kInvalidDataFile,
       "no database header"},
      {"garbage after a database header",
       [] { write_bytes("ITEMS.DAT", std::string("SQLite format 3\0", 16) + garbage(8176)); },
       kInvalidDataFile, "not a data file of this program"},
      {"truncated",
       [] {
         make_full_items(3000);
         std::filesystem::resize_file("ITEMS.DAT", std::filesystem::file_size("ITEMS.DAT") / 2);
       },
       kInvalidDataFile, "the file is damaged (cut short"},
      {"only the first page",
       [] {
         make_full_items(3000);
         std::filesystem::resize_file("ITEMS.DAT", 4096);
       },
       kInvalidDataFile, "cut short"},
      {"another record length", [] { make_other_layout(20, true); }, kLayoutDiffers,
       "record length 12 expected, file has 20"},
      {"other keys", [] { make_other_layout(12, false); }, kLayoutDiffers, "layout differs"},
      {"another program's database",
       [] { sql("ITEMS.DAT", "CREATE TABLE t(x); INSERT INTO t VALUES(1)"); }, kInvalidDataFile,
       "not a data file of this program (another database)"},
      {"an empty database", [] { sql("ITEMS.DAT", "CREATE TABLE t(x); DROP TABLE t"); },
       kInvalidDataFile, "not a data file of this program (an empty database)"},
      {"a later format",
       [] {
         make_full_items(1);
         sql("ITEMS.DAT", "PRAGMA user_version = 4");
       },
       kLayoutDiffers, "format version 4, this program reads version 3"},
      {"lost layout",
       [] {
         make_full_items(1);
         sql("ITEMS.DAT", "DROP TABLE meta");
       },
       kInvalidDataFile, "the file is damaged"},
      {"a directory", [] { std::filesystem::create_directory("ITEMS.DAT"); }, kInvalidFilename,
       "is a directory"},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    c.make();
    const std::string before =
        std::filesystem::is_directory("ITEMS.DAT") ? "" : read_bytes("ITEMS.DAT");
    Items items(true, false);
    open(items.file);
    EXPECT_EQ(errorcode(), c.code) << c.name << ": " << last_error_detail();
    EXPECT_NE(last_error_detail().find(c.detail), std::string::npos)
        << c.name << ": " << last_error_detail();
    EXPECT_NE(last_error_detail().find(dir.path() + "/ITEMS.DAT"), std::string::npos) << c.name;
    EXPECT_FALSE(items.file.is_open()) << c.name;
    // An operation that opens by itself meets the same refusal and writes nothing either.
    items.add_item(99999);
    EXPECT_EQ(errorcode(), c.code) << c.name;
    if (!before.empty()) {
      EXPECT_EQ(read_bytes("ITEMS.DAT"), before) << c.name;
    }
  }
}

TEST(DamagedFile, AFileThatMayNotBeWrittenIsDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  TempDir dir;
  make_full_items(1);
  std::filesystem::permissions("ITEMS.DAT", std::filesystem::perms::owner_read);
  Items items(true, false);
  open(items.file);
  EXPECT_EQ(errorcode(), kAccessDenied);
  EXPECT_EQ(error(), "ACCESS DENIED");
}

// A file whose main part stops short of its header while its log still holds the pages (a crash
// in the middle of copying the log into the file) is no damage: the log mends it, also when the
// file is reached through a link, whose log lies beside the file it leads to.
TEST(DamagedFile, AFileCutShortWithItsLogPendingOpensWhole) {
  const struct {
    const char* name;
    const char* open_as;  // the name ITEMS.DAT is opened under in the working directory
  } kCases[] = {{"the file itself", "books/ITEMS"}, {"a link to it", "ITEMS"}};
  for (const auto& c : kCases) {
    TempDir dir;
    std::filesystem::create_directory("books");
    std::filesystem::create_symlink("books/ITEMS.DAT", "ITEMS.DAT");
    const pid_t pid = ::fork();
    if (pid == 0) {  // writes 3000 records into the log only, and ends without closing
      Items items;
      sqlite3_exec(runtime::internal::sqlite_connection(items.file), "PRAGMA wal_autocheckpoint = 0",
                   nullptr, nullptr, nullptr);
      begin_bulk(items.file);
      for (int i = 1; i <= 3000; ++i) items.add_item(i, i % 7, "abc");
      commit_bulk(items.file);
      ::_exit(errorcode());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    ASSERT_GT(std::filesystem::file_size("books/ITEMS.DAT-wal"), 0u) << c.name;
    // The header says the file has its pages from the log already; the file has not.
    std::string bytes = read_bytes("books/ITEMS.DAT");
    const uint32_t pages = 1000;
    for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<char>(pages >> (24 - 8 * i));
    write_bytes("books/ITEMS.DAT", bytes);

    FileDef def = testing::items_layout();
    def.name = c.open_as;
    KeyedFile file(def);
    open(file);
    EXPECT_EQ(errorcode(), 0) << c.name << ": " << last_error_detail();
    EXPECT_EQ(records(file), 3000) << c.name;
  }
}

TEST(DamagedFile, DamageFoundWhileReadingEndsTheProgram) {
  TempDir dir;
  make_full_items(3000);
  // Overwrite the pages of the key's SQLite index, which open does not read.
  std::vector<int64_t> pages;
  {
    sqlite3* db = nullptr;
    sqlite3_open("ITEMS.DAT", &db);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT pageno FROM dbstat WHERE name = 'key_0' AND pagetype = 'leaf'",
                           -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) pages.push_back(sqlite3_column_int64(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  if (pages.empty()) GTEST_SKIP() << "this SQLite has no dbstat table";
  std::string bytes = read_bytes("ITEMS.DAT");
  for (int64_t page : pages)
    bytes.replace(static_cast<size_t>(page - 1) * 4096, 4096, garbage(4096));
  write_bytes("ITEMS.DAT", bytes);

  CatchProgramEnd catching;
  Items items(true, false);
  open(items.file);
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  set(items.num_key);
  try {
    skip(items.file, 2000);
    FAIL() << "the program went on over a damaged file";
  } catch (const ProgramEnded& ended) {
    EXPECT_NE(ended.status, 0);
    EXPECT_NE(ended.message.find("SKIP ITEMS.DAT: error 80 INVALID DATA FILE"), std::string::npos)
        << ended.message;
  }
  EXPECT_EQ(errorcode(), kInvalidDataFile);
  EXPECT_FALSE(items.file.is_open());  // the end of the program closed the files
}

// A value repeated in a unique key (its SQLite index no longer refusing it, the copy made with
// the SQLite library): reading on moves past it and ends the program naming both records,
// instead of reading one record for ever, however the reading comes to them.
TEST(DamagedFile, AValueRepeatedInAUniqueKeyEndsReadingOnAsDamage) {
  const struct {
    const char* how;
    std::function<void(Items&)> start;  // then eof and next until the end
  } kCases[] = {
      {"from the first record", [](Items& items) { set(items.num_key); }},
      {"from the repeated record itself",
       [](Items& items) {
         items.num.set_scaled(20);
         set(items.num_key, items.num_key);
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.how);
    TempDir dir;
    make_full_items(50);
    sql("ITEMS.DAT",
        "DROP INDEX key_0; CREATE INDEX key_0 ON records(c0);"
        " UPDATE records SET data = (SELECT data FROM records WHERE recno = 20), c0 = 20,"
        " c1 = (SELECT c1 FROM records WHERE recno = 20) WHERE recno = 21");
    CatchProgramEnd catching;
    Items items(true, false);
    open(items.file);
    ASSERT_EQ(errorcode(), 0) << last_error_detail();
    c.start(items);
    int reads = 0;
    try {
      while (!eof(items.file) && reads < 1000) {
        next(items.file);
        ++reads;
      }
      FAIL() << "read on " << reads << " times over the damage";
    } catch (const ProgramEnded& ended) {
      EXPECT_NE(ended.status, 0);
      EXPECT_NE(ended.message.find("ITEMS.DAT: error 80 INVALID DATA FILE"), std::string::npos)
          << ended.message;
      EXPECT_NE(ended.message.find("record 20 and record 21 share one value of NUM_KEY"),
                std::string::npos)
          << ended.message;
    }
    EXPECT_LE(reads, 21);
  }
}

// Damage met deep in a file, as a browse table reads on, ends the program with a message that
// names the file and the record it was reading on from.
TEST(DamagedFile, DamageFoundDeepInAFileNamesWhereItWasReading) {
  TempDir dir;
  make_full_items(3000);
  std::vector<int64_t> pages;
  {
    sqlite3* db = nullptr;
    sqlite3_open("ITEMS.DAT", &db);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT pageno FROM dbstat WHERE name = 'records' AND pagetype = 'leaf'"
                           " ORDER BY pageno",
                           -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) pages.push_back(sqlite3_column_int64(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  if (pages.size() < 4) GTEST_SKIP() << "this SQLite has no dbstat table";
  // The records of the second half of the file, but for the last page (which open reads).
  std::string bytes = read_bytes("ITEMS.DAT");
  for (size_t i = pages.size() / 2; i + 1 < pages.size(); ++i) {
    bytes.replace(static_cast<size_t>(pages[i] - 1) * 4096, 4096, garbage(4096));
  }
  write_bytes("ITEMS.DAT", bytes);

  CatchProgramEnd catching;
  Items items(true, false);
  open(items.file);
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  set(items.num_key);
  int64_t last = 0;
  try {
    for (;;) {
      next(items.file);
      ASSERT_EQ(errorcode(), 0);
      last = pointer(items.file);
    }
  } catch (const ProgramEnded& ended) {
    EXPECT_GT(last, 0) << "the first half was read";
    EXPECT_NE(ended.message.find("NEXT ITEMS.DAT: error 80 INVALID DATA FILE"), std::string::npos)
        << ended.message;
    EXPECT_NE(ended.message.find("reading on from record " + std::to_string(last) +
                                 " in the order of NUM_KEY, at " + std::to_string(last)),
              std::string::npos)
        << ended.message;
  }
}

TEST(DamagedFile, ARecordOfTheWrongLengthEndsTheProgram) {
  TempDir dir;
  CatchProgramEnd catching;
  Items items;
  ASSERT_EQ(items.add_item(1), 0);
  sqlite3_exec(runtime::internal::sqlite_connection(items.file), "UPDATE records SET data = x'00'",
               nullptr, nullptr, nullptr);
  try {
    get(items.file, 1);
    FAIL() << "a record of the wrong length was read";
  } catch (const ProgramEnded& ended) {
    EXPECT_NE(ended.message.find("GET ITEMS.DAT: error 80"), std::string::npos) << ended.message;
    EXPECT_NE(ended.message.find(", reading record 1"), std::string::npos) << ended.message;
  }
}

}  // namespace
}  // namespace runtime
