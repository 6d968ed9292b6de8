// After a purge the journal of the books can still be whole: export all --with-archive writes
// the books and the archive as one journal (and beancount file) that the strict checks accept,
// its totals those of the books and the archive together; export all without it says how many
// archived transactions it leaves out; the archive's own journal uses the same names, so that
// it can be appended to the books' one.
#include <sys/wait.h>

#include <algorithm>
#include <map>

#include "data/archive.h"
#include "data/books.h"
#include "data/dates.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

bool installed(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0;
}

// Runs a shell command; its status, its output and error together in *out.
int shell(const std::string& command, std::string* out) {
  const std::string full = command + " > shell-out.txt 2>&1";
  const int status = std::system(full.c_str());
  std::ifstream in("shell-out.txt");
  std::stringstream s;
  s << in.rdbuf();
  *out = s.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class JournalArchive : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    small_books();
    // Six transactions over two years, the payees with the texts a journal cannot hold as
    // they are; the first four go to the archive.
    import("transactions",
           "date,type,account,reference,amount,description\n"
           "1990-03-01,1,100,1,10.00,Uber|Trip\n"
           "1990-06-01,2,200,2,20.50,Lunch ; client\n"
           "1990-09-01,1,100,3,-1.25,\n"
           "1990-12-01,2,200,0,100.00,Air\n"
           "1991-02-01,1,100,4,5.00,Uber|Trip\n"
           "1991-03-01,2,200,5,7.00,Hotel\n");
    ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
    ASSERT_EQ(data::purge_transactions(data::day_number(1991, 1, 1)), 4);
    data::close_books();
  }
};

