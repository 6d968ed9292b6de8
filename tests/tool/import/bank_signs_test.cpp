// Bank files as banks write them: a statement's minus is money out (an expense) whatever its
// format, --negate turns a file signed the other way; a bank's Type column is no type code; a
// QIF date with dots is day.month.year; a date refused for the window names the day it was
// read as.
#include "tests/tool/import/import_fixture.h"

namespace tool_test {
namespace {

// Imports CSV and QIF files, as statements or as transactions, and checks the sign, type, account
// and date each entry ends up with. SetUp() prepares books and a rules file for each test; cases
// take their codes from those rules or from --type and --account. Accepted cases each get a copy
// of the books and run twice, first dry and then for real. Refused cases run on the shared books,
// which must stay as they were.
class BankSigns : public ImportTest {
 protected:
  // The override replaces the base version, so the base preparation runs only because it is called
  // here, and it comes first.
  void SetUp() override {
    ImportTest::SetUp();
    books_of_today();
    // A rule is a text, an account and a type, in that order: "Boulangerie 300 2" gives the entry
    // of Boulangerie Martin type 2 and account 300. The listing shows the type first, so the two
    // numbers appear there the other way round.
    write_file("rules.txt",
               "Office Depot   100 6\n"
               "HARBOUR        800 6\n"
               "Papeterie      100 6\n"
               "Boulangerie    300 2\n");
  }
};

// The same file gives opposite signs by command: -19.99 is stored as 1999 by a statement import
// and as -1999 by a transactions import, and --negate swaps the two. Expected amounts are in
// cents, with an expense positive.
TEST_F(BankSigns, EachFileGivesItsTransactionsWithTheirSigns) {
  const std::string kMinus =
      "date,description,amount\n2026-12-04,Office Depot,-19.99\n2026-12-06,Office Depot,5.00\n";
  // A UK export: its Type column holds the bank's codes.
  const std::string kUk =
      "Date,Type,Description,Value\n"
      "2026-12-01,SO,HARBOUR LETTINGS LTD,-1150.00\n"
      "2026-12-09,DEB,Office Depot,-12.00\n";
  // 15.01 can only be day first, while 03.02 would fit either order and must become 3 February.
  // The last entry has an apostrophe before its year, and 1.2'26 is 1 February 2026. The entries
  // are out of order on purpose of the listing, which goes by date.
  const std::string kDotted =
      "!Type:Bank\n"
      "D03.02.2026\nT-12.50\nPPapeterie Dupont\n^\n"
      "D15.01.2026\nT-8.00\nPBoulangerie Martin\n^\n"
      "D1.2'26\nT3.00\nPPapeterie Dupont\n^\n";
  struct {
    // More than a label: a name that begins with "transactions:" makes the loop run that command
    // instead of a statement import.
    const char* name;
    std::string file;  // bank.csv or bank.qif
    std::string text;
    std::vector<std::string> options;
    const char* transactions;
  } const kCases[] = {
      {"a minus in a CSV statement is money out, as in OFX and QIF",
       "bank.csv",
       kMinus,
       {"--rules", "rules.txt"},
       "2026-12-04 6 100 0 1999 Office Depot\n"
       "2026-12-06 6 100 0 -500 Office Depot\n"},
      {"--negate for a statement that signs money out plus",
       "bank.csv",
       kMinus,
       {"--rules", "rules.txt", "--negate"},
       "2026-12-04 6 100 0 -1999 Office Depot\n"
       "2026-12-06 6 100 0 500 Office Depot\n"},
      {"the same entries from QIF",
       "bank.qif",
       "!Type:Bank\nD12/4/2026\nT-19.99\nPOffice Depot\n^\nD12/6/2026\nT5.00\nPOffice Depot\n^\n",
       {"--rules", "rules.txt"},
       "2026-12-04 6 100 0 1999 Office Depot\n"
       "2026-12-06 6 100 0 -500 Office Depot\n"},
      {"a statement reads no Type column for the type",
       "bank.csv",
       kUk,
       {"--rules", "rules.txt", "--columns", "amount=Value"},
       "2026-12-01 6 800 0 115000 HARBOUR LETTINGS LTD\n"
       "2026-12-09 6 100 0 1200 Office Depot\n"},
      {"a statement with --type and --account",
       "bank.csv",
       kUk,
       {"--type", "2", "--account", "900", "--columns", "amount=Value"},
       "2026-12-01 2 900 0 115000 HARBOUR LETTINGS LTD\n"
       "2026-12-09 2 900 0 1200 Office Depot\n"},
      {"transactions: --type and --account win over columns of those names",
       "bank.csv",
       kUk,
       {"--type", "2", "--account", "900", "--columns", "amount=Value", "--negate"},
       "2026-12-01 2 900 0 115000 HARBOUR LETTINGS LTD\n"
       "2026-12-09 2 900 0 1200 Office Depot\n"},
      {"transactions: a minus is a refund unless --negate",
       "bank.csv",
       kMinus,
       {"--type", "6", "--account", "100"},
       "2026-12-04 6 100 0 -1999 Office Depot\n"
       "2026-12-06 6 100 0 500 Office Depot\n"},
      {"transactions: a rule's codes win over a Type column",
       "bank.csv",
       kUk,
       {"--rules", "rules.txt", "--columns", "amount=Value", "--negate"},
       "2026-12-01 6 800 0 115000 HARBOUR LETTINGS LTD\n"
       "2026-12-09 6 100 0 1200 Office Depot\n"},
      {"dotted QIF dates are day.month.year, days above and below 12",
       "bank.qif",
       kDotted,
       {"--rules", "rules.txt"},
       "2026-01-15 2 300 0 800 Boulangerie Martin\n"
       "2026-02-01 6 100 0 -300 Papeterie Dupont\n"
       "2026-02-03 6 100 0 1250 Papeterie Dupont\n"},
      {"--date-format decides when given",
       "bank.qif",
       "!Type:Bank\nD03.02.2026\nT-12.50\nPPapeterie Dupont\n^\n",
       {"--rules", "rules.txt", "--date-format", "%m.%d.%Y"},
       "2026-03-02 6 100 0 1250 Papeterie Dupont\n"},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string dir = "books" + std::to_string(++n);
    std::filesystem::create_directory(dir);
    for (const char* f : {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT"}) {
      // The transactions file is copied too, so it must exist, as copy_file throws when its source
      // is missing. It must also list nothing, because the expected text holds the imported rows
      // alone.
      std::filesystem::copy_file(f, dir + "/" + f);
    }
    write_file(dir + "/" + c.file, c.text);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    const bool transactions_import = std::string(c.name).rfind("transactions:", 0) == 0;
    std::vector<std::string> args = {"import", transactions_import ? "transactions" : "statement",
                                     dir + "/" + c.file, "--dir", dir};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The dry run says which way the money went.
    std::vector<std::string> dry = args;
    // The dry run goes first, on the same books as the real one: had it stored its rows, the real
    // import would find their keys taken.
    dry.push_back("--dry-run");
    Outcome r = tool(dry);
    ASSERT_EQ(r.status, 0) << r.err;
    // This compares pointers, not texts. It holds for the first case because c refers to that very
    // element of the table.
    if (!transactions_import && c.name == kCases[0].name) {
      // The dry run shows the amount as it will be stored: -19.99 in the file is already 19.99
      // here.
      EXPECT_NE(r.out.find("line 2: would import 2026-12-04,6,100,0,19.99,Office Depot (money out: "
                           "an expense)\n"),
                std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find("line 3: would import 2026-12-06,6,100,0,-5.00,Office Depot (money in: "
                           "a refund)\n"),
                std::string::npos)
          << r.out;
    }
    if (transactions_import) {
      // Each row's line ends with the way its amount (the fifth value) goes.
      std::istringstream lines(r.out);
      // Counted so that output without a single matching line cannot pass; the cases of this kind
      // all have two entries.
      int rows = 0;
      for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(": would import ");
        if (at == std::string::npos) continue;
        ++rows;
        // The text searched for is 15 characters long, so the values start right after it.
        std::istringstream values(line.substr(at + 15));
        std::string amount;
        // Each call overwrites the last value, and the fifth leaves the amount:
        // 2026-12-01,2,900,0,1150.00 ends at 1150.00. The description comes after it, so a comma
        // there does no harm.
        for (int i = 0; i < 5; ++i) std::getline(values, amount, ',');
        const std::string way = amount[0] == '-' ? " (a refund)" : " (an expense)";
        // The min keeps the start from going below zero when a line is shorter than the ending;
        // the whole line is then compared and fails with its text shown.
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), way.size())), way) << line;
      }
      EXPECT_EQ(rows, 2) << r.out;
    }
    r = tool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(transactions(dir), c.transactions);
  }
}

