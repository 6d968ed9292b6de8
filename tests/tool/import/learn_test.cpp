// Learning from the books: --learn gives an entry no rule matches the account and type of the
// transaction whose payee is most like its own (word by word, the case of every letter ignored,
// ties to the most recent) and lists each guess with the payee it learned from; an entry like
// no payee of the books stays unmatched. --suggest-rules prints rules of our own form from the
// same guesses, which appended to the rules file import those entries.
#include "tests/tool/import/import_fixture.h"

namespace tool_test {
namespace {

class Learn : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    books_of_today();
    import("transactions",
           "date,type,account,reference,amount,description\n"
           "2026-10-02,6,100,0,12.00,STAPLES OFFICE\n"
           "2026-11-10,2,300,0,4.50,BLUE BOTTLE COFFEE\n"
           "2026-11-20,6,300,0,6.00,Blue Bottle Roasters\n"
           "2026-11-21,2,200,0,99.00,DELTA AIR LINES\n"
           "2026-11-22,6,900,0,1.00,Air pump\n");
    write_file("rules.txt", "^RENT 800 6\n");
    write_file("bank.csv",
               "date,description,amount\n"
               "2026-12-01,SQ *BLUE BOTTLE 5678,-5.75\n"
               "2026-12-02,DELTA AIR LINES CREDIT,60.00\n"
               "2026-12-03,RENT DECEMBER,-1150.00\n");
  }
};

TEST_F(Learn, AnEntryNoRuleMatchesTakesTheCodesOfTheMostLikePayee) {
  Outcome r = tool({"import", "statement", "bank.csv", "--rules", "rules.txt", "--learn"});
  ASSERT_EQ(r.status, 0) << r.err;
  // "blue" and "bottle" in two payees: the more recent one; three words with the airline.
  EXPECT_NE(r.out.find("bank.csv: line 2: learned account 300, type 6 from \"Blue Bottle "
                       "Roasters\" of 2026-11-20\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("bank.csv: line 3: learned account 200, type 2 from \"DELTA AIR LINES\" of "
                       "2026-11-21\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("3 transactions imported into TRANSACT.DAT (2 accounts and types learned "
                       "from the books)"),
            std::string::npos)
      << r.out;
  const std::string t = transactions();
  EXPECT_NE(t.find("2026-12-01 6 300 0 575 SQ *BLUE BOTTLE 5678\n"), std::string::npos) << t;
  EXPECT_NE(t.find("2026-12-02 2 200 0 -6000 DELTA AIR LINES CREDIT\n"), std::string::npos) << t;
  EXPECT_NE(t.find("2026-12-03 6 800 0 115000 RENT DECEMBER\n"), std::string::npos) << t;

  // A payee like none of the books stays unmatched, and nothing is imported.
  write_file("other.csv", "date,description,amount\n2026-12-04,ZUM GOLDENEN HIRSCH,-8.00\n");
  const std::string before = dump_books();
  r = tool({"import", "statement", "other.csv", "--rules", "rules.txt", "--learn"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("other.csv: line 2: no rule matches the payee \"ZUM GOLDENEN HIRSCH\""),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dump_books(), before);
}

// A statement is of one way of paying: with --default-type the guess gives the account alone,
// and the defaults stand for a payee like none of the books.
TEST_F(Learn, WithTheDefaultsTheGuessGivesTheAccountAndTheStatementItsType) {
  write_file("bank.csv", read_file("bank.csv") + "2026-12-05,ZUM GOLDENEN HIRSCH,-8.00\n");
  const Outcome r = tool({"import", "statement", "bank.csv", "--rules", "rules.txt", "--learn",
                          "--default-type", "2", "--default-account", "900"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("bank.csv: line 2: learned account 300 from \"Blue Bottle Roasters\" of "
                       "2026-11-20 (type 2 by --default-type)\n"),
            std::string::npos)
      << r.out;
  const std::string t = transactions();
  EXPECT_NE(t.find("2026-12-01 2 300 0 575 SQ *BLUE BOTTLE 5678\n"), std::string::npos) << t;
  EXPECT_NE(t.find("2026-12-02 2 200 0 -6000 DELTA AIR LINES CREDIT\n"), std::string::npos) << t;
  EXPECT_NE(t.find("2026-12-03 6 800 0 115000 RENT DECEMBER\n"), std::string::npos) << t;
  EXPECT_NE(t.find("2026-12-05 2 900 0 800 ZUM GOLDENEN HIRSCH\n"), std::string::npos) << t;
}

TEST_F(Learn, SuggestedRulesAppendedToTheRulesImportTheEntries) {
  write_file("bank.csv", read_file("bank.csv") + "2026-12-05,ZUM GOLDENEN HIRSCH,-8.00\n");
  const std::string before = dump_books();
  Outcome r = tool({"import", "statement", "bank.csv", "--rules", "rules.txt", "--suggest-rules"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "# \"SQ *BLUE BOTTLE 5678\", as \"Blue Bottle Roasters\" of 2026-11-20\n"
      "blue.*bottle  300  6\n"
      "# \"DELTA AIR LINES CREDIT\", as \"DELTA AIR LINES\" of 2026-11-21\n"
      "delta.*air.*lines  200  2\n"
      "# \"ZUM GOLDENEN HIRSCH\": the books hold no payee like it; give the account and type\n"
      "# ^ZUM GOLDENEN HIRSCH$  ACCOUNT  TYPE\n");
  EXPECT_EQ(dump_books(), before);  // nothing imported

  write_file("rules.txt", read_file("rules.txt") + r.out + "HIRSCH 300 6\n");
  r = tool({"import", "statement", "bank.csv", "--rules", "rules.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string t = transactions();
  EXPECT_NE(t.find("2026-12-01 6 300 0 575 SQ *BLUE BOTTLE 5678\n"), std::string::npos) << t;
  EXPECT_NE(t.find("2026-12-02 2 200 0 -6000 DELTA AIR LINES CREDIT\n"), std::string::npos) << t;
  EXPECT_NE(t.find("2026-12-05 6 300 0 800 ZUM GOLDENEN HIRSCH\n"), std::string::npos) << t;
}

}  // namespace
}  // namespace tool_test
