// Importing bank statements: OFX and QIF files written here, each entry given its account and
// type by the first rule that matches its payee; entries no rule matches refuse the import
// unless defaults are given; a statement imported twice (or one that overlaps an earlier one)
// imports nothing twice, even when an import was cut off between its two commits; an id the
// file gives two entries is named.
#include <sys/wait.h>

#include <filesystem>

#include "data/dates.h"
#include "data/statement_ids.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

// An OFX 1 statement of a checking account in Windows Latin-1: two equal purchases on one day,
// a cheque posted at midnight Central European time (the 2nd, though it is the 1st in GMT) and
// a refund.
const std::string kOfx =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
    "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
    "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
    "<DTSERVER>19950331120000<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\n"
    "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS>"
    "<CURDEF>USD<BANKACCTFROM><BANKID>123456789<ACCTID>00012345<ACCTTYPE>CHECKING"
    "</BANKACCTFROM>\n<BANKTRANLIST><DTSTART>19950301<DTEND>19950331\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>19950301<TRNAMT>-12.38<FITID>F0001"
    "<NAME>OFFICE DEPOT #12<MEMO>pens</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>19950301<TRNAMT>-12.38<FITID>F0002"
    "<NAME>OFFICE DEPOT #12<MEMO>pens</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>CHECK<DTPOSTED>19950302000000[+1:CET]<TRNAMT>-1234.50<FITID>F0003"
    "<CHECKNUM>117<NAME>Caf\xe9 Rouge</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>19950331<TRNAMT>5.00<FITID>F0004<NAME>REFUND"
    "</STMTTRN>\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>100.00<DTASOF>19950331</LEDGERBAL></STMTRS>"
    "</STMTTRNRS></BANKMSGSRSV1></OFX>\n";

// The rules: the first that matches wins ("OFFICE" overlaps "OFFICE DEPOT" and is never
// reached for it); case is ignored.
const std::string kRules =
    "# payee pattern          account  type\n"
    "^OFFICE DEPOT               100      1\n"
    "OFFICE                      200      2\n"
    "\n"
    "caf.*rouge                  200      2\n";

const std::string kQif =
    "!Type:CCard\n"
    "D3/1/95\nT-12.38\nPSTAPLES\nMpaper\n^\n"
    "D3/1/95\nT-12.38\nPSTAPLES\nMpaper\n^\n"
    "D3/ 2/95\nT-1,000.00\nPOffice rent\nN42\n^\n";

class Statement : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    small_books();
    write_file("rules.txt", kRules);
    write_file("march.ofx", kOfx);
    write_file("march.qif", kQif);
  }
  // The transactions in key order, one line each: date type account reference cents payee.
  static std::string transactions() {
    runtime::close(TRA::FILE);
    runtime::open_read_only(TRA::FILE);
    std::string text;
    runtime::set(TRA::TRANS_KEY);
    while (runtime::errorcode() == 0 && !runtime::eof(TRA::FILE)) {
      runtime::next(TRA::FILE);
      char line[160];
      std::snprintf(line, sizeof line, "%lld %lld %lld %lld %lld %s\n",
                    static_cast<long long>(TRA::DATE.scaled()),
                    static_cast<long long>(TRA::TYPE.scaled()),
                    static_cast<long long>(TRA::ACCOUNT.scaled()),
                    static_cast<long long>(TRA::REFERENCE.scaled()),
                    static_cast<long long>(TRA::AMOUNT.scaled()), TRA::DESC.trimmed().c_str());
      text += line;
    }
    runtime::close(TRA::FILE);
    return text;
  }
  static std::string day(int y, int m, int d) { return std::to_string(data::day_number(y, m, d)); }
};

