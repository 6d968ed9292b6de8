// The injected write failures that test doubles of a failing disk use: each of add, put and
// erase fails with the given code, writes nothing and keeps the buffer, the current record and
// the file's contents; the count runs out, and closing the file ends it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/files/keyed_file.h"
#include "tests/runtime/file_fixture.h"

namespace runtime {
namespace {

using testing::Items;
using testing::TempDir;

// "NUM:NAME" of every record in NUM_KEY order.
std::string contents(Items& items) {
  std::string out;
  set(items.num_key);
  for (next(items.file); errorcode() == 0; next(items.file))
    out += std::to_string(items.num.scaled()) + ":" + items.name.trimmed() + " ";
  return out;
}

TEST(WriteFaultTest, EachWriteFailsWritingNothing) {
  struct {
    const char* what;
    std::function<void(Items&)> write;
    int code;
    const char* buffer_name;  // what the buffer holds after the failed write
  } const kCases[] = {
      {"add", [](Items& it) { it.num.set_scaled(3), it.name = "new", add(it.file); }, kDiskError,
       "new"},
      {"put", [](Items& it) { it.name = "chg", put(it.file); }, kDiskError, "chg"},
      {"erase", [](Items& it) { erase(it.file); }, kAccessDenied, "two"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Items items;
    items.add_item(1, 0, "one");
    items.add_item(2, 0, "two");
    items.num.set_scaled(2);
    get(items.file, items.num_key);
    const int64_t current = pointer(items.file);

    fail_next_writes(items.file, 1, c.code);
    c.write(items);
    EXPECT_EQ(errorcode(), c.code);
    EXPECT_EQ(error(), error_text(c.code));
    EXPECT_EQ(pointer(items.file), current);
    EXPECT_EQ(records(items.file), 2);
    EXPECT_EQ(items.name.trimmed(), c.buffer_name);
    EXPECT_EQ(contents(items), "1:one 2:two ");

    // The fault is used up: the same write now succeeds.
    items.num.set_scaled(2);
    get(items.file, items.num_key);
    c.write(items);
    EXPECT_EQ(errorcode(), 0) << last_error_detail();
    EXPECT_NE(contents(items), "1:one 2:two ");
  }
}

TEST(WriteFaultTest, CountRefusalsFirstAndClosing) {
  TempDir dir;
  Items items;
  fail_next_writes(items.file, 2);
  EXPECT_EQ(items.add_item(1), kDiskError);
  put(items.file);  // no current record: refused before the write, the fault is not used
  EXPECT_EQ(errorcode(), kRecordNotAvailable);
  EXPECT_EQ(items.add_item(1), kDiskError);
  EXPECT_EQ(items.add_item(1), 0);
  EXPECT_EQ(records(items.file), 1);

  fail_next_writes(items.file, 5);
  fail_next_writes(items.file, 0);
  EXPECT_EQ(items.add_item(2), 0);

  fail_next_writes(items.file, 5);
  close(items.file);
  open(items.file);
  EXPECT_EQ(items.add_item(3), 0);
  EXPECT_EQ(contents(items), "1: 2: 3: ");
}

}  // namespace
}  // namespace runtime
