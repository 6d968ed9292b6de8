// Files opened for reading only: everything reads as after open, indexes are built (in memory),
// every write is refused with ACCESS DENIED, and not a byte of the file (nor of a log beside it)
// changes.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/files/keyed_file.h"
#include "tests/runtime/file_fixture.h"

namespace runtime {
namespace {

using testing::Items;
using testing::read_bytes;
using testing::TempDir;

TEST(ReadOnly, ReadsAndRefusesEveryWrite) {
  TempDir dir;
  Items items;
  ASSERT_EQ(items.add_item(1, 5), 0);
  ASSERT_EQ(items.add_item(2, 3), 0);
  close(items.file);
  const std::string before = read_bytes("ITEMS.DAT");

  open_read_only(items.file);
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  set(items.group_key);
  next(items.file);
  EXPECT_EQ(items.num.scaled(), 2);
  EXPECT_EQ(records(items.file), 2);
  struct {
    const char* name;
    std::function<void()> write;
  } kWrites[] = {
      {"add", [&] { items.add_item(3, 1); }},
      {"put", [&] { put(items.file); }},
      {"erase", [&] { erase(items.file); }},
      {"begin_bulk", [&] { begin_bulk(items.file); }},
  };
  for (const auto& w : kWrites) {
    items.num.set_scaled(1);
    get(items.file, items.num_key);  // a current record for put and erase
    w.write();
    EXPECT_EQ(errorcode(), kAccessDenied) << w.name;
  }
  EXPECT_EQ(records(items.file), 2);
  build(items.group_index);
  EXPECT_EQ(errorcode(), 0) << last_error_detail();
  EXPECT_EQ(records(items.group_index), 2);
  set(items.group_index);
  next(items.file);
  EXPECT_EQ(items.num.scaled(), 2) << "the index reads in its order";
  close(items.file);
  EXPECT_EQ(read_bytes("ITEMS.DAT"), before);
  EXPECT_EQ(read_bytes("ITEMS.DAT-wal"), "") << "nothing went into a log either";
  open_read_only(items.file);
  open_read_only(items.file);
  EXPECT_EQ(errorcode(), kFileAlreadyOpen);
}

}  // namespace
}  // namespace runtime
