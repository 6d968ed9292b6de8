// A report reads one moment of the books on every kind of store: another program that changes
// an amount, deletes a transaction, adds one and renames an account while the report prints
// changes nothing in it (its lines and totals agree with each other and with the books as they
// were when it began); the next report shows all of it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/books.h"
#include "data/dates.h"
#include "data/records.h"
#include "reports/expense_procedures.h"
#include "reports/journal_report.h"
#include "runtime/core/platform.h"
#include "runtime/files/keyed_file.h"
#include "runtime/print/print_job.h"
#include "runtime/record/fields.h"
#include "tests/support/program_test.h"
#include "tests/support/store_makers.h"

namespace {

using testing_support::StoreKind;

// A printer that runs a piece of work once, when it is first sent bytes holding a text.
class WatchingPrinter : public testing_support::FakePrinter {
 public:
  void when_sent(std::string text, std::function<void()> work) {
    text_ = std::move(text);
    work_ = std::move(work);
    ran_ = false;
  }
  bool ran() const { return ran_; }
  bool write(std::string_view bytes, std::string* cause) override {
    if (work_ && bytes.find(text_) != std::string_view::npos) {
      std::function<void()> work = std::move(work_);
      work_ = nullptr;
      ran_ = true;
      work();
    }
    return FakePrinter::write(bytes, cause);
  }

 private:
  std::string text_;
  std::function<void()> work_;
  bool ran_ = false;
};

class ReportMoment : public testing_support::ProgramTest,
                     public ::testing::WithParamInterface<StoreKind> {
 protected:
  void SetUp() override {
    maker_ = GetParam().make();
    bool skip = false;
    const std::string why = maker_->prepare(&skip);
    if (skip) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    ProgramTest::SetUp();
    runtime::install(runtime::Platform{&terminal_, &clock_, &printer_, &exit_});
    runtime::set_device_error_handler(&runtime::device_error);
  }
  void TearDown() override {
    others_.clear();
    data::close_books();
    ProgramTest::TearDown();
  }

  // The books made afresh: two accounts, a type and forty transactions of 1995, alternately of
  // account 1 and 2.
  void make_books() {
    others_.clear();
    data::close_books();
    data::place_books(maker_->location());
    for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) {
      runtime::create(*f);
      ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    }
    for (int a = 1; a <= 2; ++a) {
      runtime::clear(ACC::FILE);
      ACC::ACCT_NUMBER.set_scaled(a);
      ACC::ACCT_DESC = "Account " + std::to_string(a);
      runtime::add(ACC::FILE);
    }
    runtime::clear(TYP::FILE);
    TYP::KEY.set_scaled(1);
    TYP::DESCRIPTION = "Cash";
    runtime::add(TYP::FILE);
    for (int n = 1; n <= 40; ++n) add_transaction(n, 1 + n % 2, 100 * n);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    WRK::FROM_DATE.set_scaled(data::day_number(1995, 1, 1));
    WRK::TO_DATE.set_scaled(data::day_number(1995, 12, 31));
  }

  static void add_transaction(int n, int account, int64_t cents) {
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(data::day_number(1995, 1, 1) + n);
    TRA::TYPE.set_scaled(1);
    TRA::ACCOUNT.set_scaled(account);
    TRA::REFERENCE.set_scaled(n);
    TRA::AMOUNT.set_scaled(cents);
    TRA::DESC = "Payee " + std::to_string(n);
    runtime::add(TRA::FILE);
  }

  // Another program's file of the books.
  runtime::KeyedFile& other(runtime::KeyedFile& like) {
    others_.push_back(std::make_unique<runtime::KeyedFile>(like.definition()));
    others_.back()->set_location(maker_->location());
    return *others_.back();
  }

  // Another program writes to the books: it doubles transaction 40's amount and deletes 38 (both
  // of account 1, printed first), adds 41 to account 2 and renames account 2.
  void other_program_writes() {
    runtime::KeyedFile& t = other(TRA::FILE);
    const auto field = [&](const runtime::DecimalField& f) {
      return runtime::DecimalField(t.buffer(), f.offset(), f.integer_digits(), f.decimals());
    };
    runtime::set(t);
    for (runtime::next(t); runtime::errorcode() == 0; runtime::next(t)) {
      const int64_t reference = field(TRA::REFERENCE).scaled();
      if (reference == 40) {
        field(TRA::AMOUNT).set_scaled(8000);
        runtime::put(t);
        ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
      } else if (reference == 38) {
        runtime::erase(t);
        ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
      }
    }
    runtime::clear(t);
    field(TRA::DATE).set_scaled(data::day_number(1995, 1, 1) + 41);
    field(TRA::TYPE).set_scaled(1);
    field(TRA::ACCOUNT).set_scaled(2);
    field(TRA::REFERENCE).set_scaled(41);
    field(TRA::AMOUNT).set_scaled(4100);
    runtime::StringField(t.buffer(), TRA::DESC.offset(), TRA::DESC.width()) = "Payee 41";
    runtime::add(t);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    runtime::KeyedFile& a = other(ACC::FILE);
    runtime::DecimalField number(a.buffer(), ACC::ACCT_NUMBER.offset(), 5, 0);
    number.set_scaled(2);
    runtime::Key key(a, 0);
    runtime::get(a, key);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    runtime::StringField(a.buffer(), ACC::ACCT_DESC.offset(), ACC::ACCT_DESC.width()) = "Renamed";
    runtime::put(a);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
  }

  std::string run(void (*procedure)()) {
    const size_t jobs = printer_.jobs().size();
    procedure();
    EXPECT_EQ(printer_.jobs().size(), jobs + 1);
    return printer_.jobs().empty() ? "" : printer_.jobs().back();
  }

  std::unique_ptr<testing_support::StoreMaker> maker_;
  WatchingPrinter printer_;
  std::vector<std::unique_ptr<runtime::KeyedFile>> others_;
};

TEST_P(ReportMoment, AReportReadsTheBooksAsTheyWereWhenItBegan) {
  const struct {
    const char* name;
    void (*procedure)();
    const char* early;  // a text printed before most of the books are read
    const char* later;  // a text the next report shows
  } kReports[] = {{"by account", EXP_RPT, "Payee 2 ", "Payee 41"},
                  {"by type", EXP_TYPE_RPT, "Payee 2 ", "Payee 41"},
                  {"journal", JOURN_RPT, "Account 1", "Renamed"}};
  for (const auto& r : kReports) {
    SCOPED_TRACE(r.name);
    make_books();
    const std::string before = run(r.procedure);
    printer_.when_sent(r.early, [this] { other_program_writes(); });
    const std::string during = run(r.procedure);
    EXPECT_TRUE(printer_.ran()) << "the other program wrote while the report printed";
    EXPECT_EQ(during, before);
    const std::string after = run(r.procedure);
    EXPECT_NE(after, before) << "the next report shows what the other program wrote";
    EXPECT_NE(after.find(r.later), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, ReportMoment, ::testing::ValuesIn(testing_support::store_kinds()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