TEST_F(BankSigns, WhatCannotBeReadIsRefusedWithItsReason) {
  struct {
    const char* name;
    std::string file;
    std::string text;
    std::vector<std::string> options;
    // All fragments must be found; those that end in a line break also fix where the message ends.
    std::vector<const char*> messages;
  } const kCases[] = {
      {"a bank's Type column read by name in a file of transactions",
       "bank.csv",
       "Date,Type,Description,Value\n2026-12-09,DEB,Office Depot,-12.00\n",
       {"--columns", "amount=Value", "--account", "100"},
       {"line 2: type \"DEB\" is not a whole number"}},
      {"--columns type= reads it from no column: the type must come from elsewhere",
       "bank.csv",
       "Date,Type,Description,Value\n2026-12-09,DEB,Office Depot,-12.00\n",
       {"--columns", "amount=Value,type=", "--account", "100"},
       {"line 1: --columns type= reads the type from no column: --type N gives it to every "
        "row"}},
      {"a dotted date that is no day.month.year",
       "bank.qif",
       "!Type:Bank\nD03.15.2026\nT-1.00\nPPapeterie\n^\n",
       {"--rules", "rules.txt"},
       {"bank.qif: line 2: date \"03.15.2026\" is no date (a date with dots is day.month.year)"}},
      {"a date of dots and slashes",
       "bank.qif",
       "!Type:Bank\nD03.02/2026\nT-1.00\nPPapeterie\n^\n",
       {"--rules", "rules.txt"},
       {"bank.qif: line 2: date \"03.02/2026\" is no date"}},
      {"an apostrophe year outside the window names the day it was read as",
       "bank.qif",
       "!Type:Bank\nD1/15'98\nT-1.00\nPPapeterie\n^\n",
       {"--rules", "rules.txt"},
       {"bank.qif: line 2: date outside 01/01/1950 ... 12/31/2049: \"1/15'98\" read as "
        "2098-01-15 (the books' date window;"}},
      {"a date of the form that names no day",
       "bank.csv",
       "date,type,account,reference,amount,description\n2026-02-29,6,100,0,1.00,x\n"
       "02/30/2026,6,100,0,1.00,x\n2026-2-28,6,100,0,1.00,x\n",
       {},
       {"line 2: date \"2026-02-29\" is no day of the calendar\n",
        "line 3: date \"02/30/2026\" is no day of the calendar\n",
        "line 4: date \"2026-2-28\" is no date of the form mm/dd/yy or yyyy-mm-dd\n"}},
      {"a QIF date that is not of the form given",
       "bank.qif",
       "!Type:Bank\nD3.2.26\nT-1.00\nPPapeterie\n^\n",
       {"--rules", "rules.txt", "--date-format", "%m/%d/%Y"},
       {"bank.qif: line 2: date \"3.2.26\" is no date of the form %m/%d/%Y\n"}},
      {"a statement's header names a statement's columns",
       "statement.csv",
       "Date,Type,Description,Value\n2026-12-01,SO,X,-1.00\n",
       {"--rules", "rules.txt"},
       {"statement.csv: line 1: the header has no column for the amount (a statement's columns "
        "are date, amount, description and id, the id left out when the bank gives none; "
        "--columns names others)\n"}},
      {"an empty statement",
       "statement.csv",
       "",
       {"--rules", "rules.txt"},
       {"statement.csv: empty; the first line must be the header naming the columns of the "
        "date, the amount and the description\n"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    write_file(c.file, c.text);
    // The file name picks the command: bank.csv is imported as transactions, and other names as
    // statements. A CSV statement in this table therefore needs another name, such as
    // statement.csv.
    const bool statement = c.file != "bank.csv";
    std::vector<std::string> args = {"import", statement ? "statement" : "transactions", c.file};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const std::string before = dump_books();
    Outcome r = tool(args);
    EXPECT_EQ(r.status, 1);
    for (const char* m : c.messages) EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
    EXPECT_EQ(dump_books(), before);
  }
}

}  // namespace
}  // namespace tool_test
