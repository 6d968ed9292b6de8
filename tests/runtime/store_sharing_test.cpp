// Several programs on one file, each with a connection of its own, on every kind of store: two
// adds of one key at the same moment give one record and one refusal; new record numbers are
// decided inside each write's transaction; a change made from a stale read is refused, never
// lost; a short lock is waited for and a long one reported as busy; a client killed in the
// middle of a write loses nothing that was committed; a moment of reading sees one state while
// another program writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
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

constexpr int kNumKey = 0, kGroupIndex = 2;

class SharedStore : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    maker_ = GetParam().make();
    bool skip = false;
    const std::string why = maker_->prepare(&skip);
    if (skip) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    std::string detail;
    ASSERT_EQ(maker_->create(def_, &detail), 0) << detail;
    first_ = open();
    second_ = open();
    ASSERT_NE(first_, nullptr);
    ASSERT_NE(second_, nullptr);
  }

  // Another program's connection to the file.
  std::unique_ptr<Store> open(OpenOptions options = {}) {
    std::unique_ptr<Store> s;
    std::string detail;
    EXPECT_EQ(maker_->open(def_, options, &s, &detail), 0) << detail;
    return s;
  }
  std::vector<std::string> problems(Store& s) {
    std::vector<std::string> lines;
    EXPECT_EQ(s.verify([&](const std::string& l) { lines.push_back(l); }, {}, {}), Status::kOk)
        << s.message();
    return lines;
  }

  FileDef def_ = runtime::testing::items_layout();
  std::unique_ptr<StoreMaker> maker_;
  std::unique_ptr<Store> first_, second_;
};

TEST_P(SharedStore, TwoAddsOfOneKeyAtOnceGiveOneRecordAndOneRefusal) {
  const struct {
    const char* name;
    bool first_commits;
    Status second_gets;
  } kCases[] = {{"the first commits", true, Status::kDuplicate},
                {"the first rolls back", false, Status::kOk}};
  int64_t key = 100;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ++key;
    ASSERT_EQ(first_->begin(), Status::kOk);
    add(*first_, item(key));
    // The second add waits for the first program's outcome, then follows it.
    auto second = std::async(std::launch::async, [&] {
      int64_t recno = 0;
      return second_->insert(item(key, 1).data(), &recno);
    });
    EXPECT_EQ(second.wait_for(300ms), std::future_status::timeout);
    ASSERT_EQ(c.first_commits ? first_->commit() : first_->rollback(), Status::kOk);
    EXPECT_EQ(second.get(), c.second_gets) << second_->message();
    Entry e;
    Bytes r(12);
    ASSERT_EQ(first_->find(kNumKey, Seek::kEqual, {key}, 0, &e, r.data()), Status::kOk);
    EXPECT_EQ(r, item(key, c.first_commits ? 0 : 1));
  }
  EXPECT_EQ(count(*first_), 2);
  EXPECT_EQ(count(*second_), 2);
  EXPECT_EQ(problems(*first_), std::vector<std::string>{});
}

