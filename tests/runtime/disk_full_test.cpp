// A full disk is named as such: opening a file whose side files cannot be made, making a new
// file and adding a record all fail with a text that says the disk is full, whichever way
// SQLite reported it (SQLITE_FULL, or an I/O error whose system error is ENOSPC).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "runtime/files/keyed_file.h"
#include "runtime/sqlite/internal/sqlite_errors.h"
#include "tests/runtime/file_fixture.h"
#include "tests/support/tmpfs_disk.h"

namespace runtime {
namespace {

using testing::Items;
using testing::read_bytes;
using testing_support::TmpfsDisk;

TEST(SqliteMessage, AFullDiskIsNamedWhateverCodeSqliteGaveIt) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  EXPECT_TRUE(internal::disk_full(nullptr, SQLITE_FULL));
  EXPECT_EQ(internal::sqlite_message(nullptr, SQLITE_FULL), "the disk is full");
  EXPECT_EQ(internal::sqlite_message(db, SQLITE_FULL), "the disk is full");
  // An I/O error is a full disk only when the system said so.
  EXPECT_FALSE(internal::disk_full(nullptr, SQLITE_IOERR_WRITE));
  EXPECT_EQ(internal::sqlite_message(nullptr, SQLITE_IOERR_SHMSIZE), "disk I/O error");
  EXPECT_EQ(internal::sqlite_message(nullptr, SQLITE_CORRUPT), "database disk image is malformed");
  // db's own message, when the code is its last error.
  EXPECT_NE(sqlite3_exec(db, "SELECT * FROM nowhere", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(internal::sqlite_message(db), "no such table: nowhere");
  sqlite3_close(db);
}

// Each case runs in the working directory on a disk of its own, which it fills at its moment.
class DiskFullTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!disk_.mounted()) GTEST_SKIP() << disk_.why_not();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(disk_.path());
  }
  void TearDown() override {
    close_all_files();
    if (!old_.empty()) std::filesystem::current_path(old_);
  }

  // The error detail of the last operation, which must name the full disk and nothing else.
  static void expect_disk_full(const char* operation) {
    EXPECT_EQ(errorcode(), kDiskError) << operation;
    const std::string detail = last_error_detail();
    EXPECT_NE(detail.find("the disk is full"), std::string::npos) << operation << ": " << detail;
    EXPECT_EQ(detail.find("I/O"), std::string::npos) << operation << ": " << detail;
    EXPECT_EQ(detail.find("damaged"), std::string::npos) << operation << ": " << detail;
  }

  TmpfsDisk disk_;
  std::filesystem::path old_;
};

// The books were made while there was room; the program is started again after the disk
// filled up. The file cannot be opened (its shared-memory index cannot be made) and is left
// as it is.
TEST_F(DiskFullTest, OpeningBooksOnAFullDisk) {
  {
    Items items;
    ASSERT_EQ(items.add_item(1), 0);
  }
  close_all_files();
  const std::string before = read_bytes("ITEMS.DAT");
  ASSERT_TRUE(disk_.fill());
  Items items(true, false);
  open(items.file);
  expect_disk_full("open");
  EXPECT_EQ(read_bytes("ITEMS.DAT"), before);
}

TEST_F(DiskFullTest, MakingAFileOnAFullDisk) {
  ASSERT_TRUE(disk_.fill());
  Items items(true, false);
  create(items.file);
  expect_disk_full("create");
  EXPECT_FALSE(std::filesystem::exists("ITEMS.DAT"));
}

TEST_F(DiskFullTest, AddingOnAFullDisk) {
  Items items;
  ASSERT_EQ(items.add_item(1), 0);
  ASSERT_TRUE(disk_.fill());
  int code = 0;
  for (int64_t n = 2; n < 100000 && code == 0; ++n) code = items.add_item(n, 0, "abc");
  expect_disk_full("add");
}

}  // namespace
}  // namespace runtime
