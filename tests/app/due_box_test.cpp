// The start-up box of recurring expenses due, in the present style: it lists what is due up to
// today and not yet entered (beyond ten, a line counts and totals them all); Enter enters it, a
// box says what was entered and the title screen follows, Esc leaves it for later (it is
// offered again at the next start); a post the period lock refuses says why and enters nothing.
// Nothing is due: no box. The legacy style never shows one.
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
  // The rows of the box on the screen now, each ended by "|".
  std::string box_rows() const {
    std::string shown;
    for (int row = 7; row <= 19; ++row) {
      const std::string line = row_utf8(row, 16, 50);
      if (line.find_first_not_of(' ') != std::string::npos) {
        shown += line.substr(0, line.find_last_not_of(' ') + 1) + "|";
      }
    }
    return shown;
  }
  // Runs EXPENSE with the steps, the box's rows read at its first step.
  std::string start(const std::vector<testing_support::Step>& steps) {
    std::string shown;
    std::vector<testing_support::Step> all = {[&] { shown = box_rows(); }};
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
  // The dates as the screens show them, a blank before a month of one digit.
  EXPECT_NE(box.find("| 1/01/95  1,200.00  RENT|"), std::string::npos) << box;
  EXPECT_NE(box.find("| 2/01/95  1,200.00  RENT|"), std::string::npos) << box;
  EXPECT_NE(box.find("| 3/01/95  1,200.00  RENT|"), std::string::npos) << box;
  EXPECT_NE(box.find("Enter: enter them   Esc: later"), std::string::npos) << box;
  EXPECT_EQ(transactions(), 0) << "left for later";

  std::string entered_box;
  box = start({"Enter", [&] { entered_box = box_rows(); }, "Enter",
               [&] { EXPECT_EQ(where(), "TITLE ENTER"); }, "Esc"});
  EXPECT_NE(box.find("3/01/95"), std::string::npos) << "offered again";
  EXPECT_NE(entered_box.find("Recurring Expenses Entered"), std::string::npos) << entered_box;
  EXPECT_NE(entered_box.find("3 expenses entered, 3,600.00 in all."), std::string::npos)
      << entered_box;
  EXPECT_EQ(transactions(), 3);
  box = start({"Esc"});
  EXPECT_EQ(box.find("Recurring"), std::string::npos) << "nothing is due any more: " << box;
  EXPECT_EQ(transactions(), 3);
}

// More than the box lists: the first ten, then one line that counts and totals every one of
// them, so that what Enter enters is known before it is pressed.
TEST_F(DueBoxTest, MoreThanTheBoxListsAreCountedAndTotalled) {
  ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
  data::place_recur();
  runtime::open(REC::FILE);
  data::Schedule weekly{0,         data::Every::kWeek,           1, 0, 2, 100, 2550,
                        "LAUNDRY", data::day_number(1995, 1, 2), 0};
  ASSERT_EQ(data::add_schedule(&weekly), "");
  runtime::close(REC::FILE);
  data::close_books();
  // Eleven Mondays from 2 January to 13 March, and three rents.
  const std::string box = start({"Esc", "Esc"});
  EXPECT_NE(box.find("| 1/02/95     25.50  LAUNDRY|"), std::string::npos) << box;
  EXPECT_NE(box.find("... and 4 more: 14 expenses, 3,880.50 in all|"), std::string::npos) << box;
  EXPECT_EQ(box.find("3/13/95"), std::string::npos) << "listed past the ten: " << box;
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
