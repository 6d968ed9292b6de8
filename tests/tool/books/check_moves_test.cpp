// Checking books whose purge or restore was cut short with its copies committed, after a
// program that knew nothing of the move wrote the transactions it holds (as an older program
// did): a transaction whose two copies differ, one deleted from the books while the archive
// keeps it, and one restored and deleted again are each named as damage; untouched, the same
// books are sound with the move noted.
#include <algorithm>
#include <functional>

#include "data/archive.h"
#include "data/books.h"
#include "data/dates.h"
#include "tests/tool/cut_short.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

class CheckMoves : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    small_books();
    import("transactions",
           "date,type,account,reference,amount,description\n"
           "1991-03-01,1,100,1,2.01,Stale copy\n"
           "1991-03-02,1,100,2,3.00,Deleted later\n"
           "1991-04-01,1,100,3,4.00,Untouched\n"
           "1996-01-05,1,100,4,10.00,After\n");
  }

  // A program that knows nothing of moves (no guard on its file) changes the amount of the
  // transaction of reference 1 and deletes those of the other references given.
  static void older_program_writes(bool change, std::vector<int64_t> deleted) {
    runtime::KeyedFile file(data::transactions_layout());
    runtime::DecimalField reference(file.buffer(), TRA::REFERENCE.offset(), 5, 0);
    runtime::DecimalField amount(file.buffer(), TRA::AMOUNT.offset(), 5, 2);
    runtime::open(file);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    runtime::set(file);
    for (runtime::next(file); runtime::errorcode() == 0; runtime::next(file)) {
      if (change && reference.scaled() == 1) {
        amount.set_scaled(5555);
        runtime::put(file);
        ASSERT_EQ(runtime::errorcode(), 0);
      } else if (std::find(deleted.begin(), deleted.end(), reference.scaled()) != deleted.end()) {
        runtime::erase(file);
        ASSERT_EQ(runtime::errorcode(), 0);
      }
    }
    runtime::close(file);
  }
};

const char kPurge[] = "the purge recorded in MOVES.DAT";
const char kNote[] =
    "note: a purge of the transactions dated before 1/01/95 is unfinished; the program finishes "
    "it when it next starts\n";

TEST_F(CheckMoves, ACutShortPurgeLeftAloneIsSound) {
  cut_short([] { data::purge_transactions(data::day_number(1995, 1, 1)); });
  const Outcome r = tool({"check"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, std::string(kNote) + "the books are sound\n");
}

TEST_F(CheckMoves, WritesToAPurgesTransactionsAreNamed) {
  const std::string changed =
      "TRANSACT.DAT: record 1 (1991-03-01, type 1, account 100, reference 1): " +
      std::string(kPurge) +
      " holds it, and ARCHIVE.DAT holds another copy (amount 2.01, \"Stale copy\", not amount "
      "55.55, \"Stale copy\"): it was changed in the books after the move was recorded\n";
  const struct {
    const char* name;
    bool change;
    std::vector<int64_t> deleted;
    std::string out;
  } kCases[] = {
      {"a change and a delete",
       true,
       {2},
       std::string(kNote) + changed +
           "ARCHIVE.DAT: record 2 (1991-03-02, type 1, account 100, reference 2): deleted "
           "from TRANSACT.DAT after " +
           kPurge +
           " was recorded, and still in the archive: finishing the purge would keep it there\n"
           "2 problems found: the books are damaged\n"},
      {"two deletes",
       false,
       {2, 3},
       std::string(kNote) + "ARCHIVE.DAT: 2 transactions of " + kPurge +
           " left TRANSACT.DAT after the move was recorded, and the archive still holds them: "
           "finishing the purge would keep them there\n"
           "1 problem found: the books are damaged\n"},
  };
  const std::string books = read_file("TRANSACT.DAT");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    write_file("TRANSACT.DAT", books);
    std::remove("ARCHIVE.DAT");
    std::remove("MOVES.DAT");
    cut_short([] { data::purge_transactions(data::day_number(1995, 1, 1)); });
    older_program_writes(c.change, c.deleted);
    const Outcome r = tool({"check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(CheckMoves, WritesToARestoresTransactionsAreNamed) {
  ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
  ASSERT_EQ(data::purge_transactions(data::day_number(1995, 1, 1)), 3);
  data::close_books();
  cut_short([] {
    data::restore_transactions(data::day_number(1991, 1, 1), data::day_number(1991, 12, 31));
  });
  older_program_writes(true, {2});
  const Outcome r = tool({"check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "note: a restore of the archived transactions dated 1/01/91 ... 12/31/91 is "
            "unfinished; the program finishes it when it next starts\n"
            "TRANSACT.DAT: record 1 (1991-03-01, type 1, account 100, reference 1): the "
            "restore recorded in MOVES.DAT holds it, and ARCHIVE.DAT holds another copy (amount "
            "2.01, \"Stale copy\", not amount 55.55, \"Stale copy\"): it was changed in the books "
            "after the move was recorded\n"
            "ARCHIVE.DAT: record 2 (1991-03-02, type 1, account 100, reference 2): restored "
            "into TRANSACT.DAT by the restore recorded in MOVES.DAT and deleted from the books "
            "since: finishing the restore would bring it back\n"
            "2 problems found: the books are damaged\n");
}

}  // namespace
}  // namespace tool_test
