// Settings kept inside a keyed file: a value is kept, replaced and forgotten, survives closing
// and reopening, and never touches a record, a key or the position; a file opened for reading
// only reads its settings but refuses to write them, and so does a closed file or one in the
// middle of bulk work. The file stays sound for verify throughout.
#include "runtime/files/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/runtime/file_fixture.h"

namespace runtime::testing {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

// The records of the file in record-number order: "1:5 2:7".
std::string records_of(Items& items) {
  std::string out;
  set(items.file);
  for (next(items.file); errorcode() == 0; next(items.file)) {
    out += (out.empty() ? "" : " ") + std::to_string(pointer(items.file)) + ":" +
           std::to_string(items.num.scaled());
  }
  return out;
}

int64_t problems_of(KeyedFile& file) {
  return verify(file, [](const std::string& line) { ADD_FAILURE() << line; });
}

TEST_F(SettingsTest, KeptReplacedAndForgottenWithoutTouchingTheRecords) {
  Items items;
  ASSERT_EQ(items.add_item(5), 0);
  ASSERT_EQ(items.add_item(7), 0);
  EXPECT_EQ(read_setting(items.file, "date-window"), std::nullopt);
  EXPECT_EQ(errorcode(), 0) << "a setting never kept is no error";

  write_setting(items.file, "date-window", "1950");
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  EXPECT_EQ(read_setting(items.file, "date-window"), "1950");
  EXPECT_EQ(read_setting(items.file, "other"), std::nullopt);
  write_setting(items.file, "date-window", "2000");
  EXPECT_EQ(read_setting(items.file, "date-window"), "2000");

  // The current record and the position stay: next goes on after the record read.
  items.num.set_scaled(5);
  get(items.file, items.num_key);
  ASSERT_EQ(errorcode(), 0);
  write_setting(items.file, "date-window", "1801");
  EXPECT_EQ(pointer(items.file), 1);
  set(items.num_key);
  next(items.file);
  write_setting(items.file, "another", "x");
  next(items.file);
  EXPECT_EQ(items.num.scaled(), 7);

  // Closed and opened again, by this program or by one that only reads.
  close(items.file);
  open_read_only(items.file);
  ASSERT_EQ(errorcode(), 0);
  EXPECT_EQ(read_setting(items.file, "date-window"), "1801");
  EXPECT_EQ(records_of(items), "1:5 2:7");
  EXPECT_EQ(problems_of(items.file), 0);
  close(items.file);

  open(items.file);
  remove_setting(items.file, "date-window");
  ASSERT_EQ(errorcode(), 0);
  EXPECT_EQ(read_setting(items.file, "date-window"), std::nullopt);
  EXPECT_EQ(read_setting(items.file, "another"), "x");
  remove_setting(items.file, "never kept");
  EXPECT_EQ(errorcode(), 0);
  EXPECT_EQ(records_of(items), "1:5 2:7");
  EXPECT_EQ(problems_of(items.file), 0);
}

TEST_F(SettingsTest, RefusedWhereTheFileCannotTakeThem) {
  Items items;
  write_setting(items.file, "date-window", "1950");
  ASSERT_EQ(errorcode(), 0);
  close(items.file);

  // Closed: nothing is read or written.
  EXPECT_EQ(read_setting(items.file, "date-window"), std::nullopt);
  EXPECT_EQ(errorcode(), kRecordNotAvailable);
  write_setting(items.file, "date-window", "2000");
  EXPECT_EQ(errorcode(), kRecordNotAvailable);

  // Read only: read, never written.
  open_read_only(items.file);
  write_setting(items.file, "date-window", "2000");
  EXPECT_EQ(errorcode(), kAccessDenied);
  remove_setting(items.file, "date-window");
  EXPECT_EQ(errorcode(), kAccessDenied);
  EXPECT_EQ(read_setting(items.file, "date-window"), "1950");
  close(items.file);

  // In bulk work a setting would share the fate of work not yet committed: refused.
  open(items.file);
  begin_bulk(items.file);
  ASSERT_EQ(items.add_item(9), 0);
  write_setting(items.file, "date-window", "2000");
  EXPECT_EQ(errorcode(), kRecordNotAvailable);
  rollback_bulk(items.file);
  EXPECT_EQ(read_setting(items.file, "date-window"), "1950");
  EXPECT_EQ(records_of(items), "");
}

TEST_F(SettingsTest, AStepOfBulkWorkGoesWithItsCommitOrItsRollback) {
  Items items;
  write_setting(items.file, "count", "1");
  write_setting_in_bulk(items.file, "count", "2");
  EXPECT_EQ(errorcode(), kRecordNotAvailable) << "without bulk work there is no step";
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "rolled back");
    begin_bulk(items.file);
    ASSERT_EQ(items.add_item(commit ? 8 : 9), 0);
    write_setting_in_bulk(items.file, "count", "2");
    ASSERT_EQ(errorcode(), 0) << last_error_detail();
    remove_setting_in_bulk(items.file, "gone");
    ASSERT_EQ(errorcode(), 0) << last_error_detail();
    if (commit) {
      commit_bulk(items.file);
    } else {
      rollback_bulk(items.file);
    }
    ASSERT_EQ(errorcode(), 0) << last_error_detail();
    EXPECT_EQ(read_setting(items.file, "count"), commit ? "2" : "1");
    EXPECT_EQ(records_of(items), commit ? "1:8" : "");
  }
  EXPECT_EQ(problems_of(items.file), 0);
}

TEST_F(SettingsTest, ValuesAreStoredAsTheyAreNeverAsSql) {
  Items items;
  const std::string odd = "it's; DROP TABLE records; --";
  write_setting(items.file, odd, odd);
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  EXPECT_EQ(read_setting(items.file, odd), odd);
  ASSERT_EQ(items.add_item(1), 0);
  EXPECT_EQ(problems_of(items.file), 0);
}

}  // namespace
}  // namespace runtime::testing
