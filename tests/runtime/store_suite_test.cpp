// The behaviour every store gives the keyed files, run against each kind of store
// (store_makers.h): opening, making and telling layouts apart; records kept as their exact bytes
// under their numbers; every order and every kind of seek; record numbers reused lowest first;
// duplicates refused with nothing written; changes and deletes refused when the record is gone
// or no longer as it was read; the entries an index is built from and records read by number;
// transactions whole or not at all; settings; reading only; a clean file that verifies clean.
// And several programs on one file, each with a connection of its own: two adds of one key at
// the same moment give one record and one refusal; new record numbers are decided inside each
// write's transaction; a change made from a stale read is refused, never lost; a short lock is
// waited for and a long one reported as busy; a client killed in the middle of a write loses
// nothing that was committed; a moment of reading sees one state while another program writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/files/keyed_file.h"
#include "tests/runtime/store_fixture.h"
#include "tests/support/store_makers.h"

namespace store_test {
namespace {

using runtime::FileDef;
using testing_support::OpenOptions;
using testing_support::StoreKind;
using testing_support::StoreMaker;
using namespace std::chrono_literals;

constexpr int kRecnos = -1, kNumKey = 0, kGroupKey = 1, kGroupIndex = 2;

class StoreSuite : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    maker_ = GetParam().make();
    bool skip = false;
    const std::string why = maker_->prepare(&skip);
    if (skip) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
  }

  // Makes the file empty and opens it as store_.
  void make(const FileDef& def = runtime::testing::items_layout()) {
    std::string detail;
    ASSERT_EQ(maker_->create(def, &detail), 0) << detail;
    reopen(def);
  }
  void reopen(const FileDef& def = runtime::testing::items_layout(), bool read_only = false) {
    store_.reset();
    std::string detail;
    ASSERT_EQ(maker_->open(def, read_only, &store_, &detail), 0) << detail;
  }
  // The rows of the ordering tests, in record number order 1 ... 7.
  void add_rows() {
    const struct {
      int64_t num, group;
    } kRows[] = {{3, 0}, {-5, 2}, {0, -1}, {-1, 2}, {10, -100}, {-99999, 2}, {99999, 0}};
    for (const auto& r : kRows) add(*store_, item(r.num, r.group));
  }

  // The position of the entry of a key value in an order (a store's positions may carry more
  // columns than the value), or a record number's position as it is.
  std::vector<int64_t> position_of(int order, const std::vector<int64_t>& value) {
    if (order < 0) return value;
    Entry at;
    EXPECT_EQ(store_->find(order, Seek::kEqual, value, 0, &at, nullptr), Status::kOk);
    return at.cols;
  }

  std::unique_ptr<StoreMaker> maker_;
  std::unique_ptr<Store> store_;
};