TEST_F(JournalArchive, TheBooksWithTheArchiveAreOneJournalTheChecksAccept) {
  ASSERT_TRUE(installed("hledger")) << "hledger is missing: `make deps` installs it";
  ASSERT_TRUE(installed("bean-check")) << "beancount is missing: `make deps` installs it";
  // The books alone: the journal says what it leaves out.
  Outcome r = tool({"export", "all", "--format", "journal", "-o", "books.journal"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("expense-tool: note: ARCHIVE.DAT holds 4 archived transactions that this "
                       "journal leaves out (export all --with-archive writes the books and the "
                       "archive as one)\n"),
            std::string::npos)
      << r.err;

  r = tool({"export", "all", "--format", "journal", "--with-archive", "-o", "all.journal"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("leaves out"), std::string::npos) << r.err;
  // The texts a journal cannot hold are written as the closest ones, each change named.
  for (const char* change :
       {"ARCHIVE.DAT: record 1 (date 1990-03-01, type 1, account 100, reference 1): description "
        "\"Uber|Trip\" is written \"Uber\xe2\x94\x82Trip\" ('|' would end the payee)",
        "ARCHIVE.DAT: record 2 (date 1990-06-01, type 2, account 200, reference 2): description "
        "\"Lunch ; client\" is written \"Lunch , client\" (';' would begin a comment)",
        "ARCHIVE.DAT: record 3 (date 1990-09-01, type 1, account 100, reference 3): description "
        "\"\" is written \"-\" (a declared payee cannot be empty)",
        "TRANSACT.DAT: record 5 (date 1991-02-01, type 1, account 100, reference 4): "
        "description \"Uber|Trip\""}) {
    EXPECT_NE(r.err.find(change), std::string::npos) << change << "\n" << r.err;
  }
  const std::string journal = read_file("all.journal");
  for (const char* text : {"payee Uber\xe2\x94\x82Trip\n", "payee Lunch , client\n", "payee -\n",
                           "1990-03-01 (1) Uber\xe2\x94\x82Trip\n", "1991-03-01 (5) Hotel\n"}) {
    EXPECT_NE(journal.find(text), std::string::npos) << text << "\n" << journal;
  }
  // In date order, the archive's transactions first.
  EXPECT_LT(journal.find("1990-12-01 Air"), journal.find("1991-02-01 (4)"));
  std::string out;
  for (const char* check :
       {"hledger -f all.journal -s check", "hledger -f all.journal check payees",
        "hledger -f all.journal check ordereddates"}) {
    EXPECT_EQ(shell(check, &out), 0) << check << "\n" << out;
    EXPECT_EQ(out, "") << check;
  }
  // The totals of the books and the archive together: 100 has 10.00 - 1.25 + 5.00, 200 has
  // 20.50 + 100.00 + 7.00.
  ASSERT_EQ(shell("hledger -f all.journal bal expenses --flat -N -O csv", &out), 0) << out;
  EXPECT_EQ(out,
            "\"account\",\"balance\"\n"
            "\"expenses:00100 Office Supplies\",\"$13.75\"\n"
            "\"expenses:00200 Travel\",\"$127.50\"\n");

  // The archive's own journal has the same names: appended to the books' one it passes the
  // strict check, with the same totals.
  r = tool({"export", "transactions", "--archive", "--format", "journal", "-o", "archive.journal"});
  ASSERT_EQ(r.status, 0) << r.err;
  write_file("appended.journal", read_file("books.journal") + read_file("archive.journal"));
  EXPECT_EQ(shell("hledger -f appended.journal -s check", &out), 0) << out;
  ASSERT_EQ(shell("hledger -f appended.journal bal expenses --flat -N -O csv", &out), 0) << out;
  EXPECT_NE(out.find("\"expenses:00100 Office Supplies\",\"$13.75\""), std::string::npos) << out;

  // The archive alone as a whole journal, and beancount with the archive.
  r = tool({"export", "all", "--format", "journal", "--archive", "-o", "old.journal"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(shell("hledger -f old.journal -s check && hledger -f old.journal bal expenses "
                  "--flat -N -O csv",
                  &out),
            0)
      << out;
  EXPECT_EQ(out,
            "\"account\",\"balance\"\n"
            "\"expenses:00100 Office Supplies\",\"$8.75\"\n"
            "\"expenses:00200 Travel\",\"$120.50\"\n");
  r = tool({"export", "all", "--format", "beancount", "--with-archive", "-o", "all.beancount"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(shell("bean-check all.beancount", &out), 0) << out;
  EXPECT_EQ(out, "");
  ASSERT_EQ(shell("bean-query -f csv all.beancount \"SELECT account, sum(number) AS total WHERE "
                  "account ~ 'Expenses' GROUP BY account ORDER BY account\"",
                  &out),
            0)
      << out;
  out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
  EXPECT_NE(out.find("Expenses:00100-Office-Supplies,13.75"), std::string::npos) << out;
  EXPECT_NE(out.find("Expenses:00200-Travel,127.50"), std::string::npos) << out;
}

TEST_F(JournalArchive, TheOptionsOfTheArchiveAreChecked) {
  struct {
    std::vector<std::string> args;
    const char* message;
  } const kCases[] = {
      {{"export", "all", "--format", "journal", "--archive", "--with-archive"},
       "--archive exports the archive alone, --with-archive the books with it: one of them"},
      {{"export", "transactions", "--with-archive"}, "--with-archive goes with export all"},
      {{"export", "transactions", "--commodity", "EUR"},
       "--commodity goes with a journal: --format journal"},
  };
  for (const auto& c : kCases) {
    Outcome r = tool(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// A reader of the books alone over a period the purge moved says what it leaves out, and how to
// read it; over a period the purge did not touch it says nothing.
TEST_F(JournalArchive, ReadersOfTheBooksAloneSayWhatThePurgeMoved) {
  const std::string note = "expense-tool: note: ARCHIVE.DAT holds ";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } kCases[] = {
      {{"report", "detailed", "--from", "1990-01-01", "--to", "1990-12-31"},
       note + "4 archived transactions of the period that this report leaves out (report "
              "--archive reports them)\n"},
      {{"report", "by-type", "--from", "1990-06-01", "--to", "1991-12-31"},
       note + "3 archived transactions of the period that this report leaves out (report "
              "--archive reports them)\n"},
      {{"report", "tax", "--from", "1990-01-01", "--to", "1990-12-31"},
       note + "4 archived transactions of the period that this summary leaves out (report tax "
              "--archive sums them)\n"},
      {{"find", "Uber"},
       note + "1 archived transaction of the period that this find leaves out (find --archive "
              "looks there)\n"},
      {{"report", "detailed", "--from", "1991-01-01", "--to", "1991-12-31"}, ""},
      {{"report", "detailed", "--from", "1990-01-01", "--to", "1990-12-31", "--archive"}, ""},
      {{"find", "Hotel"}, ""},
  };
  for (const auto& c : kCases) {
    std::string command;
    for (const std::string& word : c.args) command += word + " ";
    SCOPED_TRACE(command);
    const Outcome r = tool(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
  }
  // The uncleared subset keeps the heading of the whole report, and says what it is.
  const Outcome r =
      tool({"report", "detailed", "--from", "1991-01-01", "--to", "1991-12-31", "--uncleared"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "expense-tool: note: this report holds only the transactions no statement has "
            "confirmed (--uncleared), under the heading of the whole report\n");
}

}  // namespace
}  // namespace tool_test
