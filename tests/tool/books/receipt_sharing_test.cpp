// Receipts with a second program at the same time, on both stores: an attach while another
// program holds RECEIPTS.DAT for a moment waits and goes in, one held for longer than the wait
// says that the books are in use and attaches nothing; and the real tool killed at any moment
// of an attach of two files leaves both attached or neither, the books sound.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "data/dates.h"
#include "data/receipts.h"
#include "tests/tool/store_books_fixture.h"

namespace tool_test {
namespace {

using namespace std::chrono_literals;
using testing_support::StoreKind;

class SharedReceipts : public StoreBooksTest<> {
 protected:
  void SetUp() override {
    StoreBooksTest::SetUp();
    if (stopped()) return;
    ASSERT_EQ(run({"config", "date-window", "1950"}).status, 0);
    for (const auto& [table, csv] : {std::pair{"types", "code,description\n2,Card\n"},
                                     std::pair{"accounts", "number,description\n100,Office\n"},
                                     std::pair{"transactions",
                                               "date,type,account,reference,amount,description\n"
                                               "2026-12-04,2,100,1,45.67,Staples\n"}}) {
      write_file(std::string(table) + ".csv", csv);
      ASSERT_EQ(run({"import", table, std::string(table) + ".csv"}).status, 0);
    }
  }
  void TearDown() override {
    runtime::set_lock_wait(runtime::store::kDefaultLockWaitMs);
    ToolTest::TearDown();
  }
  Outcome add(const std::string& file) {
    return run({"receipt", "add", file, "--date", "2026-12-04", "--type", "2", "--account", "100"});
  }
  // The lines of receipt list before its summary.
  int64_t receipts() {
    const Outcome r = run({"receipt", "list"});
    EXPECT_EQ(r.status, 0) << r.err;
    return std::count(r.out.begin(), r.out.end(), '\n') - 1;
  }
  // Another program holds RECEIPTS.DAT for writing (bulk work) for `held`.
  std::future<bool> other_holds_the_receipts(std::chrono::milliseconds held) {
    auto holding = std::make_shared<std::promise<void>>();
    std::future<void> ready = holding->get_future();
    std::future<bool> done = std::async(std::launch::async, [this, held, holding] {
      std::unique_ptr<runtime::store::Store> s;
      std::string detail;
      const bool began = maker_->open(data::receipts_layout(), false, &s, &detail) == 0 &&
                         s->begin() == runtime::store::Status::kOk;
      holding->set_value();
      if (!began) return false;
      std::this_thread::sleep_for(held);
      return s->rollback() == runtime::store::Status::kOk;
    });
    ready.wait();
    return done;
  }
};

TEST_P(SharedReceipts, AnAttachWhileAnotherProgramHoldsTheReceiptsWaitsOrSaysSo) {
  write_file("first.pdf", "first");
  ASSERT_EQ(add("first.pdf").status, 0);  // RECEIPTS.DAT is there
  write_file("second.pdf", "second");
  std::future<bool> held = other_holds_the_receipts(700ms);
  Outcome r = add("second.pdf");
  EXPECT_TRUE(held.get());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(receipts(), 2);

  write_file("third.pdf", "third");
  runtime::set_lock_wait(300);
  held = other_holds_the_receipts(1500ms);
  r = add("third.pdf");
  EXPECT_TRUE(held.get());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("FILE IN USE BY ANOTHER PROGRAM"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing attached"), std::string::npos) << r.err;
  EXPECT_EQ(receipts(), 2);
  r = add("third.pdf");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(receipts(), 3);
}

TEST_P(SharedReceipts, AnAttachKilledAtAnyMomentLeavesBothFilesOrNeither) {
  write_file("large.pdf", std::string(20 * 1024 * 1024, 'L'));
  write_file("small.pdf", "small");
  for (int delay_ms : {0, 30, 80, 150, 300, 600}) {
    SCOPED_TRACE(delay_ms);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) {
        ::_exit(126);
      }
      ::alarm(60);
      ::execl(EXPENSE_TOOL_BINARY, EXPENSE_TOOL_BINARY, "receipt", "add", "large.pdf", "small.pdf",
              "--date", "2026-12-04", "--type", "2", "--account", "100", "--dir", dir_.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const int64_t n = receipts();
    EXPECT_TRUE(n == 0 || n == 2) << n << " receipts";
    const Outcome checked = run({"check"});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    if (n == 2) break;  // attached whole: the later runs would find both attached already
  }
  // Whatever was cut short, an attach goes in afterwards.
  const Outcome r = add("small.pdf");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GE(receipts(), 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, SharedReceipts,
                         ::testing::ValuesIn(testing_support::store_kinds()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tool_test
