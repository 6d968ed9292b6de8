// The transaction form on every kind of store: a change of a transaction's reference or date
// takes its receipts and cleared mark along to its new key, a change of its amount alone moves
// nothing; when RECEIPTS.DAT is held by another program for longer than the lock wait, the
// change is written and the receipts stay under the old key, which the legacy style tells in
// the program-stop box (as a failed write) and the present style in a box that says what stayed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/books.h"
#include "data/cleared.h"
#include "data/dates.h"
#include "data/receipts.h"
#include "data/records.h"
#include "model/picture.h"
#include "runtime/core/style.h"
#include "runtime/files/kept_contents.h"
#include "runtime/files/keyed_file.h"
#include "tests/support/form_fixture.h"
#include "tests/support/store_makers.h"

namespace form_test {
namespace {

using testing_support::StoreKind;
using Texts = std::vector<std::string>;

const Transaction kHotel{data::day_number(1995, 1, 15), 1, 10, 100, 1234, "Hotel"};
const data::TransactionKey kHotelKey{kHotel.date, 1, 10, 100};

// "1/15/95 r100": the date and the reference of a key (the type and account stay).
std::string short_key(const data::TransactionKey& key) {
  std::string date = model::format_number(model::date_picture(), key.date);
  date.erase(0, date.find_first_not_of(' '));
  return date + " r" + std::to_string(key.reference);
}

class ReceiptsFollowForm : public FormTest, public ::testing::WithParamInterface<StoreKind> {
 protected:
  void SetUp() override {
    maker_ = GetParam().make();
    bool skip = false;
    const std::string why = maker_->prepare(&skip);
    if (skip) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    FormTest::SetUp();
  }
  void TearDown() override {
    runtime::set_style(runtime::Style::kLegacy);
    runtime::set_lock_wait(runtime::store::kDefaultLockWaitMs);
    FormTest::TearDown();
  }

  // The books in the kind's place: the hotel with two receipts and a statement's mark.
  void reset_program_state() override {
    FormTest::reset_program_state();
    data::close_books();
    data::place_books(maker_->location());
    data::place_receipts();
    data::place_cleared();
    for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE, &RCP::FILE, &CLR::FILE}) {
      runtime::create(*f);
      ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    }
    add_type(1, "Cash");
    add_account(10, "Travel");
    add_transaction(kHotel);
    runtime::begin_bulk(RCP::FILE);
    for (const char* name : {"bill.pdf", "card.jpg"}) {
      data::Receipt r;
      r.key = kHotelKey;
      r.serial = name[0] == 'b' ? 1 : 2;
      r.size = 4;
      r.amount = kHotel.cents;
      r.content = runtime::keep_content(RCP::FILE, std::string(name, 4));
      r.name = name;
      runtime::clear(RCP::FILE);
      data::put_receipt(r, RCP::FILE.buffer());
      runtime::add(RCP::FILE);
      ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    }
    runtime::commit_bulk(RCP::FILE);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    runtime::clear(CLR::FILE);
    CLR::DATE.set_scaled(kHotel.date);
    CLR::TYPE.set_scaled(1);
    CLR::ACCOUNT.set_scaled(10);
    CLR::REFERENCE.set_scaled(100);
    CLR::AMOUNT.set_scaled(kHotel.cents);
    runtime::add(CLR::FILE);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    runtime::close(RCP::FILE);
    runtime::close(CLR::FILE);
    runtime::clear(TRA::FILE);
  }

  // What the books keep beside the transactions: "1/15/95 r100: bill.pdf card.jpg; cleared
  // 1/15/95 r100".
  std::string beside() {
    std::string seen;
    runtime::open_read_only(RCP::FILE);
    runtime::set(RCP::RECEIPT_KEY);
    std::string last;
    for (runtime::next(RCP::FILE); runtime::errorcode() == 0; runtime::next(RCP::FILE)) {
      const data::Receipt r = data::receipt_in_buffer();
      const std::string key = short_key(r.key);
      if (key != last) seen += (seen.empty() ? "" : "; ") + key + ":";
      last = key;
      seen += " " + r.name;
    }
    runtime::close(RCP::FILE);
    data::ClearedMarks marks;
    EXPECT_TRUE(data::cleared_marks(0, 99999, &marks));
    for (const auto& [key, mark] : marks) {
      seen += "; cleared " + short_key(key);
    }
    return seen;
  }

