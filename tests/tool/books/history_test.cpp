// expense-tool history and undo: every change of the books on record, a form's and the tool's,
// newest first with the record before and after as the export writes it, picked by day, file
// and key, as lines or CSV; undo takes back each kind of change (a form's add, change and delete,
// an import whole, a purge and a restore by their moves) as a change of its own, asks first, and
// is refused with the record named when someone changed it since outside the history, or when a
// transaction lies before the period lock; a copy carries the history and undo stops at it; and
// the same on books on a server.
#include <algorithm>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/period_lock.h"
#include "runtime/record/packed.h"
#include "tests/tool/books/history_fixture.h"
#include "tests/tool/server_fixture.h"

namespace tool_test {
namespace {

// The base class sets the clock so that the first entry is at(0). small_books() uses up entries 0
// and 1, so the first change a test makes itself is at(2), and the expected texts below count from
// there.
class History : public HistoryToolTest {
 protected:
  // The base SetUp has to come first: it puts the test clock and the program name in place, and
  // small_books() already writes entries that are stamped with both.
  void SetUp() override {
    HistoryToolTest::SetUp();
    small_books();  // entries 0 (types) and 1 (accounts)
  }
  // The person expected in the entries of local books is whoever runs the tests, so the name is
  // asked for at run time and not written into the expected texts.
  std::string me() const { return runtime::login_name(); }
  // TRA's buffer as hex, for SQL.
  static std::string buffer_hex() {
    std::string hex;
    // Room for the two hex digits of one byte and the terminating null.
    char b[3];
    for (int i = 0; i < TRA::FILE.record_length(); ++i) {
      std::snprintf(b, sizeof b, "%02x", TRA::FILE.buffer()[i]);
      hex += b;
    }
    return hex;
  }
};

// The changes take the clock's entries in the order they are made: 2 the add, 3 the change, 4 the
// import, 5 the delete, 6 the account's new description. The amounts are set in cents, so -500 is
// listed as -5.00.
TEST_F(History, ListsEveryChangeNewestFirstWithTheRecordsAsTheExportWritesThem) {
  as_form([] {
    transaction(1991, 3, 16, 1, 200, 7, -500, "Refund taxi");
    runtime::add(TRA::FILE);
    read_transaction(1991, 3, 16, 1, 200, 7);
    TRA::AMOUNT.set_scaled(-600);
    runtime::put(TRA::FILE);
  });
  import("transactions",
         "date,type,account,reference,amount,description\n1991-03-17,2,100,8,12.38,\"Staples, "
         "Inc\"\n");
  // A second session of the form, after the tool's import, so that the entries of the two programs
  // alternate and the listing has to order them by time and not by program or file.
  as_form([] {
    read_transaction(1991, 3, 16, 1, 200, 7);
    runtime::erase(TRA::FILE);
    ACC::ACCT_NUMBER.set_scaled(300);
    runtime::get(ACC::FILE, ACC::ACCT_KEY);
    ACC::ACCT_DESC = "Spare";
    runtime::put(ACC::FILE);
  });
  // The record before and after the change of entry 3. The delete of entry 5 shows the second one
  // as its before, since that is what the file held by then.
  const std::string taxi5 = "1991-03-16,1,200,7,-5.00,Refund taxi";
  const std::string taxi6 = "1991-03-16,1,200,7,-6.00,Refund taxi";
  const std::string p = "  " + me() + "  ";
  const Outcome all = tool({"history"});
  ASSERT_EQ(all.status, 0) << all.err;
  // The number after a file's name counts within that file: transactions run 1 to 4 while accounts
  // reach 2 and types 1. An import is one entry however many records it adds. An add has nothing
  // before the arrow and a delete nothing after it, which leaves the blanks around the arrow in
  // the expected text.
  EXPECT_EQ(all.out, at(6) + p + "expense  accounts 2  change  300,Unused -> 300,Spare\n" + at(5) +
                         p + "expense  transactions 4  delete  " + taxi6 + " -> \n" + at(4) + p +
                         "expense-tool  transactions 3  import  imported 1 transaction from " +
                         work_dir() + "/./transactions.csv\n" + at(3) + p +
                         "expense  transactions 2  change  " + taxi5 + " -> " + taxi6 + "\n" +
                         at(2) + p + "expense  transactions 1  add   -> " + taxi5 + "\n" + at(1) +
                         p + "expense-tool  accounts 1  import  imported 3 accounts from " +
                         work_dir() + "/./accounts.csv\n" + at(0) + p +
                         "expense-tool  types 1  import  imported 2 types from " + work_dir() +
                         "/./types.csv\n");

  // Picked by key (a transaction's key or its leading part), by file and by day.
  const struct {
    // A leading part of a key means whole fields: 1991-03-16 finds the taxi's three entries, while
    // 1991-03, a mere piece of the date, finds none. The key 300 finds the account when no file is
    // named, and nothing once the file is transactions. Both ends of a range of days are included,
    // as the pick from and to 2026-03-16 shows.
    std::vector<std::string> args;
    std::vector<int> entries;  // the times of the lines expected, newest first
  } kPicks[] = {
      {{"--key", "1991-03-16,1,200,7"}, {5, 3, 2}},
      {{"--key", "1991-03-16"}, {5, 3, 2}},
      {{"--key", "1991-03"}, {}},
      {{"--key", "300"}, {6}},
      {{"--file", "accounts"}, {6, 1}},
      {{"--file", "transactions", "--key", "300"}, {}},
      {{"--from", "2026-03-16", "--to", "2026-03-16"}, {6, 5, 4, 3, 2, 1, 0}},
      {{"--from", "2026-03-17"}, {}},
      {{"--to", "2026-03-15"}, {}},
  };
  for (const auto& pick : kPicks) {
    std::vector<std::string> args = {"history"};
    args.insert(args.end(), pick.args.begin(), pick.args.end());
    const Outcome r = tool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string times;
    // Collects the first 19 characters of each line, the length of "2026-03-16 12:00:05". The loop
    // ends because the output closes with a newline, so the position after the last one equals the
    // size. Empty output gives no turn at all and matches a pick that expects no entries.
    for (size_t at_line = 0; at_line < r.out.size(); at_line = r.out.find('\n', at_line) + 1) {
      times += r.out.substr(at_line, 19) + ";";
    }
    std::string expected;
    for (int n : pick.entries) expected += at(n) + ";";
    EXPECT_EQ(times, expected) << pick.args[0] << " " << pick.args[1];
  }

  // In CSV the records stand in quotes because they hold commas themselves. A change leaves the
  // columns what, added, removed and takes_back empty; an import fills what and added instead of
  // before and after. The added column reads 2 although one transaction came in, so it is not a
  // count.
  const Outcome csv = tool({"history", "--format", "csv", "--file", "transactions"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::string head =
      "time,person,program,file,entry,action,what,before,after,added,removed,takes_back\n";
  EXPECT_EQ(csv.out.substr(0, head.size()), head);
  EXPECT_NE(csv.out.find(at(3) + "," + me() + ",expense,transactions,2,change,,\"" + taxi5 +
                         "\",\"" + taxi6 + "\",,,\n"),
            std::string::npos)
      << csv.out;
  EXPECT_NE(csv.out.find(",transactions,3,import,imported 1 transaction from " + work_dir() +
                         "/./transactions.csv,,,2,,\n"),
            std::string::npos)
      << csv.out;
  // The history changes no export and leaves the books sound.
  EXPECT_EQ(tool({"export", "transactions"}).out,
            "date,type,account,reference,amount,description\n"
            "1991-03-17,2,100,8,12.38,\"Staples, Inc\"\n");
  // The check runs after adds, changes, a delete and an import, so it covers books whose history
  // has entries of each of these kinds.
  EXPECT_EQ(tool({"check"}).status, 0);
}

TEST_F(History, UndoTakesBackEachKindOfChangeAsAChangeOfItsOwn) {
  import("transactions",
         "date,type,account,reference,amount,description\n"
         "1991-01-02,1,100,1,1.00,One\n1991-01-03,1,100,2,2.00,Two\n");
  // The cases run one after another on the same books. Each is taken back before the next begins,
  // so each can count on the transactions One and Two and on the accounts as first imported.
  struct Case {
    const char* name;
    std::function<void()> change;
    // Compared with the output up to the first " (", so it holds the wording that comes before the
    // parenthesis.
    const char* asked;  // what undo says it will do, before the record's words
  };
  const Case kCases[] = {
      {"a form's add",
       [&] {
         as_form([] {
           transaction(1991, 3, 16, 1, 200, 7, -500, "Refund taxi");
           runtime::add(TRA::FILE);
         });
       },
       "delete the transaction of 1991-03-16, type 1, account 200, reference 7"},
      {"a form's change",
       [&] {
         // The key changes from reference 1 to reference 5. Undo has to find the record under its
         // present key, which is why the expected question names reference 5, and then has to give
         // it back reference 1.
         as_form([] {
           read_transaction(1991, 1, 2, 1, 100, 1);
           TRA::AMOUNT.set_scaled(999);
           TRA::REFERENCE.set_scaled(5);  // its key too
           runtime::put(TRA::FILE);
         });
       },
       "change the transaction of 1991-01-02, type 1, account 100, reference 5 back"},
      {"a form's delete",
       [&] {
         as_form([] {
           read_transaction(1991, 1, 3, 1, 100, 2);
           runtime::erase(TRA::FILE);
         });
       },
       "add the transaction of 1991-01-03, type 1, account 100, reference 2 again"},
      {"an import",
       [&] {
         import("transactions",
                "date,type,account,reference,amount,description\n"
                "1992-01-01,2,200,1,3.00,Three\n1992-01-02,2,200,1,4.00,Four\n");
       },
       "delete the transactions it added"},
      {"an account's change",
       [&] {
         as_form([] {
           ACC::ACCT_NUMBER.set_scaled(200);
           runtime::get(ACC::FILE, ACC::ACCT_KEY);
           ACC::ACCT_DESC = "Trips";
           runtime::put(ACC::FILE);
         });
       },
       "change account 200 back"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The records, without their numbers: a record put back may take another number.
    const std::string before = contents();
    c.change();
    // Guards the case itself: if the change had failed to reach the books, the comparison after
    // the undo would pass without proving anything.
    ASSERT_NE(contents(), before);
    // Asked and answered no: nothing changes.
    Outcome r = tool({"undo"}, "no\n");
    EXPECT_EQ(r.status, 1);
    // The question is cut at the first parenthesis, so this checks what undo is about to do and
    // leaves out the details that follow.
    EXPECT_EQ(r.out.substr(0, r.out.find(" (")), std::string("undo will\n  ") + c.asked);
    // The answer is fed in as input and does not show up in the output, so the refusal follows the
    // prompt on the same line.
    EXPECT_NE(r.out.find("Take it back? [y/N] nothing was taken back\n"), std::string::npos);
    r = tool({"undo"}, "y\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(contents(), before);
    // The undo is itself on record as the newest entry. The next case's undo must pass over it and
    // the change it took back, and start from the change made after them.
    const Outcome newest = tool({"history"});
    EXPECT_NE(newest.out.substr(0, newest.out.find('\n')).find("  undo  "), std::string::npos)
        << newest.out;
  }
  // Everything taken back, the imports of the first accounts and types at last, two at a time.
  const Outcome rest = tool({"undo", "9", "--yes"});
  // Five changes have been taken back by five undos, and neither kind is taken back again. What
  // still stands is the import of the transactions and the two of small_books(), hence 3 of the 9
  // asked for. Running out early is still a success.
  ASSERT_EQ(rest.status, 0) << rest.err;
  EXPECT_NE(rest.out.find("(3 of the 9 asked for: there is no more to take back)"),
            std::string::npos)
      << rest.out;
  const Outcome none = tool({"undo", "--yes"});
  // With not a single change taken back the status is 1, unlike the run before, which took back
  // fewer than asked but at least some.
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "expense-tool: undo: there is nothing to take back: no change of the books is on "
            "record\n");
  // No record is left in the books, so contents() gives nothing but its separators.
  EXPECT_EQ(contents(), "|||");
  EXPECT_EQ(tool({"check"}).status, 0);
}

// Unlike the test before, the change here keeps the record's key, and the undo runs with --yes,
// without a question. Each round needs the transaction One in place, which the undo of the round
// before guarantees.
TEST_F(History, EachUndoPutsBackExactlyWhatWasThere) {
  import("transactions",
         "date,type,account,reference,amount,description\n1991-01-02,1,100,1,1.00,One\n");
  const std::string kinds[] = {"add", "change", "delete"};
  for (const std::string& kind : kinds) {
    SCOPED_TRACE(kind);
    const std::string before = contents();
    as_form([&] {
      if (kind == "add") {
        transaction(1991, 3, 16, 1, 200, 7, -500, "Refund taxi");
        runtime::add(TRA::FILE);
        // Leaves the lambda and not the test: as_form still closes the books, and the undo below
        // still runs.
        return;
      }
      read_transaction(1991, 1, 2, 1, 100, 1);
      if (kind == "change") {
        TRA::DESC = "Changed";
        runtime::put(TRA::FILE);
      } else {
        runtime::erase(TRA::FILE);
      }
    });
    ASSERT_EQ(tool({"undo", "--yes"}).status, 0);
    EXPECT_EQ(contents(), before);
  }
}

TEST_F(History, UndoIsRefusedWhenTheRecordWasChangedOutsideTheHistory) {
  as_form([] {
    transaction(1991, 3, 16, 1, 200, 7, -500, "Refund taxi");
    runtime::add(TRA::FILE);
  });
  // Another program, one that keeps no history, changes the amount.
  transaction(1991, 3, 16, 1, 200, 7, -700, "Refund taxi");
  // The update needs no condition because the taxi is the sole transaction in the file. As it goes
  // past the keyed files, the history still has -5.00 as the last state while the record now says
  // -7.00.
  run_sql("TRANSACT.DAT", "UPDATE records SET data = x'" + buffer_hex() + "'");
  const std::string before = dump_books();
  const Outcome r = tool({"undo", "--yes"});
  EXPECT_EQ(r.status, 1);
  // The message names the record three times: in what undo wanted to do, in the entry it wanted to
  // take back, with its person, program and time, and in the reason for the refusal.
  EXPECT_EQ(r.err,
            "expense-tool: undo: cannot delete the transaction of 1991-03-16, type 1, account "
            "200, reference 7 (added the transaction of 1991-03-16, type 1, account 200, "
            "reference 7, " +
                me() + " with expense on " + at(2) +
                "): the transaction of 1991-03-16, type 1, account 200, reference 7 was changed "
                "since (RECORD CHANGED BY ANOTHER USER); nothing was taken back\n");
  // A refusal must leave no trace, so the dump from before the undo is compared whole.
  EXPECT_EQ(dump_books(), before);

  // An import one of whose records another program changed is not taken back either.
  import("transactions",
         "date,type,account,reference,amount,description\n"
         "1992-01-01,2,200,1,3.00,Three\n1992-01-02,2,200,1,4.00,Four\n");
  // One cent more than the imported 4.00, the smallest difference an amount can have. The other
  // record of the import stays as it was, so the refusal shows that an import is taken back whole
  // or not at all.
  transaction(1992, 1, 2, 2, 200, 1, 401, "Four");
  // The file now holds the taxi and both imported transactions, so the update picks its record by
  // c0, which is compared with the day number of the date.
  run_sql("TRANSACT.DAT", "UPDATE records SET data = x'" + buffer_hex() +
                              "' WHERE c0 = " + std::to_string(data::day_number(1992, 1, 2)));
  const std::string imported = dump_books();
  const Outcome i = tool({"undo", "--yes"});
  EXPECT_EQ(i.status, 1);
  EXPECT_NE(i.err.find(": the transactions it added are no longer as it added them (RECORD "
                       "CHANGED BY ANOTHER USER); nothing was taken back\n"),
            std::string::npos)
      << i.err;
  EXPECT_EQ(dump_books(), imported);
}

TEST_F(History, APurgeAndARestoreAreTakenBackByTheirMoves) {
  std::string csv = "date,type,account,reference,amount,description\n";
  // Nine transactions, on the 15th of January, February and March of three years, with the month
  // as the reference.
  for (int year : {1990, 1991, 1992}) {
    for (int m = 1; m <= 3; ++m) {
      csv += std::to_string(year) + "-0" + std::to_string(m) + "-15,1,100," + std::to_string(m) +
             ",1.00,Paper\n";
    }
  }
  import("transactions", csv);
  const std::string all = contents();
  ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
  // The purge takes what is dated before the given day: three transactions of 1990 and three of
  // 1991, six in all. It is called directly and not through the tool, so the books must be opened
  // before it and closed again before the tool runs.
  ASSERT_EQ(data::purge_transactions(data::day_number(1991, 6, 1)), 6);
  data::close_books();
  const Outcome purged = tool({"history", "--file", "transactions"});
  // The range starts at the earliest transaction's own date but ends on the day before the limit,
  // 1991-05-31, although the last one moved is of 1991-03-15. The text after the first line is
  // taken from the output itself, so the comparison covers the purge's line and demands that it
  // comes first.
  EXPECT_EQ(purged.out.substr(purged.out.find("  purge  ")),
            "  purge  moved 6 transactions dated 1990-01-15 ... 1991-05-31 to the archive\n" +
                purged.out.substr(purged.out.find('\n') + 1))
      << purged.out;

  Outcome r = tool({"undo", "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find(" (")),
            "undo will\n  restore the transactions dated 1990-01-15 ... 1991-05-31");
  EXPECT_EQ(contents(), all);

  ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
  // A limit after the last date moves all nine, so whatever the restore brings back is all that
  // the books then hold.
  ASSERT_EQ(data::purge_transactions(data::day_number(1993, 1, 1)), 9);
  data::close_books();
  // Brings back the three transactions of 1991. The undo below has to move just these to the
  // archive again, beside the six that stayed there.
  ASSERT_EQ(tool({"restore", "--from", "1991-01-01", "--to", "1991-12-31"}).status, 0);
  const std::string restored = contents();
  r = tool({"undo", "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out.substr(0, r.out.find(" (")),
      "undo will\n  move the transactions dated 1991-01-01 ... 1991-12-31 back to the archive");
  // The books differ from the restored state, and the export shows them without a transaction; the
  // archive's export then proves that the three were moved and not lost.
  EXPECT_NE(contents(), restored);
  EXPECT_EQ(tool({"export", "transactions"}).out,
            "date,type,account,reference,amount,description\n");
  const std::string archived = tool({"export", "transactions", "--archive"}).out;
  EXPECT_EQ(std::count(archived.begin(), archived.end(), '\n'), 10) << "its header and all nine";
  EXPECT_EQ(tool({"check"}).status, 0);
}

TEST_F(History, AStatementTakenBackImportsAgain) {
  write_file("rules.txt", "STAPLES 100 2\n");
  write_file("march.qif",
             "!Type:Bank\nD3/1/91\nT-25.00\nPSTAPLES 1\n^\nD3/2/91\nT-5.00\nPSTAPLES 2\n^\n");
  // Inside this test the name import stands for this command line and hides the fixture's function
  // of that name, so the input files are written with write_file.
  const std::vector<std::string> import = {"import", "statement", "march.qif", "--rules",
                                           "rules.txt"};
  ASSERT_EQ(tool(import).status, 0);
  const std::string imported = contents();
  Outcome again = tool(import);
  ASSERT_EQ(again.status, 0) << again.err;
  // Both entries of the statement are known from the first run. Importing them again is no error,
  // it just adds nothing.
  EXPECT_NE(again.out.find("0 transactions imported"), std::string::npos) << again.out;
  Outcome r = tool({"undo", "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;  // the second import added nothing: the first is taken back
  EXPECT_NE(r.out.find("imported 2 transactions from " + work_dir() + "/march.qif"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(tool({"export", "transactions"}).out,
            "date,type,account,reference,amount,description\n");
  // Its entries are no longer taken for imported: the statement goes in again, whole.
  again = tool(import);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("2 transactions imported"), std::string::npos) << again.out;
  // The same statement under the same rules gives the same records, so the import after the undo
  // must match the first one.
  EXPECT_EQ(contents(), imported);
  EXPECT_EQ(tool({"check"}).status, 0);
}

TEST_F(History, TheLockHoldsTheImportAndTheUndo) {
  // Made before the lock is set, because the lock would refuse a transaction of 1991 afterwards.
  as_form([] {
    transaction(1991, 3, 16, 1, 200, 7, -500, "Refund taxi");
    runtime::add(TRA::FILE);
  });
  Outcome r = tool({"config", "lock-before", "1992-01-01"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "lock-before 1992-01-01 (no transaction dated before it is added, changed or "
            "deleted)\n");
  // Without a value the command prints the bare date; without a name it lists each setting with
  // its explanation.
  EXPECT_EQ(tool({"config", "lock-before"}).out, "1992-01-01\n");
  EXPECT_EQ(tool({"config"}).out,
            "date-window legacy (dates 01/01/89 ... 12/31/99, yy is 19yy; the default)\n"
            "lock-before 1992-01-01 (no transaction dated before it is added, changed or "
            "deleted)\n");
  write_file("late.csv",
             "date,type,account,reference,amount,description\n"
             "1991-12-31,1,100,1,1.00,Late\n1992-01-01,1,100,1,1.00,In time\n");
  r = tool({"import", "transactions", "late.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("line 2: dated before the period lock 1992-01-01 (expense-tool config "
                       "lock-before moves it)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("line 3"), std::string::npos) << r.err;
  const std::string before = dump_books();
  // The refused import added nothing, so the newest change is still the form's add. Taking it back
  // would delete a transaction of 1991-03-16, which the lock forbids just as it forbids adding
  // one.
  r = tool({"undo", "--yes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(": the transaction of 1991-03-16, type 1, account 200, reference 7 is "
                       "dated before the period lock 1992-01-01"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dump_books(), before);
  // Moved, the lock lets them be.
  ASSERT_EQ(tool({"config", "lock-before", "none"}).out,
            "lock-before none (no transaction is held by it; the default)\n");
  // The same undo as before now goes through, which shows that the lock alone held it back.
  EXPECT_EQ(tool({"undo", "--yes"}).status, 0);
}

TEST_F(History, ACopyCarriesTheHistoryAndUndoStopsAtIt) {
  as_form([] {
    transaction(1991, 3, 16, 1, 200, 7, -500, "Refund taxi");
    runtime::add(TRA::FILE);
  });
  const Outcome copied = tool({"copy", "--to", "copy"});
  ASSERT_EQ(copied.status, 0) << copied.err;
  // Read after the copying: the comparison below would fail if the copy had left an entry in the
  // history of the books it was made from.
  const std::string here = tool({"history"}).out;
  const Outcome there = tool({"history", "--dir", "copy"});
  ASSERT_EQ(there.status, 0) << there.err;
  // Each file's entries as they were, and a copy entry on top of each.
  std::string carried;
  for (size_t at_line = 0; at_line < there.out.size();
       at_line = there.out.find('\n', at_line) + 1) {
    const std::string line = there.out.substr(at_line, there.out.find('\n', at_line) - at_line);
    // Drops the copy entries, which exist in the copy alone; what remains must equal the source's
    // listing line by line, in the same order.
    if (line.find("  copy  ") == std::string::npos) carried += line + "\n";
  }
  EXPECT_EQ(carried, here);
  EXPECT_NE(there.out.find("transactions 2  copy  copied 1 transaction from " + work_dir()),
            std::string::npos)
      << there.out;
  const Outcome r = tool({"undo", "--yes", "--dir", "copy"});
  // The copy entry is the newest in the copied books, so undo meets it first and gives up, instead
  // of passing over it to the form's add below.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("a copy is not taken back"), std::string::npos) << r.err;
}

// ---- Books on a server ----

class ServerHistory : public ServerToolTest {
 protected:
  void SetUp() override {
    ServerToolTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so without this test the rest
    // here would run for a skipped test as well.
    if (IsSkipped()) return;
    runtime::set_history_clock(history_test_clock);
    // The first entry falls one second after the epoch. The test below compares no times, so no
    // particular start is needed.
    g_history_now = 0;
  }
  void TearDown() override {
    // The clock belongs to the whole process, so it is reset here for the tests that follow.
    // TearDown runs after a skipped SetUp too, and resetting a clock that was not set does no
    // harm.
    runtime::set_history_clock(nullptr);
    ServerToolTest::TearDown();
  }
};

TEST_F(ServerHistory, TheServersUserMakesTheChangesAndUndoTakesThemBack) {
  runtime::BooksLocation books;
  std::string why;
  ASSERT_TRUE(runtime::BooksLocation::parse(uri_, &books, &why)) << why;
  write_file("types.csv", "code,description\n1,Cash\n");
  write_file("accounts.csv", "number,description\n200,Travel\n");
  ASSERT_EQ(tool({"import", "accounts", "accounts.csv", "--dir", uri_}).status, 0);
  ASSERT_EQ(tool({"import", "types", "types.csv", "--dir", uri_}).status, 0);
  // The steps of a form's session by hand, with the error code checked after each write so that a
  // failure on the server shows at its cause.
  runtime::set_program_name("expense");
  ASSERT_EQ(data::open_books(books), "");
  transaction(1991, 3, 16, 1, 200, 7, -500, "Refund taxi");
  runtime::add(TRA::FILE);
  ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
  // The buffer still holds the record just added, so it is put again with a new amount and without
  // reading it first.
  TRA::AMOUNT.set_scaled(-600);
  runtime::put(TRA::FILE);
  ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
  data::close_books();
  runtime::set_program_name("");
  const Outcome h = tool({"history", "--dir", uri_, "--file", "transactions"});
  ASSERT_EQ(h.status, 0) << h.err;
  // The person on record is the user of the server's connection and not the login name that local
  // books show.
  EXPECT_NE(h.out.find("  expense_test  "), std::string::npos) << h.out;
  EXPECT_NE(h.out.find("  change  1991-03-16,1,200,7,-5.00,Refund taxi -> "
                       "1991-03-16,1,200,7,-6.00,Refund taxi\n"),
            std::string::npos)
      << h.out;
  // Changed on the server outside the history, the record is not put back.
  transaction(1991, 3, 16, 1, 200, 7, -700, "Refund taxi");
  std::string hex;
  char b[3];
  for (int i = 0; i < TRA::FILE.record_length(); ++i) {
    std::snprintf(b, sizeof b, "%02x", TRA::FILE.buffer()[i]);
    hex += b;
  }
  // PostgreSQL reads a bytea literal that begins with \x as hex. The file is a schema with a table
  // named records, and its name needs the double quotes because of its capitals and its dot. The
  // file holds one record, so no condition is needed.
  ASSERT_EQ(
      server_->run(database_, "UPDATE \"TRANSACT.DAT\".records SET data = '\\x" + hex + "'::bytea"),
      "");
  Outcome refused = tool({"undo", "--yes", "--dir", uri_});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("was changed since (RECORD CHANGED BY ANOTHER USER); nothing was "
                             "taken back"),
            std::string::npos)
      << refused.err;
  // Puts back the bytes the history has as the last state, -6.00. Record and history agree again,
  // and the undo refused above can go ahead.
  transaction(1991, 3, 16, 1, 200, 7, -600, "Refund taxi");
  hex.clear();
  for (int i = 0; i < TRA::FILE.record_length(); ++i) {
    std::snprintf(b, sizeof b, "%02x", TRA::FILE.buffer()[i]);
    hex += b;
  }
  ASSERT_EQ(
      server_->run(database_, "UPDATE \"TRANSACT.DAT\".records SET data = '\\x" + hex + "'::bytea"),
      "");
  // The first undo turns -6.00 back into -5.00 and the second deletes the added transaction,
  // newest first, which leaves the export with just its header.
  for (int n = 0; n < 2; ++n) {
    const Outcome r = tool({"undo", "--yes", "--dir", uri_});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(tool({"export", "transactions", "--dir", uri_}).out,
            "date,type,account,reference,amount,description\n");
  write_file("tr.csv",
             "date,type,account,reference,amount,description\n1991-01-01,1,200,1,1.00,A\n");
  // An import is taken back by another way than a single record's change, so it gets its own round
  // on the server.
  ASSERT_EQ(tool({"import", "transactions", "tr.csv", "--dir", uri_}).status, 0);
  ASSERT_EQ(tool({"undo", "--yes", "--dir", uri_}).status, 0);
  EXPECT_EQ(tool({"export", "transactions", "--dir", uri_}).out,
            "date,type,account,reference,amount,description\n");
  EXPECT_EQ(tool({"check", "--dir", uri_}).status, 0);
}

}  // namespace
}  // namespace tool_test
