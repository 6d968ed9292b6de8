// Rules that say more, in both forms: conditions on the amount (a range, money out or in) and on
// any named column besides the payee (the bank's own Type column is data to test), a payee
// rewritten, a row passed over, a reference taken from a column; the case of every letter
// ignored. The same statement through our own rules and through hledger's form gives the same
// transactions, and --explain says for each entry what decided it.
#include "tests/tool/import/import_fixture.h"

namespace tool_test {
namespace {

const std::string kStatement =
    "Date,Type,Description,Amount,Cheque\n"
    "2026-12-01,DEB,SQ *BLUE BOTTLE 1234,-5.75,\n"
    "2026-12-02,DEB,AMAZON MKTPLACE,-20.00,\n"
    "2026-12-03,DEB,AMAZON MKTPLACE,-80.00,\n"
    "2026-12-04,SO,HARBOUR LETTINGS,-1150.00,1042\n"
    "2026-12-05,BP,PAYMENT THANK YOU,500.00,\n"
    "2026-12-06,BP,ROYAL MAIL REFUND,3.20,\n"
    "2026-12-07,DEB,H\xc3\x94TEL IBIS GEN\xc3\x88VE,-120.00,\n"
    "2026-12-08,DEB,DELI,-4.00,\n";

const std::string kOwnRules =
    "# payee pattern       account type  more\n"
    "^SQ \\*BLUE BOTTLE       300  2   payee=\"Blue Bottle\"\n"
    "PAYMENT THANK YOU       skip\n"
    "AMAZON                  100  2   amount<=50\n"
    "AMAZON                  200  2   amount>50\n"
    ".                       800  6   %type=^so$ reference=%cheque\n"
    "refund                  900  6   money=in\n"
    "h\xc3\xb4tel                   200  6\n"
    ".                       900  6   money=out\n";

const std::string kHledgerRules =
    "skip 1\n"
    "fields date, type, description, amount, cheque\n"
    "account1 liabilities:06 Bank\n"
    "account2 expenses:00900 Sundry\n"
    "if %description ^sq \\*blue bottle\n"
    " description Blue Bottle\n"
    " account1 liabilities:02 Credit Card\n"
    " account2 300\n"
    "\n"
    "if payment thank you\n"
    " skip\n"
    "\n"
    "if %description amazon\n"
    "& %amount >= -50\n"
    " account1 2\n"
    " account2 expenses:00100 Office Supplies\n"
    "\n"
    "if %description amazon\n"
    "& %amount < -50\n"
    " account1 2\n"
    " account2 200\n"
    "\n"
    "if %type ^so$\n"
    " account2 800\n"
    " code %cheque\n"
    "\n"
    "if h\xc3\xb4tel\n"
    " account2 200\n";

class RulesMore : public ImportTest {};

TEST_F(RulesMore, BothFormsSayMoreAndGiveTheSameTransactions) {
  books_of_today();
  // The columns are date, type, account, reference, amount and payee. The payment of the 5th is
  // missing because both forms skip it, and the hotel's accented capitals come out as plain O and
  // E.
  const std::string kExpected =
      "2026-12-01 2 300 0 575 Blue Bottle\n"
      "2026-12-02 2 100 0 2000 AMAZON MKTPLACE\n"
      "2026-12-03 2 200 0 8000 AMAZON MKTPLACE\n"
      "2026-12-04 6 800 1042 115000 HARBOUR LETTINGS\n"
      "2026-12-06 6 900 0 -320 ROYAL MAIL REFUND\n"
      "2026-12-07 6 200 0 12000 HOTEL IBIS GENEVE\n"
      "2026-12-08 6 900 0 400 DELI\n";
  const struct {
    const char* form;
    std::string rules;
    std::vector<const char*> explained;
  } kForms[] = {
      {"our own",
       kOwnRules,
       {"line 2: explain: account 300, type 2 by rules line 2\n",
        "line 6: explain: passed over by rules line 3\n",
        "line 3: explain: account 100, type 2 by rules line 4\n",
        "line 4: explain: account 200, type 2 by rules line 5\n",
        "line 5: explain: account 800, type 6 by rules line 6\n",
        "line 7: explain: account 900, type 6 by rules line 7\n",
        "line 8: explain: account 200, type 6 by rules line 8\n",
        "line 9: explain: account 900, type 6 by rules line 9\n"}},
      {"hledger's",
       kHledgerRules,
       {"line 2: explain: account 300 by rules line 8, type 2 by rules line 7\n",
        "line 6: explain: passed over by rules line 11\n",
        "line 3: explain: account 100 by rules line 16, type 2 by rules line 15\n",
        "line 9: explain: account 900 by rules line 4, type 6 by rules line 3\n"}},
  };
  // Each form gets its own copy of the books, so the second import starts without the entries of
  // the first and has to produce all seven transactions by itself.
  int n = 0;
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.form);
    const std::string dir = "books" + std::to_string(++n);
    std::filesystem::create_directory(dir);
    for (const char* file : {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT"}) {
      std::filesystem::copy_file(file, dir + "/" + file);
    }
    write_file(dir + "/bank.csv", kStatement);
    write_file(dir + "/rules", f.rules);
    Outcome r = tool({"import", "statement", dir + "/bank.csv", "--rules", dir + "/rules", "--dir",
                      dir, "--columns", "description=Description", "--explain"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : f.explained) {
      EXPECT_NE(r.out.find(std::string("bank.csv: ") + line), std::string::npos) << line << r.out;
    }
    // In the file's order, the entry passed over at its place.
    size_t at = 0;
    // The text sought includes ": explain: " straight after the number, so each entry is found by
    // its full line number, and every find has to lie beyond the one before.
    for (int line = 2; line <= 9; ++line) {
      const size_t next = r.out.find("bank.csv: line " + std::to_string(line) + ": explain: ");
      ASSERT_NE(next, std::string::npos) << line << r.out;
      EXPECT_GT(next, at) << line << r.out;
      at = next;
    }
    // Eight entries less the payment make seven. The hotel is the one payee respelled.
    EXPECT_NE(r.out.find("7 transactions imported into TRANSACT.DAT (1 entry passed over by the "
                         "rules, 1 payee spelled in the PC character set)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(transactions(dir), kExpected);
  }
}

// A one-line rule whose pattern begins with a word of hledger's rules is still one of ours.
TEST_F(RulesMore, APatternThatBeginsWithAWordOfHledgersRulesIsOurs) {
  books_of_today();
  write_file("bank.csv",
             "date,description,amount\n2026-12-01,SKIP HIRE LTD,-80.00\n"
             "2026-12-02,FIELDS FARM SHOP,-12.00\n2026-12-03,IF ONLY CAFE,-4.00\n"
             "2026-12-04,STAPLES,-9.00\n");
  // The last two numbers are the account and type, and all the words before them are the pattern,
  // so "skip hire 800 6" gives account 800 and type 6 and passes nothing over.
  write_file("rules",
             "STAPLES 100 2\nskip hire 800 6\nfields farm 300 2  money=out\nif only 300 6\n");
  const Outcome r = tool({"import", "statement", "bank.csv", "--rules", "rules"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(transactions(),
            "2026-12-01 6 800 0 8000 SKIP HIRE LTD\n"
            "2026-12-02 2 300 0 1200 FIELDS FARM SHOP\n"
            "2026-12-03 6 300 0 400 IF ONLY CAFE\n"
            "2026-12-04 2 100 0 900 STAPLES\n");
}

// A condition on a column the file does not have refuses the entries its pattern finds, where
// the rule would silently never match.
TEST_F(RulesMore, AConditionOnAColumnTheFileLacksIsNamed) {
  books_of_today();
  write_file("bank.csv",
             "date,description,amount\n2026-12-01,OFFICE DEPOT,-8.00\n2026-12-02,STAPLES,-9.00\n");
  write_file("rules", "OFFICE 100 2  %nosuch=x\nSTAPLES 100 2\n");
  const Outcome r = tool({"import", "statement", "bank.csv", "--rules", "rules"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bank.csv: line 2: the rules' line 1 asks for the column \"nosuch\", which "
                       "the file does not have\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("line 3"), std::string::npos) << r.err;
  EXPECT_EQ(transactions(), "");
}

TEST_F(RulesMore, WhatARuleCannotSayIsNamed) {
  books_of_today();
  write_file("bank.csv", kStatement);
  write_file("rules",
             "OFFICE   100 2  amount<=lots\n"
             "OFFICE   100 2  money=sideways\n"
             "OFFICE   100 2  %type=(unclosed\n"
             "OFFICE   100 2  reference=cheque\n"
             "OFFICE   skip   payee=\"Closed quote\"\n"
             "OFFICE   100 2  colour=red\n");
  Outcome r = tool({"import", "statement", "bank.csv", "--rules", "rules"});
  EXPECT_EQ(r.status, 1);
  for (const char* m : {"rules: line 1: \"amount<=lots\" compares the amount with no amount",
                        "rules: line 2: money= is out or in",
                        "rules: line 3: the pattern of %type is no regular expression",
                        "rules: line 4: reference=%COLUMN takes the reference from a column",
                        "rules: line 6: \"colour=red\" is no condition of a rule (payee=,",
                        "the rules are not sound; nothing imported"}) {
    EXPECT_NE(r.err.find(m), std::string::npos) << m << "\n" << r.err;
  }
  EXPECT_EQ(r.err.find("line 5"), std::string::npos) << r.err;
  EXPECT_EQ(transactions(), "");
}

}  // namespace
}  // namespace tool_test
