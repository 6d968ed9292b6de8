// Importing CSV files: good files go in whole, with both date forms, quotes and the PC
// character set; a file with any bad row changes nothing and lists every bad row with its
// line and reason, also when a large file in no order of dates is imported with its key made at
// the commit and a duplicate is found there (the file is then read again row by row).
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/dates.h"
#include "data/rules.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

// These tests write small CSV files into a work directory, run the import on them and check the
// exit status, the messages and what the data files then hold. Most first build a small set of
// books. The refusal tests take a dump of the data before the import and compare it afterwards, so
// a row that slips in shows up even when the messages are right. Good imports are read back
// through the runtime's own file calls. One test runs the built program as a process of its own,
// and the last calls the rule functions directly.
class Import : public ToolTest {};

constexpr const char* kHeader = "date,type,account,reference,amount,description\n";

TEST_F(Import, GoodRowsGoInWithTheirValues) {
  small_books();
  import("transactions", std::string(kHeader) +
                             "01/05/91,1,100,17,12.38,Office Depot\n"
                             "1991-02-01,2,200,18,-5,\"Lunch, \"\"big\"\" one\"\n"
                             "12/31/99,2,200,19,99999.99,Caf\xc3\xa9 \xe2\x96\x91\n");
  ASSERT_EQ(runtime::records(TRA::FILE), 0) << "the tool closes the files";
  runtime::open(TRA::FILE);
  EXPECT_EQ(runtime::records(TRA::FILE), 3);
  // The rows stand in ascending order of date, the order in which they are read back by key.
  // Amounts are compared in cents: 12.38 is 1238, -5 without decimals is -500, and 99999.99 is
  // 9999999, the largest amount that fits in five digits before the point.
  struct {
    int64_t date, type, account, reference, cents;
    // The stored text has one byte per character, in code page 437: the two UTF-8 bytes c3 a9
    // become 82, and the three bytes e2 96 91 become b0.
    std::string desc;
  } kRows[] = {
      {data::day_number(1991, 1, 5), 1, 100, 17, 1238, "Office Depot"},
      {data::day_number(1991, 2, 1), 2, 200, 18, -500, "Lunch, \"big\" one"},
      {data::day_number(1999, 12, 31), 2, 200, 19, 9999999, "Caf\x82 \xb0"},
  };
  // Choosing the key sets the reading position before the first record, so the first next() in the
  // loop gives the earliest transaction.
  runtime::set(TRA::TRANS_KEY);
  for (const auto& row : kRows) {
    runtime::next(TRA::FILE);
    EXPECT_EQ(TRA::DATE.scaled(), row.date);
    EXPECT_EQ(TRA::TYPE.scaled(), row.type);
    EXPECT_EQ(TRA::ACCOUNT.scaled(), row.account);
    EXPECT_EQ(TRA::REFERENCE.scaled(), row.reference);
    EXPECT_EQ(TRA::AMOUNT.scaled(), row.cents);
    EXPECT_EQ(TRA::DESC.trimmed(), row.desc);
  }
}

