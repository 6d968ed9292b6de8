// Importing the CSV files banks write: each dialect (column order, delimiter, decimal comma,
// date layout, encoding, refunds) gives exactly its transactions; a file in the wrong dialect
// is named as such; rows that collide only by their reference get the next free one when
// asked; a dry run shows the import and changes nothing; "-" reads standard input.
#include <cstdio>
#include <filesystem>

#include "data/dates.h"
#include "tests/tool/import/import_fixture.h"

namespace tool_test {
namespace {

// Runs the import command through tool(), which gives back an exit status and the texts written to
// out and err, and then judges the run by what the books hold. Tests of accepted files compare the
// listing of transactions(); tests of refused files and dry runs compare a dump_books() taken
// before with one taken after. The table of dialects gives each case books of its own through
// books_in(), while the other tests work on small_books() in the working directory. Types and
// accounts are set up ahead of the transactions that name their codes.
class BankImport : public ImportTest {
 protected:
  // Fresh books with the small set of types and accounts in a directory of their own.
  void books_in(const std::string& dir) {
    // This makes one level only and accepts a directory that already exists, so the books are
    // fresh only if the caller passes a name not used before.
    std::filesystem::create_directory(dir);
    import("types", "code,description\n1,Cash\n2,Credit Card\n", dir);
    import("accounts", "number,description\n100,Office Supplies\n200,Travel\n", dir);
  }
};

// A line of the expected listing is date, type, account, reference, amount in cents and
// description: 12.38 shows as 1238, and a missing or empty reference as 0. Descriptions are
// compared as CP437 bytes, so the Latin-1 byte E9 must come back as 82. The options change how the
// file is read, never the form of the listing.
TEST_F(BankImport, EachDialectGivesItsTransactions) {
  struct {
    const char* name;
    std::vector<std::string> options;
    // Some literals are split in two because a hex escape takes in all hex digits after it:
    // written in one piece, the c of "ckgabe" would become part of the escape before it.
    std::string file;
    const char* transactions;
  } const kCases[] = {
      {"the books' own columns in another order, an extra column, no reference",
       {},
       "Amount,Notes,date,account,TYPE,description\n"
       "12.38,ignored,1995-03-01,100,1,Office Depot\n"
       "-5,,03/02/95,200,2,Refund\n",
       "1995-03-01 1 100 0 1238 Office Depot\n"
       "1995-03-02 2 200 0 -500 Refund\n"},
      {"semicolons, decimal comma, dd.mm.yyyy, Latin-1, named columns, one type and account",
       {"--delimiter", ";", "--decimal-comma", "--date-format", "%d.%m.%Y", "--encoding", "latin1",
        "--columns", "date=Buchungstag,amount=Betrag,description=Empf\xc3\xa4nger", "--type", "2",
        "--account", "100"},
       "Buchungstag;Empf\xe4nger;Verwendungszweck;Betrag\n"
       "01.03.1995;Caf\xe9 M\xfcller;Kaffee;1.234,56\n"
       "2.3.1995;\"R\xfc"
       "ckgabe; Teil 2\";x;-5,00\n",
       "1995-03-01 2 100 0 123456 Caf\x82 M\x81ller\n"
       "1995-03-02 2 100 0 -500 R\x81"
       "ckgabe; Teil 2\n"},
      {"commas, mm/dd/yyyy, quoted thousands, a refund in parentheses, CR LF, a byte order mark",
       {"--date-format", "%m/%d/%Y", "--columns",
        "date=Posted Date,description=Payee,amount=Amount,reference=Check", "--type", "1",
        "--account", "200"},
       "\xef\xbb\xbfPosted Date,Check,Payee,Amount\r\n"
       "03/01/1995,117,\"Airline, Inc.\",\"1,234.50\"\r\n"
       "03/02/1995,,Hotel,(5.00)\r\n",
       "1995-03-01 1 200 117 123450 Airline, Inc.\n"
       "1995-03-02 1 200 0 -500 Hotel\n"},
      {"tabs, CP437 text, yyyy-mm-dd",
       {"--delimiter", "tab", "--encoding", "cp437"},
       "date\ttype\taccount\treference\tamount\tdescription\n"
       "1995-03-01\t1\t100\t7\t3.00\tCaf\x82 \xb0\n",
       "1995-03-01 1 100 7 300 Caf\x82 \xb0\n"},
      {"Windows Latin-1 with the euro sign and typographic quotes, spelled in the PC set",
       {"--encoding", "latin1", "--translit", "--type", "1", "--account", "100"},
       "date,amount,description\n"
       "1995-03-01,2.00,\x93Tea\x94 \x80 2\n",
       "1995-03-01 1 100 0 200 \"Tea\" EUR 2\n"},
      {"Latin-1 whose first byte is an EF (an i with two dots) before a comma",
       {"--encoding", "latin1"},
       "\xef,date,type,account,amount,description\n"
       "\xef,1995-03-01,1,100,1.00,Caf\xe9\n",
       "1995-03-01 1 100 0 100 Caf\x82\n"},
      {"money out signed with a minus, turned by --negate",
       {"--negate", "--type", "1", "--account", "100"},
       "date,amount,description\n"
       "1995-03-01,-12.38,Purchase\n"
       "1995-03-02,5.00,Refund\n",
       "1995-03-01 1 100 0 1238 Purchase\n"
       "1995-03-02 1 100 0 -500 Refund\n"},
  };
  // Numbers the directories books1, books2 and so on, so that no case sees the transactions of an
  // earlier one; several cases store the same date, type and account and would otherwise collide.
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string dir = "books" + std::to_string(++n);
    books_in(dir);
    write_file(dir + "/bank.csv", c.file);
    // The path of the file starts from the working directory even though --dir is given; --dir
    // only says where the books are.
    std::vector<std::string> args = {"import", "transactions", dir + "/bank.csv", "--dir", dir};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Outcome r = tool(args);
    // EXPECT rather than ASSERT lets the remaining dialects run after one fails, and the error
    // text then shows why it was refused.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(transactions(dir), c.transactions);
  }
}

// A file read in the wrong dialect says what is wrong once, and nothing is imported.
TEST_F(BankImport, AFileOfAnotherDialectIsNamedAsSuch) {
  // One set of books serves the whole table, since no case may store anything.
  small_books();
  struct {
    const char* name;
    std::vector<std::string> options;
    // A std::string and not a const char*, because the UTF-16 case holds zero bytes: its two
    // literals are given with their lengths, 2 and 10, or the text would end at the first zero.
    std::string file;
    std::vector<const char*> messages;
  } const kCases[] = {
      {"semicolons read as commas",
       {},
       "date;type;account;amount\n1995-03-01;1;100;1,00\n",
       {"line 1: the header has no column for the date, type, account, amount; the header holds "
        "semicolons: try --delimiter ';'"}},
      {"commas read as semicolons",
       {"--delimiter", ";"},
       "date,type,account,amount\n",
       {"the header holds commas: try --delimiter ','"}},
      {"a file that is not UTF-8",
       {},
       "date,type,account,amount,description\n1995-03-01,1,100,1.00,ok\n"
       "1995-03-02,1,100,1.00,Caf\xe9\n",
       {"line 3: the file is not UTF-8 text (the description holds the byte 0xE9): name its "
        "encoding with --encoding latin1 or --encoding cp437; nothing imported"}},
      {"a first byte EF that begins no byte order mark",
       {},
       "\xef,date,type,account,amount\n,1995-03-01,1,100,1.00\n",
       {"line 1: the file is not UTF-8 text (the header holds the byte 0xEF): name its encoding "
        "with --encoding latin1 or --encoding cp437"}},
      {"a line break inside a quoted field, and a quote never closed",
       {},
       "date,type,account,amount,description\n"
       "1995-03-01,1,100,1.00,ok\n"
       "1995-03-02,1,100,1.00,\"two\nlines\"\n"
       "1995-03-03,1,100,1.00,\"unclosed\n"
       "1995-03-04,1,100,1.00,then\n",
       {"line 3: the description holds a line break (a quoted field over lines 3 ... 4)\n",
        "line 5: a quoted field is not closed before the end of the file", "2 bad rows"}},
      {"the column --columns names for the description is not the type's too",
       {"--columns", "description=Type"},
       "Date,Type,Account,Amount\n1995-03-01,Debit card,100,1.00\n",
       {"line 1: the header has no column for the type (the columns are"}},
      {"a column --columns names for a field the file may leave out, not in the header",
       {"--columns", "description=Payee,reference=Check No"},
       "Date,Type,Account,Amount,Empfaenger\n1995-03-01,1,100,1.00,Office Depot\n",
       {"line 1: the header has no column for the reference (\"check no\"), description "
        "(\"payee\")"}},
      {"no type column and no --type",
       {},
       "date,account,amount\n1995-03-01,100,1.00\n",
       {"the header has no column for the type (the columns are"}},
      {"a character outside the PC character set",
       {},
       "date,type,account,amount,description\n1995-03-01,1,100,1.00,5 \xe2\x82\xac\n",
       {"line 2: description holds \"\xe2\x82\xac\", a character outside the PC character set "
        "(--translit spells it)"}},
      {"control characters, shown by their codes, with or without --translit",
       {},
       "date,type,account,amount,description\n1995-03-01,1,100,1.00,Tab\there\n"
       "1995-03-01,1,100,2.00,Esc\x1bhere\n1995-03-01,1,100,3.00,Csi\xc2\x9bhere\n",
       {"line 2: description holds the control character \\x09, which no text of the PC "
        "character set holds\n",
        "line 3: description holds the control character \\x1b, which",
        "line 4: description holds the control character \\xc2\\x9b, which"}},
      {"the same with --translit",
       {"--translit"},
       "date,type,account,amount,description\n1995-03-01,1,100,1.00,Tab\there\n",
       {"line 2: description holds the control character \\x09, which no text of the PC "
        "character set holds\n"}},
      {"a file of UTF-16",
       {},
       std::string("\xFF\xFE", 2) + std::string("d\0a\0t\0e\0\n\0", 10),
       {"the file is UTF-16 text (it begins with the bytes 0xFF 0xFE), which is not read: save it "
        "as UTF-8"}},
      {"a decimal comma without --decimal-comma",
       {},
       "date,type,account,amount\n1995-03-01,1,100,\"12,38\"\n",
       {"line 2: amount \"12,38\" is no amount of the form -1234.56"}},
      {"a date that does not follow --date-format",
       {"--date-format", "%d.%m.%Y"},
       "date,type,account,amount\n1995-03-01,1,100,1.00\n",
       {"line 2: date \"1995-03-01\" is no date of the form %d.%m.%Y"}},
  };
  // Taken once, ahead of the loop, so each case is held against the untouched books and a change
  // made by one case cannot become the standard for the next.
  const std::string before = dump_books();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    write_file("bank.csv", c.file);
    std::vector<std::string> args = {"import", "transactions", "bank.csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Outcome r = tool(args);
    EXPECT_EQ(r.status, 1);
    for (const char* m : c.messages) EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
    EXPECT_EQ(dump_books(), before);
  }
}

// Date, type, account and reference together identify a transaction. The books start with
// references 0 and 1 taken for one date, type and account, so the next free one is 2. Without the
// option a single clash refuses the whole file; with it only the clashing rows are renumbered.
TEST_F(BankImport, CollidingRowsGetTheNextFreeReferenceOnlyWhenAsked) {
  small_books();
  import("transactions",
         "date,type,account,reference,amount,description\n"
         "1995-03-01,1,100,0,1.00,stored first\n"
         "1995-03-01,1,100,1,2.00,stored second\n");
  const std::string file =
      "date,type,account,reference,amount,description\n"
      "1995-03-01,1,100,0,3.00,coffee\n"
      "1995-03-01,1,100,0,3.00,coffee again\n"
      "1995-03-01,1,200,0,4.00,another account: no collision\n";
  write_file("day.csv", file);
  const std::string before = dump_books();
  Outcome r = tool({"import", "transactions", "day.csv"});
  EXPECT_EQ(r.status, 1);
  // Each clash names the other transaction: one the books hold, or an earlier row of the file.
  EXPECT_NE(r.err.find("day.csv: line 2: another transaction has this date, type, account and "
                       "reference: one the books hold (--assign-references gives a row the next "
                       "free reference)\n"),
            std::string::npos)
      << r.err;
  write_file("two.csv",
             "date,type,account,reference,amount,description\n"
             "1995-03-02,1,100,0,3.00,coffee\n"
             "1995-03-02,1,200,0,3.00,other account\n"
             "1995-03-02,1,100,0,3.00,coffee again\n");
  Outcome twice = tool({"import", "transactions", "two.csv"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(twice.err.find("two.csv: line 4: another transaction has this date, type, account "
                           "and reference: the one of line 2 of this file (--assign-references "
                           "gives a row the next free reference)\n"),
            std::string::npos)
      << twice.err;
  EXPECT_NE(r.err.find("day.csv: line 3: another transaction"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("line 4"), std::string::npos) << r.err;
  // The dump was taken before both refused runs, so this covers both, and shows that their valid
  // rows were kept out along with the clashing ones.
  EXPECT_EQ(dump_books(), before);

  r = tool({"import", "transactions", "day.csv", "--assign-references"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The search goes past the stored 0 and 1 and gives 2.
  EXPECT_NE(r.out.find("day.csv: line 2: reference 0 is taken on 1995-03-01 for type 1, account "
                       "100: assigned reference 2\n"),
            std::string::npos)
      << r.out;
  // The 2 just given to the row above counts as taken, though it came from this same import, so
  // this row gets 3.
  EXPECT_NE(r.out.find("line 3: reference 0 is taken on 1995-03-01 for type 1, account 100: "
                       "assigned reference 3\n"),
            std::string::npos)
      << r.out;
  // Three rows go in but only two are renumbered: the row for account 200 keeps its 0.
  EXPECT_NE(r.out.find("3 transactions imported into TRANSACT.DAT (2 references assigned)"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(transactions(),
            "1995-03-01 1 100 0 100 stored first\n"
            "1995-03-01 1 100 1 200 stored second\n"
            "1995-03-01 1 100 2 300 coffee\n"
            "1995-03-01 1 100 3 300 coffee again\n"
            "1995-03-01 1 200 0 400 another account: no collision\n");
}

TEST_F(BankImport, ADryRunShowsTheImportAndChangesNothing) {
  struct {
    const char* name;
    bool books;  // the transactions file is there before
  } const kCases[] = {{"into books with transactions", true}, {"into new books", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each round starts without books, or the second case would find the transactions file of the
    // first. remove() only returns false for a file that is not there, so the first round needs no
    // check.
    for (const char* f : {"TYPES.DAT", "ACCOUNTS.DAT", "TRANSACT.DAT"}) std::filesystem::remove(f);
    small_books();
    // The stored transaction takes reference 0, the one the row of day.csv would get by default.
    if (c.books) {
      import("transactions",
             "date,type,account,reference,amount,description\n"
             "1995-03-01,1,100,0,1.00,stored\n");
    }
    write_file("day.csv",
               "date,type,account,amount,description\n"
               "1995-03-01,1,100,3.00,coffee\n");
    const std::string before = dump_books();
    Outcome r = tool({"import", "transactions", "day.csv", "--dry-run", "--assign-references"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The file has no reference column, so its row starts from 0. That is taken in the first case,
    // which shows 1, and free in the second, which shows 0.
    EXPECT_NE(r.out.find("day.csv: line 2: would import 1995-03-01,1,100," +
                         std::string(c.books ? "1" : "0") + ",3.00,coffee (an expense)\n"),
              std::string::npos)
        << r.out;
    // Comparing the result of the search with c.books checks both ways at once: the assignment
    // must be announced with a stored transaction and must not be without one.
    EXPECT_EQ(r.out.find("assigned reference 1") != std::string::npos, c.books) << r.out;
    EXPECT_NE(r.out.find("dry run: 1 transaction would be imported into TRANSACT.DAT"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(dump_books(), before);
    // In new books the dry run must not even create the transactions file, which an equal dump
    // alone might not reveal.
    EXPECT_EQ(std::filesystem::exists("TRANSACT.DAT"), c.books);
  }
  // The other tables too.
  write_file("types.csv", "code,description\n3,Cheque\n");
  const std::string before = dump_books();
  Outcome r = tool({"import", "types", "types.csv", "--dry-run"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("line 2: would import 3,Cheque\n"), std::string::npos) << r.out;
  EXPECT_EQ(dump_books(), before);
}

// The books' date window rules a bank's dates as it rules the books' own: two-digit years read
// through it, and the dates it takes are those of its hundred years.
TEST_F(BankImport, BankDatesFollowTheBooksDateWindow) {
  small_books();
  // Stored under the window in force before the change below; 1995 also lies within the new one,
  // so the listing must still show it. The second argument of tool() is the text on standard
  // input.
  ASSERT_EQ(tool({"import", "transactions", "-"}, "date,type,account,amount\n1995-03-01,1,100,1\n")
                .status,
            0);
  // A window of 1950 runs from 1950 to 2049, so the two-digit years 26 and 49 become 2026 and
  // 2049, the latter being its last year.
  Outcome r = tool({"config", "date-window", "1950"});
  ASSERT_EQ(r.status, 0) << r.err;
  write_file("bank.csv", "date,amount\n01.03.26,2.00\n01.03.49,3.00\n");
  r = tool({"import", "transactions", "bank.csv", "--date-format", "%d.%m.%y", "--type", "1",
            "--account", "100"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The files have no description column, so each line ends with the blank that follows the
  // amount.
  EXPECT_EQ(transactions(),
            "1995-03-01 1 100 0 100 \n2026-03-01 1 100 0 200 \n2049-03-01 1 100 0 300 \n");
  // A year of four digits needs no window to be understood, yet it must still fall inside: 2050 is
  // the first year beyond and is refused.
  write_file("bank.csv", "date,amount\n01.03.2050,2.00\n");
  r = tool({"import", "transactions", "bank.csv", "--date-format", "%d.%m.%Y", "--type", "1",
            "--account", "100"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("line 2: date outside 01/01/1950 ... 12/31/2049"), std::string::npos)
      << r.err;
}

TEST_F(BankImport, TheFileMayComeFromStandardInput) {
  small_books();
  // A dash in place of the path reads the second argument, header included, as if it were the
  // file.
  Outcome r = tool({"import", "transactions", "-"},
                   "date,type,account,amount,description\n1995-03-01,1,100,3.00,piped\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(transactions(), "1995-03-01 1 100 0 300 piped\n");
}

}  // namespace
}  // namespace tool_test