TEST_P(SharedStore, NewNumbersAreDecidedInsideEachWrite) {
  // Adds from two programs in turn: neither remembers a number, none is given twice, and the
  // count each keeps with the file counts the other's adds too.
  std::set<int64_t> numbers;
  for (int i = 1; i <= 10; ++i) numbers.insert(add(i % 2 ? *first_ : *second_, item(i)));
  EXPECT_EQ(numbers, (std::set<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  for (int64_t r : {3, 5}) ASSERT_EQ(second_->remove(r, item(r).data()), Status::kOk);
  EXPECT_EQ(count(*first_), 8);

  // An add while another program's transaction has taken the lowest free number waits for
  // that transaction, then takes the lowest number free after it: the same one when it was
  // rolled back, another one when it was committed (free are 3 and 5, then 5 alone).
  const struct {
    const char* name;
    bool commit;
    int64_t first_gets, second_gets;
  } kCases[] = {{"rolled back", false, 3, 3}, {"committed", true, 5, 11}};
  int64_t key = 10;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(first_->begin(), Status::kOk);
    EXPECT_EQ(add(*first_, item(++key)), c.first_gets);
    const int64_t other_key = ++key;
    auto other = std::async(std::launch::async, [&] { return add(*second_, item(other_key)); });
    EXPECT_EQ(other.wait_for(300ms), std::future_status::timeout);
    ASSERT_EQ(c.commit ? first_->commit() : first_->rollback(), Status::kOk);
    EXPECT_EQ(other.get(), c.second_gets);
  }
  EXPECT_EQ(add(*first_, item(20)), 12);
  EXPECT_EQ(count(*first_), 12);
  EXPECT_EQ(count(*second_), 12);
  EXPECT_EQ(problems(*second_), std::vector<std::string>{});
}

TEST_P(SharedStore, AChangeFromAStaleReadIsRefusedNeverLost) {
  const Bytes read_by_both = item(1, 0, "abc");
  add(*first_, read_by_both);
  add(*first_, item(2));
  ASSERT_EQ(first_->update(1, read_by_both.data(), item(1, 0, "one").data()), Status::kOk);
  EXPECT_EQ(second_->update(1, read_by_both.data(), item(1, 0, "two").data()), Status::kChanged);
  EXPECT_NE(second_->message().find("changed by another user"), std::string::npos)
      << second_->message();
  EXPECT_EQ(second_->remove(1, read_by_both.data()), Status::kChanged);
  EXPECT_EQ(read(*second_, 1), item(1, 0, "one"));  // the first program's change stands
  // Read again, the second program's change goes through.
  ASSERT_EQ(second_->update(1, item(1, 0, "one").data(), item(1, 0, "two").data()), Status::kOk);
  ASSERT_EQ(first_->remove(2, item(2).data()), Status::kOk);
  EXPECT_EQ(second_->update(2, item(2).data(), item(2, 1).data()), Status::kGone);
  EXPECT_NE(second_->message().find("no longer there"), std::string::npos) << second_->message();
  EXPECT_EQ(second_->remove(2, item(2).data()), Status::kGone);
  EXPECT_EQ(read(*first_, 1), item(1, 0, "two"));
  EXPECT_EQ(count(*second_), 1);
  EXPECT_EQ(count(*first_), 1);
  // The code and text of the refusal of a stale change, and of a change of a record gone.
  EXPECT_EQ(runtime::error_text(runtime::kRecordChanged), "RECORD CHANGED BY ANOTHER USER");
  EXPECT_EQ(runtime::error_text(runtime::kRecordNotAvailable), "RECORD NOT AVAILABLE");
}

TEST_P(SharedStore, AShortLockIsWaitedForALongOneIsBusy) {
  const struct {
    const char* name;
    int lock_wait_ms;
    Status outcome;
  } kCases[] = {{"a lock shorter than the wait", 5000, Status::kOk},
                {"a lock longer than the wait", 200, Status::kBusy}};
  int64_t key = 10;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    OpenOptions options;
    options.lock_wait_ms = c.lock_wait_ms;
    std::unique_ptr<Store> other = open(options);
    ASSERT_EQ(first_->begin(), Status::kOk);  // bulk work holding the file
    add(*first_, item(++key));
    auto write = std::async(std::launch::async, [&] {
      int64_t recno = 0;
      return other->insert(item(key + 100).data(), &recno);
    });
    std::this_thread::sleep_for(600ms);
    ASSERT_EQ(first_->commit(), Status::kOk);
    const Status st = write.get();
    EXPECT_EQ(st, c.outcome) << other->message();
    if (st == Status::kBusy) {
      EXPECT_NE(other->message().find("in use by another program"), std::string::npos)
          << other->message();
      EXPECT_NE(other->message().find("0.2 seconds"), std::string::npos) << other->message();
      Entry e;
      EXPECT_EQ(first_->find(kNumKey, Seek::kEqual, {key + 100}, 0, &e, nullptr),
                Status::kNotFound);
    }
  }
  // Bulk work that cannot begin for another program's lock begins nothing.
  OpenOptions hasty;
  hasty.lock_wait_ms = 200;
  std::unique_ptr<Store> other = open(hasty);
  ASSERT_EQ(first_->begin(), Status::kOk);
  add(*first_, item(50));
  auto bulk = std::async(std::launch::async, [&] {
    Status st = other->begin();  // a store may wait here already, or at its first step
    int64_t recno = 0;
    if (st == Status::kOk) st = other->insert(item(51).data(), &recno);
    if (other->in_transaction()) other->rollback();
    return st;
  });
  EXPECT_EQ(bulk.get(), Status::kBusy) << other->message();
  ASSERT_EQ(first_->commit(), Status::kOk);
  EXPECT_EQ(count(*other), 4);  // 11, 111 and 12 of the cases, and 50
  EXPECT_EQ(problems(*first_), std::vector<std::string>{});
}

