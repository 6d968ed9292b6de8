// Bulk work on every kind of store, as an import or a purge does it: a transaction begun with the
// bulk hint, thousands of adds among a few changes and deletes. A store may send the adds in
// large pieces (the PostgreSQL store holds them back and sends them together), but each add is
// answered at once exactly as one add at a time would be: the number it takes (free numbers
// lowest first), a duplicate of a stored record, of an earlier add or of a changed record
// refused; reads in between see every add; the commit keeps it all and a rollback nothing. On a
// server the adds held back may still be refused when they are sent: the commit then fails, and
// nothing of the bulk work stays.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/files/keyed_file.h"
#include "runtime/pg/pg_connection.h"
#include "tests/runtime/store_fixture.h"
#include "tests/support/store_makers.h"

namespace store_test {
namespace {

using runtime::FileDef;
using testing_support::StoreKind;
using testing_support::StoreMaker;

constexpr int kNumKey = 0;
// More adds than a store sends in one piece and than it looks up one by one (and fewer than
// walk reads).
constexpr int64_t kMany = 9000;

class StoreBulk : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    maker_ = GetParam().make();
    bool skip = false;
    const std::string why = maker_->prepare(&skip);
    if (skip) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
  }
  void make(const FileDef& def) {
    std::string detail;
    ASSERT_EQ(maker_->create(def, &detail), 0) << detail;
    reopen(def);
  }
  void reopen(const FileDef& def) {
    store_.reset();
    std::string detail;
    ASSERT_EQ(maker_->open(def, false, &store_, &detail), 0) << detail;
  }
  void begin_bulk() {
    ASSERT_EQ(store_->begin(), Status::kOk) << store_->message();
    store_->bulk_hint(true);
  }
  std::vector<std::string> problems() {
    std::vector<std::string> found;
    EXPECT_EQ(store_->verify([&](const std::string& line) { found.push_back(line); }, {}, {}),
              Status::kOk)
        << store_->message();
    return found;
  }

  std::unique_ptr<StoreMaker> maker_;
  std::unique_ptr<Store> store_;
};

TEST_P(StoreBulk, EveryAddIsAnsweredAsOneAddAtATimeWouldBe) {
  for (bool reclaim : {true, false}) {
    SCOPED_TRACE(reclaim ? "reclaim" : "no reclaim");
    const FileDef def = runtime::testing::items_layout(reclaim);
    make(def);
    for (int n = 1; n <= 5; ++n) add(*store_, item(n * 10));
    for (int64_t r : {4, 2}) ASSERT_EQ(store_->remove(r, item(r * 10).data()), Status::kOk);

    begin_bulk();
    EXPECT_EQ(add(*store_, item(60)), reclaim ? 2 : 6);
    EXPECT_EQ(add(*store_, item(60), Status::kDuplicate), 0);  // an earlier add of the work
    EXPECT_EQ(add(*store_, item(30), Status::kDuplicate), 0);  // a stored record
    EXPECT_EQ(add(*store_, item(70)), reclaim ? 4 : 7);
    int64_t expected = reclaim ? 6 : 8;
    for (int64_t n = 0; n < kMany; ++n) {
      const int64_t recno = add(*store_, item(100 + n, n % 7));
      ASSERT_EQ(recno, expected++) << n;
    }
    EXPECT_EQ(add(*store_, item(105), Status::kDuplicate), 0);         // sent long ago
    EXPECT_EQ(add(*store_, item(99 + kMany), Status::kDuplicate), 0);  // the last add
    EXPECT_EQ(add(*store_, item(50), Status::kDuplicate), 0);
    // Reads in the middle see every add.
    EXPECT_EQ(count(*store_), 5 + kMany);
    EXPECT_EQ(read(*store_, expected - 1), item(99 + kMany, (kMany - 1) % 7));
    // A delete frees its number for the next add; a change gives its key a value no add had.
    ASSERT_EQ(store_->remove(1, item(10).data()), Status::kOk) << store_->message();
    EXPECT_EQ(add(*store_, item(11)), reclaim ? 1 : expected++);
    ASSERT_EQ(store_->update(3, item(30).data(), item(31).data()), Status::kOk)
        << store_->message();
    EXPECT_EQ(add(*store_, item(31), Status::kDuplicate), 0);
    EXPECT_EQ(add(*store_, item(30)), expected++);  // its old value is free again
    store_->bulk_hint(false);
    ASSERT_EQ(store_->commit(), Status::kOk) << store_->message();

    reopen(def);
    EXPECT_EQ(count(*store_), 6 + kMany);
    const std::vector<int64_t> nums = walk(*store_, kNumKey);
    ASSERT_EQ(nums.size(), static_cast<size_t>(6 + kMany));
    EXPECT_EQ(std::vector<int64_t>(nums.begin(), nums.begin() + 7),
              (std::vector<int64_t>{11, 30, 31, 50, 60, 70, 100}));
    EXPECT_EQ(problems(), std::vector<std::string>{});
    // The numbers go on where the bulk work left them.
    EXPECT_EQ(add(*store_, item(99998)), expected);
  }
}

