// Not twice, also against what was typed by hand: a statement's entry with the amount, type and
// account of a transaction of the books within three days of it (--match-days N) is named with
// it and not imported, unless --keep-matched; a transaction of the books answers for one entry
// only (also one a statement's entry became, when the entry comes again, before or after the one
// that matched it), the statement ids work
// as before, and a transaction of the books that does not decode stops the import, named.
#include "tests/tool/import/import_fixture.h"

namespace tool_test {
namespace {

class Matching : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    books_of_today();
    // Typed by hand before the statement came.
    import("transactions",
           "date,type,account,reference,amount,description\n"
           "2026-12-02,6,100,5,19.99,office depot by hand\n"
           "2026-12-10,6,300,0,4.50,coffee by hand\n");
    write_file("rules.txt", "OFFICE 100 6\nCOFFEE 300 6\nTAXI 200 6\n");
    write_file("bank.csv",
               "date,description,amount\n"
               "2026-12-04,OFFICE DEPOT,-19.99\n"  // two days after the hand's: the same
               "2026-12-09,OFFICE DEPOT,-19.99\n"  // seven days after: another purchase
               "2026-12-11,COFFEE SHOP,-4.50\n"    // the day after: the same ...
               "2026-12-11,COFFEE SHOP,-4.50\n"    // ... and a second coffee, new
               "2026-12-12,TAXI,-4.50\n");         // the amount, another account: new
  }
};

TEST_F(Matching, AnEntryRepeatingATransactionOfTheBooksIsNamedAndLeftOut) {
  struct {
    const char* name;
    std::vector<std::string> options;
    std::vector<const char*> matches;
    const char* added;  // the transactions added to the hand's two
  } const kCases[] = {
      {"within three days",
       {},
       {"bank.csv: line 2: matches the transaction of 2026-12-02, type 6, account 100, reference "
        "5 (19.99, \"office depot by hand\"); not imported (--keep-matched imports it)\n",
        "bank.csv: line 4: matches the transaction of 2026-12-10, type 6, account 300, reference "
        "0 (4.50, \"coffee by hand\"); not imported"},
       "2026-12-09 6 100 0 1999 OFFICE DEPOT\n"
       "2026-12-11 6 300 0 450 COFFEE SHOP\n"
       "2026-12-12 6 200 0 450 TAXI\n"},
      {"within one day",
       {"--match-days", "1"},
       {"bank.csv: line 4: matches the transaction of 2026-12-10"},
       // The first OFFICE DEPOT is two days after the hand's: new now.
       "2026-12-04 6 100 0 1999 OFFICE DEPOT\n"
       "2026-12-09 6 100 0 1999 OFFICE DEPOT\n"
       "2026-12-11 6 300 0 450 COFFEE SHOP\n"
       "2026-12-12 6 200 0 450 TAXI\n"},
      {"kept",
       {"--keep-matched"},
       {},
       "2026-12-04 6 100 0 1999 OFFICE DEPOT\n"
       "2026-12-09 6 100 0 1999 OFFICE DEPOT\n"
       "2026-12-11 6 300 0 450 COFFEE SHOP\n"
       "2026-12-11 6 300 1 450 COFFEE SHOP\n"
       "2026-12-12 6 200 0 450 TAXI\n"},
  };
  const std::string hand =
      "2026-12-02 6 100 5 1999 office depot by hand\n2026-12-10 6 300 0 450 coffee by hand\n";
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string dir = "books" + std::to_string(++n);
    std::filesystem::create_directory(dir);
    for (const char* f : {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT"}) {
      std::filesystem::copy_file(f, dir + "/" + f);
    }
    std::filesystem::copy_file("bank.csv", dir + "/bank.csv");
    std::vector<std::string> args = {
        "import", "statement", dir + "/bank.csv", "--rules", "rules.txt", "--dir", dir};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Outcome r = tool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* m : c.matches) EXPECT_NE(r.out.find(m), std::string::npos) << m << r.out;
    EXPECT_EQ(r.out.find("matches") != std::string::npos, !c.matches.empty()) << r.out;
    std::string expected;
    // In key order: the hand's among the added ones.
    const std::string all = hand + c.added;
    std::vector<std::string> lines;
    std::istringstream in(all);
    for (std::string l; std::getline(in, l);) lines.push_back(l + "\n");
    std::sort(lines.begin(), lines.end());
    for (const std::string& l : lines) expected += l;
    EXPECT_EQ(transactions(dir), expected);
    if (c.matches.size() != 2) continue;
    EXPECT_NE(r.out.find("(2 entries matching transactions of the books left out)"),
              std::string::npos)
        << r.out;
    // Again: the ids pass over what went in, the matched match again.
    r = tool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("0 transactions imported into TRANSACT.DAT (3 entries imported before "
                         "and passed over, 2 entries matching transactions of the books left "
                         "out)"),
              std::string::npos)
        << r.out;
  }
}

