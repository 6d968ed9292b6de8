// Reading on in an order, entry after entry, on every kind of store: a store may read the
// entries ahead in batches (both do), but what it answers is what one look-up at a time would
// answer: the same entry when asked again from the same position, every write of this program
// at once (a change, a delete, an add ahead of the position), and the writes of another program
// once reading was ended (as the keyed files end it whenever the program waits for the user).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/files/keyed_file.h"
#include "tests/runtime/store_fixture.h"
#include "tests/support/store_makers.h"

namespace store_test {
namespace {

using runtime::FileDef;
using testing_support::StoreKind;
using testing_support::StoreMaker;

constexpr int kNumKey = 0;

class StoreReadOn : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    maker_ = GetParam().make();
    bool skip = false;
    const std::string why = maker_->prepare(&skip);
    if (skip) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    std::string detail;
    ASSERT_EQ(maker_->create(def_, &detail), 0) << detail;
    ASSERT_EQ(maker_->open(def_, false, &store_, &detail), 0) << detail;
    ASSERT_EQ(maker_->open(def_, false, &other_, &detail), 0) << detail;
    ASSERT_EQ(store_->begin(), Status::kOk);
    store_->bulk_hint(true);
    for (int n = 1; n <= 3000; ++n) add(*store_, item(n * 10));  // record n holds NUM 10n
    store_->bulk_hint(false);
    ASSERT_EQ(store_->commit(), Status::kOk) << store_->message();
  }

  // The position of the entry of a NUM.
  std::vector<int64_t> position_of(int64_t num) {
    Entry e;
    EXPECT_EQ(store_->find(kNumKey, Seek::kEqual, {num}, 0, &e, nullptr), Status::kOk) << num;
    return e.cols;
  }

  // The entry after (or before) the position in NUM_KEY order: its NUM, 0 at the end.
  int64_t step(const std::vector<int64_t>& from, bool forward, Entry* at) {
    Bytes r(12);
    const Status st =
        store_->find(kNumKey, forward ? Seek::kAfter : Seek::kBefore, from, 0, at, r.data());
    EXPECT_TRUE(st == Status::kOk || st == Status::kNotFound) << store_->message();
    return st == Status::kOk ? num_of(r) : 0;
  }

  const FileDef def_ = runtime::testing::items_layout();
  std::unique_ptr<StoreMaker> maker_;
  std::unique_ptr<Store> store_, other_;
};

TEST_P(StoreReadOn, EveryAnswerIsWhatOneLookUpWouldGive) {
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    const int64_t sign = forward ? 1 : -1;
    Entry at;
    // From the middle, far enough to read several batches.
    std::vector<int64_t> position = position_of(15000);
    int64_t num = 15000;
    for (int i = 0; i < 300; ++i) {
      const std::vector<int64_t> was = position;
      ASSERT_EQ(step(position, forward, &at), num + sign * 10);
      // Asked again from the same position: the same entry.
      Entry again;
      ASSERT_EQ(step(was, forward, &again), num + sign * 10);
      EXPECT_EQ(again, at);
      position = at.cols;
      num += sign * 10;
    }
    // This program's writes just ahead are seen at once.
    const int64_t next = num + sign * 10, after_next = num + sign * 20;
    ASSERT_EQ(store_->update(next / 10, item(next).data(), item(next, 7, "new").data()),
              Status::kOk);
    Bytes r(12);
    ASSERT_EQ(
        store_->find(kNumKey, forward ? Seek::kAfter : Seek::kBefore, position, 0, &at, r.data()),
        Status::kOk);
    EXPECT_EQ(r, item(next, 7, "new"));
    position = at.cols;
    ASSERT_EQ(store_->remove(after_next / 10, item(after_next).data()), Status::kOk);
    EXPECT_EQ(step(position, forward, &at), num + sign * 30);
    position = at.cols;
    const int64_t inserted = num + sign * 35;
    add(*store_, item(inserted));
    EXPECT_EQ(step(position, forward, &at), inserted);
    position = at.cols;
    // Another program's change ahead is seen once reading is ended.
    const int64_t ahead = num + sign * 50;
    ASSERT_EQ(other_->update(ahead / 10, item(ahead).data(), item(ahead, 9, "oth").data()),
              Status::kOk)
        << other_->message();
    store_->end_reading();
    EXPECT_EQ(step(position, forward, &at), num + sign * 40);
    position = at.cols;
    ASSERT_EQ(
        store_->find(kNumKey, forward ? Seek::kAfter : Seek::kBefore, position, 0, &at, r.data()),
        Status::kOk);
    EXPECT_EQ(r, item(ahead, 9, "oth"));
  }
}

TEST_P(StoreReadOn, TheEndIsFoundFromEitherSide) {
  Entry at;
  const std::vector<int64_t> last = position_of(30000), first = position_of(10);
  EXPECT_EQ(step(position_of(29990), true, &at), 30000);
  EXPECT_EQ(step(last, true, &at), 0);
  EXPECT_EQ(step(last, true, &at), 0);
  EXPECT_EQ(step(position_of(20), false, &at), 10);
  EXPECT_EQ(step(first, false, &at), 0);
  // Read whole in both directions: every entry once, in order.
  std::vector<int64_t> nums = walk(*store_, kNumKey);
  ASSERT_EQ(nums.size(), 3000u);
  for (size_t i = 0; i < nums.size(); ++i) ASSERT_EQ(nums[i], static_cast<int64_t>(i + 1) * 10);
  nums = walk(*store_, kNumKey, false);
  ASSERT_EQ(nums.size(), 3000u);
  EXPECT_EQ(nums.front(), 30000);
  EXPECT_EQ(nums.back(), 10);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreReadOn,
                         ::testing::ValuesIn(testing_support::every_store_kind()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace store_test
