// The start-up box of recurring expenses due, in the present style: it lists what is due up to
// today and not yet entered; Enter enters it and the title screen follows, Esc leaves it for
// later (it is offered again at the next start); a post the period lock refuses says why and
// enters nothing. Nothing is due: no box. The legacy style never shows one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/books.h"
#include "data/dates.h"
#include "data/period_lock.h"
#include "data/records.h"
#include "data/recur.h"
#include "runtime/core/style.h"
#include "runtime/files/keyed_file.h"
#include "tests/support/shell_fixture.h"

namespace shell_test {
namespace {

class DueBoxTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    runtime::set_style(runtime::Style::kPresent);
    clock_.set(data::day_number(1995, 3, 15), 0);
    // Books with a type, an account and a schedule due on the 1st of each month since January.
    ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
    TYP::KEY.set_scaled(2);
    TYP::DESCRIPTION = "Card";
    runtime::add(TYP::FILE);
    ACC::ACCT_NUMBER.set_scaled(100);
    ACC::ACCT_DESC = "Rent";
    runtime::add(ACC::FILE);
    data::place_recur();
    runtime::create(REC::FILE);
    data::Schedule s{0,      data::Every::kMonth,          1, 0, 2, 100, 120000,
                     "RENT", data::day_number(1995, 1, 1), 0};
    ASSERT_EQ(data::add_schedule(&s), "");
    runtime::close(REC::FILE);
    data::close_books();
  }
  void TearDown() override {
    runtime::set_style(runtime::Style::kLegacy);
    ShellTest::TearDown();
  }
  // Runs EXPENSE with the steps, the box's rows read at its first step.
  std::string start(const std::vector<testing_support::Step>& steps) {
    std::string shown;
    std::vector<testing_support::Step> all = {[&] {
      for (int row = 8; row <= 18; ++row) {
        const std::string line = row_utf8(row, 16, 50);
        if (line.find_first_not_of(' ') != std::string::npos) {
          shown += line.substr(0, line.find_last_not_of(' ') + 1) + "|";
        }
      }
    }};
    all.insert(all.end(), steps.begin(), steps.end());
    terminal_.clear_script();
    terminal_.script(all);
    runs_out_of_keys([] { runtime::call("EXPENSE"); });
    data::close_books();
    return shown;
  }
  static int64_t transactions() {
    runtime::open_read_only(TRA::FILE);
    const int64_t n = runtime::records(TRA::FILE);
    runtime::close(TRA::FILE);
    return n;
  }
};

TEST_F(DueBoxTest, EnterEntersWhatIsDueAndEscLeavesItForLater) {
  std::string box = start({"Esc", [&] { EXPECT_EQ(where(), "TITLE ENTER"); }, "Esc"});
  EXPECT_NE(box.find("Recurring Expenses Due"), std::string::npos) << box;
  EXPECT_NE(box.find("1/01/95    1,200.00  RENT|"), std::string::npos) << box;
  EXPECT_NE(box.find("2/01/95    1,200.00  RENT|"), std::string::npos) << box;
  EXPECT_NE(box.find("3/01/95    1,200.00  RENT|"), std::string::npos) << box;
  EXPECT_NE(box.find("Enter: enter them   Esc: later"), std::string::npos) << box;
  EXPECT_EQ(transactions(), 0) << "left for later";

  box = start({"Enter", [&] { EXPECT_EQ(where(), "TITLE ENTER"); }, "Esc"});
  EXPECT_NE(box.find("3/01/95"), std::string::npos) << "offered again";
  EXPECT_EQ(transactions(), 3);
  box = start({"Esc"});
  EXPECT_EQ(box.find("Recurring"), std::string::npos) << "nothing is due any more: " << box;
  EXPECT_EQ(transactions(), 3);
}

TEST_F(DueBoxTest, APostTheLockRefusesSaysWhy) {
  ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
  ASSERT_EQ(data::keep_period_lock(data::day_number(1995, 2, 1)), "");
  data::close_books();
  std::string refusal;
  start({"Enter",
         [&] {
           for (int row = 8; row <= 18; ++row) refusal += row_utf8(row, 16, 50) + "|";
         },
         "Enter", "Esc"});
  EXPECT_NE(refusal.find("Not Entered"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("1995-01-01 of schedule 1: dated before the"), std::string::npos)
      << refusal;
  EXPECT_NE(refusal.find("period lock 1995-02-01"), std::string::npos) << refusal;
  EXPECT_EQ(transactions(), 0);
}

TEST_F(DueBoxTest, TheLegacyStyleShowsNoBox) {
  runtime::set_style(runtime::Style::kLegacy);
  const std::string box = start({"Esc"});
  EXPECT_EQ(box.find("Recurring"), std::string::npos) << box;
  EXPECT_EQ(transactions(), 0);
}

}  // namespace
}  // namespace shell_test
