// The receipts and the cleared mark of a transaction follow it when its key changes, on both
// stores: a change of key as the form makes it (the change, then data::follow_key) and its undo
// through expense-tool undo, which puts the transaction back under its first key; the receipts
// joining those a deleted transaction left under the new key, the same bytes kept once; a mark
// that no longer holds the amount dropped. A change whose receipts stayed behind (as a crash
// between the two commits leaves it) is named by check with the change the history holds, and
// receipt prune gives the receipt to its transaction instead of deleting it.
#include <cstdio>
#include <memory>

#include "data/books.h"
#include "data/cleared.h"
#include "data/dates.h"
#include "data/follow_key.h"
#include "tests/tool/books/history_fixture.h"
#include "tests/tool/store_books_fixture.h"

namespace tool_test {
namespace {

using testing_support::StoreKind;

const data::TransactionKey kStaples{data::day_number(2026, 3, 4), 2, 100, 1};
const data::TransactionKey kCorrected{data::day_number(2026, 3, 4), 2, 100, 9};

class ReceiptsFollow : public StoreBooksTest<HistoryToolTest> {
 protected:
  void SetUp() override {
    StoreBooksTest::SetUp();
    if (stopped()) return;
    clock_.set(data::day_number(2026, 3, 16), 0);  // the receipts' day: that of the changes
    ASSERT_EQ(run({"config", "date-window", "1950"}).status, 0);
    load("types", "code,description\n2,Card\n");
    load("accounts", "number,description\n100,Office\n");
    load("transactions",
         "date,type,account,reference,amount,description\n"
         "2026-03-04,2,100,1,45.67,Staples\n"
         "2026-03-04,2,100,9,12.00,Wrong\n");
    write_file("scan.pdf", "scan bytes");
    write_file("back.jpg", "back bytes");
    write_file("old.pdf", "old bytes");
    write_file("dup.pdf", "scan bytes");
    ASSERT_EQ(attach({"scan.pdf", "back.jpg"}, "1").status, 0);
    // The wrong transaction is deleted in the program; its receipts stay under its key.
    ASSERT_EQ(attach({"old.pdf", "dup.pdf"}, "9").status, 0);
    as_form(
        [] {
          read_transaction(2026, 3, 4, 2, 100, 9);
          runtime::erase(TRA::FILE);
          ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
        },
        maker_->location());
    mark(kStaples, 4567);
  }
  Outcome attach(std::vector<std::string> files, const std::string& reference) {
    files.insert(files.begin(), {"receipt", "add"});
    files.insert(files.end(), {"--date", "2026-03-04", "--type", "2", "--account", "100",
                               "--reference", reference});
    return run(files);
  }
  // A statement's mark of the transaction of the key, for that amount.
  void mark(const data::TransactionKey& key, int64_t cents) {
    data::place_books(maker_->location());
    data::place_cleared();
    runtime::open(CLR::FILE);
    if (runtime::errorcode() == runtime::kFileNotFound) runtime::create(CLR::FILE);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    runtime::clear(CLR::FILE);
    CLR::DATE.set_scaled(key.date);
    CLR::TYPE.set_scaled(key.type);
    CLR::ACCOUNT.set_scaled(key.account);
    CLR::REFERENCE.set_scaled(key.reference);
    CLR::AMOUNT.set_scaled(cents);
    CLR::STATEMENT = "march.csv";
    runtime::add(CLR::FILE);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    runtime::close(CLR::FILE);
  }
  // The marks of March 2026: "reference 1 45.67" each.
  std::vector<std::string> marks() {
    data::place_books(maker_->location());
    data::ClearedMarks found;
    EXPECT_TRUE(
        data::cleared_marks(data::day_number(2026, 3, 1), data::day_number(2026, 3, 31), &found));
    std::vector<std::string> seen;
    for (const auto& [key, m] : found) {
      char text[64];
      std::snprintf(text, sizeof text, "reference %lld %lld.%02lld",
                    static_cast<long long>(key.reference), static_cast<long long>(m.amount / 100),
                    static_cast<long long>(m.amount % 100));
      seen.push_back(text);
    }
    return seen;
  }
  // The Staples transaction gets reference 9 (and the amount), as the form writes a change;
  // with `follow`, what the books keep beside it follows as the form has it follow. What stayed
  // behind, in words.
  std::string correct(int64_t cents, bool follow) {
    std::string left;
    as_form(
        [&] {
          read_transaction(2026, 3, 4, 2, 100, 1);
          TRA::REFERENCE.set_scaled(9);
          TRA::AMOUNT.set_scaled(cents);
          runtime::put(TRA::FILE);
          ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
          if (follow) left = data::follow_key(kStaples, kCorrected, cents).words();
        },
        maker_->location());
    return left;
  }
};

const char kStaplesLine[] = "2026-03-04 type 2 account 100 reference 1 (45.67 Staples): ";
const char kCorrectedLine[] = "2026-03-04 type 2 account 100 reference 9 (45.67 Staples): ";

TEST_P(ReceiptsFollow, TheReceiptsAndTheMarkFollowAChangedKeyAndItsUndo) {
  ASSERT_EQ(correct(4567, true), "");
  // Both sets under the new key: the deleted transaction's first, the scan's bytes once.
  Outcome r = run({"receipt", "list"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string(kCorrectedLine) + "old.pdf (9 bytes)\n" + kCorrectedLine +
                       "dup.pdf (10 bytes)\n" + kCorrectedLine + "back.jpg (10 bytes)\n" +
                       "3 receipts of 1 transaction, 29 bytes (29 bytes kept)\n");
  EXPECT_EQ(marks(), (std::vector<std::string>{"reference 9 45.67"}));
  r = run({"check"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("note:"), std::string::npos) << r.out;

  // The undo puts the transaction back under reference 1, and what it holds goes with it.
  r = run({"undo", "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  r = run({"receipt", "list"});
  EXPECT_EQ(r.out, std::string(kStaplesLine) + "old.pdf (9 bytes)\n" + kStaplesLine +
                       "dup.pdf (10 bytes)\n" + kStaplesLine + "back.jpg (10 bytes)\n" +
                       "3 receipts of 1 transaction, 29 bytes (29 bytes kept)\n");
  EXPECT_EQ(marks(), (std::vector<std::string>{"reference 1 45.67"}));
  r = run({"receipt", "prune", "--dry-run"});
  EXPECT_NE(r.out.find("0 receipts would be deleted"), std::string::npos) << r.out;

  // A delete leaves what the key holds, and its undo finds it again.
  as_form(
      [] {
        read_transaction(2026, 3, 4, 2, 100, 1);
        runtime::erase(TRA::FILE);
        ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
      },
      maker_->location());
  ASSERT_EQ(run({"undo", "--yes"}).status, 0);
  r = run({"receipt", "list"});
  EXPECT_NE(r.out.find("3 receipts of 1 transaction"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("no such transaction"), std::string::npos) << r.out;
  EXPECT_EQ(marks(), (std::vector<std::string>{"reference 1 45.67"}));
}

TEST_P(ReceiptsFollow, AMarkThatNoLongerHoldsTheAmountIsDropped) {
  mark(kCorrected, 5000);  // left by the deleted transaction, of the new amount
  ASSERT_EQ(correct(5000, true), "");
  // The statement confirmed 45.67: the mark goes; and the deleted transaction's never confirmed
  // this one.
  EXPECT_EQ(marks(), std::vector<std::string>{});
  Outcome r = run({"receipt", "list"});
  EXPECT_NE(r.out.find("3 receipts of 1 transaction"), std::string::npos) << r.out;
}

TEST_P(ReceiptsFollow, AReceiptLeftBehindIsNamedByCheckAndGivenOnByPrune) {
  // The change committed, the receipts' move not: as a crash between the two leaves it.
  ASSERT_EQ(correct(4567, false), "");
  Outcome r = run({"receipt", "list"});
  EXPECT_NE(r.out.find("2026-03-04 type 2 account 100 reference 1 (no such transaction; 45.67"
                       " when attached): scan.pdf"),
            std::string::npos)
      << r.out;
  r = run({"check"});
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string change =
      " stayed under that key when its transaction was changed to 2026-03-04, type 2, account"
      " 100, reference 9 by ";
  for (const char* receipt : {"note: receipt 1 of 2026-03-04, type 2, account 100, reference 1"
                              " (scan.pdf)",
                              "note: receipt 2 of 2026-03-04, type 2, account 100, reference 1"
                              " (back.jpg)"}) {
    const size_t at = r.out.find(std::string(receipt) + change);
    EXPECT_NE(at, std::string::npos) << r.out;
    if (at == std::string::npos) continue;
    const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_NE(line.find(" with expense on 2026-03-16 12:"), std::string::npos) << line;
    EXPECT_NE(line.find("; receipt prune gives it to the transaction of 2026-03-04, type 2,"
                        " account 100, reference 9"),
              std::string::npos)
        << line;
  }
  EXPECT_EQ(r.out.find("receipt prune deletes them"), std::string::npos) << r.out;

  r = run({"receipt", "prune", "--dry-run"});
  EXPECT_NE(r.out.find("would give scan.pdf of 2026-03-04 type 2 account 100 reference 1 to"
                       " 2026-03-04 type 2 account 100 reference 9 (45.67 Staples): its"
                       " transaction was changed to"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("dry run: 0 receipts would be deleted, 0 bytes would be freed, 2 receipts"
                       " would be given to the transactions they belong to; nothing was changed"),
            std::string::npos)
      << r.out;
  r = run({"receipt", "prune"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0 receipts deleted, 0 bytes freed, 2 receipts given to the transactions"
                       " they belong to"),
            std::string::npos)
      << r.out;
  r = run({"receipt", "list"});
  EXPECT_EQ(r.out, std::string(kCorrectedLine) + "old.pdf (9 bytes)\n" + kCorrectedLine +
                       "dup.pdf (10 bytes)\n" + kCorrectedLine + "back.jpg (10 bytes)\n" +
                       "3 receipts of 1 transaction, 29 bytes (29 bytes kept)\n");
  r = run({"check"});
  EXPECT_EQ(r.out.find("note:"), std::string::npos) << r.out;
}

TEST_P(ReceiptsFollow, AReceiptOfATransactionDeletedAfterItsChangeIsPrunedAsEver) {
  ASSERT_EQ(correct(4567, false), "");
  as_form(
      [] {
        read_transaction(2026, 3, 4, 2, 100, 9);
        runtime::erase(TRA::FILE);
        ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
      },
      maker_->location());
  Outcome r = run({"check"});
  EXPECT_NE(r.out.find("note: 4 receipts name transactions in neither the books nor the archive;"
                       " receipt prune deletes them"),
            std::string::npos)
      << r.out;
  r = run({"receipt", "prune"});
  EXPECT_NE(r.out.find("4 receipts deleted"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Stores, ReceiptsFollow,
                         ::testing::ValuesIn(testing_support::store_kinds()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tool_test
