// The whole books as one journal: the strict checks of hledger, ledger and beancount pass on
// our exports without a word, and the balances those tools compute for a period equal the
// totals of our own reports of it: each expense account as the detailed report totals it,
// each payment account (against its sign) as the summary by type totals its type. The whole
// books are written in one pass, the transactions held back in a temporary file until the
// declarations are known; where that file cannot be made or written the books are read twice,
// and the journal and the notes are the same bytes. A record that cannot go into the journal
// leaves nothing on standard output either.
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

#include "runtime/storage/spill_file.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

struct ShellRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a shell command, its standard output and error kept apart.
ShellRun shell(const std::string& command) {
  ShellRun r;
  const std::string full = command + " 2> shell-err.txt";
  std::FILE* pipe = ::popen(full.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in("shell-err.txt");
  std::stringstream s;
  s << in.rdbuf();
  r.err = s.str();
  return r;
}

bool installed(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0;
}

// "$-1,234.50", " -1234.50 USD" as "-1234.50".
std::string plain(const std::string& amount) {
  std::string out;
  for (char c : amount) {
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') out += c;
  }
  return out;
}

// The code of an account name of either journal ("expenses:00100 Office" and
// "Expenses:00100-Office" are "00100").
std::string code_of(const std::string& account) {
  const size_t colon = account.find(':');
  std::string code;
  for (size_t i = colon + 1; i < account.size() && (std::isdigit(account[i]) || account[i] == '-');
       ++i) {
    if (account[i] != '-' || code.empty()) code += account[i];
    if (account[i] == '-') break;
  }
  if (!code.empty() && code.back() == '-') code.pop_back();
  return code;
}

// The group totals of one of our reports, by group code, with the negated total of each when
// `negate` (the payment side of a journal); the grand total under "total".
std::map<std::string, std::string> report_totals(const std::string& report, bool negate) {
  std::map<std::string, std::string> totals;
  std::string group;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line, '\n');) {
    while (!line.empty() && line.front() == '\r') line.erase(0, 1);
    if (line.size() > 3 && line.substr(0, 2) == "  " && std::isdigit(line[2])) {
      group = line.substr(2, line.find(' ', 2) - 2);
    } else if (line.find("Total This Account") != std::string::npos ||
               line.find("Total this Trans. Type") != std::string::npos) {
      std::string amount = plain(line.substr(line.rfind('$') + 1));
      if (negate) amount = amount[0] == '-' ? amount.substr(1) : "-" + amount;
      totals[group] = amount;
    } else if (line.find("TOTAL ALL EXPENSES") != std::string::npos ||
               line.find("Total all Expenses") != std::string::npos) {
      totals["total"] = plain(line.substr(line.rfind('$') + 1));
    }
  }
  return totals;
}

// "account<sep>amount" lines as balances by account code, the expense accounts and the payment
// accounts apart.
void read_balances(const std::string& text, char separator,
                   std::map<std::string, std::string>* expenses,
                   std::map<std::string, std::string>* payments) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::string cleaned;
    for (char c : line) {
      if (c != '"') cleaned += c;
    }
    const size_t sep = cleaned.find(separator);
    if (sep == std::string::npos) continue;
    const std::string account = cleaned.substr(0, sep);
    const std::string amount = plain(cleaned.substr(sep + 1));
    std::string root = account.substr(0, account.find(':'));
    for (char& c : root) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (root == "expenses") (*expenses)[code_of(account)] = amount;
    if (root == "liabilities" || root == "assets") (*payments)[code_of(account)] = amount;
  }
}

