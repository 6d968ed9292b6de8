// What libofx is handed of an OFX file: a numeric character reference becomes its character
// (so that a valid OFX 2 file whose NAME holds &#233; is read, as is an OFX 1 one), an element
// holding text is closed after it, and a file whose elements nest deeper than any statement's
// (deeply nested unclosed tags, over which libofx takes minutes) is refused at once with the
// reason; a large statement of unclosed leaves still reads whole.
#include <string>

#include "tests/tool/tool_fixture.h"
#include "tool/import/internal/statement_readers.h"

namespace tool_test {
namespace {

const std::string kOfx2Head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" "
    "NEWFILEUID=\"NONE\"?>\n";
const std::string kOfx1Head =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
    "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n";

// A statement of OFX 2 (every element closed) around the transactions given.
std::string ofx2(const std::string& transactions) {
  return kOfx2Head +
         "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>"
         "<DTSERVER>19950331120000</DTSERVER><LANGUAGE>ENG</LANGUAGE></SONRS></SIGNONMSGSRSV1>\n"
         "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1</TRNUID><STATUS><CODE>0</CODE><SEVERITY>INFO"
         "</SEVERITY></STATUS><STMTRS><CURDEF>USD</CURDEF><BANKACCTFROM><BANKID>123456789"
         "</BANKID><ACCTID>00012345</ACCTID><ACCTTYPE>CHECKING</ACCTTYPE></BANKACCTFROM>\n"
         "<BANKTRANLIST><DTSTART>19950301</DTSTART><DTEND>19950331</DTEND>\n" +
         transactions +
         "</BANKTRANLIST><LEDGERBAL><BALAMT>100.00</BALAMT><DTASOF>19950331</DTASOF>"
         "</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
}

std::string transaction2(int n, const std::string& name) {
  return "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>19950301</DTPOSTED><TRNAMT>-1.00</TRNAMT>"
         "<FITID>F" +
         std::to_string(n) + "</FITID><NAME>" + name + "</NAME></STMTTRN>\n";
}

class OfxLimits : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    small_books();
    write_file("rules.txt", ".* 100 1\n");
  }
  Outcome dry_run(const std::string& text) {
    write_file("statement.ofx", text);
    return tool({"import", "statement", "statement.ofx", "--rules", "rules.txt", "--dry-run"});
  }
};

TEST_F(OfxLimits, CharacterReferencesInANameAreItsCharacters) {
  const struct {
    const char* name;
    std::string file;
  } kFiles[] = {
      {"OFX 2", ofx2(transaction2(1, "Caf&#233; &#xF1; &#27; &#x3A9; &#60;&amp;&#62; Rouge"))},
      {"OFX 1",
       kOfx1Head +
           "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
           "<DTSERVER>19950331120000<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\n<BANKMSGSRSV1>"
           "<STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD"
           "<BANKACCTFROM><BANKID>1<ACCTID>2<ACCTTYPE>CHECKING</BANKACCTFROM>\n<BANKTRANLIST>"
           "<DTSTART>19950301<DTEND>19950331\n<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>19950301"
           "<TRNAMT>-1.00<FITID>F1<NAME>Caf&#233; &#xF1; &#27; &#x3A9; &#60;&amp;&#62; "
           "Rouge</STMTTRN>\n"
           "</BANKTRANLIST><LEDGERBAL><BALAMT>1.00<DTASOF>19950331</LEDGERBAL></STMTRS>"
           "</STMTTRNRS></BANKMSGSRSV1></OFX>\n"},
  };
  for (const auto& f : kFiles) {
    const Outcome r = dry_run(f.file);
    EXPECT_EQ(r.status, 0) << f.name << ": " << r.err;
    // A control code is read as the text it is written with, and so is, in the OFX 1 file of
    // Windows Latin-1, the musical note it lacks; the OFX 2 file is UTF-8.
    const std::string note = std::string(f.name) == "OFX 2" ? "\xce\xa9" : "&#x3A9;";
    EXPECT_NE(r.out.find("would import 1995-03-01,1,100,0,1.00,Caf\xc3\xa9 \xc3\xb1 &#27; " + note +
                         " <&> Rouge"),
              std::string::npos)
        << f.name << ": " << r.out << r.err;
  }
}

TEST_F(OfxLimits, ElementsNestedDeeperThanAnyStatementsAreRefusedAtOnce) {
  const std::string deep = kOfx2Head + "<OFX>" + [] {
    std::string open;
    for (int i = 0; i < 20000; ++i) open += "<STMTTRN>";
    return open;
  }() + "\n";
  const Outcome r = dry_run(deep);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the file cannot be read as an OFX statement: its elements nest more than "
                       "40 deep, which no OFX statement does; nothing imported"),
            std::string::npos)
      << r.err;
  // Twenty thousand leaves left open, as OFX 1 leaves them (in an OFX 2 file as well), read
  // whole.
  std::string leaves;
  for (int i = 0; i < 2000; ++i) {
    leaves += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>19950301<TRNAMT>-1.00<FITID>F" + std::to_string(i) +
              "<NAME>Paper " + std::to_string(i) + "<MEMO>m</STMTTRN>\n";
  }
  const Outcome many = dry_run(ofx2(leaves));
  EXPECT_EQ(many.status, 0) << many.err;
  EXPECT_NE(many.out.find("dry run: 2000 transactions would be imported"), std::string::npos)
      << many.out.substr(0, 300);
}

TEST(PrepareOfx, LeavesAreClosedAndAggregatesKept) {
  const tool::PreparedOfx p = tool::prepare_ofx(
      "OFXHEADER:100\n\n<OFX><STMTTRN>\n<NAME>Caf&#233;<MEMO>m</MEMO><TRNAMT>-1</STMTTRN>"
      "<BANKTRANLIST><A>\n<B>x</BANKTRANLIST></OFX>");
  EXPECT_TRUE(p.changed);
  EXPECT_EQ(p.refusal, "");
  EXPECT_EQ(p.text,
            "OFXHEADER:100\n\n<OFX><STMTTRN>\n<NAME>Caf\xe9</NAME><MEMO>m</MEMO><TRNAMT>-1"
            "</TRNAMT></STMTTRN><BANKTRANLIST><A>\n<B>x</B></A></BANKTRANLIST></OFX>");
  const std::string whole = kOfx2Head + "<OFX><NAME>x</NAME></OFX>";
  const tool::PreparedOfx same = tool::prepare_ofx(whole);
  EXPECT_FALSE(same.changed);
  EXPECT_EQ(same.text, whole);
}

}  // namespace
}  // namespace tool_test
