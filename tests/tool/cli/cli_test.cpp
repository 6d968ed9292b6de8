// The command line: help, and one clear line with status 2 for every wrong command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "runtime/files/books_location.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

class CommandLine : public ToolTest {};

TEST_F(CommandLine, WrongCommandLinesAreNamed) {
  struct {
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {{}, "no command given"},
      {{"print"}, "unknown command \"print\""},
      {{"import", "transactions"}, "import needs a table and a CSV file"},
      {{"import", "payees", "x.csv"},
       "import reads accounts, types, transactions, statement, journal or beancount"},
      {{"import", "transactions", "x.csv", "--encoding", "ebcdic"},
       "--encoding ebcdic is no encoding this system knows (utf-8, latin1, cp437)"},
      {{"export", "all", "--format", "journal", "--commodity", "1"},
       "--commodity is a currency sign ($, \xe2\x82\xac, \xc2\xa3, \xc2\xa5) or letters (EUR)"},
      {{"export", "transactions", "--format", "journal", "--commodity", "1"},
       "--commodity is a currency sign ($, \xe2\x82\xac, \xc2\xa3, \xc2\xa5) or letters (EUR)"},
      {{"check", "--dir", "postgresql://u:pw@h/db"},
       "--dir postgresql://u:***@h/db: the URI holds a password, which would be shown and kept "
       "with the books; keep it in ~/.pgpass, PGPASSWORD or a service file instead"},
      {{"bogus", "--help"}, "unknown command \"bogus\""},
      {{"export", "types", "--format", "xml"}, "--format is csv or journal"},
      {{"export", "types", "--from", "01/01/91"}, "--from does not go with export"},
      {{"report", "detailed", "--to", "12/31/91"}, "report needs --from DATE"},
      {{"report", "detailed", "--from", "13/01/91", "--to", "12/31/91"},
       "--from \"13/01/91\" is no date (mm/dd/yy or yyyy-mm-dd)"},
      {{"report", "monthly", "--from", "01/01/91", "--to", "12/31/91"},
       "the report is detailed, by-type, journal or tax"},
      {{"check", "--verbose"}, "unknown option --verbose"},
      // One dash and a letter is an option too, not a word (a table, a file, a kind of report).
      {{"export", "types", "-x"}, "unknown option -x"},
      {{"export", "types", "-ofile.csv"}, "unknown option -ofile.csv"},
      {{"report", "detailed", "-f", "01/01/91", "--to", "12/31/91"}, "unknown option -f"},
      {{"import", "types", "-n"}, "unknown option -n"},
      {{"check", "--dir"}, "--dir needs a value"},
      {{"import", "statement", "x.ofx"},
       "import statement needs --rules RULES, a FILE.rules beside the statement, or --type N "
       "and --account N"},
      {{"import", "types", "x.csv", "--columns", "date=x"}, "--columns does not go with import"},
      {{"import", "transactions", "x.csv", "--delimiter", "|"}, "--delimiter is ',', ';' or tab"},
      {{"import", "transactions", "x.csv", "--date-format", "%d.%m"},
       "the date format must name the day, the month and the year once each"},
      {{"import", "transactions", "x.csv", "--columns", "when=Datum"},
       "--columns takes FIELD=NAME pairs, FIELD one of date, type, account, reference, amount, "
       "description, id (FIELD= reads it from no column)"},
      {{"import", "transactions", "x.csv", "--rules", "r", "--type", "1"},
       "--type and --account give every row its codes: they do not go with --rules"},
      {{"import", "transactions", "x.csv", "--default-type", "1"},
       "--default-type and --default-account go together"},
      {{"import", "transactions", "x.csv", "--type", "x"}, "--type \"x\" is not a whole number"},
      {{"import", "transactions", "x.csv", "--dry-run=yes"}, "--dry-run takes no value"},
      {{"export", "accounts", "--archive"},
       "--archive holds transactions only: export transactions --archive"},
      {{"export", "all"}, "export all needs --format journal or --format beancount"},
      {{"export", "all", "--format", "journal", "--payment-root", "equity"},
       "--payment-root is liabilities or assets"},
      // An empty value is a command line's fault, whichever way it is spelled.
      {{"export", "all", "--format", "journal", "--commodity="},
       "--commodity needs a value: a currency sign ($, \xe2\x82\xac, \xc2\xa3, \xc2\xa5) or "
       "letters "
       "(EUR)"},
      {{"export", "all", "--format", "beancount", "--commodity", ""},
       "--commodity needs a value: a currency sign ($, \xe2\x82\xac, \xc2\xa3, \xc2\xa5) or "
       "letters "
       "(EUR)"},
      {{"report", "detailed", "--from", "01/01/91", "--to", "12/31/91", "--encoding", "latin1"},
       "the --encoding of a report is utf-8 (or cp437, the printer's bytes)"},
      // A period whose end comes before its beginning is a mistyped command line, never an empty
      // period, for every command that takes one.
      {{"report", "detailed", "--from", "1991-06-30", "--to", "1991-06-01"},
       "the period ends before it begins: --from 1991-06-30 is after --to 1991-06-01"},
      {{"report", "tax", "--from", "06/30/91", "--to", "06/01/91"},
       "the period ends before it begins: --from 06/30/91 is after --to 06/01/91"},
      {{"chart", "--from", "1991-06-30", "--to", "1991-06-01"},
       "the period ends before it begins: --from 1991-06-30 is after --to 1991-06-01"},
      {{"find", "x", "--from", "1991-06-30", "--to", "1991-06-01"},
       "the period ends before it begins: --from 1991-06-30 is after --to 1991-06-01"},
      {{"receipt", "list", "--from", "1991-06-30", "--to", "1991-06-01"},
       "the period ends before it begins: --from 1991-06-30 is after --to 1991-06-01"},
      {{"history", "--from", "1991-06-30", "--to", "1991-06-01"},
       "the period ends before it begins: --from 1991-06-30 is after --to 1991-06-01"},
      {{"reconcile", "x.csv", "--type", "1", "--from", "1991-06-30", "--to", "1991-06-01"},
       "the period ends before it begins: --from 1991-06-30 is after --to 1991-06-01"},
      {{"restore", "--from", "1991-06-30", "--to", "1991-06-01"},
       "the period ends before it begins: --from 1991-06-30 is after --to 1991-06-01"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    Outcome r = tool(c.args);
    EXPECT_EQ(r.status, 2);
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
    EXPECT_EQ(r.out, "expense-tool " EXPENSE_VERSION "\nVNX Expense Reporting System\n");
    EXPECT_EQ(r.err, "");
  }
  r = tool({"check", "--dir", "no-such-dir"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--dir no-such-dir: No such file or directory"), std::string::npos);
}

// Two sets of books, one after the other, through --dir: each command works on the files of its
// directory, the working directory never moves, relative paths count from it, and the data
// files are placed back where they were when the command is done.
TEST_F(CommandLine, DirNamesTheBooksWithoutMovingTheWorkingDirectory) {
  namespace fs = std::filesystem;
  const std::string here = fs::current_path().string();
  for (const char* dir : {"north", "south"}) {
    SCOPED_TRACE(dir);
    fs::create_directory(dir);
    write_file(std::string(dir) + ".csv", std::string("code,description\n1,") + dir + "\n");
    Outcome r = tool({"import", "types", std::string(dir) + ".csv", "--dir", dir});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::current_path().string(), here);
    EXPECT_TRUE(fs::exists(std::string(dir) + "/TYPES.DAT"));
    EXPECT_EQ(TYP::FILE.location(), runtime::BooksLocation());
  }
  EXPECT_FALSE(fs::exists("TYPES.DAT"));
  for (const char* dir : {"north", "south"}) {
    SCOPED_TRACE(dir);
    Outcome r = tool({"export", "types", "--dir", here + "/" + dir, "-o", "out.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file("out.csv"), std::string("code,description\n1,") + dir + "\n");
    EXPECT_EQ(fs::current_path().string(), here);
  }
  // A failure names the file by the path of its directory.
  Outcome r = tool({"export", "accounts", "--dir", "north"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(here + "/north/ACCOUNTS.DAT"), std::string::npos) << r.err;
  std::ofstream("plain") << "a file\n";
  r = tool({"check", "--dir", "plain"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "expense-tool: --dir plain: Not a directory\n");
}

// -o FILE is --output FILE; after -- every argument is a word, even one that begins with a dash.
TEST_F(CommandLine, ShortOutputAndTheEndOfTheOptions) {
  small_books();
  write_file("-types.csv", "code,description\n3,Cheque\n");
  Outcome r = tool({"import", "types", "--", "-types.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = tool({"export", "types", "-o", "short.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file("short.csv"), "code,description\n1,Cash\n2,Credit Card\n3,Cheque\n");
  r = tool({"export", "--", "types", "-o"});  // "-o" is a second word here
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "expense-tool: export needs one table (see expense-tool --help)\n");

  struct {
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {{"export", "types", "-o"}, "-o needs a value"},
      {{"export", "types", "-o", "a", "--output", "b"}, "--output given twice"},
      {{"check", "-o", "x"}, "-o does not go with check"},
      {{"--", "--help"}, "unknown command \"--help\""},
      {{"check", "--", "--dir", "x"}, "check takes no words"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    r = tool(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("expense-tool: ") + c.message + " (see expense-tool --help)\n");
  }
  r = tool({"--help"});
  EXPECT_NE(r.out.find("[-o|--output FILE]"), std::string::npos);
  EXPECT_NE(r.out.find("-- ends the options"), std::string::npos);
}

// A stream whose every write fails as a full disk does.
std::FILE* full_stream() {
  cookie_io_functions_t io{};
  io.write = [](void*, const char*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  return fopencookie(nullptr, "w", io);
}

// What a command prints on standard output is its result: when it cannot be written, the
// command fails with the cause, whatever it did besides.
TEST_F(CommandLine, OutputThatCannotBeWrittenIsAFailure) {
  small_books();
  const std::vector<std::vector<std::string>> kCases = {
      {"--version"},
      {"--help"},
      {"check", "--help"},
      {"config"},
      {"config", "date-window"},
      {"check"},
      {"export", "types"},  // written through the output file, as before
  };
  for (const auto& args : kCases) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    std::FILE* out = full_stream();
    ASSERT_NE(out, nullptr);
    char* err_data = nullptr;
    size_t err_size = 0;
    std::FILE* err = open_memstream(&err_data, &err_size);
    const int status = tool::run(args, tool::Io{out, err, stdin});
    std::fclose(err);
    const std::string message(err_data, err_size);
    std::free(err_data);
    std::fclose(out);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "expense-tool: standard output: write failed (No space left on device)\n");
  }
}

}  // namespace
}  // namespace tool_test
