// An import into books on a server does what the same import does in a directory, though the
// server's store sends the rows together: the same records go in (references assigned to the
// rows that collide with a stored transaction or with an earlier row), the same bad rows are
// listed with their line numbers and nothing goes in, the same words on standard output. Books
// of another tool whose transactions the server refuses at the commit keep none of the accounts
// and types their import made.
#include "tests/tool/server_fixture.h"

namespace tool_test {
namespace {

class ServerImport : public ServerToolTest {
 protected:
  // The same command in the working directory and on the server: both outcomes.
  std::pair<Outcome, Outcome> both(std::vector<std::string> args) {
    Outcome here = tool(args);
    args.insert(args.end(), {"--dir", uri_});
    return {here, tool(args)};
  }
  void expect_same(const std::pair<Outcome, Outcome>& outcomes) {
    EXPECT_EQ(outcomes.first.status, outcomes.second.status) << outcomes.second.err;
    EXPECT_EQ(outcomes.first.out, outcomes.second.out);
    EXPECT_EQ(outcomes.first.err, outcomes.second.err);
  }
  // The transactions of both books as CSV, which must be the same.
  void expect_same_transactions() {
    const auto exports = both({"export", "transactions"});
    ASSERT_EQ(exports.first.status, 0) << exports.first.err;
    EXPECT_TRUE(exports.first.out == exports.second.out) << "the transactions differ";
  }

  // More rows than the store sends at once and than it looks up one by one; every 97th row
  // has the key of the row before it. The key of row k repeats every 90 rows but for the
  // reference, first_reference + k: 90 more collides with the rows of 0.
  static std::string many_rows(int n, int first_reference) {
    std::string csv = "date,type,account,reference,amount,description\n";
    for (int i = 0; i < n; ++i) {
      const int k = i % 97 == 96 ? i - 1 : i;
      csv += "1992-0" + std::to_string(1 + k % 9) + "-1" + std::to_string(k % 10) + "," +
             std::to_string(1 + k % 2) + "," + std::to_string(100 * (1 + k % 3)) + "," +
             std::to_string(first_reference + k) + "," + std::to_string(i) + ".25,Row " +
             std::to_string(i) + "\n";
    }
    return csv;
  }
};

TEST_F(ServerImport, TheSameRowsGoInAsInADirectory) {
  for (const char* table : {"types", "accounts"}) {
    const std::string csv = std::string(table) == "types"
                                ? "code,description\n1,Cash\n2,Credit Card\n"
                                : "number,description\n100,Office\n200,Travel\n300,Other\n";
    write_file(std::string(table) + ".csv", csv);
    expect_same(both({"import", table, std::string(table) + ".csv"}));
  }
  write_file("first.csv", many_rows(9000, 0));
  // Without --assign-references the rows that collide are refused, all of them listed.
  const auto refused = both({"import", "transactions", "first.csv"});
  EXPECT_EQ(refused.first.status, 1);
  EXPECT_NE(refused.first.err.find("line 98: another transaction"), std::string::npos)
      << refused.first.err.substr(0, 300);
  expect_same(refused);
  const Outcome none = tool({"export", "transactions", "--dir", uri_});
  EXPECT_EQ(none.out, "date,type,account,reference,amount,description\n") << none.err;
  // With it they get the next free reference, within the file and against the stored rows.
  const auto first = both({"import", "transactions", "first.csv", "--assign-references"});
  EXPECT_EQ(first.first.status, 0) << first.first.err;
  expect_same(first);
  write_file("second.csv", many_rows(3000, 90));
  const auto second = both({"import", "transactions", "second.csv", "--assign-references"});
  EXPECT_EQ(second.first.status, 0) << second.first.err;
  EXPECT_NE(second.first.out.find("references assigned"), std::string::npos) << second.first.out;
  expect_same(second);
  expect_same_transactions();
  expect_same(both({"report", "detailed", "--from", "1992-01-01", "--to", "1992-12-31"}));
  const auto checked = both({"check"});
  EXPECT_EQ(checked.second.status, 0) << checked.second.out << checked.second.err;
}

TEST_F(ServerImport, AJournalWhoseTransactionsDoNotGoInLeavesNoAccountOrTypeItMade) {
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.end(), {"--dir", uri_});
    return tool(args);
  };
  write_file("types.csv", "code,description\n1,Cash\n");
  write_file("accounts.csv", "number,description\n100,Office\n");
  write_file("first.csv",
             "date,type,account,reference,amount,description\n"
             "1995-03-01,1,100,0,1.00,first\n");
  for (const char* table : {"types", "accounts"}) {
    ASSERT_EQ(run({"import", table, std::string(table) + ".csv"}).status, 0);
  }
  ASSERT_EQ(run({"import", "transactions", "first.csv"}).status, 0);
  // The server refuses the transactions when they are sent, at the commit.
  ASSERT_EQ(server_->run(database_,
                         "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                         " RAISE EXCEPTION 'disk full'; END $$;"
                         "CREATE TRIGGER refuse BEFORE INSERT ON \"TRANSACT.DAT\".records"
                         " FOR EACH ROW EXECUTE FUNCTION refuse()"),
            "");
  write_file("b.journal", "1995-03-02 Paper\n    expenses:Supplies  5.00\n    assets:Checking\n");
  const std::string accounts = run({"export", "accounts"}).out;
  const std::string types = run({"export", "types"}).out;
  const Outcome r = run({"import", "journal", "b.journal"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("disk full"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the accounts and types the import made are taken out again\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(run({"export", "accounts"}).out, accounts);
  EXPECT_EQ(run({"export", "types"}).out, types);
  EXPECT_EQ(run({"export", "transactions"}).out,
            "date,type,account,reference,amount,description\n1995-03-01,1,100,0,1.00,first\n");
}

}  // namespace
}  // namespace tool_test
