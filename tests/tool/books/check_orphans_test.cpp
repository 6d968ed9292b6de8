// Books whose transactions name an account or a type that was deleted while in use (the forms
// allow it) are sound, but not silently so: check lists each such transaction, of the books and
// of the archive, as a warning, with the count for each missing code, and exits 0.
#include "data/archive.h"
#include "data/books.h"
#include "data/dates.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

class CheckOrphans : public ToolTest {};

TEST_F(CheckOrphans, EachTransactionOfAMissingCodeIsAWarningOfSoundBooks) {
  small_books();
  write_file("t.csv",
             "date,type,account,reference,amount,description\n"
             "01/05/90,1,500,1,1.00,archived orphan\n"
             "01/05/91,1,100,17,12.38,Office Depot\n"
             "01/06/91,3,500,18,2.00,both missing\n"
             "01/07/91,1,500,19,3.00,account missing\n"
             "01/08/91,4,200,20,4.00,type missing\n");
  ASSERT_EQ(tool({"import", "transactions", "t.csv", "--as-stored"}).status, 0);
  ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
  ASSERT_EQ(data::purge_transactions(data::day_number(1991, 1, 1)), 1);
  data::close_books();
  const std::string before = dump_books();
  Outcome r = tool({"check"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "TRANSACT.DAT: record 3 (date 1991-01-06, type 3, account 500, reference 18): warning: "
            "no account 500 in ACCOUNTS.DAT; no type 3 in TYPES.DAT\n"
            "TRANSACT.DAT: record 4 (date 1991-01-07, type 1, account 500, reference 19): warning: "
            "no account 500 in ACCOUNTS.DAT\n"
            "TRANSACT.DAT: record 5 (date 1991-01-08, type 4, account 200, reference 20): warning: "
            "no type 4 in TYPES.DAT\n"
            "ARCHIVE.DAT: record 1 (date 1990-01-05, type 1, account 500, reference 1): warning: "
            "no account 500 in ACCOUNTS.DAT\n"
            "warning: 3 transactions name account 500, which ACCOUNTS.DAT does not hold\n"
            "warning: 1 transaction names type 3, which TYPES.DAT does not hold\n"
            "warning: 1 transaction names type 4, which TYPES.DAT does not hold\n"
            "the books are sound; 4 transactions name an account or a type that does not exist\n");
  EXPECT_EQ(dump_books(), before);

  // Books with every code in place say so as before.
  write_file("a.csv", "number,description\n500,Back again\n");
  ASSERT_EQ(tool({"import", "accounts", "a.csv"}).status, 0);
  write_file("y.csv", "code,description\n3,Cheque\n4,Transfer\n");
  ASSERT_EQ(tool({"import", "types", "y.csv"}).status, 0);
  r = tool({"check"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "the books are sound\n");
}

}  // namespace
}  // namespace tool_test
