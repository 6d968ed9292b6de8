// Fuzz target of the OFX reader on OFX 2 statements (XML, every element closed, a declaration
// and a processing instruction for a header, UTF-8); see ofx_fuzz_body.h for the rules it holds.
#include "tests/fuzz/ofx_fuzz_body.h"

namespace fuzz {

// The driver's main takes the seeds and tokens from one call, and fuzz_check calls this again for
// the name when a rule breaks, so it must not depend on the input being run.
Target target() {
  // Kept apart from the body so that a seed can also go in without any header.
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
      "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" "
      "NEWFILEUID=\"NONE\"?>\n";
  // The two entries bring é into a payee both ways, as the reference &#233; and as the UTF-8 bytes
  // C3 A9; &#27; names a control character XML 1.0 forbids.
  const std::string body =
      "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>"
      "<DTSERVER>19950331120000</DTSERVER><LANGUAGE>ENG</LANGUAGE></SONRS></SIGNONMSGSRSV1>\n"
      "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1</TRNUID><STATUS><CODE>0</CODE><SEVERITY>INFO"
      "</SEVERITY></STATUS><STMTRS><CURDEF>USD</CURDEF><BANKACCTFROM><BANKID>1</BANKID>"
      "<ACCTID>2</ACCTID><ACCTTYPE>CHECKING</ACCTTYPE></BANKACCTFROM>\n<BANKTRANLIST>"
      "<DTSTART>19950301</DTSTART><DTEND>19950331</DTEND>\n"
      "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>19950301</DTPOSTED><TRNAMT>-12.38</TRNAMT>"
      "<FITID>F1</FITID><NAME>Caf&#233; &#x263A; &#27; Rouge</NAME></STMTTRN>\n"
      "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>19950302</DTPOSTED><TRNAMT>-2.00</TRNAMT>"
      "<NAME>Caf\xc3\xa9</NAME><MEMO>m</MEMO></STMTTRN>\n"
      "</BANKTRANLIST><LEDGERBAL><BALAMT>100.00</BALAMT><DTASOF>19950331</DTASOF>"
      "</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
  // The second seed leaves its elements open. The last token is built by count because the literal
  // "\0" would convert to an empty string.
  return {"ofx2_fuzz",
          {head + body, head + "<OFX><STMTTRN><STMTTRN><NAME>x<NAME>y\n", body},
          {"<STMTTRN>", "</STMTTRN>", "<NAME>", "</NAME>", "<TRNAMT>-1.00</TRNAMT>", "&#233;",
           "&#x1F600;", "&#60;", "&amp;", "<![CDATA[x]]>", "<!-- c -->", "<", ">", "/>", "</",
           "encoding=\"ISO-8859-1\"", "\xc3\xa9", std::string(1, '\0')}};
}

}  // namespace fuzz