TEST_P(StoreSuite, OpensOnlyAFileOfItsOwnLayout) {
  const FileDef items = runtime::testing::items_layout();
  std::unique_ptr<Store> s;
  std::string detail;
  EXPECT_EQ(maker_->open(items, false, &s, &detail), runtime::kFileNotFound);
  EXPECT_NE(detail.find("ITEMS.DAT"), std::string::npos) << detail;
  make(items);
  add(*store_, item(1));
  store_.reset();

  FileDef longer = items;
  longer.record_length = 13;
  FileDef other_keys = items;
  other_keys.keys.pop_back();
  const struct {
    const char* name;
    FileDef def;
    const char* why;
  } kCases[] = {{"another record length", longer, "record length 13 expected, file has 12"},
                {"other keys", other_keys, "layout differs"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    detail.clear();
    EXPECT_EQ(maker_->open(c.def, false, &s, &detail), runtime::kLayoutDiffers);
    EXPECT_NE(detail.find(c.why), std::string::npos) << detail;
    EXPECT_EQ(s, nullptr);
  }
  // Refused opens changed nothing; making the file again empties it.
  reopen(items);
  EXPECT_EQ(count(*store_), 1);
  make(items);
  EXPECT_EQ(count(*store_), 0);
  EXPECT_EQ(read(*store_, 1), Bytes{});
}

TEST_P(StoreSuite, KeepsEachRecordsExactBytesUnderItsNumber) {
  make();
  Bytes odd = item(7, 1);
  odd[9] = 0x00;  // any byte in a string field: CP437 box corners, a zero
  odd[10] = 0xFF;
  odd[11] = '\'';
  const Bytes plain = item(8, 1, "xyz", -12345);
  EXPECT_EQ(add(*store_, odd), 1);
  EXPECT_EQ(add(*store_, plain), 2);
  reopen();
  EXPECT_EQ(read(*store_, 1), odd);
  EXPECT_EQ(read(*store_, 2), plain);
  EXPECT_EQ(read(*store_, 3), Bytes{});
  EXPECT_EQ(count(*store_), 2);
}

TEST_P(StoreSuite, EveryOrderReadsByValueNegativesFirstTiesByRecordNumber) {
  make();
  add_rows();
  const struct {
    const char* name;
    int order;
    std::vector<int64_t> nums;
  } kCases[] = {
      {"record numbers", kRecnos, {3, -5, 0, -1, 10, -99999, 99999}},
      {"unique key", kNumKey, {-99999, -5, -1, 0, 3, 10, 99999}},
      {"key with duplicates", kGroupKey, {10, 0, 3, 99999, -5, -1, -99999}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(walk(*store_, c.order), c.nums);
    EXPECT_EQ(walk(*store_, c.order, false), std::vector<int64_t>(c.nums.rbegin(), c.nums.rend()));
  }
}

TEST_P(StoreSuite, EveryKindOfSeekFindsItsEntry) {
  make();
  add_rows();
  const struct {
    const char* name;
    int order;
    Seek seek;
    std::vector<int64_t> from;
    int64_t offset;
    Entry found;  // recno 0: none; a position `from` is given by the value of its entry
  } kCases[] = {
      {"first, passing two", kNumKey, Seek::kFirst, {}, 2, {{-1}, 4}},
      {"last, passing one", kNumKey, Seek::kLast, {}, 1, {{10}, 5}},
      {"passing them all", kNumKey, Seek::kFirst, {}, 7, {}},
      {"after, plus one", kNumKey, Seek::kAfter, {0}, 1, {{10}, 5}},
      {"before, minus one", kNumKey, Seek::kBefore, {0}, 1, {{-5}, 2}},
      {"after the last", kNumKey, Seek::kAfter, {99999}, 0, {}},
      {"from", kNumKey, Seek::kFrom, {3}, 0, {{3}, 1}},
      {"at or after, between", kNumKey, Seek::kAtOrAfter, {1}, 0, {{3}, 1}},
      {"at or after, beyond", kNumKey, Seek::kAtOrAfter, {100000}, 0, {}},
      {"at or before, between", kNumKey, Seek::kAtOrBefore, {1}, 0, {{0}, 3}},
      {"at or before, below all", kNumKey, Seek::kAtOrBefore, {-100000}, 0, {}},
      {"equal", kNumKey, Seek::kEqual, {-99999}, 0, {{-99999}, 6}},
      {"equal, none", kNumKey, Seek::kEqual, {4}, 0, {}},
      {"duplicates: the first of a value", kGroupKey, Seek::kEqual, {2}, 0, {{2, 2}, 2}},
      {"duplicates: the last not above", kGroupKey, Seek::kAtOrBefore, {0}, 0, {{0, 7}, 7}},
      {"duplicates: after an entry", kGroupKey, Seek::kAfter, {0, 1}, 0, {{0, 7}, 7}},
      {"duplicates: no value is the start", kGroupKey, Seek::kAtOrAfter, {}, 0, {{-100, 5}, 5}},
      {"record numbers: after", kRecnos, Seek::kAfter, {3}, 0, {{4}, 4}},
      {"record numbers: last", kRecnos, Seek::kLast, {}, 0, {{7}, 7}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const bool at_position = c.seek == Seek::kAfter || c.seek == Seek::kBefore || c.seek == Seek::kFrom;
    const std::vector<int64_t> from = at_position ? position_of(c.order, c.from) : c.from;
    Entry e;
    Bytes r(12);
    const Status st = store_->find(c.order, c.seek, from, c.offset, &e, r.data());
    if (c.found.recno == 0) {
      EXPECT_EQ(st, Status::kNotFound) << store_->message();
      continue;
    }
    ASSERT_EQ(st, Status::kOk) << store_->message();
    EXPECT_EQ(e.cols.size(), static_cast<size_t>(store_->columns(c.order)));
    Entry told = e;  // as the case tells it: the value, and the record number where it must
    told.cols.resize(std::min(told.cols.size(), c.found.cols.size()));
    EXPECT_EQ(told, c.found);
    EXPECT_EQ(r, read(*store_, c.found.recno));
    // Without a record to fill, the entry alone.
    Entry bare;
    EXPECT_EQ(store_->find(c.order, c.seek, from, c.offset, &bare, nullptr), Status::kOk);
    EXPECT_EQ(bare, e);
  }
  // The entries of a key that allows duplicates, and of an index, end in the record number; a
  // unique key's may.
  EXPECT_EQ(store_->columns(kRecnos), 1);
  EXPECT_GE(store_->columns(kNumKey), 1);
  EXPECT_EQ(store_->columns(kGroupKey), 2);
  EXPECT_EQ(store_->columns(kGroupIndex), 3);
  EXPECT_EQ(store_->key_value(kGroupIndex, item(-7, 4).data()), (std::vector<int64_t>{4, -7}));
  Entry e;
  EXPECT_EQ(store_->find(kGroupIndex, Seek::kFirst, {}, 0, &e, nullptr), Status::kFailed);
}

TEST_P(StoreSuite, DeletedNumbersAreReusedLowestFirstAndOnlyWhenReclaiming) {
  for (bool reclaim : {true, false}) {
    SCOPED_TRACE(reclaim ? "reclaim" : "no reclaim");
    const FileDef def = runtime::testing::items_layout(reclaim);
    make(def);
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(add(*store_, item(n * 10)), n);
    for (int64_t r : {4, 2}) EXPECT_EQ(store_->remove(r, item(r * 10).data()), Status::kOk);
    reopen(def);  // the free numbers are kept with the file
    EXPECT_EQ(add(*store_, item(60)), reclaim ? 2 : 6);
    EXPECT_EQ(add(*store_, item(60), Status::kDuplicate), 0);  // a refused add takes no number
    EXPECT_EQ(add(*store_, item(70)), reclaim ? 4 : 7);
    EXPECT_EQ(add(*store_, item(80)), reclaim ? 6 : 8);
    EXPECT_EQ(count(*store_), 6);
  }
}

TEST_P(StoreSuite, DuplicateKeysAreRefusedAndNothingIsWritten) {
  make();
  EXPECT_EQ(add(*store_, item(1, 5, "one")), 1);
  EXPECT_EQ(add(*store_, item(2, 5, "two")), 2);  // GROUP_KEY takes duplicates
  EXPECT_EQ(add(*store_, item(1, 9, "dup"), Status::kDuplicate), 0);
  EXPECT_NE(store_->message().find("ITEMS.DAT"), std::string::npos) << store_->message();
  EXPECT_EQ(store_->update(2, item(2, 5, "two").data(), item(1, 5, "two").data()),
            Status::kDuplicate);
  EXPECT_EQ(read(*store_, 2), item(2, 5, "two"));
  EXPECT_EQ(count(*store_), 2);
  EXPECT_EQ(walk(*store_, kNumKey), (std::vector<int64_t>{1, 2}));
  // A change that keeps its own key value is no duplicate.
  EXPECT_EQ(store_->update(2, item(2, 5, "two").data(), item(2, 6, "TWO").data()), Status::kOk)
      << store_->message();
  EXPECT_EQ(read(*store_, 2), item(2, 6, "TWO"));
}

TEST_P(StoreSuite, AChangeOrDeleteNeedsTheRecordAsItWasRead) {
  make();
  const Bytes was = item(1, 1, "old"), now = item(1, 1, "new");
  add(*store_, was);
  add(*store_, item(2));
  const struct {
    const char* name;
    std::function<Status()> write;
    Status expected;
  } kCases[] = {
      {"change from bytes it no longer holds",
       [&] { return store_->update(1, now.data(), item(1, 2).data()); }, Status::kChanged},
      {"delete of bytes it no longer holds", [&] { return store_->remove(1, now.data()); },
       Status::kChanged},
      {"change of a number never used", [&] { return store_->update(9, was.data(), now.data()); },
       Status::kGone},
      {"delete of a number never used", [&] { return store_->remove(9, was.data()); },
       Status::kGone},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.write(), c.expected);
    EXPECT_NE(store_->message(), "");
    EXPECT_EQ(read(*store_, 1), was);
    EXPECT_EQ(count(*store_), 2);
  }
  EXPECT_EQ(store_->update(1, was.data(), now.data()), Status::kOk) << store_->message();
  EXPECT_EQ(store_->remove(1, was.data()), Status::kChanged);  // the old bytes no longer
  EXPECT_EQ(store_->remove(1, now.data()), Status::kOk) << store_->message();
  EXPECT_EQ(store_->remove(1, now.data()), Status::kGone);
  EXPECT_EQ(store_->update(1, now.data(), was.data()), Status::kGone);
  EXPECT_EQ(count(*store_), 1);
}

TEST_P(StoreSuite, AnIndexIsBuiltFromEntriesAndRecordsReadByNumber) {
  make();
  add_rows();  // NUM 3 -5 0 -1 10 -99999 99999, GROUP 0 2 -1 2 -100 2 0
  ASSERT_EQ(store_->remove(3, item(0, -1).data()), Status::kOk);
  const runtime::KeyComponent group{3, 3, 0}, price{5, 7, 2};
  const struct {
    const char* name;
    std::optional<Window> window;
    bool with_records;
    std::set<std::vector<int64_t>> entries;  // GROUP, NUM, record number
  } kCases[] = {
      {"every record",
       std::nullopt,
       false,
       {{0, 3, 1}, {2, -5, 2}, {2, -1, 4}, {-100, 10, 5}, {2, -99999, 6}, {0, 99999, 7}}},
      {"every record, with the records", std::nullopt, true,
       {{0, 3, 1}, {2, -5, 2}, {2, -1, 4}, {-100, 10, 5}, {2, -99999, 6}, {0, 99999, 7}}},
      {"the records of a window", Window{group, 0, 1}, false, {{0, 3, 1}, {0, 99999, 7}}},
      {"a window, with the records", Window{group, 2, 5}, true,
       {{2, -5, 2}, {2, -1, 4}, {2, -99999, 6}}},
      {"a window that holds none", Window{group, 3, 99}, false, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::set<std::vector<int64_t>> entries;
    std::map<int64_t, Bytes> records;  // each is told while the store reads: compared after
    const Status st = store_->index_entries(
        kGroupIndex, c.window ? &*c.window : nullptr, c.with_records,
        [&](const int64_t* values, int64_t recno, const uint8_t* record) {
          entries.insert({values[0], values[1], recno});
          EXPECT_EQ(record != nullptr, c.with_records);
          if (record != nullptr) records[recno] = Bytes(record, record + 12);
        });
    ASSERT_EQ(st, Status::kOk) << store_->message();
    for (const auto& [recno, bytes] : records) EXPECT_EQ(bytes, read(*store_, recno));
    EXPECT_EQ(records.size(), c.with_records ? c.entries.size() : 0u);
    EXPECT_EQ(entries, c.entries);
  }
  // A window over a value no key holds cannot limit the reading.
  const Window by_price{price, 0, 1};
  EXPECT_EQ(store_->index_entries(kGroupIndex, &by_price, false, [](auto...) {}), Status::kFailed);
  EXPECT_DOUBLE_EQ(store_->window_share(Window{group, -100, 2}), 1.0);
  EXPECT_LT(store_->window_share(Window{group, 0, 1}), 0.1);
  EXPECT_EQ(store_->window_share(Window{group, 3, 99}), 0.0);

  // Records by number, many at once: in ascending order, each with the place it was asked at
  // (a tag in the low bits), numbers without a record passed over.
  const int64_t kAsked[] = {1, 3, 4, 4, 7, 99};
  std::vector<int64_t> numbers;
  for (size_t i = 0; i < std::size(kAsked); ++i) numbers.push_back(kAsked[i] << 3 | int64_t(i));
  std::vector<std::pair<size_t, int64_t>> got;  // place, NUM
  ASSERT_EQ(store_->read_many(numbers.data(), numbers.size(), 3,
                              [&](size_t place, const uint8_t* record) {
                                got.emplace_back(place, num_of(Bytes(record, record + 12)));
                              }),
            Status::kOk)
      << store_->message();
  EXPECT_EQ(got, (std::vector<std::pair<size_t, int64_t>>{{0, 3}, {2, -1}, {3, -1}, {4, 99999}}));
  EXPECT_EQ(count(*store_), 6);
}

TEST_P(StoreSuite, ATransactionHappensWholeOrNotAtAll) {
  make();
  add(*store_, item(1));
  EXPECT_FALSE(store_->in_transaction());
  ASSERT_EQ(store_->begin(), Status::kOk) << store_->message();
  EXPECT_TRUE(store_->in_transaction());
  EXPECT_EQ(add(*store_, item(2)), 2);
  EXPECT_EQ(store_->remove(1, item(1).data()), Status::kOk);
  EXPECT_EQ(count(*store_), 1);  // the transaction sees its own steps
  ASSERT_EQ(store_->rollback(), Status::kOk);
  store_->forget_cache();
  EXPECT_FALSE(store_->in_transaction());
  EXPECT_EQ(walk(*store_, kNumKey), std::vector<int64_t>{1});
  EXPECT_EQ(count(*store_), 1);

  // A refused step writes nothing and the steps around it stay.
  ASSERT_EQ(store_->begin(), Status::kOk);
  EXPECT_EQ(add(*store_, item(2)), 2);  // the number the rolled-back add had
  EXPECT_EQ(add(*store_, item(1), Status::kDuplicate), 0);
  EXPECT_EQ(store_->update(1, item(9).data(), item(1, 1).data()), Status::kChanged);
  EXPECT_EQ(add(*store_, item(3)), 3);
  ASSERT_EQ(store_->commit(), Status::kOk) << store_->message();
  reopen();
  EXPECT_EQ(walk(*store_, kNumKey), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(count(*store_), 3);
  EXPECT_EQ(store_->commit(), Status::kFailed);  // none open
}

TEST_P(StoreSuite, SettingsAreKeptWithTheFile) {
  make();
  add(*store_, item(1));
  std::optional<std::string> value = "x";
  EXPECT_EQ(store_->setting("date-window", &value), Status::kOk);
  EXPECT_EQ(value, std::nullopt);
  EXPECT_EQ(store_->put_setting("date-window", "1950"), Status::kOk) << store_->message();
  EXPECT_EQ(store_->put_setting("date-window", "1960"), Status::kOk);
  EXPECT_EQ(store_->put_setting("other", "it's; a value"), Status::kOk);
  EXPECT_EQ(store_->remove_setting("never-kept"), Status::kOk);
  // A setting never meets what the store keeps of the file itself.
  EXPECT_EQ(store_->put_setting("record_length", "99"), Status::kOk);
  EXPECT_EQ(store_->put_setting("layout", ""), Status::kOk);
  reopen(runtime::testing::items_layout(), /*read_only=*/true);
  EXPECT_EQ(store_->setting("date-window", &value), Status::kOk);
  EXPECT_EQ(value, "1960");
  EXPECT_EQ(store_->setting("other", &value), Status::kOk);
  EXPECT_EQ(value, "it's; a value");
  EXPECT_EQ(store_->put_setting("date-window", "1970"), Status::kDenied);
  reopen();
  EXPECT_EQ(store_->remove_setting("date-window"), Status::kOk);
  EXPECT_EQ(store_->setting("date-window", &value), Status::kOk);
  EXPECT_EQ(value, std::nullopt);
  EXPECT_EQ(count(*store_), 1);  // settings are no records
  EXPECT_EQ(walk(*store_, kRecnos), std::vector<int64_t>{1});
}

TEST_P(StoreSuite, OpenedForReadingOnlyItWritesNothing) {
  make();
  add(*store_, item(1, 1));
  reopen(runtime::testing::items_layout(), /*read_only=*/true);
  const Bytes was = item(1, 1);
  int64_t recno = 0;
  const struct {
    const char* name;
    std::function<Status()> write;
  } kCases[] = {
      {"insert", [&] { return store_->insert(item(2).data(), &recno); }},
      {"update", [&] { return store_->update(1, was.data(), item(1, 2).data()); }},
      {"remove", [&] { return store_->remove(1, was.data()); }},
      {"bulk work", [&] { return store_->begin(); }},
      {"remove a setting", [&] { return store_->remove_setting("x"); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.write(), Status::kDenied);
    EXPECT_NE(store_->message(), "");
  }
  EXPECT_EQ(walk(*store_, kNumKey), std::vector<int64_t>{1});
  EXPECT_EQ(read(*store_, 1), was);
  EXPECT_FALSE(store_->in_transaction());
}

TEST_P(StoreSuite, ACleanFileVerifiesCleanAndShowsEveryRecord) {
  make();
  for (int n = 1; n <= 30; ++n) add(*store_, item(n, n % 4));
  for (int64_t r : {3, 17}) EXPECT_EQ(store_->remove(r, item(r, r % 4).data()), Status::kOk);
  std::vector<std::string> problems;
  std::vector<int64_t> seen;
  int64_t last_done = -1, last_total = -1;
  const Status st = store_->verify([&](const std::string& line) { problems.push_back(line); },
                                   [&](int64_t recno, const uint8_t* record) {
                                     seen.push_back(recno);
                                     EXPECT_EQ(Bytes(record, record + 12), item(recno, recno % 4));
                                   },
                                   [&](int64_t done, int64_t total) {
                                     last_done = done;
                                     last_total = total;
                                   });
  ASSERT_EQ(st, Status::kOk) << store_->message();
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_EQ(seen.size(), 28u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(last_done, last_total);
  EXPECT_FALSE(store_->in_transaction());
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreSuite,
                         ::testing::ValuesIn(testing_support::every_store_kind()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace store_test
