// expense-tool reconcile on both stores: an OFX and a CSV statement against the transactions
// of their type, entries missing on either side; an entry imported from the statement found by
// its id though its day moved and another transaction lies nearer; only the type asked for;
// --mark recording the matched as cleared beside the books, a second mark changing nothing;
// report --uncleared leaving out exactly what was confirmed, until a transaction changes; a type
// the books lack refused.
#include <filesystem>
#include <memory>

#include "data/books.h"
#include "data/dates.h"
#include "tests/tool/store_books_fixture.h"

namespace tool_test {
namespace {

using testing_support::StoreKind;

// An OFX statement of account 555 with the entries given as <STMTTRN> elements.
std::string ofx(const std::string& entries) {
  // The blank line ends the header block, after which the SGML body begins. The period is fixed at
  // 1 to 31 December 2026 whatever entries are given, and a run without --from or --to reconciles
  // over it.
  return "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\n"
         "CHARSET:1252\nCOMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
         "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
         "<DTSERVER>20261231120000<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\n"
         "<CREDITCARDMSGSRSV1><CCSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
         "<CCSTMTRS><CURDEF>USD<CCACCTFROM><ACCTID>555</CCACCTFROM>\n"
         "<BANKTRANLIST><DTSTART>20261201<DTEND>20261231\n" +
         entries +
         "</BANKTRANLIST><LEDGERBAL><BALAMT>0.00<DTASOF>20261231</LEDGERBAL></CCSTMTRS>"
         "</CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>\n";
}

// The day is eight digits, as in 20261203, and the amount keeps the bank's sign: "-12.38" stands
// for a transaction that the books hold as 12.38. All four parameters have the same type, so
// arguments in the wrong order still compile; the id comes first although it is written after the
// amount.
std::string entry(const char* fitid, const char* day, const char* amount, const char* name) {
  return std::string("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>") + day + "<TRNAMT>" + amount + "<FITID>" +
         fitid + "<NAME>" + name + "</STMTTRN>\n";
}

// Each test runs on every kind of store and starts from the same seven transactions. Five are of
// type 2 and in December: 12.38 on the 1st and on the 2nd, 45.00 on the 3rd, 20.00 on the 10th and
// 99.00 on the 20th. The other two, one in November and one of type 1, must stay out of every
// reconciliation of type 2 in December. The expected texts and totals below rest on this list, so
// a change here changes them all.
class Reconcile : public StoreBooksTest<> {
 protected:
  void SetUp() override {
    StoreBooksTest::SetUp();
    // A return from the base SetUp does not end this one, so a stopped test has to be caught here
    // before any command runs.
    if (stopped()) return;
    // Today is fixed at 5 January 2027, later than every transaction and statement entry used
    // here, so the results do not hang on the day the tests are run.
    clock_.set(data::day_number(2027, 1, 5), 0);
    // The second set of books made further down gets the same setting, because the two reports are
    // compared as whole texts.
    ASSERT_EQ(run({"config", "date-window", "1950"}).status, 0);
    // Types and accounts go in first, since the statement import and the transactions that follow
    // name them by number.
    load("types", "code,description\n1,Cash\n2,Card\n");
    load("accounts", "number,description\n100,Office\n200,Travel\n300,Supplies\n");
    // The first of December's office depot came from an earlier statement of the card.
    write_file("first.ofx", ofx(entry("F1", "20261201", "-12.38", "OFFICE DEPOT")));
    // This is the one transaction that gets a statement id (F1); those loaded from the table below
    // have none and can only be matched by amount and day. With the type and account given on the
    // command line, no rules file is needed.
    const Outcome imported =
        run({"import", "statement", "first.ofx", "--type", "2", "--account", "100"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // The load adds to the transaction just imported and does not replace it. "Taxi in cash" is a
    // trap: it has the amount and the very day of entry F3 below, nearer than the cab ride, and
    // only its type 1 keeps it from being matched.
    load("transactions",
         "date,type,account,reference,amount,description\n"
         "2026-11-25,2,100,0,12.00,Before the period\n"
         "2026-12-02,2,300,0,12.38,Office Depot counter\n"
         "2026-12-03,2,200,0,45.00,Cab ride\n"
         "2026-12-05,1,200,0,45.00,Taxi in cash\n"
         "2026-12-10,2,100,0,20.00,Pens\n"
         "2026-12-20,2,200,0,99.00,Hotel\n");
  }
};

// F1 is found by its id, two days from its transaction. F2 and F3 are found by amount, on the same
// day and two days apart. F4 has no transaction of its amount. F5 has the hotel's amount but lies
// eight days after it, too far for a match, so the hotel is listed on both sides.
TEST_P(Reconcile, AnOfxStatementMatchedByIdAndByAmountWithBothSidesMissing) {
  // The bank posted the office depot of the first two days later; the nearer transaction of
  // its amount (the counter's, on the second) is another entry's.
  write_file("december.ofx", ofx(entry("F1", "20261203", "-12.38", "OFFICE DEPOT") +
                                 entry("F2", "20261202", "-12.38", "OFFICE DEPOT") +
                                 entry("F3", "20261205", "-45.00", "TAXI CO") +
                                 entry("F4", "20261215", "-7.50", "COFFEE") +
                                 entry("F5", "20261228", "-99.00", "HOTEL")));
  Outcome r = run({"reconcile", "december.ofx", "--type", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole output is compared, so the order, the wording and the sums are all fixed: 12.38 +
  // 12.38 + 45.00 = 69.76 matched, 7.50 + 99.00 = 106.50 on the statement only, 20.00 + 99.00 =
  // 119.00 in the books only.
  EXPECT_EQ(r.out,
            "reconcile of december.ofx with type 2, 2026-12-01 to 2026-12-31 (the statement's own "
            "period)\n"
            "matched: 3\n"
            "  entry 1 (id F1): 2026-12-03 12.38 OFFICE DEPOT = 2026-12-01 type 2 account 100"
            " reference 0 (12.38 OFFICE DEPOT), by its statement id\n"
            "  entry 2 (id F2): 2026-12-02 12.38 OFFICE DEPOT = 2026-12-02 type 2 account 300"
            " reference 0 (12.38 Office Depot counter)\n"
            "  entry 3 (id F3): 2026-12-05 45.00 TAXI CO = 2026-12-03 type 2 account 200"
            " reference 0 (45.00 Cab ride)\n"
            "on the statement, not in the books: 2\n"
            "  entry 4 (id F4): 2026-12-15 7.50 COFFEE\n"
            "  entry 5 (id F5): 2026-12-28 99.00 HOTEL\n"
            "in the books, not on the statement: 2\n"
            "  2026-12-10 type 2 account 100 reference 0 (20.00 Pens)\n"
            "  2026-12-20 type 2 account 200 reference 0 (99.00 Hotel)\n"
            "3 matched (69.76), 2 on the statement only (106.50), 2 in the books only (119.00)\n");

  // Marked: the three are cleared, beside the books; their records stay as they were.
  const std::string before = run({"export", "transactions"}).out;
  r = run({"reconcile", "december.ofx", "--type", "2", "--mark"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n3 transactions marked cleared by december.ofx\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(run({"export", "transactions"}).out, before);
  // The second run matches the same three again but counts them apart from new marks, so marking
  // can be repeated without harm to the count.
  r = run({"reconcile", "december.ofx", "--type", "2", "--mark"});
  EXPECT_NE(r.out.find("\n0 transactions marked cleared by december.ofx (3 cleared already)\n"),
            std::string::npos)
      << r.out;
  // The check has to pass with the marks in place. The run in the message is made only if the
  // expectation fails.
  EXPECT_EQ(run({"check"}).status, 0) << run({"check"}).out;

  // A later statement that overlaps names what an earlier one cleared.
  write_file("later.ofx", ofx(entry("G1", "20261210", "-20.00", "PENS")));
  // Run without --mark on purpose: the pens match here, but they have to remain uncleared for the
  // report compared below.
  r = run({"reconcile", "later.ofx", "--type", "2", "--from", "2026-12-01", "--to", "2026-12-31"});
  EXPECT_NE(r.out.find("  2026-12-03 type 2 account 200 reference 0 (45.00 Cab ride), cleared by"
                       " december.ofx\n"),
            std::string::npos)
      << r.out;

  // The uncleared report: exactly the report of books without the three.
  const std::vector<std::string> december = {"report",     "detailed", "--from",
                                             "2026-12-01", "--to",     "2026-12-31"};
  std::vector<std::string> uncleared = december;
  uncleared.push_back("--uncleared");
  const Outcome got = run(uncleared);
  ASSERT_EQ(got.status, 0) << got.err;
  // A second set of books holds the same types and accounts but only the four transactions that
  // were not matched. Its plain report is then what --uncleared has to print for the first set,
  // with no expected text to keep up by hand.
  const std::string others = work_dir() + "/others";
  std::filesystem::create_directory(others);
  ASSERT_EQ(tool({"config", "date-window", "1950", "--dir", others}).status, 0);
  // Types and accounts again precede the transactions. std::pair deduces two const char* for each
  // element, whatever the length of the literals, which gives the list the single element type the
  // loop needs.
  for (const auto& [table, csv] :
       {std::pair{"types", "code,description\n1,Cash\n2,Card\n"},
        std::pair{"accounts", "number,description\n100,Office\n200,Travel\n300,Supplies\n"},
        std::pair{"transactions",
                  "date,type,account,reference,amount,description\n"
                  "2026-11-25,2,100,0,12.00,Before the period\n"
                  "2026-12-05,1,200,0,45.00,Taxi in cash\n"
                  "2026-12-10,2,100,0,20.00,Pens\n"
                  "2026-12-20,2,200,0,99.00,Hotel\n"}}) {
    write_file(std::string(table) + ".csv", csv);
    ASSERT_EQ(tool({"import", table, std::string(table) + ".csv", "--dir", others}).status, 0);
  }
  std::vector<std::string> expected = december;
  expected.insert(expected.end(), {"--dir", others});
  EXPECT_EQ(got.out, tool(expected).out);
  // Guards the comparison above: if the cleared transactions made no difference to the report, the
  // equality would prove nothing.
  EXPECT_NE(got.out, run(december).out);
  // A copy of the books carries the marks.
  const std::string copy = work_dir() + "/copy";
  ASSERT_EQ(run({"copy", "--to", copy}).status, 0);
  std::vector<std::string> of_copy = uncleared;
  of_copy.insert(of_copy.end(), {"--dir", copy});
  EXPECT_EQ(tool(of_copy).out, got.out);

  // A transaction changed since its mark is no longer confirmed.
  runtime::BooksLocation location;
  std::string why;
  ASSERT_TRUE(runtime::BooksLocation::parse(dir_, &location, &why)) << why;
  ASSERT_EQ(data::open_books(location), "");
  // These four fields make up the key and must all be set before the get, which looks up the cab
  // ride by them.
  TRA::DATE.set_scaled(data::day_number(2026, 12, 3));
  TRA::TYPE.set_scaled(2);
  TRA::ACCOUNT.set_scaled(200);
  TRA::REFERENCE.set_scaled(0);
  runtime::get(TRA::FILE, TRA::TRANS_KEY);
  ASSERT_EQ(runtime::errorcode(), 0);
  // Set after the get, which fills the record's fields from the books and would overwrite an
  // earlier value. Amounts are held in hundredths: 4600 is 46.00 where the cab ride had 45.00.
  TRA::AMOUNT.set_scaled(4600);
  runtime::put(TRA::FILE);
  ASSERT_EQ(runtime::errorcode(), 0);
  // Closed before the next command, which opens the same books for itself.
  data::close_books();
  EXPECT_NE(run(uncleared).out.find("Cab ride"), std::string::npos);
}

TEST_P(Reconcile, ABankCsvStatementWithItsOwnColumns) {
  write_file("december.csv",
             "Buchungstag;Empfaenger;Betrag\n"
             "03.12.2026;TAXI CO;-45,00\n"
             "11.12.2026;PENS AND MORE;-20,00\n"
             "14.12.2026;BOOKSHOP;-15,95\n");
  // No rule covers BOOKSHOP. That does not refuse the statement: the entry is listed as missing
  // from the books.
  write_file("rules.txt", "TAXI 200 2\nPENS 100 2\n");
  // Both ends of the period are given because the entries alone reach only from the 3rd to the
  // 14th, which would leave the transactions of the 1st, 2nd and 20th off the list.
  Outcome r = run({"reconcile", "december.csv", "--type", "2", "--rules", "rules.txt",
                   "--delimiter", ";", "--decimal-comma", "--date-format", "%d.%m.%Y", "--columns",
                   "date=Buchungstag,description=Empfaenger,amount=Betrag", "--from", "2026-12-01",
                   "--to", "2026-12-31"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "reconcile of december.csv with type 2, 2026-12-01 to 2026-12-31 (as given)\n"
            "matched: 2\n"
            "  line 2: 2026-12-03 45.00 TAXI CO = 2026-12-03 type 2 account 200 reference 0"
            " (45.00 Cab ride)\n"
            "  line 3: 2026-12-11 20.00 PENS AND MORE = 2026-12-10 type 2 account 100 reference"
            " 0 (20.00 Pens)\n"
            "on the statement, not in the books: 1\n"
            "  line 4: 2026-12-14 15.95 BOOKSHOP\n"
            "in the books, not on the statement: 3\n"
            "  2026-12-01 type 2 account 100 reference 0 (12.38 OFFICE DEPOT)\n"
            "  2026-12-02 type 2 account 300 reference 0 (12.38 Office Depot counter)\n"
            "  2026-12-20 type 2 account 200 reference 0 (99.00 Hotel)\n"
            "2 matched (65.00), 1 on the statement only (15.95), 3 in the books only (123.76)\n");
  // Nothing was marked without --mark.
  r = run({"report", "detailed", "--from", "2026-12-01", "--to", "2026-12-31", "--uncleared"});
  EXPECT_EQ(r.out, run({"report", "detailed", "--from", "2026-12-01", "--to", "2026-12-31"}).out);
}

// The transactions of the period the statement says it covers are listed, also those before
// its first entry and after its last; without such a period (a CSV file) it is the first to the
// last entry; the heading says what the period is.
TEST_P(Reconcile, ThePeriodIsTheStatementsOwnWhenItGivesOne) {
  write_file("with.ofx", ofx(entry("P1", "20261210", "-20.00", "PENS")));
  write_file("without.csv", "Date,Description,Amount\n2026-12-10,PENS,-20.00\n");
  // The pens of the 10th are matched in every case, so these four are the rest of type 2 in
  // December.
  const std::string kBooksOnly =
      "in the books, not on the statement: 4\n"
      "  2026-12-01 type 2 account 100 reference 0 (12.38 OFFICE DEPOT)\n"
      "  2026-12-02 type 2 account 300 reference 0 (12.38 Office Depot counter)\n"
      "  2026-12-03 type 2 account 200 reference 0 (45.00 Cab ride)\n"
      "  2026-12-20 type 2 account 200 reference 0 (99.00 Hotel)\n";
  // Each case gives the arguments after "reconcile", the whole first line of the output and the
  // section of transactions found in the books only. The last two cases replace one end of the
  // period and keep the other from the statement.
  struct {
    std::vector<std::string> args;
    std::string heading;
    std::string books_only;
  } const kCases[] = {
      {{"with.ofx"},
       "reconcile of with.ofx with type 2, 2026-12-01 to 2026-12-31 (the statement's own period)\n",
       kBooksOnly},
      {{"without.csv"},
       "reconcile of without.csv with type 2, 2026-12-10 to 2026-12-10 (the statement's first to "
       "last entry)\n",
       "in the books, not on the statement: 0\n"},
      {{"with.ofx", "--from", "2026-12-02"},
       "reconcile of with.ofx with type 2, 2026-12-02 to 2026-12-31 (from --from to the "
       "statement's end)\n",
       "in the books, not on the statement: 3\n"
       "  2026-12-02 type 2 account 300 reference 0 (12.38 Office Depot counter)\n"
       "  2026-12-03 type 2 account 200 reference 0 (45.00 Cab ride)\n"
       "  2026-12-20 type 2 account 200 reference 0 (99.00 Hotel)\n"},
      {{"without.csv", "--to", "2026-12-31"},
       "reconcile of without.csv with type 2, 2026-12-10 to 2026-12-31 (from its first entry to "
       "--to)\n",
       "in the books, not on the statement: 1\n"
       "  2026-12-20 type 2 account 200 reference 0 (99.00 Hotel)\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.heading);
    std::vector<std::string> args = {"reconcile"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--type", "2"});
    const Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Takes the first line with its newline. Were there none, npos + 1 would wrap to 0 and the
    // empty text would fail the comparison.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.heading);
    EXPECT_NE(r.out.find("2026-12-10 20.00 PENS = 2026-12-10 type 2 account 100 reference 0 (20.00 "
                         "Pens)\n"),
              std::string::npos)
        << r.out;
    // The "1 matched" of the totals line is joined on so that the section has to end there: one
    // transaction too many would stand between the two.
    EXPECT_NE(r.out.find(c.books_only + "1 matched"), std::string::npos) << r.out;
  }
}

TEST_P(Reconcile, AStatementThatCannotBeReadIsNamedAndNothingMarked) {
  write_file("december.csv", "Date,Amount,Description\n2026-12-03,45.00,TAXI\n2026-13-01,1.00,X\n");
  Outcome r = run({"reconcile", "december.csv", "--type", "2", "--mark"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing reconciled"), std::string::npos) << r.err;
  r = run({"reconcile", "missing.ofx", "--type", "2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing.ofx: cannot be read"), std::string::npos) << r.err;
  // A type the books lack would match nothing.
  write_file("sound.csv", "Date,Amount,Description\n2026-12-03,45.00,TAXI\n");
  // The fixture loads types 1 and 2 only. The refusal has to come before any part of the listing,
  // hence the empty output.
  for (const char* type : {"7", "0"}) {
    r = run({"reconcile", "sound.csv", "--type", type});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(std::string("reconcile: no type ") + type +
                         " in TYPES.DAT; nothing reconciled\n"),
              std::string::npos)
        << r.err;
  }
  // Stands after all the refused runs, so that a mark left by any of them would show as a
  // difference between the two reports.
  EXPECT_EQ(
      run({"report", "detailed", "--from", "2026-12-01", "--to", "2026-12-31", "--uncleared"}).out,
      run({"report", "detailed", "--from", "2026-12-01", "--to", "2026-12-31"}).out);
}

// The function names each instance after its store, where gtest would otherwise number them. Such
// names have to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, Reconcile, ::testing::ValuesIn(testing_support::store_kinds()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tool_test
