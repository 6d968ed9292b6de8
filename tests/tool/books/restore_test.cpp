// Restoring archived transactions: the period moves back whole, a key the books hold already
// refuses the restore whole and is named, and a restore killed at any step, its books moved
// elsewhere, is finished by the next command that adds to the books, which says so; a file that
// fails is named as itself, and a restore that fills the disk says truthfully whether it was
// undone or stays recorded, naming the cause.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "data/archive.h"
#include "data/books.h"
#include "data/dates.h"
#include "runtime/files/record_move.h"
#include "tests/support/tmpfs_disk.h"
#include "tests/tool/tool_fixture.h"
#include "tool/common/values.h"

namespace tool_test {
namespace {

class Restore : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    small_books();
    std::string csv = "date,type,account,reference,amount,description\n";
    for (int year : {1990, 1991, 1992}) {
      for (int i = 1; i <= 5; ++i) {
        csv += std::to_string(year) + "-0" + std::to_string(i) + "-1" + std::to_string(i) +
               ",1,100," + std::to_string(year * 10 + i) + ",1.00,Paper\n";
      }
    }
    import("transactions", csv);
    all_ = dump(TRA::FILE);
    // Everything goes to the archive.
    ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
    ASSERT_EQ(data::purge_transactions(data::day_number(1993, 1, 1)), 15);
    data::close_books();
  }

  // The records of the books and the archive together, without record numbers, sorted.
  static std::vector<std::string> books_and_archive() {
    std::vector<std::string> records;
    data::place_archive();
    for (runtime::KeyedFile* file : {&TRA::FILE, &data::archive_file()}) {
      std::istringstream lines(dump(*file));
      for (std::string line; std::getline(lines, line);)
        records.push_back(line.substr(line.find(':')));
    }
    std::sort(records.begin(), records.end());
    return records;
  }

  static size_t count(runtime::KeyedFile& file) {
    const std::string text = dump(file);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  }

  std::string all_;
};