class Journal : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    import("types", "code,description\n1,Cash\n2,Credit Card\n9,\"Card: \"\"gold\"\"; 9\"\n");
    import("accounts",
           "number,description\n100,Office Supplies\n200,Caf\xc3\xa9 \xc2\xbd\n"
           "400,\"Fees:  bank; misc\"\n99999,\xe2\x95\x94\xe2\x95\x90 box\n");
    // Account 500 and type 3 have no record (deleted while in use).
    write_file("t.csv",
               "date,type,account,reference,amount,description\n"
               "12/31/90,1,100,1,500.00,before the period\n"
               "01/01/91,1,100,0,12.38,Office Depot\n"
               "01/01/91,1,100,2,1.00,* marked\n"
               "01/02/91,1,100,0,1.00,* marked without a code\n"
               "01/03/91,2,200,0,1.50,(code-like) text\n"
               "01/15/91,2,100,3,-2.38,Refund; with a semicolon\n"
               "02/01/91,9,400,7,3.00,\"Quote \"\" and \\ backslash\"\n"
               "02/10/91,3,500,0,20.00,orphans\n"
               "02/28/91,2,200,5,1234.50,Flight: Boston \xc3\xa9t\xc3\xa9\n"
               "02/28/91,1,99999,0,0.05,  Tip\n"
               "03/01/91,1,200,6,77.00,after the period\n");
    Outcome r = tool({"import", "transactions", "t.csv", "--as-stored"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* kind : {"detailed", "by-type"}) {
      r = tool({"report", kind, "--from", "01/01/91", "--to", "02/28/91", "-o",
                std::string(kind) + ".txt"});
      ASSERT_EQ(r.status, 0) << r.err;
    }
    by_account_ = report_totals(read_file("detailed.txt"), false);
    by_type_ = report_totals(read_file("by-type.txt"), true);
    ASSERT_EQ(by_account_.size(), 6u) << read_file("detailed.txt");
    ASSERT_EQ(by_type_.size(), 5u) << read_file("by-type.txt");
    by_account_.erase("total");
    by_type_.erase("total");
  }

  // Checks the balances a tool computed for the period against the reports.
  void expect_report_totals(const std::string& balances, char separator) {
    std::map<std::string, std::string> expenses;
    std::map<std::string, std::string> payments;
    read_balances(balances, separator, &expenses, &payments);
    EXPECT_EQ(expenses, by_account_) << balances;
    EXPECT_EQ(payments, by_type_) << balances;
  }

  std::map<std::string, std::string> by_account_;
  std::map<std::string, std::string> by_type_;
};

