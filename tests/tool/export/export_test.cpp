// Exporting: CSV that import reads back to the very same records, and a journal whose balances,
// as a ledger-style accounting tool computes them, equal the totals of the detailed report.
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>

#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

class Export : public ToolTest {
 protected:
  // Books with the values that are hard to carry through text: commas, quotes, blanks at the
  // start, the PC character set, negative and extreme amounts, account 0, the edges of the
  // date range.
  void tricky_books() {
    import("types", "code,description\n1,Cash\n9,\"Card: \"\"gold\"\"; 9\"\n");
    import("accounts",
           "number,description\n0,Account zero\n100,\"  Office, supplies\"\n"
           "99999,\xe2\x95\x94\xe2\x95\x90 \xc3\xa9t\xc3\xa9 \xc2\xbd\n");
    import("transactions",
           "date,type,account,reference,amount,description\n"
           "01/01/89,1,0,0,0.00,\n"
           "1999-12-31,9,99999,99999,99999.99,\"He said \"\"hi\"\", then\"\n"
           "1991-06-15,1,100,5,-99999.99,  leading blanks\n"
           "1991-06-15,9,100,5,0.01,\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93 \xc3\x9f\n");
  }
};

TEST_F(Export, CsvReadsBackToTheSameRecords) {
  tricky_books();
  ASSERT_EQ(::mkdir("copy", 0755), 0);
  for (const char* table : {"types", "accounts", "transactions"}) {
    SCOPED_TRACE(table);
    std::string file = std::string(table) + ".out.csv";
    Outcome r = tool({"export", table, "--output", file});
    ASSERT_EQ(r.status, 0) << r.err;
    r = tool({"import", table, file, "--dir", "copy"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = tool({"export", table, "--output", "copy/" + file, "--dir", "copy"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file("copy/" + file), read_file(file));
  }
  const std::string original = contents();
  ASSERT_EQ(::chdir("copy"), 0);
  EXPECT_EQ(contents(), original);
  ASSERT_EQ(::chdir(".."), 0);
}

TEST_F(Export, CsvGoesToStandardOutputInKeyOrder) {
  small_books();
  import("transactions",
         "date,type,account,reference,amount,description\n"
         "02/01/91,1,200,2,1.50,later\n01/05/91,2,100,1,2,earlier\n");
  Outcome r = tool({"export", "transactions"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "date,type,account,reference,amount,description\n"
            "1991-01-05,2,100,1,2.00,earlier\n"
            "1991-02-01,1,200,2,1.50,later\n");
}

// The balances hledger computes from our journal, by account name (CSV output of `balance`).
std::map<std::string, std::string> hledger_balances(const std::string& journal,
                                                    const std::string& begin,
                                                    const std::string& end,
                                                    const std::string& more = "") {
  std::string command = "hledger -f " + journal + " balance Expenses --flat -N -O csv -b " + begin +
                        " -e " + end + more + " 2>&1";
  std::map<std::string, std::string> balances;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return balances;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string l(line);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    // "account","balance"
    size_t comma = l.find("\",\"");
    if (l.size() < 5 || l.front() != '"' || comma == std::string::npos) {
      ADD_FAILURE() << "hledger said: " << l;
      continue;
    }
    std::string name = l.substr(1, comma - 1);
    std::string value = l.substr(comma + 3, l.size() - comma - 4);
    // The journal's commodity is $: "$12.38" is 12.38.
    if (const size_t dollar = value.find('$'); dollar != std::string::npos) value.erase(dollar, 1);
    if (name != "account") balances[name] = value;
  }
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return balances;
}

// The amount of a report total line as hledger writes it ("1,234.50" to "1234.50").
std::string plain(std::string amount) {
  std::string out;
  for (char c : amount) {
    if (c != ',' && c != ' ') out += c;
  }
  return out;
}

TEST_F(Export, JournalBalancesEqualTheDetailedReportTotals) {
  ASSERT_EQ(std::system("command -v hledger >/dev/null"), 0)
      << "hledger is missing: `make deps` installs it";
  small_books();
  // An account name holding what separates journal account names.
  import("accounts", "number,description\n400,\"Fees:  bank; misc\"\n");
  import("transactions",
         "date,type,account,reference,amount,description\n"
         "12/31/90,1,100,1,500.00,before the period\n"
         "02/01/91,1,400,7,3.00,* Bank\n"
         "01/01/91,1,100,2,12.38,Office Depot\n"
         "01/15/91,2,100,3,-2.38,Refund; with a semicolon\n"
         "02/28/91,2,200,4,1234.50,Flight: Boston\n"
         "02/28/91,1,200,5,0.05,  Tip\n"
         "03/01/91,1,200,6,77.00,after the period\n");
  Outcome r = tool(
      {"report", "detailed", "--from", "01/01/91", "--to", "02/28/91", "--output", "report.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = tool({"export", "transactions", "--format", "journal", "--output", "books.journal"});
  ASSERT_EQ(r.status, 0) << r.err;

  // The totals of the report: the account of each group heading, then its total line.
  const std::string report = read_file("report.txt");
  std::map<std::string, std::string> report_totals;
  std::string grand;
  std::string account;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line, '\n');) {
    while (!line.empty() && line.front() == '\r') line.erase(0, 1);
    if (line.size() >= 7 && line.substr(0, 2) == "  " && std::isdigit(line[2]) &&
        line.size() <= 28) {
      account = line.substr(2, 5);
    } else if (line.find("Total This Account") != std::string::npos) {
      report_totals[account] = plain(line.substr(67, 9));
    } else if (line.find("TOTAL ALL EXPENSES") != std::string::npos) {
      grand = plain(line.substr(67, 9));
    }
  }
  ASSERT_EQ(report_totals.size(), 3u) << report;

  std::map<std::string, std::string> balances =
      hledger_balances("books.journal", "1991-01-01", "1991-03-01");
  std::map<std::string, std::string> by_account;
  for (const auto& [name, value] : balances) by_account[name.substr(9, 5)] = value;
  EXPECT_EQ(by_account, report_totals);
  EXPECT_EQ(by_account["00100"], "10.00");
  EXPECT_EQ(by_account["00200"], "1234.55");
  EXPECT_EQ(balances.count("expenses:00400 Fees- bank- misc"), 1u);

  // The grand total: every expense account summed by hledger itself.
  std::map<std::string, std::string> total =
      hledger_balances("books.journal", "1991-01-01", "1991-03-01", " --depth 1");
  EXPECT_EQ(total, (std::map<std::string, std::string>{{"expenses", grand}}));
  EXPECT_EQ(grand, "1247.55");
}

// A record the storage cannot read ends the real program inside the file services: the export
// stops with one line naming the operation and the error, and no file is left behind.
TEST_F(Export, ADamagedFileStopsTheExportWithoutAFile) {
  small_books();
  import("transactions",
         "date,type,account,reference,amount,description\n01/05/91,1,100,1,1.00,x\n"
         "01/06/91,1,100,2,2.00,y\n");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("TRANSACT.DAT", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE records SET data = x'00' WHERE recno = 2", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string command =
      std::string(EXPENSE_TOOL_BINARY) + " export transactions --output out.csv 2> err.txt";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  const std::string err = read_file("err.txt");
  EXPECT_NE(err.find("TRANSACT.DAT: error 80 INVALID DATA FILE"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    EXPECT_EQ(entry.path().filename().string().rfind("out.csv", 0), std::string::npos)
        << entry.path();
  }
}

}  // namespace
}  // namespace tool_test