TEST_P(SharedStore, AClientKilledInTheMiddleOfAWriteLosesNothingCommitted) {
  if (!maker_->shared_between_processes()) GTEST_SKIP() << "the files live in this process alone";
  for (int n = 1; n <= 3; ++n) add(*first_, item(n));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Another program: commits two adds and a delete, then dies halfway through bulk work.
    std::unique_ptr<Store> s;
    std::string detail;
    if (maker_->open(def_, false, &s, &detail) != 0) ::_exit(1);
    int64_t recno = 0;
    bool ok = s->insert(item(4).data(), &recno) == Status::kOk &&
              s->insert(item(5).data(), &recno) == Status::kOk &&
              s->remove(2, item(2).data()) == Status::kOk && s->begin() == Status::kOk;
    for (int n = 6; ok && n <= 40; ++n) ok = s->insert(item(n).data(), &recno) == Status::kOk;
    ok = ok && s->remove(1, item(1).data()) == Status::kOk;
    const char answer = ok ? 'y' : 'n';
    if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  ::close(ready[1]);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(answer, 'y');
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);

  // What was committed is there; nothing of the bulk work is; no lock of it is left (a write
  // waits at most until the server sees the dead client's connection closed).
  EXPECT_EQ(walk(*first_, kNumKey), (std::vector<int64_t>{1, 3, 4, 5}));
  EXPECT_EQ(count(*first_), 4);
  EXPECT_EQ(add(*second_, item(50)), 2);  // the free number the dead bulk work had taken
  EXPECT_EQ(add(*second_, item(51)), 6);  // and the numbers it had drawn
  ASSERT_EQ(first_->remove(1, item(1).data()), Status::kOk);
  EXPECT_EQ(problems(*first_), std::vector<std::string>{});
}

TEST_P(SharedStore, AMomentOfReadingSeesOneStateWhileAnotherProgramWrites) {
  for (int n = 1; n <= 4; ++n) add(*first_, item(n, n % 2));
  ASSERT_EQ(first_->begin_read(), Status::kOk) << first_->message();
  add(*second_, item(5, 1));
  ASSERT_EQ(second_->update(1, item(1, 1).data(), item(1, 1, "new").data()), Status::kOk);
  ASSERT_EQ(second_->remove(2, item(2, 0).data()), Status::kOk);
  // Every kind of read of the first program sees the file as it was when its moment began.
  const auto numbers_read = [&] {
    std::set<int64_t> seen;
    const int64_t asked[] = {1 << 1, 2 << 1, 5 << 1};
    EXPECT_EQ(first_->read_many(asked, 3, 1,
                                [&](size_t place, const uint8_t*) { seen.insert(asked[place] >> 1); }),
              Status::kOk);
    return seen;
  };
  const auto indexed = [&] {
    std::set<int64_t> seen;
    EXPECT_EQ(first_->index_entries(kGroupIndex, nullptr, false,
                                    [&](const int64_t*, int64_t recno, const uint8_t*) {
                                      seen.insert(recno);
                                    }),
              Status::kOk);
    return seen;
  };
  EXPECT_EQ(walk(*first_, kNumKey), (std::vector<int64_t>{1, 2, 3, 4}));
  EXPECT_EQ(read(*first_, 1), item(1, 1));
  EXPECT_EQ(count(*first_), 4);
  EXPECT_EQ(numbers_read(), (std::set<int64_t>{1, 2}));
  EXPECT_EQ(indexed(), (std::set<int64_t>{1, 2, 3, 4}));
  first_->end_read();
  EXPECT_EQ(walk(*first_, kNumKey), (std::vector<int64_t>{1, 3, 4, 5}));
  EXPECT_EQ(read(*first_, 1), item(1, 1, "new"));
  EXPECT_EQ(count(*first_), 4);
  EXPECT_EQ(numbers_read(), (std::set<int64_t>{1, 5}));

  // A write of the reader ends its moment first, and is decided on the file as it is now: the
  // other program took the free number 2 meanwhile.
  ASSERT_EQ(first_->begin_read(), Status::kOk);
  EXPECT_EQ(count(*first_), 4);
  EXPECT_EQ(add(*second_, item(6)), 2);
  EXPECT_EQ(add(*first_, item(7)), 6);
  EXPECT_EQ(count(*first_), 6);
  EXPECT_EQ(problems(*first_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Stores, SharedStore,
                         ::testing::ValuesIn(testing_support::every_store_kind()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace store_test