TEST_F(Restore, ThePeriodMovesBackIntoTheBooks) {
  const std::vector<std::string> before = books_and_archive();
  Outcome r = tool({"restore", "--from", "01/01/91", "--to", "1991-12-31"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "5 transactions dated 1991-01-01 ... 1991-12-31 restored from the archive\n");
  EXPECT_EQ(count(TRA::FILE), 5u);
  EXPECT_EQ(count(data::archive_file()), 10u);
  EXPECT_EQ(books_and_archive(), before) << "each transaction once";
  r = tool({"restore", "--from", "01/01/91", "--to", "1991-12-31"});
  EXPECT_EQ(r.out, "0 transactions dated 1991-01-01 ... 1991-12-31 restored from the archive\n");
  EXPECT_EQ(tool({"check"}).status, 0);
}

TEST_F(Restore, AKeyInTheBooksRefusesTheWholeRestore) {
  import("transactions",
         "date,type,account,reference,amount,description\n"
         "1991-03-13,1,100,19913,9.99,Not the archived one\n");
  const std::string books = dump(TRA::FILE), archive = dump(data::archive_file());
  Outcome r = tool({"restore", "--from", "01/01/91", "--to", "12/31/91"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "expense-tool: restore: the transaction of 1991-03-13, type 1, account 100, reference "
            "19913 is in the books already (TRANSACT.DAT); nothing was restored\n");
  EXPECT_EQ(dump(TRA::FILE), books);
  EXPECT_EQ(dump(data::archive_file()), archive);
}

TEST_F(Restore, WithoutAnArchiveOrAPeriodNothingIsRestored) {
  struct {
    std::vector<std::string> args;
    int status;
    const char* err;
  } kCases[] = {
      {{"restore", "--from", "1991-01-01"}, 2, "restore needs --to DATE"},
      {{"restore", "--from", "1992-01-01", "--to", "1991-01-01"}, 2, "ends before it begins"},
      {{"restore", "--from", "1991-01-01", "--to", "1991-12-31"}, 1, "ARCHIVE.DAT: FILE NOT FOUND"},
  };
  std::filesystem::remove("ARCHIVE.DAT");
  for (const auto& c : kCases) {
    Outcome r = tool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(count(TRA::FILE), 0u);
  }
}

runtime::MoveStep g_stop_at;
void stop_at_step(runtime::MoveStep step) {
  if (step == g_stop_at) ::raise(SIGKILL);
}

TEST_F(Restore, ARestoreKilledAtAnyStepIsFinishedWhereverTheBooksWent) {
  using runtime::MoveStep;
  const std::vector<std::string> before = books_and_archive();
  const std::string binary = EXPENSE_TOOL_BINARY;
  int round = 0;
  for (MoveStep step : {MoveStep::kRecorded, MoveStep::kCopyCommit, MoveStep::kCopied,
                        MoveStep::kDeleteCommit, MoveStep::kDeleted}) {
    SCOPED_TRACE(static_cast<int>(step));
    const std::string dir = "books-" + std::to_string(round),
                      moved = "moved-" + std::to_string(round++);
    std::filesystem::create_directory(dir);
    for (const char* f : {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT", "ARCHIVE.DAT"}) {
      std::filesystem::copy_file(f, dir + "/" + f);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      g_stop_at = step;
      runtime::observe_moves(&stop_at_step);
      tool({"restore", "--from", "1991-01-01", "--to", "1991-12-31", "--dir", dir});
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the restore was killed";
    std::filesystem::rename(dir, moved);
    // check only reads: it names the unfinished restore and calls the books sound.
    ASSERT_EQ(std::system((binary + " check --dir " + moved + " > out.txt").c_str()), 0)
        << read_file("out.txt");
    EXPECT_NE(read_file("out.txt").find("note: a restore of the archived transactions dated "
                                        "1/01/91 ... 12/31/91 is unfinished"),
              std::string::npos)
        << read_file("out.txt");
    // The next command that adds to the books finishes it first, and says so.
    write_file("cheque.csv", "code,description\n3,Cheque\n");
    Outcome r = tool({"import", "types", "cheque.csv", "--dir", moved});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "note: a restore of the archived transactions dated 1/01/91 ... 12/31/91, cut "
              "short, was finished first\n1 type imported into TYPES.DAT\n");
    data::place_books(runtime::BooksLocation::directory(moved));
    EXPECT_EQ(count(TRA::FILE), 5u) << r.err;
    EXPECT_EQ(count(data::archive_file()), 10u);
    EXPECT_EQ(books_and_archive(), before);
    data::place_books(runtime::BooksLocation());
    EXPECT_EQ(std::system((binary + " check --dir " + moved + " > out.txt").c_str()), 0)
        << read_file("out.txt");
    EXPECT_EQ(read_file("out.txt"), "the books are sound\n");
  }
}

// The restore itself, run again after it was cut short, first finishes the one under way and
// says so: the transactions it then finds no more in the archive are not lost.
TEST_F(Restore, ARestoreRunAgainAfterACrashSaysItFinishedTheFirst) {
  const std::vector<std::string> before = books_and_archive();
  const pid_t pid = ::fork();
  if (pid == 0) {
    g_stop_at = runtime::MoveStep::kDeleted;
    runtime::observe_moves(&stop_at_step);
    tool({"restore", "--from", "1991-01-01", "--to", "1991-12-31"});
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the restore was killed";
  Outcome r = tool({"restore", "--from", "1991-01-01", "--to", "1991-12-31"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "note: a restore of the archived transactions dated 1/01/91 ... 12/31/91, cut short, "
            "was finished first\n"
            "0 transactions dated 1991-01-01 ... 1991-12-31 restored from the archive\n");
  EXPECT_EQ(count(TRA::FILE), 5u);
  EXPECT_EQ(books_and_archive(), before);
}

// A file of the move that fails is named as itself, not as the archive.
TEST_F(Restore, AFailureNamesTheFileThatFailed) {
  write_file("MOVES.DAT", "no data file of this program, but text");
  Outcome r = tool({"restore", "--from", "1991-01-01", "--to", "1991-12-31"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("ARCHIVE.DAT"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("MOVES.DAT: INVALID DATA FILE"), std::string::npos) << r.err;
  EXPECT_EQ(count(TRA::FILE), 0u);
}

// A restore on a disk that fills up: with room for the books' copies and not the archive's
// deletions, it cannot be undone either and says that it stays recorded (the next command that
// writes the books finishes it, and says so); with less room, it is undone and nothing was
// restored. Either way the cause is named, and every transaction is in the books or the archive.
TEST_F(Restore, ARestoreThatFillsTheDiskSaysWhatBecameOfIt) {
  const struct {
    const char* name;
    off_t room_kib;
    bool recorded;
  } kCases[] = {{"undone", 600, false}, {"left recorded", 1000, true}};
  constexpr size_t kTransactions = 9320;
  std::string csv = "date,type,account,reference,amount,description\n";
  for (int i = 0; i < static_cast<int>(kTransactions); ++i) {
    csv += tool::iso_date(data::day_number(1990, 1, 1) + i % 1500) + ",1,100," + std::to_string(i) +
           ",1." + std::to_string(i % 100) + ",Purchase number " + std::to_string(i) + "\n";
  }
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing_support::TmpfsDisk disk(8192);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    const std::string dir = disk.path();
    import("types", "code,description\n1,Cash\n", dir);
    import("accounts", "number,description\n100,Office\n", dir);
    import("transactions", csv, dir);
    std::filesystem::remove(dir + "/transactions.csv");
    ASSERT_EQ(data::open_books(runtime::BooksLocation::directory(dir)), "");
    ASSERT_EQ(data::purge_transactions(data::day_number(1999, 1, 1)), int64_t{kTransactions});
    data::close_books();
    ASSERT_TRUE(disk.fill());
    const std::string fill = dir + "/FILL";
    ASSERT_EQ(::truncate(fill.c_str(),
                         static_cast<off_t>(std::filesystem::file_size(fill)) - c.room_kib * 1024),
              0);
    const Outcome r = tool({"restore", "--from", "1980-01-01", "--to", "1998-12-31", "--dir", dir});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("DISK ERROR ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the disk is full"), std::string::npos) << r.err;
    const std::string recorded =
        "a restore of the archived transactions dated 1/01/80 ... 12/31/98";
    if (c.recorded) {
      EXPECT_TRUE(r.err.ends_with("; it could not be undone either: " + recorded +
                                  " stays recorded in MOVES.DAT and is finished when the books "
                                  "are next opened for writing\n"))
          << r.err;
    } else {
      EXPECT_TRUE(r.err.ends_with("; nothing was restored\n")) << r.err;
    }
    data::place_books(runtime::BooksLocation::directory(dir));
    EXPECT_EQ(data::unfinished_move(), c.recorded ? recorded : "") << "as it said";
    std::filesystem::remove(fill);
    write_file("cheque.csv", "code,description\n3,Cheque\n");
    const Outcome next = tool({"import", "types", "cheque.csv", "--dir", dir});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.out.starts_with("note: " + recorded + ", cut short, was finished first\n"),
              c.recorded)
        << next.out;
    data::place_books(runtime::BooksLocation::directory(dir));
    EXPECT_EQ(count(TRA::FILE), c.recorded ? kTransactions : 0u);
    EXPECT_EQ(count(data::archive_file()), c.recorded ? 0u : kTransactions);
    data::place_books(runtime::BooksLocation());
  }
}

}  // namespace
}  // namespace tool_test