// Two coffees of one day went in from a statement; a later export of the account holds a third.
// The two passed over by their ids answer for their own transactions, so the third is new.
TEST_F(Matching, ATransactionAStatementEntryBecameAnswersForThatEntryOnly) {
  write_file("two.csv",
             "date,description,amount\n"
             "2026-12-20,COFFEE BAR,-3.40\n"
             "2026-12-20,COFFEE BAR,-3.40\n");
  Outcome r = tool({"import", "statement", "two.csv", "--rules", "rules.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  write_file("three.csv",
             "date,description,amount\n"
             "2026-12-20,COFFEE BAR,-3.40\n"
             "2026-12-20,COFFEE BAR,-3.40\n"
             "2026-12-20,COFFEE BAR,-3.40\n");
  r = tool({"import", "statement", "three.csv", "--rules", "rules.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("matches"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 transaction imported into TRANSACT.DAT (1 reference assigned, 2 entries "
                       "imported before and passed over)"),
            std::string::npos)
      << r.out;
  const std::string all = transactions();
  EXPECT_NE(all.find("2026-12-20 6 300 0 340 COFFEE BAR\n"
                     "2026-12-20 6 300 1 340 COFFEE BAR\n"
                     "2026-12-20 6 300 2 340 COFFEE BAR\n"),
            std::string::npos)
      << all;

  // The entry a transaction came from may come after one that matched it: that one is looked
  // at again and, matching no other, goes in.
  write_file("one.csv", "date,description,amount\n2026-12-25,COFFEE BAR,-3.50\n");
  ASSERT_EQ(tool({"import", "statement", "one.csv", "--rules", "rules.txt"}).status, 0);
  write_file("later.csv",
             "date,description,amount\n"
             "2026-12-24,COFFEE BAR,-3.50\n"
             "2026-12-25,COFFEE BAR,-3.50\n");
  r = tool({"import", "statement", "later.csv", "--rules", "rules.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("later.csv: line 2: the transaction it matched is the one line 3 was "
                       "imported as before: it matches no other\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("1 transaction imported into TRANSACT.DAT (1 entry imported before and "
                       "passed over)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(transactions().find("2026-12-24 6 300 0 350 COFFEE BAR\n2026-12-25 6 300 0 350 "
                                "COFFEE BAR\n"),
            std::string::npos)
      << transactions();
}

TEST_F(Matching, ATransactionThatDoesNotDecodeStopsTheImportNamed) {
  // The hand's coffee (record 2) gets an amount whose bytes are no number.
  run_sql("TRANSACT.DAT",
          "UPDATE records SET data = CAST(substr(data, 1, 12) || x'0ABCDEF0' || substr(data, 17) "
          "AS BLOB) WHERE recno = 2");
  for (const char* option : {"--dry-run", "--explain"}) {
    SCOPED_TRACE(option);
    const Outcome r = tool({"import", "statement", "bank.csv", "--rules", "rules.txt", option});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("TRANSACT.DAT: record 2 (date 2026-12-10, type 6, account 300, reference "
                         "0): the field AMOUNT holds no valid number; nothing imported"),
              std::string::npos)
        << r.err;
    const std::string all = transactions();
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2) << all;
  }
}

}  // namespace
}  // namespace tool_test