TEST_F(Import, EveryBadTransactionRowIsRefusedAndNothingChanges) {
  // The transaction imported next holds the key 01/05/91, 1, 100, 17. A case below repeats that
  // key with another amount, so its duplicate is found against the books, not within the CSV file.
  small_books();
  import("transactions", std::string(kHeader) + "01/05/91,1,100,17,12.38,Office Depot\n");
  struct {
    const char* row;
    // A part of the message is enough. Several cases sit just past a limit: 12/31/88 and
    // 2000-01-01 are one day outside the range, 100000.00 is one cent over the largest amount, and
    // the long description has 31 characters. 02/30/91 has a valid form but is no day, while
    // 02-30-91 already fails on its form.
    const char* reason;
  } kCases[] = {
      {"12/31/88,1,100,1,1.00,x", "date outside 01/01/89 ... 12/31/99"},
      {"2000-01-01,1,100,1,1.00,x", "date outside 01/01/89 ... 12/31/99"},
      {"02/30/91,1,100,1,1.00,x", "date \"02/30/91\" is no day of the calendar"},
      {"02-30-91,1,100,1,1.00,x", "date \"02-30-91\" is no date of the form"},
      {"01/05/91,0,100,1,1.00,x", "type code outside 1 ... 9"},
      {"01/05/91,7,100,1,1.00,x", "no type 7 in TYPES.DAT"},
      {"01/05/91,1,999,1,1.00,x", "no account 999 in ACCOUNTS.DAT"},
      {"01/05/91,1,100,17,3.00,same key as in the file",
       "another transaction has this date, type, account and reference"},
      {"01/05/91,1,100,123456,1.00,x", "reference does not fit in 5 digits"},
      {"01/05/91,1,100,12x,1.00,x", "reference \"12x\" is not a whole number"},
      {"01/05/91,1,100,1,100000.00,x", "amount does not fit in 5 digits"},
      {"01/05/91,1,100,1,1.234,x", "amount \"1.234\" is no amount of the form"},
      {"01/05/91,1,100,1,1.00,0123456789012345678901234567890",
       "description longer than 30 characters"},
      {"01/05/91,1,100,1,1.00,price in \xe2\x82\xac", "outside the PC character set"},
      // The PC characters whose codes are control codes (here the glyphs of LF, CR and ESC): no
      // key of the forms types them, and in a printed report a printer would act on them.
      {"01/05/91,1,100,1,1.00,a \xe2\x97\x99 line", "a printer's control code"},
      {"01/05/91,1,100,1,1.00,note \xe2\x99\xaa", "a printer's control code"},
      {"01/05/91,1,100,1,1.00,\xe2\x86\x90 back", "a printer's control code"},
      {"01/05/91,1,100,1,1.00,bad \xc3", "the file is not UTF-8 text"},
      {"01/05/91,1,100,1,1.00", "5 fields, 6 expected"},
      {"01/05/91,1,100,1,1.00,\"never closed", "a quoted field is not closed"},
  };
  // All cases share these books without rebuilding them, so one dump serves the whole loop. A case
  // that did change something would make the later ones fail as well.
  const std::string before = dump_books();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.row);
    // A good row first: it must not go in either.
    write_file("bad.csv", std::string(kHeader) + "02/01/91,2,200,50,1.00,good\n" + c.row + "\n");
    Outcome r = tool({"import", "transactions", "bad.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bad.csv: line 3: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing imported"), std::string::npos) << r.err;
    EXPECT_EQ(dump_books(), before);
  }
}

