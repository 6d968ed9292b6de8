// Moving records between two keyed files of one layout: what arrives and under which numbers,
// both files afterwards (keys current, free numbers reused, the write-ahead log back), and the
// moves refused as a whole. A move killed in the middle is tested with the purge that uses it.
#include "runtime/record_move.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "runtime/keyed_file.h"
#include "tests/runtime/file_fixture.h"

namespace runtime {
namespace {

using testing::Items;
using testing::TempDir;

std::string journal_mode(KeyedFile& file) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(file.database(), "PRAGMA journal_mode", -1, &stmt, nullptr);
  std::string mode;
  if (sqlite3_step(stmt) == SQLITE_ROW)
    mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  return mode;
}

// ITEMS.DAT and its archive ARCHIVE.DAT of the same layout.
struct Books {
  Books()
      : archive(archive_layout()), archive_num(archive.buffer(), 0, 5, 0), archive_key(archive, 0) {
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(items.add_item(n, n % 2, "abc"), 0);
    create(archive);
    EXPECT_EQ(errorcode(), 0) << last_error_detail();
  }
  static FileDef archive_layout() {
    FileDef def = testing::items_layout();
    def.name = "ARCHIVE";
    return def;
  }
  int add_to_archive(int64_t n) {
    clear(archive);
    archive_num.set_scaled(n);
    add(archive);
    return errorcode();
  }
  // The numbers NUM of a file in record number order with their record numbers.
  static std::vector<std::pair<int64_t, int64_t>> contents(KeyedFile& file, DecimalField& num) {
    std::vector<std::pair<int64_t, int64_t>> out;
    if (!file.is_open()) open(file);
    set(file);
    while (!eof(file)) {
      next(file);
      out.emplace_back(pointer(file), num.scaled());
    }
    return out;
  }

  Items items;
  KeyedFile archive;
  DecimalField archive_num;
  Key archive_key;
};

TEST(RecordMove, MovesTheRecordsUnderTheNumbersAnAddWouldGive) {
  TempDir dir;
  Books b;
  ASSERT_EQ(b.add_to_archive(100), 0);
  ASSERT_EQ(b.add_to_archive(101), 0);
  b.archive_num.set_scaled(100);
  get(b.archive, b.archive_key);
  erase(b.archive);  // record number 1 of the archive is free
  move_records(b.items.file, b.archive, {2, 4, 5});
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  EXPECT_FALSE(b.archive.is_open());
  EXPECT_EQ(journal_mode(b.items.file), "wal") << "the books are back on their log";
  EXPECT_EQ(pointer(b.items.file), 0) << "no current record";
  using Contents = std::vector<std::pair<int64_t, int64_t>>;
  EXPECT_EQ(Books::contents(b.archive, b.archive_num),
            (Contents{{1, 2}, {2, 101}, {3, 4}, {4, 5}}));
  EXPECT_EQ(journal_mode(b.archive), "wal") << "the archive opens on its log again";
  EXPECT_EQ(Books::contents(b.items.file, b.items.num), (Contents{{1, 1}, {3, 3}, {6, 6}}));
  EXPECT_EQ(records(b.items.file), 3);
  b.items.num.set_scaled(4);
  get(b.items.file, b.items.num_key);
  EXPECT_EQ(errorcode(), kRecordNotFound) << "the key no longer finds a moved record";
  EXPECT_EQ(b.items.add_item(4), 0) << "its key value is free again";
  EXPECT_EQ(pointer(b.items.file), 2) << "the lowest free number is reused";
  b.archive_num.set_scaled(5);
  get(b.archive, b.archive_key);
  EXPECT_EQ(errorcode(), 0) << "the archive's keys hold the moved records";
}

TEST(RecordMove, FreeNumbersAboveTheHighestRecordAreEachTakenOnce) {
  TempDir dir;
  Books b;
  for (int64_t n : {100, 101, 102}) ASSERT_EQ(b.add_to_archive(n), 0);
  for (int64_t n : {102, 101}) {  // record numbers 3 and 2 of the archive are free
    b.archive_num.set_scaled(n);
    get(b.archive, b.archive_key);
    erase(b.archive);
  }
  move_records(b.items.file, b.archive, {2, 4, 5});
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  using Contents = std::vector<std::pair<int64_t, int64_t>>;
  EXPECT_EQ(Books::contents(b.archive, b.archive_num),
            (Contents{{1, 100}, {2, 2}, {3, 4}, {4, 5}}));
  EXPECT_EQ(Books::contents(b.items.file, b.items.num), (Contents{{1, 1}, {3, 3}, {6, 6}}));
}

TEST(RecordMove, ARefusedMoveLeavesBothFilesAsTheyWere) {
  struct {
    const char* name;
    std::vector<int64_t> numbers;
    int code;
    int archived;  // a value already in the archive (0: none)
    bool same_file;
    bool other_layout;
    bool closed;
    bool bulk;
  } const kCases[] = {
      {"a number that names no record",
       {2, 99},
       kRecordNotAvailable,
       0,
       false,
       false,
       false,
       false},
      {"a number twice", {3, 3}, kRecordNotAvailable, 0, false, false, false, false},
      {"a key value in the archive", {1, 5}, kDuplicateKey, 5, false, false, false, false},
      {"the books into themselves", {1}, kInvalidFilename, 0, true, false, false, false},
      {"another layout", {1}, kLayoutDiffers, 0, false, true, false, false},
      {"a closed file", {1}, kRecordNotAvailable, 0, false, false, true, false},
      {"bulk work", {1}, kRecordNotAvailable, 0, false, false, false, true},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    Books b;
    if (c.archived != 0) {
      ASSERT_EQ(b.add_to_archive(c.archived), 0);
    }
    const auto books = Books::contents(b.items.file, b.items.num);
    const auto archive = Books::contents(b.archive, b.archive_num);
    FileDef other = Books::archive_layout();
    other.name = "OTHER";
    other.keys.pop_back();
    KeyedFile other_file(other);
    create(other_file);
    KeyedFile* to = c.same_file ? &b.items.file : c.other_layout ? &other_file : &b.archive;
    if (c.closed) close(b.archive);
    if (c.bulk) begin_bulk(b.items.file);
    move_records(b.items.file, *to, c.numbers);
    EXPECT_EQ(errorcode(), c.code) << c.name << ": " << last_error_detail();
    if (c.bulk) rollback_bulk(b.items.file);
    EXPECT_EQ(Books::contents(b.items.file, b.items.num), books) << c.name;
    EXPECT_EQ(Books::contents(b.archive, b.archive_num), archive) << c.name;
    EXPECT_EQ(journal_mode(b.items.file), "wal") << c.name;
  }
}

}  // namespace
}  // namespace runtime
