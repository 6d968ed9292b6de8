// --explain says for each entry, on one line, what decided it: a rule, the options, the
// defaults, a guess from the books, the accounts of a journal; or why it was left out (a rule, a
// match, an import before). --dry-run shows all of it and changes nothing, also the accounts and
// types an import of a journal would make.
#include "tests/tool/import/import_fixture.h"

namespace tool_test {
namespace {

// Seeds the books with two transactions that later statement rows lean on: the Blue Bottle one is
// the source of a guess, and the hand-entered office depot one is what a bank row is matched
// against.
class Explain : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    // Runs before the import below because it creates types 2 and 6 and accounts 100 and 300,
    // which both rows use.
    books_of_today();
    import("transactions",
           "date,type,account,reference,amount,description\n"
           "2026-11-10,2,300,0,4.50,BLUE BOTTLE COFFEE\n"
           "2026-12-01,6,100,0,19.99,office depot by hand\n");
  }
};

TEST_F(Explain, EachEntrySaysWhatDecidedIt) {
  write_file("rules.txt", "^OFFICE 100 6\nPAYMENT skip\n");
  // Each row ends in a different decision. OFFICE DEPOT also fits the first rule, but the stored
  // 19.99 of the day before wins as a match. BLUE BOTTLE fits no rule and costs 6.00, not the
  // stored 4.50, so its codes come from the similar payee.
  write_file("bank.csv",
             "date,description,amount\n"
             "2026-12-02,OFFICE DEPOT,-19.99\n"
             "2026-12-05,SQ *BLUE BOTTLE,-6.00\n"
             "2026-12-06,PAYMENT THANK YOU,500.00\n"
             "2026-12-07,OFFICE MAX,-3.00\n");
  const std::vector<std::string> args = {"import",    "statement", "bank.csv", "--rules",
                                         "rules.txt", "--learn",   "--explain"};
  // The dry run differs from the real runs only by this flag, so unchanged books can be put down
  // to it.
  std::vector<std::string> dry = args;
  dry.push_back("--dry-run");
  const std::string before = dump_books();
  Outcome r = tool(dry);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dump_books(), before);
  for (const char* line :
       {"bank.csv: line 2: explain: matches the transaction of 2026-12-01, type 6, account 100, "
        "reference 0 (19.99, \"office depot by hand\")\n",
        "bank.csv: line 3: explain: account 300, type 2 by a guess from the books: account 300, "
        "type 2 from \"BLUE BOTTLE COFFEE\" of 2026-11-10\n",
        "bank.csv: line 4: explain: passed over by rules line 2\n",
        "bank.csv: line 5: explain: account 100, type 6 by rules line 1\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  }
  r = tool(args);
  ASSERT_EQ(r.status, 0) << r.err;
  r = tool(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("bank.csv: line 5: explain: passed over: imported before\n"),
            std::string::npos)
      << r.out;

  // The defaults, and the codes the options give every row.
  write_file("other.csv", "date,description,amount\n2026-12-08,NEW SHOP,-2.00\n");
  // NEW SHOP fits neither rule, which leaves the defaults to decide. As this is a dry run, the
  // same row is still new for the next call.
  r = tool({"import", "statement", "other.csv", "--rules", "rules.txt", "--default-account", "900",
            "--default-type", "6", "--explain", "--dry-run"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("other.csv: line 2: explain: account 900, type 6 by --default-account and "
                       "--default-type (no rule matches)\n"),
            std::string::npos)
      << r.out;
  r = tool({"import", "statement", "other.csv", "--type", "2", "--account", "200", "--explain",
            "--dry-run"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("other.csv: line 2: explain: account 200, type 2 by --type and --account\n"),
            std::string::npos)
      << r.out;
}

TEST_F(Explain, AJournalsDryRunMakesNoAccountAndSaysWhatWouldBe) {
  write_file("b.journal",
             "2026-12-03 Paper\n"
             "    Expenses:Office  $5.00\n"
             "    Assets:Checking\n");
  const std::string before = dump_books();
  Outcome r = tool({"import", "journal", "b.journal", "--dry-run", "--explain"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The books hold 100, 200 and 300 already, so 400 is the next free hundred; likewise type 1 is
  // free beside 2 and 6.
  EXPECT_NE(r.out.find("would make account 400 \"Office\" for Expenses:Office\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("would make type 1 \"Checking\" for Assets:Checking\n"), std::string::npos)
      << r.out;
  // The Checking posting has no amount; the 5.00 comes from the expense posting.
  EXPECT_NE(
      r.out.find("b.journal: line 1: would import 2026-12-03,1,400,0,5.00,Paper (an expense)\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("b.journal: line 1: explain: account 400, type 1 by the accounts "
                       "Expenses:Office and Assets:Checking\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(dump_books(), before);
}

}  // namespace
}  // namespace tool_test
