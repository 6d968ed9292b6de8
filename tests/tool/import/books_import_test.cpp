// Books from other tools: an hledger journal written by hand (comments of every kind, aligned
// amounts, an amount left out, payee | note, an included file, a directive of prices), a ledger
// journal with a --map file, and a beancount ledger become transactions of the books, one each
// posting to an expense account, with the totals hledger, ledger and bean-query give their
// expense accounts; virtual postings, a transaction without an expense and one of two
// commodities are listed and refuse the import unless --skip-others. Our own journal and
// beancount exports read back into empty books give the same export again, byte for byte.
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/tool/import/import_fixture.h"

namespace tool_test {
namespace {

namespace fs = std::filesystem;

const fs::path kJournals = fs::path(__FILE__).parent_path() / "fixtures" / "journal";

bool installed(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0;
}

std::string output_of(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

// "NAME<sep>AMOUNT" lines as totals by name, the amounts plain ("$1,647.36" is 1647.36).
std::map<std::string, std::string> totals_of(const std::string& text, char separator) {
  std::map<std::string, std::string> totals;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
    const size_t sep = line.find(separator);
    if (sep == std::string::npos) continue;
    std::string name = line.substr(0, sep);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::string amount;
    for (char c : line.substr(sep + 1)) {
      if ((c >= '0' && c <= '9') || c == '.' || c == '-') amount += c;
    }
    if (!amount.empty() && name != "account") totals[name] = amount;
  }
  return totals;
}

class BooksImport : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    ASSERT_EQ(tool({"config", "date-window", "1950"}).status, 0);
  }
  // The totals of the books by account description, from the books' own CSV exports.
  std::map<std::string, std::string> our_totals() {
    std::map<int64_t, std::string> names;
    std::istringstream accounts(tool({"export", "accounts"}).out);
    std::string line;
    std::getline(accounts, line);
    while (std::getline(accounts, line)) {
      names[std::stoll(line.substr(0, line.find(',')))] = line.substr(line.find(',') + 1);
    }
    std::map<std::string, int64_t> cents;
    std::istringstream t(transactions());
    while (std::getline(t, line)) {
      std::istringstream words(line);
      std::string date;
      int64_t type = 0, account = 0, reference = 0, amount = 0;
      words >> date >> type >> account >> reference >> amount;
      cents[names[account]] += amount;
    }
    std::map<std::string, std::string> totals;
    for (const auto& [name, c] : cents) {
      char text[32];
      std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(c / 100),
                    static_cast<long long>(c % 100));
      totals[name] = text;
    }
    return totals;
  }
};