  std::unique_ptr<testing_support::StoreMaker> maker_;
};

TEST_P(ReceiptsFollowForm, AChangedKeyTakesTheReceiptsAndTheMarkAlong) {
  struct {
    const char* what;
    std::vector<std::string> keys;
    std::string file_after;
    std::string beside_after;
  } const kCases[] = {
      // clang-format off
      {"the reference", {"Enter", "Enter", "Enter", "7", "Enter", "Ctrl-Enter"},
       "1/15/95 t1 a10 r7 12.34 Hotel", "1/15/95 r7: bill.pdf card.jpg; cleared 1/15/95 r7"},
      {"the date", {"011695", "Ctrl-Enter"},
       "1/16/95 t1 a10 r100 12.34 Hotel", "1/16/95 r100: bill.pdf card.jpg; cleared 1/16/95 r100"},
      {"the amount alone: the key stays, and so does all it holds",
       {"Enter", "Enter", "Enter", "Enter", "56.78", "Ctrl-Enter"},
       "1/15/95 t1 a10 r100 56.78 Hotel", "1/15/95 r100: bill.pdf card.jpg; cleared 1/15/95 r100"},
      {"the reference and the amount: the mark no longer holds it",
       {"Enter", "Enter", "Enter", "7", "Enter", "99", "Ctrl-Enter"},
       "1/15/95 t1 a10 r7 99.00 Hotel", "1/15/95 r7: bill.pdf card.jpg"},
      // clang-format on
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    terminal_.clear_script();
    read_transaction(kHotel);
    EXPECT_TRUE(play("TRANS_UPD", 2, c.keys)) << "the form still waits";
    EXPECT_EQ(WRK::REQUEST, 0);
    EXPECT_EQ(transactions(), c.file_after);
    EXPECT_EQ(beside(), c.beside_after);
    EXPECT_TRUE(terminal_.beeps().empty());
  }
}

TEST_P(ReceiptsFollowForm, ReceiptsHeldByAnotherProgramStayBehindAndTheFormSaysSo) {
  runtime::set_lock_wait(200);
  for (const runtime::Style style : {runtime::Style::kLegacy, runtime::Style::kPresent}) {
    SCOPED_TRACE(style == runtime::Style::kLegacy ? "legacy" : "present");
    reset_program_state();
    runtime::set_style(style);
    terminal_.clear_script();
    // Another program attaching receipts holds RECEIPTS.DAT.
    runtime::KeyedFile other(data::receipts_layout());
    other.set_location(maker_->location());
    runtime::begin_bulk(other);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    read_transaction(kHotel);
    // The box's lines as one text, its frame and wrapping left out.
    std::string box;
    const auto box_text = [&] {
      const std::string side = "║";
      for (int r = 1; r <= 25; ++r) {
        std::string line = row_utf8(r, 1, 80);
        const size_t left = line.find(side), right = line.rfind(side);
        if (left == std::string::npos || right == left) continue;
        line = line.substr(left + side.size(), right - left - side.size());
        line.erase(0, line.find_first_not_of(' '));
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) box += (box.empty() ? "" : " ") + line;
      }
    };
    EXPECT_TRUE(play_steps(
        "TRANS_UPD", 2,
        {"Enter", "Enter", "Enter", "7", "Enter", "Ctrl-Enter", "?", box_text, "Enter"}));
    runtime::rollback_bulk(other);
    runtime::close(other);
    EXPECT_EQ(WRK::REQUEST, 0) << "the change is written";
    EXPECT_EQ(transactions(), "1/15/95 t1 a10 r7 12.34 Hotel");
    EXPECT_EQ(beside(), "1/15/95 r100: bill.pdf card.jpg; cleared 1/15/95 r7");
    if (style == runtime::Style::kLegacy) {
      EXPECT_EQ(looks_, Texts{"STOP 'RECEIPTS.DAT: FILE IN USE BY ANOTHER PROGRAM'"});
    } else {
      EXPECT_EQ(box,
                "Receipts Not Moved The transaction was changed, but its receipts stayed under"
                " its old key 1995-01-15, type 1, account 10, reference 100. RECEIPTS.DAT: error"
                " 83 FILE IN USE BY ANOTHER PROGRAM Enter or Esc: go on");
    }
    looks_.clear();
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, ReceiptsFollowForm,
                         ::testing::ValuesIn(testing_support::store_kinds()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace form_test
