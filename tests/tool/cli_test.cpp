// The command line: help, and one clear line with status 2 for every wrong command line.
#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

// Runs the tool through the fixture and compares the exit status, output and error text with fixed
// expectations. One test walks a table of refused command lines; the other covers help and version
// requests and a well-formed command whose directory is missing. Neither test creates books
// itself.
class CommandLine : public ToolTest {};

TEST_F(CommandLine, WrongCommandLinesAreNamed) {
  // The tests make no x.csv, so the payees case expects the table name to be refused whether or
  // not the file can be read.
  struct {
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {{}, "no command given"},
      {{"print"}, "unknown command \"print\""},
      {{"import", "transactions"}, "import needs a table and a CSV file"},
      {{"import", "payees", "x.csv"}, "the table is accounts, types or transactions"},
      {{"export", "types", "--format", "xml"}, "--format is csv or journal"},
      {{"export", "types", "--from", "01/01/91"}, "--from does not go with export"},
      {{"report", "detailed", "--to", "12/31/91"}, "report needs --from DATE"},
      {{"report", "detailed", "--from", "13/01/91", "--to", "12/31/91"},
       "--from \"13/01/91\" is no date (mm/dd/yy or yyyy-mm-dd)"},
      {{"report", "monthly", "--from", "01/01/91", "--to", "12/31/91"},
       "the report is detailed, by-type or journal"},
      {{"check", "--verbose"}, "unknown option --verbose"},
      {{"check", "--dir"}, "--dir needs a value"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    Outcome r = tool(c.args);
    EXPECT_EQ(r.status, 2);
    // The whole error text is compared, so an extra line fails too: {"print"} must give exactly:
    // expense-tool: unknown command "print" (see expense-tool --help).
    EXPECT_EQ(r.err, std::string("expense-tool: ") + c.message + " (see expense-tool --help)\n");
  }
}

TEST_F(CommandLine, HelpAndDirectory) {
  Outcome r = tool({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("import accounts|types|transactions FILE.csv"), std::string::npos);
  r = tool({"import", "--help"});
  EXPECT_NE(r.out.find("date,type,account,reference,amount,description"), std::string::npos);
  // The version, whatever else the command line holds: the name and version on the first line.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"check", "--version"}}) {
    r = tool(args);
    EXPECT_EQ(r.status, 0);
    // EXPENSE_VERSION is joined to its neighbours at compile time, so it must be a string literal.
    EXPECT_EQ(r.out, "expense-tool " EXPENSE_VERSION "\nVNX Expense Reporting System\n");
    EXPECT_EQ(r.err, "");
  }
  r = tool({"check", "--dir", "no-such-dir"});
  // Status 1, not 2: the command line is well formed and only the directory fails.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--dir no-such-dir: No such file or directory"), std::string::npos);
}

}  // namespace
}  // namespace tool_test
