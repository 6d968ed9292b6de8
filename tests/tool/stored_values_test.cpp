// Books as the files hold them: rows the forms would refuse go in as stored when asked (each
// warned of), so that books the program allows (an account or type deleted while in use)
// export and read back whole; a record that does not decode stops export, reports and the chart,
// named; the archive a purge fills is exported and reported like the books; a report can be UTF-8.
#include <sys/wait.h>

#include <filesystem>

#include "data/archive.h"
#include "data/dates.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

// Checks how records that break the forms' rules, or are damaged, fare in import, export, reports,
// the chart and the archive. They enter the books through CSV imports, through add(), which uses
// the runtime's file calls and skips the import's checks, or through raw SQL. They are read back
// through tool(), inside the test's process, or binary(), which starts the executable in a shell.
// Both work on the data files of the current directory, so add() and erase() close the file they
// used. Each binary() run overwrites err.txt, so its text must be read before the next run.
class StoredValues : public ToolTest {
 protected:
  // Runs the real tool; its status, with its standard error in err.txt.
  int binary(const std::string& args) {
    // The arguments go to the shell unquoted, so it splits them at spaces. err.txt lands in the
    // current directory, whichever books --dir names.
    const std::string command = std::string(EXPENSE_TOOL_BINARY) + " " + args + " 2> err.txt";
    const int status = std::system(command.c_str());
    // system() gives a wait status, from which the exit code must be unpacked. An abnormal end
    // becomes -1, which no check here expects; an executable the shell cannot find shows as 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Adds a transaction straight to TRANSACT.DAT, as the form would have allowed at the time.
  static void add(int64_t day, int64_t type, int64_t account, int64_t reference, int64_t cents,
                  const char* desc) {
    runtime::open(TRA::FILE);
    // Only a missing file is created, as for the first transaction of new books. The steps below
    // do not open it again, so they rely on create() leaving it open.
    if (runtime::errorcode() == runtime::kFileNotFound) runtime::create(TRA::FILE);
    runtime::clear(TRA::FILE);
    // Values are whole numbers in the field's smallest unit: the day is a day number and the
    // amount is in cents, so 1238 is 12.38. Nothing here checks a range or looks up the type or
    // account.
    TRA::DATE.set_scaled(day);
    TRA::TYPE.set_scaled(type);
    TRA::ACCOUNT.set_scaled(account);
    TRA::REFERENCE.set_scaled(reference);
    TRA::AMOUNT.set_scaled(cents);
    TRA::DESC = desc;
    runtime::add(TRA::FILE);
    ASSERT_EQ(runtime::errorcode(), 0);
    runtime::close(TRA::FILE);
  }
  // Deletes the record of a code from ACCOUNTS.DAT or TYPES.DAT, as the file form allows.
  static void erase(runtime::KeyedFile& file, runtime::Key& key, runtime::DecimalField& code,
                    int64_t value) {
    runtime::open(file);
    // The code is set in the file's own record first, because get() finds the record by the key's
    // current fields; erase() then removes the record just read. Nothing checks whether
    // transactions still use the code.
    code.set_scaled(value);
    runtime::get(file, key);
    ASSERT_EQ(runtime::errorcode(), 0);
    runtime::erase(file);
    runtime::close(file);
  }
};

// Tries each row twice, first under the forms' rules and then with --as-stored. The books are made
// once and accepted rows stay in them, so every row needs a reference of its own.
TEST_F(StoredValues, AsStoredTakesWhatTheFilesCanHoldAndWarnsOfTheRest) {
  small_books();
  // What separates the rows is room in the field, not sense. Type 12 breaks the rule 1 ... 9 but
  // fits in 3 digits, so it goes in with a warning; type 1000 does not fit and is refused both
  // ways. The two messages can differ: 9999999 is no date to the strict import, yet as stored it
  // is taken as a number outside the range.
  struct {
    const char* row;
    const char* strict;  // why the import refuses it
    const char* stored;  // the warning as stored, or why even that refuses it
    bool fits;           // the files can hold it
  } const kCases[] = {
      {"12/31/88,1,100,1,1.00,x", "date outside 01/01/89 ... 12/31/99",
       "date outside 01/01/89 ... 12/31/99", true},
      {",1,100,2,1.00,x", "date \"\" is no date", "no date", true},
      {"9999999,1,100,3,1.00,x", "date \"9999999\" is no date",
       "date outside 01/01/89 ... 12/31/99", true},
      {"01/05/91,0,100,4,1.00,x", "type code outside 1 ... 9", "type code outside 1 ... 9", true},
      {"01/05/91,12,100,5,1.00,x", "type code outside 1 ... 9", "type code outside 1 ... 9", true},
      {"01/05/91,7,100,6,1.00,x", "no type 7 in TYPES.DAT", "no type 7 in TYPES.DAT", true},
      {"01/05/91,1,5400,7,1.00,x", "no account 5400 in ACCOUNTS.DAT",
       "no account 5400 in ACCOUNTS.DAT", true},
      {"01/05/91,1,100,-3,1.00,x", "reference \"-3\" is not a whole number",
       "the reference is negative", true},
      {"01/05/91,1000,100,9,1.00,x", "type does not fit in 3 digits",
       "type does not fit in 3 digits", false},
      {"99999999,1,100,10,1.00,x", "is no date", "date does not fit in 7 digits", false},
      {"01/05/91,1,100,11,100000.00,x", "amount does not fit in 5 digits",
       "amount does not fit in 5 digits", false},
      {"01/05/91,1,100,12,1.00,price in \xe2\x82\xac", "outside the PC character set",
       "outside the PC character set", false},
      // The glyph of a control code (CR): no key types it, but the files hold it.
      {"01/05/91,1,100,13,1.00,note \xe2\x99\xaa", "a printer's control code",
       "description holds \"\xe2\x99\xaa\", a character whose code in the PC character set is a "
       "printer's control code",
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.row);
    write_file("t.csv",
               std::string("date,type,account,reference,amount,description\n") + c.row + "\n");
    // Taken anew for each row, since earlier rows have changed the books. The dump includes record
    // numbers, so a refused import that moved a record would show too.
    const std::string before = dump_books();
    Outcome strict = tool({"import", "transactions", "t.csv"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.err.find(c.strict), std::string::npos) << strict.err;
    EXPECT_EQ(dump_books(), before);
    Outcome stored = tool({"import", "transactions", "t.csv", "--as-stored"});
    EXPECT_EQ(stored.status, c.fits ? 0 : 1) << stored.err;
    if (c.fits) {
      EXPECT_NE(stored.err.find("t.csv: line 2: warning: " + std::string(c.stored) +
                                "; imported as it is"),
                std::string::npos)
          << stored.err;
      EXPECT_NE(dump_books(), before);
    } else {
      EXPECT_NE(stored.err.find(c.stored), std::string::npos) << stored.err;
      EXPECT_EQ(dump_books(), before);
    }
  }
  // A key taken is refused as stored too.
  write_file("t.csv", "date,type,account,reference,amount,description\n12/31/88,1,100,1,1.00,x\n");
  // Repeats the first row of kCases, which the loop has already stored. --as-stored lifts the
  // rules of the forms, not the uniqueness of the key.
  Outcome r = tool({"import", "transactions", "t.csv", "--as-stored"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("another transaction has this date"), std::string::npos) << r.err;
  write_file("types.csv", "code,description\n0,Zero\n12,Twelve\n");
  r = tool({"import", "types", "types.csv", "--as-stored"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("line 3: warning: type code outside 1 ... 9; imported as it is"),
            std::string::npos)
      << r.err;
}

// Books the program allows, with an account and a type deleted while in use and a date outside
// the range of the forms, go out through the real tool and back into empty books, whole.
TEST_F(StoredValues, BooksWithDeletedAccountsAndTypesReadBack) {
  import("types", "code,description\n1,Cash\n2,Credit Card\n");
  import("accounts", "number,description\n100,Office\n5400,Closed account\n");
  // The order of these calls gives the records the numbers 1 and 3 that the warnings below name.
  // The third is dated one day before the first date the forms take.
  add(data::day_number(1991, 1, 5), 2, 5400, 1, 1238, "orphaned twice");
  add(data::day_number(1991, 1, 6), 1, 100, 2, 500, "sound");
  add(data::day_number(1988, 12, 31), 1, 100, 3, 700, "before the range");
  // Both deletions hit the first transaction, so its single warning has to give two reasons,
  // joined by a semicolon.
  erase(ACC::FILE, ACC::ACCT_KEY, ACC::ACCT_NUMBER, 5400);
  erase(TYP::FILE, TYP::TYPE_KEY, TYP::KEY, 2);
  // Taken after the deletions, as the copy must match the damaged state. contents() leaves out
  // record numbers and sorts, because the import may number the records differently.
  const std::string original = contents();

  for (const char* table : {"accounts", "types", "transactions"}) {
    ASSERT_EQ(binary(std::string("export ") + table + " -o " + table + ".csv"), 0)
        << read_file("err.txt");
  }
  // Transactions are exported last, so err.txt holds the warnings of that export alone.
  const std::string warnings = read_file("err.txt");
  EXPECT_NE(warnings.find("warning: TRANSACT.DAT: record 1 (date 1991-01-05, type 2, account "
                          "5400, reference 1): no type 2 in TYPES.DAT; no account 5400 in "
                          "ACCOUNTS.DAT; exported as it is"),
            std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("record 3 (date 1988-12-31, type 1, account 100, reference 3): date "
                          "outside 01/01/89 ... 12/31/99"),
            std::string::npos)
      << warnings;

  std::filesystem::create_directory("copy");
  // Accounts and types go first, since the import of transactions looks their codes up in the
  // copy.
  for (const char* table : {"accounts", "types"}) {
    ASSERT_EQ(binary(std::string("import ") + table + " " + table + ".csv --dir copy"), 0);
  }
  // The strict import takes all or nothing: the sound row is held back along with the two others.
  EXPECT_EQ(binary("import transactions transactions.csv --dir copy"), 1);
  EXPECT_NE(read_file("err.txt").find("no account 5400 in ACCOUNTS.DAT"), std::string::npos);
  EXPECT_NE(read_file("err.txt").find("nothing imported"), std::string::npos);
  ASSERT_EQ(binary("import transactions transactions.csv --dir copy --as-stored"), 0)
      << read_file("err.txt");
  EXPECT_NE(read_file("err.txt").find("transactions.csv: line 2: warning: date outside 01/01/89 "
                                      "... 12/31/99; imported as it is"),
            std::string::npos)
      << read_file("err.txt");
  // contents() opens the files by name in the current directory, so the test has to step into the
  // copy to read it.
  std::filesystem::current_path("copy");
  EXPECT_EQ(contents(), original);
  std::filesystem::current_path("..");
}

// Through the real tool: the command stops with one line naming the record, and no file.
TEST_F(StoredValues, ARecordThatDoesNotDecodeStopsExportAndReports) {
  small_books();
  import("transactions",
         "date,type,account,reference,amount,description\n"
         "01/05/91,1,100,1,1.00,first\n"
         "01/06/91,1,100,2,2.00,second\n");
  // Each statement swaps bytes without changing the record's length: bytes 13 to 16 for the
  // amount, byte 17 for the text, byte 1 for the account. The CAST is needed because || yields
  // text in SQLite. The transaction's key fields stay whole, so the message can still name it; for
  // the account, the text after "(account " is not compared.
  struct {
    const char* name;
    const char* file;
    const char* sql;
    const char* message;
  } const kDamage[] = {
      {"digits that are no digits", "TRANSACT.DAT",
       "UPDATE records SET data = CAST(substr(data, 1, 12) || x'0ABCDEF0' || substr(data, 17) AS "
       "BLOB) WHERE recno = 2",
       "TRANSACT.DAT: record 2 (date 1991-01-06, type 1, account 100, reference 2): the field "
       "AMOUNT holds no valid number"},
      {"a NUL byte in a text", "TRANSACT.DAT",
       "UPDATE records SET data = CAST(substr(data, 1, 16) || x'00' || substr(data, 18) AS BLOB) "
       "WHERE recno = 2",
       "TRANSACT.DAT: record 2 (date 1991-01-06, type 1, account 100, reference 2): the field DESC "
       "holds a NUL byte"},
      {"an account that does not decode", "ACCOUNTS.DAT",
       "UPDATE records SET data = CAST(x'0F' || substr(data, 2) AS BLOB) WHERE recno = 1",
       "ACCOUNTS.DAT: record 1 (account "},
  };
  // The output file must be the last word, as the check for a leftover file uses command.back().
  // Each command needs at least three words, because the loop reads command[2].
  const std::vector<std::vector<std::string>> kCommands = {
      {"export", "transactions", "-o", "out"},
      {"export", "transactions", "--format", "journal", "-o", "out"},
      {"export", "all", "--format", "journal", "-o", "out"},
      {"export", "all", "--format", "beancount", "-o", "out"},
      {"report", "detailed", "--from", "01/01/91", "--to", "12/31/91", "-o", "out"},
      {"report", "journal", "--from", "01/01/91", "--to", "12/31/91", "-o", "out"},
      {"chart", "--from", "01/01/91", "--to", "12/31/91", "-o", "out.svg"},
      {"receipt", "list", "--missing"},
  };
  for (const auto& d : kDamage) {
    SCOPED_TRACE(d.name);
    std::filesystem::copy_file(d.file, std::string(d.file) + ".sound",
                               std::filesystem::copy_options::overwrite_existing);
    run_sql(d.file, d.sql);
    for (const auto& command : kCommands) {
      SCOPED_TRACE(command[0] + " " + command[1] + " " + command[2]);
      // Picks the commands that must stop on a damaged ACCOUNTS.DAT. "export transactions --format
      // journal" counts through its third word; the plain CSV export and the receipt list do not,
      // and are skipped rather than expected to succeed.
      const bool reads_accounts = command[0] == "report" || command[0] == "chart" ||
                                  command[1] == "all" || command[2] == "--format";
      if (std::string(d.file) == "ACCOUNTS.DAT" && !reads_accounts) continue;
      std::string args;
      for (const std::string& word : command) args += word + " ";
      EXPECT_EQ(binary(args), 1);
      const std::string err = read_file("err.txt");
      EXPECT_NE(err.find(d.message), std::string::npos) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      // Record 1 of TRANSACT.DAT is sound and the damage is in record 2, so output begun before
      // the failure must not remain either.
      EXPECT_FALSE(std::filesystem::exists(command.back()));
    }
    // Puts the sound file back over the damaged one, so that each damage is tested alone.
    std::filesystem::rename(std::string(d.file) + ".sound", d.file);
  }
  EXPECT_EQ(tool({"export", "transactions", "-o", "out"}).status, 0) << "sound again";
}

// The archive a purge fills: exported and reported as the books were before the purge.
TEST_F(StoredValues, TheArchiveIsExportedAndReportedLikeTheBooks) {
  small_books();
  import("transactions",
         "date,type,account,reference,amount,description\n"
         "12/20/90,1,100,1,10.00,old one\n"
         "01/05/91,2,200,2,20.00,old two\n"
         "03/01/91,1,100,3,30.00,kept\n");
  // The period holds the two transactions the purge will move and leaves out the one of 03/01/91,
  // so a report from the archive can equal the one made before.
  const std::string period = "--from 12/01/90 --to 01/31/91";
  ASSERT_EQ(binary("report detailed " + period + " -o before.txt"), 0);
  ASSERT_EQ(binary("report journal " + period + " -o journal-before.txt"), 0);
  ASSERT_EQ(binary("export transactions -o all.csv"), 0);
  // Books without an archive: each reader of the archive says there is none.
  for (const char* command : {"export transactions --archive", "find x --archive",
                              "report detailed --from 01/01/91 --to 12/31/91 --archive",
                              "report tax --from 01/01/91 --to 12/31/91 --archive"}) {
    EXPECT_EQ(binary(command), 1) << command;
    EXPECT_NE(read_file("err.txt").find("ARCHIVE.DAT: FILE NOT FOUND"), std::string::npos)
        << read_file("err.txt");
    EXPECT_NE(read_file("err.txt").find(": no archive: nothing has been purged\n"),
              std::string::npos)
        << read_file("err.txt");
  }

  runtime::open(ACC::FILE);
  runtime::open(TYP::FILE);
  runtime::open(TRA::FILE);
  // The purge takes what is dated before 02/01/91: two of the three transactions, which is the
  // count it returns. The three files are opened for it above.
  ASSERT_EQ(data::purge_transactions(data::day_number(1991, 2, 1)), 2);
  data::reset_working_state();

  ASSERT_EQ(binary("export transactions --archive -o archive.csv"), 0) << read_file("err.txt");
  const std::string all = read_file("all.csv");
  // Rows start with the date and come in date order, so cutting at 1991-03-01 leaves the header
  // and the two purged rows.
  EXPECT_EQ(read_file("archive.csv"), all.substr(0, all.find("1991-03-01")));
  ASSERT_EQ(binary("export transactions --archive --format journal -o archive.journal"), 0);
  EXPECT_NE(read_file("archive.journal").find("1990-12-20 (1) old one"), std::string::npos);
  EXPECT_EQ(read_file("archive.journal").find("kept"), std::string::npos);

  ASSERT_EQ(binary("report detailed " + period + " --archive -o archived.txt"), 0)
      << read_file("err.txt");
  EXPECT_EQ(read_file("archived.txt"), read_file("before.txt"));
  ASSERT_EQ(binary("report journal " + period + " --archive -o journal-archived.txt"), 0);
  EXPECT_EQ(read_file("journal-archived.txt"), read_file("journal-before.txt"));
  ASSERT_EQ(binary("report detailed " + period + " -o after.txt"), 0);
  // Without this, an --archive option that was ignored could pass the comparisons above if the
  // purge had removed nothing.
  EXPECT_NE(read_file("after.txt"), read_file("before.txt")) << "the books no longer hold them";
  // Status 2, not the 1 of a missing archive: the option is refused for accounts even though an
  // archive now exists.
  EXPECT_EQ(binary("export accounts --archive"), 2);
}

TEST_F(StoredValues, AReportAsUtf8Text) {
  small_books();
  import("transactions",
         "date,type,account,reference,amount,description\n"
         "01/05/91,1,100,1,10.00,Caf\xc3\xa9 \xe2\x96\x91\n");
  Outcome bytes = tool({"report", "detailed", "--from", "01/01/91", "--to", "01/31/91"});
  Outcome text =
      tool({"report", "detailed", "--from", "01/01/91", "--to", "01/31/91", "--encoding", "utf-8"});
  ASSERT_EQ(bytes.status, 0) << bytes.err;
  ASSERT_EQ(text.status, 0) << text.err;
  std::string expected;
  // Builds the expected text from the printer's bytes: carriage returns go, and the two characters
  // of the description turn from one byte into two and three. Any other byte is copied, so a
  // further non-ASCII character in the report would need a branch here.
  for (char c : bytes.out) {
    if (c == '\r') continue;
    if (c == '\x82') {
      expected += "\xc3\xa9";
    } else if (c == '\xb0') {
      expected += "\xe2\x96\x91";
    } else {
      expected += c;
    }
  }
  // Makes sure both special bytes really reach the report; otherwise the comparison below would
  // prove nothing about the conversion.
  EXPECT_NE(bytes.out.find("Caf\x82 \xb0"), std::string::npos);
  EXPECT_EQ(text.out, expected);
  EXPECT_EQ(text.out.find('\r'), std::string::npos);
  EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'),
            std::count(bytes.out.begin(), bytes.out.end(), '\n'));
  // The names of the encodings in any case, as import takes them.
  for (const char* name : {"UTF-8", "Utf8"}) {
    Outcome again =
        tool({"report", "detailed", "--from", "01/01/91", "--to", "01/31/91", "--encoding", name});
    EXPECT_EQ(again.status, 0) << name << ": " << again.err;
    EXPECT_EQ(again.out, expected) << name;
  }
  // Naming CP437 must give the same bytes as giving no encoding, carriage returns included.
  Outcome printer =
      tool({"report", "detailed", "--from", "01/01/91", "--to", "01/31/91", "--encoding", "CP437"});
  EXPECT_EQ(printer.status, 0) << printer.err;
  EXPECT_EQ(printer.out, bytes.out);
}

}  // namespace
}  // namespace tool_test
