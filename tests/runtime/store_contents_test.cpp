// The contents a store keeps beside its records, on every kind of store: none in a new file;
// written only in a transaction, whole with it or not at all (the first one's table too); each
// name once; their exact bytes (a NUL, every byte value, megabytes) read back by any program,
// with their sizes and in the order of their names; none written by a store that only reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/runtime/items_store_fixture.h"

namespace store_test {
namespace {

using testing_support::StoreKind;

class StoreContents : public ItemsStoreTest {
 protected:
  // The names and sizes the store lists.
  std::vector<std::pair<std::string, int64_t>> listed() {
    std::vector<std::pair<std::string, int64_t>> names;
    EXPECT_EQ(store_->contents(
                  [&](const std::string& name, int64_t size) { names.emplace_back(name, size); }),
              Status::kOk)
        << store_->message();
    return names;
  }
  std::string content(const std::string& name, Status expected = Status::kOk) {
    std::string bytes = "untouched";
    EXPECT_EQ(store_->content(name, &bytes), expected) << store_->message();
    return bytes;
  }
};

// Every byte value, a NUL among them, and a run long enough to leave any page behind.
std::string every_byte(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

TEST_P(StoreContents, AreKeptWholeWithTheirTransactionAndReadBackExactly) {
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(content("b1", Status::kNotFound), "untouched");
  int64_t size = -1;
  EXPECT_EQ(store_->content_size("b1", &size), Status::kNotFound);
  // Outside a transaction nothing is written.
  EXPECT_EQ(store_->put_content("b1", "x"), Status::kFailed);
  EXPECT_EQ(store_->remove_content("b1"), Status::kFailed);

  // A rolled-back transaction leaves neither its content nor its record, even the first content
  // of the file (whose table goes with it).
  ASSERT_EQ(store_->begin(), Status::kOk) << store_->message();
  add(*store_, item(1));
  EXPECT_EQ(store_->put_content("b1", "first"), Status::kOk) << store_->message();
  EXPECT_EQ(content("b1"), "first");  // the transaction sees its own step
  ASSERT_EQ(store_->rollback(), Status::kOk);
  store_->forget_cache();
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(count(*store_), 0);

  const std::string big = every_byte(3 * 1024 * 1024 + 17);
  ASSERT_EQ(store_->begin(), Status::kOk) << store_->message();
  add(*store_, item(1));
  EXPECT_EQ(store_->put_content("b2", big), Status::kOk) << store_->message();
  EXPECT_EQ(store_->put_content("a1", std::string("\0nul", 4)), Status::kOk);
  EXPECT_EQ(store_->put_content("c3", ""), Status::kOk);
  // A name is kept once: a second put is refused, and the work goes on.
  EXPECT_EQ(store_->put_content("b2", "other"), Status::kDuplicate);
  EXPECT_NE(store_->message(), "");
  add(*store_, item(2));
  ASSERT_EQ(store_->commit(), Status::kOk) << store_->message();

  // Another program reads what was committed.
  reopen(/*read_only=*/true);
  EXPECT_EQ(listed(), (std::vector<std::pair<std::string, int64_t>>{
                          {"a1", 4}, {"b2", static_cast<int64_t>(big.size())}, {"c3", 0}}));
  EXPECT_EQ(content("b2"), big);
  EXPECT_EQ(content("a1"), std::string("\0nul", 4));
  EXPECT_EQ(content("c3"), "");
  EXPECT_EQ(store_->content_size("b2", &size), Status::kOk);
  EXPECT_EQ(size, static_cast<int64_t>(big.size()));
  EXPECT_EQ(count(*store_), 2);
  // Reading only, nothing is written.
  EXPECT_EQ(store_->put_content("d4", "x"), Status::kDenied);
  EXPECT_EQ(store_->remove_content("a1"), Status::kDenied);

  reopen();
  ASSERT_EQ(store_->begin(), Status::kOk);
  EXPECT_EQ(store_->remove_content("b2"), Status::kOk) << store_->message();
  EXPECT_EQ(store_->remove_content("never-kept"), Status::kOk);
  ASSERT_EQ(store_->commit(), Status::kOk);
  reopen();
  EXPECT_EQ(listed(), (std::vector<std::pair<std::string, int64_t>>{{"a1", 4}, {"c3", 0}}));
  EXPECT_EQ(content("b2", Status::kNotFound), "untouched");
  // Contents are no records, and a clean file with contents verifies clean.
  EXPECT_EQ(walk(*store_, -1), (std::vector<int64_t>{1, 2}));
  std::vector<std::string> problems;
  EXPECT_EQ(store_->verify([&](const std::string& line) { problems.push_back(line); }, {}, {}),
            Status::kOk);
  EXPECT_EQ(problems, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreContents,
                         ::testing::ValuesIn(testing_support::every_store_kind()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace store_test