TEST_F(BooksImport, AJournalWrittenByHandInHledgersStyle) {
  ASSERT_TRUE(installed("hledger")) << "hledger is missing: `make deps` installs it";
  const std::string journal = (kJournals / "studio.journal").string();
  Outcome r = tool({"import", "journal", journal});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("made account 300 \"Meals\" for expenses:00300 Meals\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("made type 2 \"Credit Card\" for liabilities:02 Credit Card\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("note: 1 other directive passed over (P)"), std::string::npos) << r.err;
  EXPECT_EQ(transactions(),
            "2026-11-03 6 100 1041 4599 Staples\n"
            "2026-11-10 2 200 0 41280 Delta Air Lines\n"
            "2026-11-10 2 300 0 575 Blue Bottle\n"
            "2026-11-21 6 100 0 -1999 Staples\n"
            "2026-12-01 6 600 1042 8520 Verizon Wireless\n"
            "2026-12-04 2 300 0 1120 Blue Bottle\n"
            "2026-12-15 2 200 0 123456 Delta Air Lines\n");
  // hledger's balances of the expense accounts, by their names without the code.
  std::map<std::string, std::string> theirs;
  for (const auto& [name, total] :
       totals_of(output_of("hledger -f " + journal + " bal expenses --flat -N -O csv"), ',')) {
    theirs[name.substr(name.find(' ') + 1)] = total;
  }
  EXPECT_EQ(theirs.size(), 4u);
  EXPECT_EQ(our_totals(), theirs);
}

TEST_F(BooksImport, WhatCannotBecomeATransactionIsListed) {
  const std::string before = dump_books();
  struct {
    const char* file;
    std::vector<const char*> listed;
  } const kCases[] = {
      {"studio-virtual.journal",
       {"line 8: it holds virtual postings (no money moved)",
        "line 11: it holds virtual postings (no money moved)", "2 bad transactions"}},
      {"studio-others.journal",
       {"line 9: it has no posting to an expense account", "line 13: it holds several commodities",
        "2 bad transactions"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    Outcome r = tool({"import", "journal", (kJournals / c.file).string()});
    EXPECT_EQ(r.status, 1);
    for (const char* m : c.listed) EXPECT_NE(r.err.find(m), std::string::npos) << m << r.err;
    EXPECT_EQ(dump_books(), before);
  }
  // With --skip-others only the taxi goes in, and the rest is named as passed over.
  Outcome r =
      tool({"import", "journal", (kJournals / "studio-others.journal").string(), "--skip-others"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("line 9: passed over: it has no posting to an expense account"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(transactions(), "2026-12-23 2 200 0 2400 Taxi\n");
}

TEST_F(BooksImport, ALedgerJournalWithAMapAndABeancountLedger) {
  ASSERT_TRUE(installed("ledger")) << "ledger is missing: `make deps` installs it";
  ASSERT_TRUE(installed("bean-query")) << "beancount is missing: `make deps` installs it";
  const std::string ledger = (kJournals / "ledger-style.ledger").string();
  // The repayment has no expense posting: the import is refused without --skip-others.
  Outcome r =
      tool({"import", "journal", ledger, "--map", (kJournals / "ledger-style.map").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("line 29: it has no posting to an expense account"), std::string::npos)
      << r.err;
  r = tool({"import", "journal", ledger, "--map", (kJournals / "ledger-style.map").string(),
            "--skip-others"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("made account 100 \"Office:Supplies\" for Expenses:Office:Supplies\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("made type 2 \"AmEx\" for Liabilities:AmEx\n"), std::string::npos) << r.out;
  EXPECT_EQ(transactions(),
            "2026-12-02 6 100 0 4599 Staples\n"
            "2026-12-05 2 200 1044 41280 Delta Air Lines\n"
            "2026-12-09 2 300 0 1120 Blue Bottle Coffee\n"
            "2026-12-12 6 100 0 -1999 Staples\n");
  std::map<std::string, std::string> theirs;
  for (const auto& [name, total] : totals_of(output_of("ledger -f " + ledger +
                                                       " bal Expenses --flat --no-total --format "
                                                       "'%(account)|%(scrub(display_total))\\n'"),
                                             '|')) {
    theirs[name.substr(name.find(':') + 1)] = total;
  }
  EXPECT_EQ(our_totals(), theirs);

  // Beancount into other books: the accounts take the next free numbers in the order they are
  // opened; tags and links are dropped and counted.
  fs::create_directory("bean");
  ASSERT_EQ(tool({"config", "date-window", "1950", "--dir", "bean"}).status, 0);
  const std::string beancount = (kJournals / "studio.beancount").string();
  r = tool({"import", "beancount", beancount, "--dir", "bean", "--skip-others"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("note: 2 tags and 2 links dropped"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("passed over: it has no posting to an expense account"), std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("made account 100 \"Office Supplies\" for Expenses:Office-Supplies"),
            std::string::npos)
      << r.out;
  fs::current_path("bean");
  theirs.clear();
  for (const auto& [name, total] :
       totals_of(output_of("bean-query -f csv " + beancount +
                           " \"SELECT account, sum(number) AS total WHERE account ~ 'Expenses' "
                           "GROUP BY account\""),
                 ',')) {
    std::string words = name.substr(name.find(':') + 1);
    std::replace(words.begin(), words.end(), '-', ' ');
    theirs[words] = total;
  }
  EXPECT_EQ(our_totals(), theirs);
  fs::current_path("..");
}

// Books with the texts that are hard to carry (a ; and a | in payees, an empty one, blanks
// first, a : in an account's name, quotes and backslashes, accents and box lines, a code of no
// record) through our own exports and back into empty books: the same export, byte for byte.
TEST_F(BooksImport, OurOwnExportsReadBackToTheSameExport) {
  import("types", "code,description\n1,Cash\n2,Credit Card\n9,\"Card: \"\"gold\"\"; 9\"\n");
  import("accounts",
         "number,description\n100,Office Supplies\n200,Caf\xc3\xa9 \xc2\xbd\n300,Unused\n"
         "400,\"Fees:  bank; misc\"\n99999,\xe2\x95\x94\xe2\x95\x90 box\n");
  write_file("t.csv",
             "date,type,account,reference,amount,description\n"
             "12/31/90,1,100,1,500.00,before\n"
             "01/01/91,1,100,0,12.38,Office Depot\n"
             "01/01/91,1,100,2,1.00,* marked\n"
             "01/03/91,2,200,0,1.50,(code-like) text\n"
             "01/15/91,2,100,3,-2.38,Refund; with a semicolon\n"
             "02/01/91,9,400,7,3.00,\"Quote \"\" and \\ backslash\"\n"
             "02/10/91,3,500,0,20.00,orphans\n"
             "02/28/91,1,99999,0,0.05,  Tip\n"
             "03/01/91,1,200,6,77.00,Uber|Trip\n"
             "03/02/91,1,200,6,77.00,\n");
  ASSERT_EQ(tool({"import", "transactions", "t.csv", "--as-stored"}).status, 0);
  for (const char* format : {"journal", "beancount"}) {
    SCOPED_TRACE(format);
    const std::string first = std::string("first.") + format;
    Outcome r = tool({"export", "all", "--format", format, "-o", first});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dir = std::string("empty-") + format;
    fs::create_directory(dir);
    ASSERT_EQ(tool({"config", "date-window", "1950", "--dir", dir}).status, 0);
    r = tool({"import", format, first, "--dir", dir});
    ASSERT_EQ(r.status, 0) << r.err;
    r = tool({"export", "all", "--format", format, "-o", dir + "/again", "--dir", dir});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/again"), read_file(first));
  }
}

}  // namespace
}  // namespace tool_test