TEST_P(StoreBulk, ARollbackLeavesTheFileAsItWas) {
  const FileDef def = runtime::testing::items_layout();
  make(def);
  add(*store_, item(1));
  begin_bulk();
  for (int64_t n = 0; n < kMany; ++n) ASSERT_EQ(add(*store_, item(100 + n)), 2 + n);
  EXPECT_EQ(count(*store_), 1 + kMany);
  ASSERT_EQ(store_->rollback(), Status::kOk) << store_->message();
  store_->bulk_hint(false);
  store_->forget_cache();
  EXPECT_EQ(count(*store_), 1);
  EXPECT_EQ(walk(*store_, kNumKey), std::vector<int64_t>{1});
  EXPECT_EQ(add(*store_, item(100)), 2);
  reopen(def);
  EXPECT_EQ(walk(*store_, kNumKey), (std::vector<int64_t>{1, 100}));
  EXPECT_EQ(problems(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreBulk,
                         ::testing::ValuesIn(testing_support::every_store_kind()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param.name);
                         });

// On a server the adds held back may still be refused when they are sent (here by a trigger of
// the database's owner, as a full disk would): the commit fails saying so, and nothing of the
// bulk work stays.
TEST(PgStoreBulk, AddsTheServerRefusesWhenTheyAreSentFailTheCommitAndNothingStays) {
  testing_support::PgStoreMaker maker;
  bool skip = false;
  const std::string why = maker.prepare(&skip);
  if (skip) GTEST_SKIP() << why;
  ASSERT_EQ(why, "");
  const FileDef def = runtime::testing::items_layout();
  std::string detail;
  ASSERT_EQ(maker.create(def, &detail), 0) << detail;
  std::unique_ptr<Store> mine;
  ASSERT_EQ(maker.open(def, false, &mine, &detail), 0) << detail;
  add(*mine, item(1));
  add(*mine, item(2));
  std::unique_ptr<runtime::pg::Connection> owner =
      runtime::pg::Connection::connect(maker.uri(), &detail);
  ASSERT_NE(owner, nullptr) << detail;
  ASSERT_TRUE(owner
                  ->run("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                        " IF NEW.recno = 4 THEN RAISE EXCEPTION 'disk full'; END IF;"
                        " RETURN NEW; END $$;"
                        "CREATE TRIGGER refuse BEFORE INSERT ON \"ITEMS.DAT\".records"
                        " FOR EACH ROW EXECUTE FUNCTION refuse()")
                  .ok());

  ASSERT_EQ(mine->begin(), Status::kOk);
  mine->bulk_hint(true);
  EXPECT_EQ(add(*mine, item(500)), 3);
  EXPECT_EQ(add(*mine, item(501)), 4);  // answered at once, refused when it is sent
  EXPECT_EQ(add(*mine, item(502)), 5);
  mine->bulk_hint(false);
  EXPECT_EQ(mine->commit(), Status::kFailed);
  EXPECT_NE(mine->message().find("disk full"), std::string::npos) << mine->message();
  EXPECT_NE(mine->message().find("nothing of the bulk work stays"), std::string::npos)
      << mine->message();
  EXPECT_FALSE(mine->in_transaction());
  mine->forget_cache();
  EXPECT_EQ(walk(*mine, kNumKey), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(count(*mine), 2);
  EXPECT_EQ(add(*mine, item(500)), 3);  // the numbers as before the bulk work
}

}  // namespace
}  // namespace store_test
