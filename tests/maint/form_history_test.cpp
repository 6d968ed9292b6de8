// What the update forms leave in the books' history and how the period lock holds them: each
// add, change and delete a form writes is one entry of its file with the record before and
// after, and a form that writes nothing leaves none; a transaction dated before the lock is
// neither added, changed nor deleted, the form naming the lock, while one after it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dates.h"
#include "data/history.h"
#include "data/period_lock.h"
#include "data/records.h"
#include "runtime/core/program.h"
#include "runtime/files/history.h"
#include "tests/support/form_fixture.h"

namespace form_test {
namespace {

const Transaction kHotel{data::day_number(1995, 1, 15), 1, 10, 100, 1234, "Hotel"};
const Transaction kLunch{data::day_number(1995, 2, 1), 1, 10, 100, 500, "Lunch"};

std::string bytes_of(runtime::KeyedFile& file) {
  return std::string(reinterpret_cast<const char*>(file.buffer()),
                     static_cast<size_t>(file.record_length()));
}

class FormHistoryTest : public FormTest {
 protected:
  void reset_program_state() override {
    FormTest::reset_program_state();
    enter_fake_pick_lists();
    add_type(1, "Cash");
    add_account(10, "Travel");
    for (const Transaction& t : {kHotel, kLunch}) add_transaction(t);
    runtime::clear(TRA::FILE);
    runtime::set_program_name("expense");
  }
  void TearDown() override {
    runtime::set_program_name("");
    data::use_period_lock(0);
    FormTest::TearDown();
  }
  // The entries of the books' history, newest first.
  static std::vector<data::BooksEntry> entries() {
    std::vector<data::BooksEntry> got;
    EXPECT_EQ(data::read_books_history(INT64_MIN, INT64_MAX, &got), "");
    return got;
  }
};

TEST_F(FormHistoryTest, EachWriteOfAFormIsOneEntryWithTheRecordBeforeAndAfter) {
  const size_t made = entries().size();  // the records the fixture added
  struct {
    const char* what;
    int request;
    const Transaction* record;
    std::vector<std::string> keys;
    const char* action;  // nullptr: nothing written, no entry
  } const kCases[] = {
      {"an add", 1, nullptr, {"02/10/95", "1", "Enter", "10", "Enter", "7", "Ctrl-Enter"}, "add"},
      {"a change", 2, &kLunch, {"Enter", "Enter", "Enter", "Enter", "6", "Ctrl-Enter"}, "change"},
      {"a delete", 3, &kHotel, {"Enter"}, "delete"},
      {"a change left with Esc", 2, &kLunch, {"Ctrl-Esc"}, nullptr},
  };
  size_t expected = made;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    terminal_.clear_script();
    std::string before;
    if (c.record != nullptr) {
      read_transaction(*c.record);
      before = bytes_of(TRA::FILE);
    }
    ASSERT_TRUE(play("TRANS_UPD", c.request, c.keys));
    const std::vector<data::BooksEntry> got = entries();
    if (c.action == nullptr) {
      EXPECT_EQ(got.size(), expected);
      continue;
    }
    ASSERT_EQ(got.size(), ++expected);
    const runtime::store::HistoryEntry& e = got[0].entry;
    EXPECT_EQ(got[0].file, data::BookFile::kTransactions);
    EXPECT_EQ(e.action, c.action);
    EXPECT_EQ(e.program, "expense");
    EXPECT_EQ(e.person, runtime::login_name());
    EXPECT_EQ(e.before, before);
    if (e.after.empty()) {
      EXPECT_EQ(std::string(c.action), "delete");
      continue;
    }
    // What the form wrote is what the file holds now under that number.
    runtime::get(TRA::FILE, e.recno);
    ASSERT_EQ(runtime::errorcode(), 0);
    EXPECT_EQ(e.after, bytes_of(TRA::FILE));
  }
}

TEST_F(FormHistoryTest, ThePeriodLockHoldsEveryWriteBeforeItAndNamesItself) {
  data::use_period_lock(data::day_number(1995, 2, 1));
  const std::string file = transactions();
  struct {
    const char* what;
    int request;
    const Transaction* record;
    std::vector<std::string> keys;
    std::vector<std::string> looks;
    size_t beeps;
  } const kLocked[] = {
      {"an add dated before the lock",
       1,
       nullptr,
       {"01/31/95", "?", "Ctrl-Esc"},
       {"PERIOD LOCKED BEFORE 2/01/95 @2 [|]"},
       1},
      // Its date is refused as soon as the field is left.
      {"a change of a transaction dated before it",
       2,
       &kHotel,
       {"Enter", "?", "Ctrl-Esc"},
       {"PERIOD LOCKED BEFORE 2/01/95 @2 [Cash|Travel]"},
       1},
      // And at Ctrl-Enter, should the date not be left first.
      {"... at Ctrl-Enter",
       2,
       &kHotel,
       {"Ctrl-Enter", "?", "Ctrl-Esc"},
       {"PERIOD LOCKED BEFORE 2/01/95 @2 [Cash|Travel]"},
       1},
      {"a change that would date it before",
       2,
       &kLunch,
       {"01/31/95", "?", "Ctrl-Esc"},
       {"PERIOD LOCKED BEFORE 2/01/95 @2 [Cash|Travel]"},
       1},
      {"a delete of one dated before it",
       3,
       &kHotel,
       {"Enter", "?", "Esc"},
       {"PERIOD LOCKED BEFORE 2/01/95 @- [Cash|Travel]"},
       1},
  };
  for (const auto& c : kLocked) {
    SCOPED_TRACE(c.what);
    terminal_.clear_script();
    terminal_.clear_beeps();
    looks_.clear();
    runtime::clear(TRA::FILE);  // as the browse table clears it for an add
    if (c.record != nullptr) read_transaction(*c.record);
    ASSERT_TRUE(play("TRANS_UPD", c.request, c.keys));
    EXPECT_EQ(looks_, c.looks);
    EXPECT_EQ(terminal_.beeps().size(), c.beeps);
    EXPECT_EQ(transactions(), file);
  }
  // On the day of the lock and after it, the forms write as ever.
  read_transaction(kLunch);
  ASSERT_TRUE(play("TRANS_UPD", 2, {"Enter", "Enter", "Enter", "Enter", "6", "Ctrl-Enter"}));
  EXPECT_NE(transactions(), file);
}

}  // namespace
}  // namespace form_test
