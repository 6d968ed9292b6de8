// expense-tool config and the commands that read dates through the books' date window: the
// window set, shown and reset (no record changing), in the books --dir names; bad values and
// words refused with status 2 and nothing made; books not there yet, a damaged TRANSACT.DAT and
// a kept text that is no window; import and report --from/--to reading two-digit years through
// the window, and check listing dates outside it as warnings of sound books.
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "data/archive.h"
#include "data/books.h"
#include "data/dates.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

namespace fs = std::filesystem;

// Both of these are whole output lines, newline included, and the tests compare them with
// EXPECT_EQ. The same text is expected when the window is listed and when it has just been set, so
// one change of wording in the tool shows up in several tests.
constexpr const char* kLegacyLine =
    "date-window legacy (dates 01/01/89 ... 12/31/99, yy is 19yy; the default)\n";
constexpr const char* k1950Line = "date-window 1950 (dates 01/01/1950 ... 12/31/2049)\n";
// What config lists after the window when the books keep no period lock.
constexpr const char* kNoLockLine =
    "lock-before none (no transaction is held by it; the default)\n";

// Tests of the books' settings. The helpers go to TRANSACT.DAT through SQLite and not through the
// tool, so a test can see what is really stored and can plant a value the command line would
// refuse.
class Config : public ToolTest {
 protected:
  // The text TRANSACT.DAT keeps for the window, read straight from the file; "-" for none.
  static std::string kept(const std::string& dir = ".") {
    // The "-" stays when the file cannot be opened, when the query cannot be prepared and when no
    // row is found. A result of "-" alone therefore does not tell missing books from books without
    // a window.
    sqlite3* db = nullptr;
    std::string value = "-";
    // Opened read-only, SQLite does not create a missing file. A plain open could leave a new
    // TRANSACT.DAT behind and spoil the tests that expect none to exist.
    if (sqlite3_open_v2((dir + "/TRANSACT.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name = 'setting:date-window'", -1, &stmt,
                         nullptr);
      // The statement is null when preparing failed, for example because the file has no meta
      // table.
      if (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
        // The text belongs to the statement and is gone once that is finalized, so it is copied
        // into the string first.
        value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      }
      // Finalizing a null statement does nothing, so this needs no check of its own.
      sqlite3_finalize(stmt);
    }
    // The close stands outside the if because SQLite usually hands back a connection even when
    // opening failed, and that one must be released too.
    sqlite3_close(db);
    return value;
  }
  // Stores any text as the window, past the tool's own checks. Call it only once the books exist:
  // on a missing file SQLite would start an empty database without a meta table, and the step
  // below would fail. The INSERT names no columns, so it relies on meta having exactly two, the
  // name first.
  static void keep_text(const std::string& text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open("TRANSACT.DAT", &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO meta VALUES('setting:date-window', ?1)", -1,
                       &stmt, nullptr);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text, and -1 makes it read up to the
    // terminating zero.
    sqlite3_bind_text(stmt, 1, text.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  // The rows follow the header as they are, so each must end in its own newline; an empty string
  // imports the header alone. Two-digit years are read through the window in force at the time, so
  // a test that needs another window sets it before calling this.
  void books_with(const std::string& transactions) {
    small_books();
    import("transactions", "date,type,account,reference,amount,description\n" + transactions);
  }
};

TEST_F(Config, SetShownAndResetWithoutChangingARecord) {
  // No books here yet: the default, and nothing is made by looking.
  EXPECT_EQ(tool({"config"}).out, std::string(kLegacyLine) + kNoLockLine);
  // Asked for by name, a setting prints its bare value, without the dates and remarks of the full
  // list.
  EXPECT_EQ(tool({"config", "date-window"}).out, "legacy\n");
  EXPECT_EQ(tool({"config", "lock-before"}).out, "none\n");
  EXPECT_FALSE(fs::exists("TRANSACT.DAT"));

  books_with("12/31/99,1,100,1,12.38,Office Depot\n");
  // Taken before the first change of window. The same dump is expected after 1950, after the
  // forced 2000 and after the reset, which shows that a window governs how dates are read and
  // never rewrites a stored one.
  const std::string records = dump_books();
  Outcome set = tool({"config", "date-window", "1950"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, k1950Line);
  EXPECT_EQ(kept(), "1950");
  EXPECT_EQ(tool({"config"}).out, std::string(k1950Line) + kNoLockLine);
  EXPECT_EQ(tool({"config", "date-window"}).out, "1950\n");
  // 2000 leaves the transaction of 1999 out: only --force keeps it.
  EXPECT_EQ(tool({"config", "date-window", "2000", "--force"}).out,
            "date-window 2000 (dates 01/01/2000 ... 12/31/2099)\n");
  EXPECT_EQ(dump_books(), records);

  Outcome reset = tool({"config", "date-window", "legacy"});
  EXPECT_EQ(reset.status, 0) << reset.err;
  EXPECT_EQ(reset.out, kLegacyLine);
  // Going back to legacy removes the row: had the word been stored, kept() would return "legacy"
  // and not "-".
  EXPECT_EQ(kept(), "-") << "the file is as one that never kept a window";
  EXPECT_EQ(tool({"config", "date-window"}).out, "legacy\n");
  EXPECT_EQ(dump_books(), records);
}

TEST_F(Config, TheBooksOfDirAndBooksNotMadeYet) {
  fs::create_directory("books");
  // The directory exists but holds no data files. Keeping a window needs a TRANSACT.DAT, so the
  // command makes all three files and names each before the line of the window.
  Outcome set = tool({"config", "date-window", "1950", "--dir", "books"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out,
            "ACCOUNTS.DAT created (empty), as the program does at its first start\n"
            "TYPES.DAT created (empty), as the program does at its first start\n"
            "TRANSACT.DAT created (empty), as the program does at its first start\n" +
                std::string(k1950Line));
  EXPECT_EQ(kept("books"), "1950");
  // An option may stand between the words: with --dir and its value taken out, the words are still
  // config and date-window, in that order.
  EXPECT_EQ(tool({"config", "--dir", "books", "date-window"}).out, "1950\n");
  EXPECT_EQ(tool({"config", "date-window"}).out, "legacy\n") << "the working directory's books";
  EXPECT_FALSE(fs::exists("TRANSACT.DAT"));
  // Setting the default where nothing is kept makes nothing.
  EXPECT_EQ(tool({"config", "date-window", "legacy"}).status, 0);
  EXPECT_FALSE(fs::exists("TRANSACT.DAT"));
}

TEST_F(Config, BadValuesAndWordsAreRefused) {
  // 1800 and 2001 lie one step outside the range 1801 to 2000, 19a0 shows that the whole text must
  // be a number, and Legacy and None show that case counts. 2026-02-30 has the right form but is
  // no day of the calendar.
  struct {
    std::vector<std::string> args;
    const char* message;
  } const kCases[] = {
      {{"config", "date-window", "2001"},
       "date-window is legacy or a year from 1801 to 2000, not \"2001\""},
      {{"config", "date-window", "1800"},
       "date-window is legacy or a year from 1801 to 2000, not \"1800\""},
      {{"config", "date-window", "19a0"},
       "date-window is legacy or a year from 1801 to 2000, not \"19a0\""},
      {{"config", "date-window", ""},
       "date-window is legacy or a year from 1801 to 2000, not \"\""},
      {{"config", "date-window", "Legacy"},
       "date-window is legacy or a year from 1801 to 2000, not \"Legacy\""},
      {{"config", "colour"},
       "no setting \"colour\" (the settings are date-window, lock-before and account N "
       "tax-line|vat)"},
      {{"config", "date-window", "1950", "2000"}, "config takes a setting and at most one value"},
      {{"config", "lock-before", "2026-02-30"},
       "lock-before is a date (mm/dd/yy or yyyy-mm-dd) or none, not \"2026-02-30\""},
      {{"config", "lock-before", "None"},
       "lock-before is a date (mm/dd/yy or yyyy-mm-dd) or none, not \"None\""},
      {{"config", "--format", "csv"}, "--format does not go with config"},
  };
  for (const auto& c : kCases) {
    Outcome r = tool(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "expense-tool: " + std::string(c.message) + " (see expense-tool --help)\n");
    EXPECT_EQ(r.out, "");
  }
  // The test starts without books, so a missing file here shows that each refusal came before
  // anything was created.
  EXPECT_FALSE(fs::exists("TRANSACT.DAT"));
}

// A window that would leave out transactions the books or the archive hold is refused, naming
// how many and their dates, and the window stays; --force keeps it all the same.
TEST_F(Config, AWindowThatLeavesTransactionsOutIsRefusedUnlessForced) {
  books_with("");
  // The window is widened before the import because legacy would refuse all three rows below; 1950
  // to 2049 takes in 1951, 2020 and 2021.
  ASSERT_EQ(tool({"config", "date-window", "1950"}).status, 0);
  import(
      "transactions",
      "date,type,account,reference,amount,description\n"
      "1951-06-01,1,100,1,1.00,Old\n2020-03-01,1,100,2,2.00,New\n2021-05-05,1,100,3,3.00,Newer\n");
  ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
  // The purge moves what is dated before 1960 to the archive: the one transaction of 1951. Those
  // of 2020 and 2021 stay in the books, so the cases below can leave out either group or both.
  ASSERT_EQ(data::purge_transactions(data::day_number(1960, 1, 1)), 1);
  data::close_books();
  const std::string records = dump_books();
  // A window named by a year runs for a hundred years from its first day. 1899 ends in 1998 and
  // loses 2020 and 2021; 1955 ends in 2054 and loses only the archived 1951; legacy, 1989 to 1999,
  // loses all three, and its message names both places.
  const struct {
    const char* year;
    const char* refusal;
  } kCases[] = {
      {"1899",
       "the date window 1899 (01/01/1899 ... 12/31/1998) leaves out 2 transactions of the books "
       "(dated 2020-03-01 ... 2021-05-05)"},
      {"1955",
       "the date window 1955 (01/01/1955 ... 12/31/2054) leaves out 1 transaction of the archive "
       "(dated 1951-06-01)"},
      {"legacy",
       "the date window legacy (01/01/89 ... 12/31/99) leaves out 2 transactions of the books "
       "(dated 2020-03-01 ... 2021-05-05) and 1 transaction of the archive (dated 1951-06-01)"},
  };
  for (const auto& c : kCases) {
    const Outcome r = tool({"config", "date-window", c.year});
    // Status 1 and not 2: the command line is well formed, and it is the contents of the books
    // that stand against it.
    EXPECT_EQ(r.status, 1) << c.year;
    EXPECT_EQ(r.err, "expense-tool: config: " + std::string(c.refusal) +
                         ": no form, import or report would take them; --force keeps it all the "
                         "same\n");
    EXPECT_EQ(kept(), "1950") << c.year;
  }
  // 1940 runs to 2039 and so covers 1951, 2020 and 2021; it is accepted without --force although
  // the window changes.
  EXPECT_EQ(tool({"config", "date-window", "1940"}).status, 0) << "a window that holds them all";
  const Outcome forced = tool({"config", "date-window", "1899", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(kept(), "1899");
  EXPECT_EQ(dump_books(), records);
  EXPECT_EQ(tool({"config", "--force"}).status, 2) << "--force goes with a new window";
}

TEST_F(Config, ADamagedFileOrAKeptTextThatIsNoWindowIsNamed) {
  // Plain text where a database should be. Showing the settings and changing them must both fail,
  // and the comparison after the loop shows that the damaged file was left byte for byte as it
  // was.
  write_file("TRANSACT.DAT", "no data file\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"config"}, {"config", "date-window", "1950"}}) {
    Outcome r = tool(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("TRANSACT.DAT: INVALID DATA FILE"), std::string::npos) << r.err;
  }
  EXPECT_EQ(read_file("TRANSACT.DAT"), "no data file\n");
  // The damaged file has to go before books_with can build usable books in the same directory.
  std::remove("TRANSACT.DAT");

  books_with("");
  keep_text("soon");
  const std::string why =
      "TRANSACT.DAT keeps the date window \"soon\", which is neither legacy nor a year from 1801 "
      "to 2000 (expense-tool config date-window sets it again)";
  // The report fails as well because it needs the window to read its own dates, even though these
  // books hold no transaction.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"config"},
        {"report", "detailed", "--from", "1/1/99", "--to", "1/2/99"}}) {
    Outcome r = tool(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "expense-tool: " + why + "\n");
  }
  // For check the bad window is a finding, so it is looked for on standard output, while the
  // commands above give it as their error.
  Outcome check = tool({"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find(why + "\n"), std::string::npos) << check.out;
  // Setting a window again repairs it.
  EXPECT_EQ(tool({"config", "date-window", "1950"}).status, 0);
  EXPECT_EQ(tool({"check"}).out, "the books are sound\n");
}

TEST_F(Config, ImportAndReportReadTwoDigitYearsThroughTheWindow) {
  small_books();
  const std::string rows =
      "date,type,account,reference,amount,description\n"
      "12/22/26,1,100,1,12.50,Hotel\n";
  write_file("t.csv", rows);
  // Legacy reads every two-digit year as 19yy, so 12/22/26 becomes 1926 and falls before 1989.
  // Under 1950 the only year ending in 26 is 2026, and the same row is accepted below.
  Outcome legacy = tool({"import", "transactions", "t.csv"});
  EXPECT_EQ(legacy.status, 1);
  EXPECT_NE(legacy.err.find("line 2: date outside 01/01/89 ... 12/31/99"), std::string::npos)
      << legacy.err;

  ASSERT_EQ(tool({"config", "date-window", "1950"}).status, 0);
  write_file("t.csv", rows + "2050-01-01,1,100,2,1.00,Too late\n");
  Outcome late = tool({"import", "transactions", "t.csv"});
  EXPECT_EQ(late.status, 1);
  EXPECT_NE(late.err.find("line 3: date outside 01/01/1950 ... 12/31/2049"), std::string::npos)
      << late.err;
  write_file("t.csv", rows + "1950-01-01,1,100,2,1.00,First day\n");
  Outcome good = tool({"import", "transactions", "t.csv"});
  EXPECT_EQ(good.status, 0) << good.err;
  // Hotel appears once although its row was in all three imports, so a refused file leaves none of
  // its rows behind. The export puts 1950 before 2026, the reverse of the order in the file, and
  // writes years in full.
  EXPECT_EQ(tool({"export", "transactions"}).out,
            "date,type,account,reference,amount,description\n"
            "1950-01-01,1,100,2,1.00,First day\n"
            "2026-12-22,1,100,1,12.50,Hotel\n");

  // The period 12/01/26 ... 12/31/26 is December 2026 in these books, December 1926 in others.
  const std::vector<std::string> december = {"report",   "detailed", "--from",
                                             "12/01/26", "--to",     "12/31/26"};
  EXPECT_NE(tool(december).out.find("Hotel"), std::string::npos);
  // Legacy leaves the books' transactions out: only --force keeps it.
  ASSERT_EQ(tool({"config", "date-window", "legacy", "--force"}).status, 0);
  Outcome before = tool(december);
  // A report's dates are part of the command line, so one outside the window gives status 2, where
  // import gives 1 for a bad row in a file.
  EXPECT_EQ(before.status, 2) << "December 1926 lies outside the legacy window";
  EXPECT_EQ(before.out.find("Hotel"), std::string::npos);
}

// A report's dates are checked against the window in both forms, as import checks them: a
// yyyy-mm-dd date is no way around it.
TEST_F(Config, ReportDatesLieWithinTheWindowInEitherForm) {
  // 1991 lies in both windows used below, so the loop can switch between them without --force.
  books_with("01/05/91,1,100,1,1.00,Taxi\n");
  // Both ends of a window belong to it: 1989-01-01 and 1999-12-31 pass under legacy, while
  // 1988-12-31 and 2000-01-01, a day further out, are refused. Under 1950 the end 12/31/26 is read
  // as 2026, so it goes with a start of 2026-12-01.
  struct {
    const char* window;
    const char* from;
    const char* to;
    const char* refused;  // the date named, "" when the report is printed
    const char* range;
  } kCases[] = {
      {"legacy", "1989-01-01", "1999-12-31", "", ""},
      {"legacy", "01/01/89", "12/31/99", "", ""},
      {"legacy", "2026-12-01", "2026-12-31", "--from \"2026-12-01\"", "01/01/89 ... 12/31/99"},
      {"legacy", "1991-01-01", "2000-01-01", "--to \"2000-01-01\"", "01/01/89 ... 12/31/99"},
      {"legacy", "1988-12-31", "1991-01-01", "--from \"1988-12-31\"", "01/01/89 ... 12/31/99"},
      {"legacy", "12/31/88", "1991-01-01", "--from \"12/31/88\"", "01/01/89 ... 12/31/99"},
      {"1950", "2026-12-01", "12/31/26", "", ""},
      {"1950", "1950-01-01", "2049-12-31", "", ""},
      {"1950", "1949-12-31", "2026-12-31", "--from \"1949-12-31\"", "01/01/1950 ... 12/31/2049"},
      {"1950", "2026-12-01", "2050-01-01", "--to \"2050-01-01\"", "01/01/1950 ... 12/31/2049"},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(tool({"config", "date-window", c.window}).status, 0);
    Outcome r = tool({"report", "detailed", "--from", c.from, "--to", c.to});
    if (*c.refused == '\0') {
      EXPECT_EQ(r.status, 0) << c.window << " " << c.from << " " << c.to << ": " << r.err;
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.status, 2) << c.window << " " << c.from << " " << c.to;
      // The date is quoted as it was typed, so 12/31/88 is not turned into the other form in the
      // message.
      EXPECT_EQ(r.err, std::string("expense-tool: ") + c.refused + " is outside the date window " +
                           c.range +
                           "; expense-tool config date-window FIRST-YEAR sets another (see "
                           "expense-tool --help)\n");
      EXPECT_EQ(r.out, "");
    }
  }
}

// An import refusing a date outside the window says how to change the window, on the refused
// row's one line; a row imported as stored is only warned of, as before.
TEST_F(Config, ARefusedDateNamesHowToChangeTheWindowOnItsRowsLine) {
  small_books();
  // Only a date typed with two digits gets the "read as" part; a four-digit year leaves no doubt
  // about the century. The row with account 999 has two faults, and both must stand on its one
  // line, joined by a semicolon.
  struct {
    const char* window;
    const char* row;
    const char* reasons;
  } kCases[] = {
      // The day a two-digit year was read as is named: the window decides the century.
      {"legacy", "12/22/26,1,100,1,1.00,Hotel",
       "date outside 01/01/89 ... 12/31/99: \"12/22/26\" read as 1926-12-22 (the books' date "
       "window; expense-tool config "
       "date-window FIRST-YEAR sets another)"},
      {"legacy", "2026-12-22,1,999,1,1.00,Hotel",
       "date outside 01/01/89 ... 12/31/99 (the books' date window; expense-tool config "
       "date-window FIRST-YEAR sets another); no account 999 in ACCOUNTS.DAT"},
      {"1950", "2050-01-01,1,100,1,1.00,Too late",
       "date outside 01/01/1950 ... 12/31/2049 (the books' date window; expense-tool config "
       "date-window FIRST-YEAR sets another)"},
      {"1950", "1949-12-31,1,100,1,1.00,Too early",
       "date outside 01/01/1950 ... 12/31/2049 (the books' date window; expense-tool config "
       "date-window FIRST-YEAR sets another)"},
  };
  for (const auto& c : kCases) {
    // No transaction ever enters these books, since each import here is either refused or a dry
    // run. That is why the window can change from case to case without --force.
    ASSERT_EQ(tool({"config", "date-window", c.window}).status, 0);
    // The messages name the file by its full path even though the command was given a relative
    // one.
    const std::string file = fs::absolute("t.csv").string();
    // The second row is good under both windows. It shows that the count covers bad rows only and
    // that one of them is enough to stop the whole file.
    write_file("t.csv", std::string("date,type,account,reference,amount,description\n") + c.row +
                            "\n01/05/91,1,100,2,1.00,Taxi\n");
    Outcome r = tool({"import", "transactions", "t.csv"});
    EXPECT_EQ(r.status, 1) << c.row;
    EXPECT_EQ(r.err, file + ": line 2: " + c.reasons + "\nexpense-tool: 1 bad row in " + file +
                         "; nothing imported\n");
    Outcome stored = tool({"import", "transactions", "t.csv", "--as-stored", "--dry-run"});
    EXPECT_EQ(stored.err.find("FIRST-YEAR"), std::string::npos) << stored.err;
  }
}

TEST_F(Config, CheckWarnsOfDatesOutsideTheWindowOfSoundBooks) {
  // The window comes first so that 12/22/26 is stored as 2026; 12/31/99 is stored as 1999.
  ASSERT_EQ(tool({"config", "date-window", "1950"}).status, 0);
  books_with("12/31/99,1,100,1,1.00,Eve\n12/22/26,1,100,2,12.50,Hotel\n");
  EXPECT_EQ(tool({"check"}).out, "the books are sound\n");
  // The transaction of 2026 falls outside legacy, so this change is refused without --force.
  ASSERT_EQ(tool({"config", "date-window", "legacy", "--force"}).status, 0);
  Outcome r = tool({"check"});
  EXPECT_EQ(r.status, 0);
  // Only record 2 is listed, because 12/31/1999 is the last day of the legacy window and still
  // inside it. A warning leaves the books sound, hence status 0.
  EXPECT_EQ(r.out,
            "TRANSACT.DAT: record 2 (date 2026-12-22, type 1, account 100, reference 2): "
            "warning: dated 2026-12-22, outside the date window legacy (01/01/89 ... 12/31/99)\n"
            "the books are sound; 1 transaction is dated outside the date window\n");
}

}  // namespace
}  // namespace tool_test

namespace tool_test {
namespace {

// config --user: the user's own settings file under XDG_CONFIG_HOME, never the books.
class UserConfig : public ToolTest {
 protected:
  // Points XDG_CONFIG_HOME into the test's own directory, so that the settings of whoever runs the
  // tests are neither read nor changed. The base class goes first because work_dir() is used here,
  // and the old value is copied before setenv, which may invalidate the pointer from getenv.
  void SetUp() override {
    ToolTest::SetUp();
    if (const char* was = std::getenv("XDG_CONFIG_HOME")) was_ = was;
    setenv("XDG_CONFIG_HOME", (work_dir() + "/conf").c_str(), 1);
  }
  void TearDown() override {
    // An empty string stands for a variable that was not set, and such a variable is removed
    // again, not set to nothing.
    if (was_.empty()) {
      unsetenv("XDG_CONFIG_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", was_.c_str(), 1);
    }
    ToolTest::TearDown();
  }
  // Where the tool is expected to keep the settings. The fixture does not create this path, so the
  // first test also shows that the tool makes the directories it needs.
  std::string path() const { return work_dir() + "/conf/vnx-expense/settings"; }

 private:
  std::string was_;
};

TEST_F(UserConfig, KeepsListsAndPrintsTheStyle) {
  Outcome list = tool({"config", "--user"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "style legacy (the default; " + path() + " keeps none)\n");
  EXPECT_EQ(tool({"config", "--user", "style"}).out, "legacy\n");

  Outcome set = tool({"config", "--user", "style", "present"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "style present (kept in " + path() + ")\n");
  EXPECT_EQ(read_file(path()), "style present\n");
  // --user works after the setting's name as well as before it.
  EXPECT_EQ(tool({"config", "style", "--user"}).out, "present\n");
  EXPECT_EQ(tool({"config", "--user"}).out, "style present (kept in " + path() + ")\n");

  EXPECT_EQ(tool({"config", "--user", "style", "legacy"}).status, 0);
  // Unlike the books' window, which is dropped when set back to legacy, the default style is
  // written out as a line of its own.
  EXPECT_EQ(read_file(path()), "style legacy\n");
  // No books were read or made.
  EXPECT_FALSE(std::filesystem::exists("TRANSACT.DAT"));
}

TEST_F(UserConfig, WrongWordsAndFilesAreNamed) {
  // The two groups of settings are kept apart: date-window is unknown with --user, and style is
  // unknown without it. Each refusal is a fault of the command line, so each row expects status 2.
  struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } const kCases[] = {
      {{"config", "--user", "style", "modern"},
       2,
       "expense-tool: style takes present or legacy, not \"modern\" (see expense-tool --help)\n"},
      {{"config", "--user", "date-window"},
       2,
       "expense-tool: no setting \"date-window\" of yours (the one setting is style) (see "
       "expense-tool --help)\n"},
      {{"config", "--user", "style", "present", "now"},
       2,
       "expense-tool: config --user takes a setting and at most one value (see expense-tool "
       "--help)\n"},
      {{"config", "--user", "--dir", "."},
       2,
       "expense-tool: --user takes no --dir: your settings go with no books (see expense-tool "
       "--help)\n"},
      {{"export", "types", "--user"},
       2,
       "expense-tool: --user does not go with export (see expense-tool --help)\n"},
      {{"config", "style", "present"},
       2,
       "expense-tool: no setting \"style\" (the settings are date-window, lock-before and account "
       "N tax-line|vat) (see expense-tool "
       "--help)\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.back());
    Outcome r = tool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
  // None of the refused commands wrote anything, not even those with a valid word such as present
  // among their arguments.
  EXPECT_FALSE(std::filesystem::exists(path()));

  std::filesystem::create_directories(path());  // a directory where the file should be
  Outcome unreadable = tool({"config", "--user"});
  // A settings file that cannot be read gives status 1 with the system's reason, while one that
  // can be read but holds a bad value gives 2, as shown below.
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, "expense-tool: " + path() + ": Is a directory\n");
  // This removes only the empty directory in the file's place; its parents stay, so the file can
  // be written there next.
  std::filesystem::remove(path());
  write_file(path(), "style fancy\n");
  Outcome bad = tool({"config", "--user", "style"});
  EXPECT_EQ(bad.status, 2) << "refused as the program refuses it";
  EXPECT_EQ(bad.err,
            "expense-tool: " + path() + " line 1: style is present or legacy, not \"fancy\"\n");
  // Keeping a good value mends it.
  EXPECT_EQ(tool({"config", "--user", "style", "present"}).status, 0);
  // The new value replaces the bad line and is not added after it, so the file holds this one line
  // again.
  EXPECT_EQ(read_file(path()), "style present\n");
}

}  // namespace
}  // namespace tool_test