TEST_F(Statement, OfxEntriesGoInByTheRulesAndOnlyOnce) {
  // REFUND matches no rule: the import is refused and names it.
  Outcome r = tool({"import", "statement", "march.ofx", "--rules", "rules.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("march.ofx: entry 4 (id F0004): no rule matches the payee \"REFUND\"\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("1 bad entry in"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists("TRANSACT.DAT"));
  EXPECT_FALSE(std::filesystem::exists("STMTIDS.DAT"));

  const std::vector<std::string> import = {"import",  "statement",      "march.ofx",
                                           "--rules", "rules.txt",      "--default-account",
                                           "300",     "--default-type", "2"};
  r = tool(import);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("entry 2 (id F0002): reference 0 is taken on 1995-03-01 for type 1, "
                       "account 100: assigned reference 1"),
            std::string::npos)
      << r.out;
  const std::string expected = day(1995, 3, 1) + " 1 100 0 1238 OFFICE DEPOT #12\n" +
                               day(1995, 3, 1) + " 1 100 1 1238 OFFICE DEPOT #12\n" +
                               day(1995, 3, 2) + " 2 200 117 123450 Caf\x82 Rouge\n" +
                               day(1995, 3, 31) + " 2 300 0 -500 REFUND\n";
  EXPECT_EQ(transactions(), expected);

  // Again: nothing doubled, the books as they were.
  const std::string before = dump_books();
  r = tool(import);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0 transactions imported into TRANSACT.DAT (4 entries imported before "
                       "and passed over)"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(dump_books(), before);
}

TEST_F(Statement, QifEntriesOfAnOverlappingStatementGoInOnce) {
  const std::vector<std::string> import = {"import", "statement", "march.qif", "--rules",
                                           "rules.txt"};
  write_file("rules.txt", "STAPLES 100 1\nrent 200 2\n");
  Outcome r = tool(import);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(transactions(), day(1995, 3, 1) + " 1 100 0 1238 STAPLES\n" + day(1995, 3, 1) +
                                " 1 100 1 1238 STAPLES\n" + day(1995, 3, 2) +
                                " 2 200 42 100000 Office rent\n");
  // The next statement repeats the last entries of this one and adds one.
  write_file("march.qif", kQif + "D4/1/95\nT-3.00\nPSTAPLES\n^\n");
  r = tool(import);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1 transaction imported into TRANSACT.DAT (3 entries imported before "
                       "and passed over)"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(transactions().substr(transactions().rfind(day(1995, 4, 1))),
            day(1995, 4, 1) + " 1 100 0 300 STAPLES\n");

  // A refused entry names its line; so does a kind of QIF that holds no purchases.
  write_file("bad.qif", "!Type:Bank\nD3/1/95\nT-1.00\nPUnknown\n^\nDx\nT-1\nPSTAPLES\n^\n");
  r = tool({"import", "statement", "bad.qif", "--rules", "rules.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.qif: line 2: no rule matches the payee \"Unknown\""), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("bad.qif: line 6: date \"x\" is no date"), std::string::npos) << r.err;
  write_file("bad.qif", "!Type:Invst\nD3/1/95\n^\n");
  r = tool({"import", "statement", "bad.qif", "--rules", "rules.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.qif: line 1: \"!Type:Invst\" holds no entries of a bank or card "
                       "account"),
            std::string::npos)
      << r.err;
}

// A QIF export of several accounts: its list of accounts (between !Option:AutoSwitch and
// !Clear:AutoSwitch) is no entries; the entries of one account go in, those of two are refused,
// both accounts named, and nothing goes in.
TEST_F(Statement, AQifFileOfSeveralAccountsIsReadForOneAndRefusedForTwo) {
  write_file("rules.txt", "STAPLES 100 1\nRENT 200 2\n");
  const std::string kList =
      "!Option:AutoSwitch\n!Account\nNChecking\nTBank\n^\nNVisa\nTCCard\n^\n"
      "!Clear:AutoSwitch\n";
  const std::string kChecking = "!Account\nNChecking\nTBank\n^\n!Type:Bank\n";
  write_file("one.qif", kList + kChecking + "D3/1/95\nT-5.00\nPSTAPLES\n^\n");
  write_file("two.qif", kList + kChecking +
                            "D3/1/95\nT-5.00\nPSTAPLES\n^\n"
                            "!Account\nNVisa\nTCCard\n^\n!Type:CCard\n"
                            "D3/2/95\nT-7.00\nPRENT\n^\n");
  Outcome r = tool({"import", "statement", "two.qif", "--rules", "rules.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("two.qif: line 24: the file holds the entries of more than one account "
                       "(\"Checking\" and \"Visa\"): a statement is of one account; export each "
                       "to a file of its own; nothing imported\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(transactions(), "");
  r = tool({"import", "statement", "one.qif", "--rules", "rules.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(transactions(), day(1995, 3, 1) + " 1 100 0 500 STAPLES\n");
}

// A file libofx cannot read is named with libofx's reason and where in the file it is: an entry
// whose elements are out of order (its amount before its date), in OFX 1 (whose header libofx
// leaves out of its count of lines) and in OFX 2.
TEST_F(Statement, AFileThatIsNoStatementIsNamedWithTheReason) {
  std::string out_of_order = kOfx;
  const std::string in_order = "<DTPOSTED>19950301<TRNAMT>-12.38<FITID>F0002";
  ASSERT_NE(out_of_order.find(in_order), std::string::npos);
  out_of_order.replace(out_of_order.find(in_order), in_order.size(),
                       "<TRNAMT>-12.38<DTPOSTED>19950301<FITID>F0002");
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" "
      "NEWFILEUID=\"NONE\"?>\n"
      "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>"
      "<DTSERVER>19950331</DTSERVER><LANGUAGE>ENG</LANGUAGE></SONRS></SIGNONMSGSRSV1>\n"
      "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1</TRNUID><STATUS><CODE>0</CODE><SEVERITY>INFO"
      "</SEVERITY></STATUS><STMTRS><CURDEF>USD</CURDEF>\n"
      "<BANKACCTFROM><BANKID>1</BANKID><ACCTID>2</ACCTID><ACCTTYPE>CHECKING</ACCTTYPE>"
      "</BANKACCTFROM>\n<BANKTRANLIST><DTSTART>19950301</DTSTART><DTEND>19950331</DTEND>\n"
      "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><TRNAMT>-1.00</TRNAMT><DTPOSTED>19950301</DTPOSTED>"
      "<FITID>A</FITID></STMTTRN>\n</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
  const struct {
    const char* file;
    std::string text;
    const char* reason;
  } kCases[] = {
      {"broken.ofx", "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1>\n",
       "(libofx: line 4, column 18: document type does not allow element \"BANKMSGSRSV1\" here)"},
      {"order.qfx", out_of_order,
       "(libofx: line 15, column 30: start tag for \"DTPOSTED\" omitted, but its declaration does "
       "not permit this)"},
      {"order2.qfx", xml,
       "(libofx: line 7, column 40: start tag for \"DTPOSTED\" omitted, but its declaration does "
       "not permit this)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    write_file(c.file, c.text);
    Outcome r = tool({"import", "statement", c.file, "--rules", "rules.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::string(c.file) + ": the file cannot be read as an OFX statement " +
                         c.reason + "; nothing imported\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists("TRANSACT.DAT"));
    EXPECT_FALSE(std::filesystem::exists("STMTIDS.DAT"));
  }
}

TEST_F(Statement, RulesThatCannotBeReadRefuseTheImport) {
  write_file("rules.txt",
             "OFFICE 100 1\n"
             "(unclosed 100 1\n"
             "NO CODES\n"
             "TRAVEL 200 10\n");
  Outcome r = tool({"import", "statement", "march.ofx", "--rules", "rules.txt"});
  EXPECT_EQ(r.status, 1);
  for (const char* m : {"rules.txt: line 2: the pattern \"(unclosed\" is no regular expression",
                        "rules.txt: line 3: a rule is a pattern, then an account number and a "
                        "type code",
                        "rules.txt: line 4: type code outside 1 ... 9",
                        "the rules are not sound; nothing imported"}) {
    EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists("TRANSACT.DAT"));
  // A directory given for the rules is named as such, not as a file of no rules.
  std::filesystem::create_directory("rules.d");
  r = tool({"import", "statement", "march.ofx", "--rules", "rules.d"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("rules.d: cannot be read (Is a directory)"), std::string::npos) << r.err;
}

// An import cut off between its two commits leaves ids marked "being imported": the next
// import counts one as imported only when its transaction is in the books.
TEST_F(Statement, AnImportCutOffBetweenItsCommitsIsMadeGoodByTheNext) {
  const std::vector<std::string> import = {"import",  "statement",      "march.ofx",
                                           "--rules", "rules.txt",      "--default-account",
                                           "300",     "--default-type", "2"};
  ASSERT_EQ(tool(import).status, 0);
  const std::string all = transactions();
  // Every id back to "being imported"; the cheque's transaction lost.
  STM::FILE.set_location(TRA::FILE.location());
  runtime::open(STM::FILE);
  ASSERT_EQ(runtime::errorcode(), 0);
  runtime::set(STM::FILE);
  for (runtime::next(STM::FILE); runtime::errorcode() == 0; runtime::next(STM::FILE)) {
    STM::STATE.set_scaled(data::kIdBeingImported);
    runtime::put(STM::FILE);
  }
  runtime::close(STM::FILE);
  runtime::open(TRA::FILE);
  TRA::DATE.set_scaled(data::day_number(1995, 3, 2));
  TRA::TYPE.set_scaled(2);
  TRA::ACCOUNT.set_scaled(200);
  TRA::REFERENCE.set_scaled(117);
  runtime::get(TRA::FILE, TRA::TRANS_KEY);
  ASSERT_EQ(runtime::errorcode(), 0);
  runtime::erase(TRA::FILE);
  runtime::close(TRA::FILE);

  Outcome r = tool(import);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1 transaction imported into TRANSACT.DAT (3 entries imported before "
                       "and passed over)"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(transactions(), all);
  r = tool(import);
  EXPECT_NE(r.out.find("0 transactions imported"), std::string::npos) << r.out;
}

// A bank that gives two entries one id: the second cannot be told from the first when the
// statement comes again, so it is passed over, with a warning that names it, and the count.
TEST_F(Statement, AnIdTheFileGivesTwiceIsNamed) {
  std::string ofx = kOfx;
  const size_t second = ofx.find("<FITID>F0002");
  ASSERT_NE(second, std::string::npos);
  ofx.replace(second, 12, "<FITID>F0001");
  write_file("march.ofx", ofx);
  const std::vector<std::string> import = {"import",  "statement",      "march.ofx",
                                           "--rules", "rules.txt",      "--default-account",
                                           "300",     "--default-type", "2"};
  for (const bool dry_run : {true, false}) {
    SCOPED_TRACE(dry_run ? "dry run" : "import");
    std::vector<std::string> args = import;
    if (dry_run) args.push_back("--dry-run");
    Outcome r = tool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("march.ofx: entry 2 (id F0001): warning: an earlier entry of this "
                         "file has the same id; passed over\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.out.find(std::string(dry_run ? "dry run: 3 transactions would be imported"
                                             : "3 transactions imported") +
                         " into TRANSACT.DAT (1 entry with the id of an earlier one passed over)"),
              std::string::npos)
        << r.out;
  }
  EXPECT_EQ(transactions(), day(1995, 3, 1) + " 1 100 0 1238 OFFICE DEPOT #12\n" + day(1995, 3, 2) +
                                " 2 200 117 123450 Caf\x82 Rouge\n" + day(1995, 3, 31) +
                                " 2 300 0 -500 REFUND\n");
  // Again: the id is known, for both entries.
  Outcome r = tool(import);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0 transactions imported into TRANSACT.DAT (4 entries imported before "
                       "and passed over)"),
            std::string::npos)
      << r.out;
}

TEST_F(Statement, ADryRunAndStandardInput) {
  const std::string before = dump_books();
  Outcome r = tool({"import", "statement", "-", "--rules", "rules.txt", "--default-account", "300",
                    "--default-type", "2", "--dry-run"},
                   kOfx);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("standard input: entry 3 (id F0003): would import "
                       "1995-03-02,2,200,117,1234.50,Caf\xc3\xa9 Rouge (money out: an "
                       "expense)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("dry run: 4 transactions would be imported"), std::string::npos) << r.out;
  EXPECT_EQ(dump_books(), before);
  EXPECT_FALSE(std::filesystem::exists("STMTIDS.DAT"));
  EXPECT_FALSE(std::filesystem::exists("TRANSACT.DAT"));

  // The real tool, its standard input the statement.
  const std::string command = std::string(EXPENSE_TOOL_BINARY) +
                              " import statement - --rules rules.txt --default-account 300 "
                              "--default-type 2 < march.ofx > out.txt 2>&1";
  ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0) << read_file("out.txt");
  EXPECT_NE(read_file("out.txt").find("4 transactions imported"), std::string::npos);
  r = tool({"import", "statement", "march.ofx", "--rules", "rules.txt", "--default-account", "300",
            "--default-type", "2"});
  EXPECT_NE(r.out.find("(4 entries imported before and passed over)"), std::string::npos) << r.out;
}

TEST_F(Statement, ABankCsvFileIsAStatementToo) {
  write_file("march.csv",
             "Date;Payee;Amount;Id\n"
             "01.03.1995;OFFICE DEPOT;-12,38;A1\n"
             "01.03.1995;OFFICE DEPOT;-12,38;A2\n"
             "02.03.1995;Caf\xc3\xa9 Rouge;-1.234,50;A3\n");
  const std::vector<std::string> import = {
      "import", "statement",       "march.csv",     "--rules",  "rules.txt", "--delimiter",
      ";",      "--decimal-comma", "--date-format", "%d.%m.%Y", "--columns", "description=Payee"};
  Outcome r = tool(import);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(transactions(), day(1995, 3, 1) + " 1 100 0 1238 OFFICE DEPOT\n" + day(1995, 3, 1) +
                                " 1 100 1 1238 OFFICE DEPOT\n" + day(1995, 3, 2) +
                                " 2 200 0 123450 Caf\x82 Rouge\n");
  r = tool(import);
  EXPECT_NE(r.out.find("(3 entries imported before and passed over)"), std::string::npos) << r.out;
}

// A bank's CSV file in Latin-1 is read as such (said), as hledger's rules read it, and a payee
// over two lines is its lines joined with a blank; --encoding names the encoding outright.
TEST_F(Statement, ABankCsvFileInLatin1WithAPayeeOverTwoLinesIsRead) {
  write_file("latin.csv",
             "date,description,amount\n1995-03-03,Caf\xe9 Rouge,-3.00\n"
             "1995-03-04,\"OFFICE DEPOT\n  store 12\",-4.00\n");
  Outcome r = tool({"import", "statement", "latin.csv", "--rules", "rules.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("latin.csv: the file is not UTF-8 text: it is read as Latin-1 "
                       "(ISO-8859-1; --encoding names another)\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(transactions(), day(1995, 3, 3) + " 2 200 0 300 Caf\x82 Rouge\n" + day(1995, 3, 4) +
                                " 1 100 0 400 OFFICE DEPOT store 12\n");
  write_file("latin.csv", "date,description,amount\n1995-03-05,Caf\xe9 Rouge,-3.00\n");
  r = tool({"import", "statement", "latin.csv", "--rules", "rules.txt", "--encoding", "utf-8"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the file is not UTF-8 text (the description holds the byte 0xE9)"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace tool_test