TEST_F(Journal, HledgerAndLedgerAcceptItStrictlyAndAgreeWithTheReports) {
  ASSERT_TRUE(installed("hledger")) << "hledger is missing: `make deps` installs it";
  ASSERT_TRUE(installed("ledger")) << "ledger is missing: `make deps` installs it";
  struct {
    std::vector<std::string> options;
    const char* payment_root;
    const char* cash;  // the cash account as `hledger bs` lists it
  } const kCases[] = {
      {{}, "liabilities", "\"liabilities:01 Cash\",\"$"},
      {{"--payment-root", "assets", "--commodity", "EUR"}, "assets", "\"assets:01 Cash\",\"-"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.payment_root);
    std::vector<std::string> args = {"export", "all", "--format", "journal", "-o", "books.journal"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Outcome r = tool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the transaction of the deleted account and type is warned of; each text the
    // journal cannot hold as it is is named with what it is written as.
    EXPECT_NE(r.err.find("no type 3 in TYPES.DAT; no account 500 in ACCOUNTS.DAT; exported as "
                         "it is"),
              std::string::npos)
        << r.err;
    for (const char* change :
         {"ACCOUNTS.DAT: record 3 (account 400): description \"Fees:  bank; misc\" is "
          "written \"Fees- bank- misc\" in the account name",
          "TYPES.DAT: record 3 (type 9): description \"Card: \\\"gold\\\"; 9\" is written "
          "\"Card- \\\"gold\\\"- 9\"",
          "TRANSACT.DAT: record 6 (date 1991-01-15, type 2, account 100, reference 3): description "
          "\"Refund; with a "
          "semicolon\" is written \"Refund, with a semicolon\" (';' would begin a comment)",
          "TRANSACT.DAT: record 10 (date 1991-02-28, type 1, account 99999, reference 0): "
          "description \"  Tip\" is "
          "written \"Tip\" (a journal drops leading blanks)"}) {
      EXPECT_NE(r.err.find(std::string("expense-tool: note: ") + change), std::string::npos)
          << change << "\n"
          << r.err;
    }
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 5) << r.err;

    for (const char* check :
         {"hledger -f books.journal -s check", "hledger -f books.journal check ordereddates",
          "hledger -f books.journal check payees",
          "ledger -f books.journal --strict --pedantic --check-payees bal"}) {
      SCOPED_TRACE(check);
      const ShellRun run = shell(check);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
    }
    const std::string roots = std::string("expenses ") + c.payment_root;
    ShellRun run =
        shell("hledger -f books.journal bal --flat -N -O csv -b 1991-01-01 -e 1991-03-01 " + roots);
    ASSERT_EQ(run.status, 0) << run.err;
    expect_report_totals(run.out, ',');
    run = shell(
        "ledger -f books.journal bal --flat --no-total -b 1991/01/01 -e 1991/03/01 "
        "--format '%(account)|%(scrub(display_total))\\n' " +
        roots);
    ASSERT_EQ(run.status, 0) << run.err;
    expect_report_totals(run.out, '|');
    // The payment accounts are known for what they are: the balance sheet shows them.
    run = shell("hledger -f books.journal bs --flat -N -O csv");
    EXPECT_NE(run.out.find(c.cash), std::string::npos) << run.out;
  }
  // The journal keeps the texts, accents included, and writes each code only when not 0.
  const std::string journal = read_file("books.journal");
  for (const char* text :
       {"account expenses:00200 Caf\xc3\xa9 \xc2\xbd", "account expenses:00500\n",
        "account assets:03\n", "1991-01-01 (2) * marked\n",
        "1991-01-02 () * marked without a code\n", "1991-01-03 () (code-like) text\n",
        "1991-01-01 Office Depot\n", "1991-01-15 (3) Refund, with a semicolon\n",
        "expenses:00400 Fees- bank- misc  3.00 EUR",
        "1991-02-28 (5) Flight: Boston \xc3\xa9t\xc3\xa9\n"}) {
    EXPECT_NE(journal.find(text), std::string::npos) << text << "\n" << journal;
  }
}

TEST_F(Journal, BeancountAcceptsItAndAgreesWithTheReports) {
  ASSERT_TRUE(installed("bean-check")) << "beancount is missing: `make deps` installs it";
  Outcome r = tool({"export", "all", "--format", "beancount", "-o", "books.beancount"});
  ASSERT_EQ(r.status, 0) << r.err;
  ShellRun run = shell("bean-check books.beancount");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out + run.err, "");
  run = shell(
      "bean-query -f csv books.beancount \"SELECT account, sum(number) AS total WHERE "
      "date >= 1991-01-01 AND date <= 1991-02-28 GROUP BY account\"");
  ASSERT_EQ(run.status, 0) << run.err;
  expect_report_totals(run.out, ',');
  const std::string ledger = read_file("books.beancount");
  for (const char* text : {"open Expenses:00200-Cafe-1-2 USD\n  name: \"Caf\xc3\xa9 \xc2\xbd\"",
                           "open Liabilities:09-Card-gold-9 USD\n  name: \"Card: \\\"gold\\\"; 9\"",
                           "open Expenses:00500 USD\n", "open Liabilities:03 USD\n",
                           "1991-02-01 * \"Quote \\\" and \\\\ backslash\"\n  reference: \"7\"",
                           "1991-02-28 * \"Flight: Boston \xc3\xa9t\xc3\xa9\"",
                           "1991-02-28 * \"  Tip\"\n"}) {  // a quoted text keeps its blanks
    EXPECT_NE(ledger.find(text), std::string::npos) << text << "\n" << ledger;
  }
}

