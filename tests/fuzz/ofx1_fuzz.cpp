// Fuzz target of the OFX reader on OFX 1 statements (SGML, leaves left open, a header of lines,
// a character set of one byte a character); see ofx_fuzz_body.h for the rules it holds.
#include "tests/fuzz/ofx_fuzz_body.h"

namespace fuzz {

Target target() {
  const std::string head =
      "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\n"
      "CHARSET:1252\nCOMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n";
  const std::string body =
      "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
      "<DTSERVER>19950331120000<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\n"
      "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS>"
      "<CURDEF>USD<BANKACCTFROM><BANKID>123456789<ACCTID>00012345<ACCTTYPE>CHECKING"
      "</BANKACCTFROM>\n<BANKTRANLIST><DTSTART>19950301<DTEND>19950331\n"
      "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>19950301<TRNAMT>-12.38<FITID>F0001"
      "<NAME>OFFICE DEPOT #12<MEMO>pens</STMTTRN>\n"
      "<STMTTRN><TRNTYPE>CHECK<DTPOSTED>19950302000000[+1:CET]<TRNAMT>-1234.50"
      "<CHECKNUM>117<NAME>Caf\xe9 &#233; &amp; Co</STMTTRN>\n"
      "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>19950331<TRNAMT>5.00<NAME>REFUND</STMTTRN>\n"
      "</BANKTRANLIST><LEDGERBAL><BALAMT>100.00<DTASOF>19950331</LEDGERBAL></STMTRS>"
      "</STMTTRNRS></BANKMSGSRSV1></OFX>\n";
  return {"ofx1_fuzz",
          {head + body, head + "<OFX><BANKMSGSRSV1>\n", body},
          {"<STMTTRN>", "</STMTTRN>", "<NAME>", "<TRNAMT>-1.00", "<DTPOSTED>19950301", "<FITID>",
           "&#233;", "&#x41;", "&amp;", "&lt;", "<", ">", "</", "\n", "CHARSET:8859-1\n",
           "ENCODING:UTF-8\n", "\xc3\xa9", std::string(1, '\0')}};
}

}  // namespace fuzz