TEST_F(Import, EveryBadRowIsListedAndADuplicateWithinTheFileIsFound) {
  small_books();
  write_file("bad.csv", std::string(kHeader) +
                            "01/05/91,1,100,1,1.00,first\n"
                            "01/05/91,9,100,2,1.00,no such type\n"
                            "01/05/91,1,100,1,2.00,same key as line 2\n");
  Outcome r = tool({"import", "transactions", "bad.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("line 3: no type 9 in TYPES.DAT"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 4: another transaction"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 bad rows"), std::string::npos) << r.err;
  EXPECT_EQ(dump(TRA::FILE), "") << "the file this import made is gone again";
}

TEST_F(Import, ADuplicateAmongManyRowsInNoOrderIsListedAsEver) {
  small_books();
  // 300,000 rows in no order of their keys (2,000 a day over 150 days of 1990), the last one
  // taking the key of the fifth row; a bad row before it.
  const int kMonthDays[] = {31, 28, 31, 30, 31, 30};
  std::vector<std::string> rows;
  // The reference i % 2000 is unique within a day, so no two generated rows share a key. For i =
  // 70000 the day count is 35, which the loop turns into month index 1 and day 4, written
  // 1990-02-05, with type 1, account 200 and reference 0. The last day count, 149, is May 30.
  for (int i = 0; i < 300000; ++i) {
    int month = 0, day = i / 2000;
    while (day >= kMonthDays[month]) day -= kMonthDays[month++];
    char date[32];
    std::snprintf(date, sizeof date, "1990-%02d-%02d", month + 1, day + 1);
    rows.push_back(std::string(date) + "," + std::to_string(1 + i % 2) + "," +
                   std::to_string(100 * (1 + i % 3)) + "," + std::to_string(i % 2000) +
                   ",1.00,row " + std::to_string(i) + "\n");
  }
  // The seed is fixed, so a failure can be repeated with the same order of rows.
  std::shuffle(rows.begin(), rows.end(), std::mt19937(3));
  std::string csv = kHeader;
  for (const std::string& row : rows) csv += row;
  const std::string fifth = rows[4];
  csv += "02/30/91,1,100,1,1.00,no day\n";
  // Cutting at ",1.00," keeps the date, type, account and reference, which are the whole key. The
  // amount and description differ, so the row is a duplicate by its key alone.
  csv += fifth.substr(0, fifth.find(",1.00,")) + ",2.00,the fifth again\n";
  write_file("many.csv", csv);
  const std::string before = dump_books();
  Outcome r = tool({"import", "transactions", "many.csv"});
  EXPECT_EQ(r.status, 1);
  const std::string file = work_dir() + "/many.csv";
  EXPECT_EQ(r.err, file + ": line 300002: date \"02/30/91\" is no day of the calendar\n" + file +
                       ": line 300003: another transaction has this date, type, account and "
                       "reference: the one of line 6 of this file (--assign-references gives a "
                       "row the next free reference)\n"
                       "expense-tool: 2 bad rows in " +
                       file + "; nothing imported\n");
  EXPECT_EQ(dump_books(), before);
  // Without the bad row the duplicate is found at the commit, and listed as ever.
  write_file("many.csv", csv.substr(0, csv.find("02/30/91")) +
                             fifth.substr(0, fifth.find(",1.00,")) + ",2.00,the fifth again\n");
  r = tool({"import", "transactions", "many.csv"});
  EXPECT_EQ(r.err, file +
                       ": line 300002: another transaction has this date, type, account and "
                       "reference: the one of line 6 of this file (--assign-references gives a "
                       "row the next free reference)\n"
                       "expense-tool: 1 bad row in " +
                       file + "; nothing imported\n");
  EXPECT_EQ(dump_books(), before);
  // Without either the file goes in whole.
  write_file("many.csv", csv.substr(0, csv.find("02/30/91")));
  // The generated dates are written as 1990-mm-dd, so the text "02/30/91" is first found in the
  // appended bad row. Cutting there drops both appended rows and keeps the rest.
  r = tool({"import", "transactions", "many.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "300000 transactions imported into TRANSACT.DAT\n");
  runtime::open(TRA::FILE);
  EXPECT_EQ(runtime::records(TRA::FILE), 300000);
  runtime::close(TRA::FILE);
}

TEST_F(Import, AFileMadeThroughALinkIsMadeAndRemovedAtItsTarget) {
  namespace fs = std::filesystem;
  struct {
    const char* name;
    const char* rows;
    int status;
  } const kCases[] = {
      {"a good import", "01/05/91,1,100,1,1.00,first\n", 0},
      {"a refused import", "01/05/91,9,100,2,1.00,no such type\n", 1},
  };
  small_books();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Both the target's directory and the link of the previous case must go, or creating the link
    // again would throw. Removing a link leaves its target alone, and removing a name that does
    // not exist is no error.
    fs::remove_all("books");
    fs::remove("TRANSACT.DAT");
    fs::create_directory("books");
    // The link points at a file that does not exist yet, so the import has to create the file
    // through it.
    fs::create_symlink("books/TRANSACT.DAT", "TRANSACT.DAT");
    write_file("t.csv", std::string(kHeader) + c.rows);
    Outcome r = tool({"import", "transactions", "t.csv"});
    EXPECT_EQ(r.status, c.status) << r.err;
    // is_symlink looks at the link itself. exists would follow it and answer false after the
    // refused import, whose target is gone.
    EXPECT_TRUE(fs::is_symlink("TRANSACT.DAT")) << "the link stays";
    EXPECT_EQ(fs::exists("books/TRANSACT.DAT"), c.status == 0);
  }
}

TEST_F(Import, AFailedImportRemovesTheFileItMadeAndKeepsOneThatWasThere) {
  namespace fs = std::filesystem;
  struct {
    const char* name;
    const char* types;  // TYPES.DAT as bytes; nullptr: the sound one
    bool transactions_there;
    const char* error;
  } const kCases[] = {
      {"a damaged look-up file, a new file", "junk", false, "TYPES.DAT: INVALID DATA FILE"},
      {"a damaged look-up file, a file there", "junk", true, "TYPES.DAT: INVALID DATA FILE"},
      {"a bad row, a new file", nullptr, false, "1 bad row"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The previous case may have left junk in TYPES.DAT, so the books are built again from
    // nothing.
    for (const char* name : {"TYPES.DAT", "ACCOUNTS.DAT", "TRANSACT.DAT"}) fs::remove(name);
    small_books();
    if (c.transactions_there)
      import("transactions", std::string(kHeader) + "02/01/91,2,200,50,1.00,kept\n");
    const std::string before = dump(TRA::FILE);
    if (c.types != nullptr) write_file("TYPES.DAT", c.types);
    // With the sound TYPES.DAT a second row naming the unknown account 999 supplies the bad row.
    // With the damaged one the single row is good, so the failure can come only from the look-up
    // file.
    write_file("t.csv", std::string(kHeader) + "01/05/91,1,100,1,1.00,x\n" +
                            (c.types == nullptr ? "01/05/91,1,999,2,1.00,y\n" : ""));
    Outcome r = tool({"import", "transactions", "t.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(fs::exists("TRANSACT.DAT"), c.transactions_there);
    EXPECT_FALSE(fs::exists("TRANSACT.DAT-wal"));
    EXPECT_EQ(dump(TRA::FILE), before);
  }
}

// A look-up file whose record cannot be read ends the real program inside the file services,
// without unwinding: the data file the import made is removed all the same.
TEST_F(Import, AnImportEndedFromInsideRemovesTheFileItMade) {
  namespace fs = std::filesystem;
  small_books();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("TYPES.DAT", &db), SQLITE_OK);
  // The file remains a sound SQLite database and still opens as one, unlike the junk bytes of the
  // test above. Only its records are cut to a single byte, so the error comes when a record is
  // read.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE records SET data = x'00'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  write_file("t.csv", std::string(kHeader) + "01/05/91,1,100,1,1.00,x\n");
  // The program runs as its own process because an exit without unwinding would otherwise end the
  // test run too.
  const std::string command =
      std::string(EXPENSE_TOOL_BINARY) + " import transactions t.csv 2> err.txt";
  // std::system returns a wait status, from which WEXITSTATUS takes the exit code.
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  const std::string err = read_file("err.txt");
  EXPECT_NE(err.find("TYPES.DAT: error 80 INVALID DATA FILE"), std::string::npos) << err;
  // SQLite keeps its write-ahead log and shared memory in files beside the database, so these must
  // be gone as well.
  for (const char* name : {"TRANSACT.DAT", "TRANSACT.DAT-wal", "TRANSACT.DAT-shm"}) {
    EXPECT_FALSE(fs::exists(name)) << name;
  }
}

TEST_F(Import, BadAccountAndTypeRows) {
  import("types", "code,description\n1,Cash\n");
  import("accounts", "number,description\n100,Office\n");
  // Type 1 and account 100 were imported just above, and the rows named Again repeat them. The
  // long type description has 21 characters, one over the limit, which is 20 here against 30 for a
  // transaction.
  struct {
    const char* table;
    const char* csv;
    const char* reason;
  } kCases[] = {
      {"types", "code,description\n10,Ten\n", "type code outside 1 ... 9"},
      {"types", "code,description\n1,Again\n", "a type with this code exists already"},
      {"types", "code,description\n2,012345678901234567890\n",
       "description longer than 20 characters"},
      {"accounts", "number,description\n100,Again\n", "an account with this number exists"},
      {"accounts", "number,description\n-4,Negative\n", "\"-4\" is not a whole number"},
      {"accounts", "number,description\n100000,Big\n", "account number does not fit in 5"},
      {"accounts", "name,description\n1,x\n", "the header must be number,description"},
      {"accounts", "number,description\n7,Smile \xe2\x98\xba\n", "a printer's control code"},
      {"types", "code,description\n3,Tab\xe2\x97\x8b\n", "a printer's control code"},
  };
  const std::string before = dump_books();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.csv);
    write_file("bad.csv", c.csv);
    Outcome r = tool({"import", c.table, "bad.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(dump_books(), before);
  }
}

TEST_F(Import, TheFormsRulesAnswerAsTheImportDoes) {
  // Both ends of the range are allowed days, and the days directly before and after them are not.
  struct {
    int64_t day;
    bool ok;
  } kDates[] = {{0, false},
                {data::kFirstTransactionDay - 1, false},
                {data::kFirstTransactionDay, true},
                {data::kLastTransactionDay, true},
                {data::kLastTransactionDay + 1, false}};
  for (const auto& d : kDates)
    EXPECT_EQ(data::check_transaction_date(d.day).empty(), d.ok) << d.day;
  EXPECT_EQ(data::exact_cp437("\xc3\xa9\xe2\x96\x91"), std::string("\x82\xb0"));
  // The euro sign has no place in code page 437. The result is then no value at all, not a
  // substitute character, which matches the refusal of the euro row in the import test.
  EXPECT_EQ(data::exact_cp437("\xe2\x82\xac"), std::nullopt);
}

}  // namespace
}  // namespace tool_test