TEST_F(Journal, WhatAJournalCannotHoldIsRefused) {
  struct {
    std::vector<std::string> args;
    const char* message;
  } const kCases[] = {
      {{"export", "all", "--format", "journal", "--commodity", "U$D"},
       "--commodity is a currency sign ($, \xe2\x82\xac, \xc2\xa3, \xc2\xa5) or letters (EUR)"},
      {{"export", "all", "--format", "beancount", "--commodity", "X"},
       "beancount takes a commodity of two letters or more"},
  };
  for (const auto& c : kCases) {
    Outcome r = tool(c.args);
    EXPECT_EQ(r.status, 2) << "a wrong command line";
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // A transaction without a date: the journal stops there and no file appears.
  write_file("t.csv", "date,type,account,reference,amount,description\n,1,100,9,1.00,undated\n");
  ASSERT_EQ(tool({"import", "transactions", "t.csv", "--as-stored"}).status, 0);
  Outcome r = tool({"export", "all", "--format", "journal", "-o", "out.journal"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("TRANSACT.DAT: record 12 (date 0, type 1, account 100, reference 9): a "
                       "journal cannot hold a transaction without a date of the calendar"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::ifstream("out.journal").good());
}

TEST_F(Journal, OnePassAndTwoPassesWriteTheSameJournal) {
  // Enough transactions for the held-back text to reach the temporary file several times.
  std::string csv = "date,type,account,reference,amount,description\n";
  for (int i = 0; i < 40000; ++i) {
    csv += "0" + std::to_string(1 + i % 9) + "/" + std::to_string(10 + i % 18) + "/92," +
           std::to_string(1 + i % 2) + ",100," + std::to_string(i + 1) + ",1.00,Payee " +
           std::to_string(i % 977) + (i % 5000 == 0 ? "; marked" : "") + "\n";
  }
  write_file("many.csv", csv);
  const Outcome imported = tool({"import", "transactions", "many.csv"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string old_tmpdir = tmpdir != nullptr ? tmpdir : "";
  for (const char* format : {"journal", "beancount"}) {
    SCOPED_TRACE(format);
    const Outcome one = tool({"export", "all", "--format", format, "-o", "one.txt"});
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string expected = read_file("one.txt");
    ASSERT_GT(expected.size(), size_t{3} << 20);
    const struct {
      const char* name;
      const char* tmpdir;  // nullptr: as it is
      int64_t room;        // bytes the temporary file takes, -1 without limit
    } kCases[] = {{"no directory for the temporary file", "/nonexistent/vnx", -1},
                  {"a temporary file that fills on the way", nullptr, int64_t{3} << 20}};
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.name);
      if (c.tmpdir != nullptr) ::setenv("TMPDIR", c.tmpdir, 1);
      runtime::internal::fail_spill_writes_after(c.room);
      const Outcome two = tool({"export", "all", "--format", format, "-o", "two.txt"});
      runtime::internal::fail_spill_writes_after(-1);
      if (old_tmpdir.empty()) {
        ::unsetenv("TMPDIR");
      } else {
        ::setenv("TMPDIR", old_tmpdir.c_str(), 1);
      }
      EXPECT_EQ(two.status, 0) << two.err;
      EXPECT_EQ(two.err, one.err);
      EXPECT_TRUE(read_file("two.txt") == expected);
    }
  }
}

TEST_F(Journal, ARecordThatCannotGoIntoTheJournalLeavesNothingOnStandardOutput) {
  // The last transaction in key order (03/01/91) gets an amount whose bytes are no number.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("TRANSACT.DAT", &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db,
                         "UPDATE records SET data = substr(data, 1, 12) || X'FFFFFFFF' ||"
                         " substr(data, 17) WHERE c0 = (SELECT max(c0) FROM records)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  runtime::close_all_files();
  for (const char* format : {"journal", "beancount"}) {
    SCOPED_TRACE(format);
    const Outcome r = tool({"export", "all", "--format", format});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("holds no valid number; nothing exported"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace tool_test
