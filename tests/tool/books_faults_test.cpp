// The real expense-tool on books that something happened to: a duplicate in a unique key (made
// with the SQLite library, as damage from outside would make it) ends the export as damage
// instead of writing one row for ever; a FIFO in place of a data file is refused at once; books
// the user may only read are read, checked and printed without a false alarm; a crash journal
// left beside a data file is mended when the user may write the books, and otherwise the user is
// told that the books need one start of the program, never that they are damaged.
//
// Every run of the binary has a time limit (an alarm that survives exec), so that a regression
// that hangs fails the test instead of hanging it. The runs as an unprivileged user need the
// tests to run as root (setpriv to nobody); they are skipped otherwise.
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "runtime/files/keyed_file.h"
#include "runtime/sqlite/sqlite_store.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

namespace fs = std::filesystem;

constexpr int kSecondsAllowed = 20;

struct BinaryRun {
  int status = -1;    // the exit status; -1 when it did not end by itself
  bool hung = false;  // killed by the time limit
  std::string out, err;
};

class BooksFaults : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    small_books();
    import("transactions",
           "date,type,account,reference,amount,description\n"
           "01/05/91,1,100,17,12.38,Office Depot\n"
           "01/06/91,2,200,18,1234.50,Flight\n"
           "02/07/91,1,100,19,7.00,Pens\n");
    runtime::close_all_files();
  }

  static bool as_root() { return ::geteuid() == 0 && fs::exists("/usr/bin/setpriv"); }

  // Runs the real binary with the arguments (as the user nobody when asked), with the time
  // limit.
  BinaryRun run(std::vector<std::string> args, bool as_nobody = false) {
    args.insert(args.begin(), EXPENSE_TOOL_BINARY);
    if (as_nobody) {
      args.insert(args.begin(),
                  {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    }
    const std::string out = work_dir() + "/run.out", err = work_dir() + "/run.err";
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) {
        ::_exit(126);
      }
      ::alarm(kSecondsAllowed);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    BinaryRun r;
    if (::waitpid(pid, &status, 0) != pid) return r;
    r.hung = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
  }

  // Runs SQL straight on a data file, as damage from outside would change it.
  static void sql(const std::string& file, const std::string& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
  }

  // Lets others read the books and nothing more: the directory and every file in it.
  void readable_by_all() {
    fs::permissions(work_dir(), fs::perms(0755));
    for (const auto& entry : fs::directory_iterator(work_dir())) {
      fs::permissions(entry.path(), fs::perms(0644));
    }
  }
};

TEST_F(BooksFaults, ADuplicateInAUniqueKeyEndsTheExportAsDamage) {
  // Record 2 becomes a copy of record 1 under an index that no longer refuses it.
  sql("TRANSACT.DAT",
      "DROP INDEX key_0; CREATE INDEX key_0 ON records(c0, c1, c2, c3);"
      "UPDATE records SET data = (SELECT data FROM records WHERE recno = 1),"
      " c0 = (SELECT c0 FROM records WHERE recno = 1), c1 = (SELECT c1 FROM records WHERE recno = "
      "1),"
      " c2 = (SELECT c2 FROM records WHERE recno = 1), c3 = (SELECT c3 FROM records WHERE recno = "
      "1)"
      " WHERE recno = 2");
  for (const char* format : {"csv", "journal"}) {
    SCOPED_TRACE(format);
    BinaryRun r = run({"export", "transactions", "--format", format, "-o", "out.txt"});
    ASSERT_FALSE(r.hung) << "the export read one record for ever";
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("INVALID DATA FILE"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("record 1 and record 2 share one value of TRANS_KEY"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists("out.txt")) << "a damaged export is not left behind";
  }
  BinaryRun check = run({"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("record 1 and record 2 share one value of TRANS_KEY"), std::string::npos)
      << check.out;
}

TEST_F(BooksFaults, AFifoInPlaceOfADataFileIsRefusedAtOnce) {
  const struct {
    const char* name;  // what becomes a FIFO
    std::vector<std::string> args;
  } kCases[] = {
      {"TRANSACT.DAT", {"check"}},
      {"TRANSACT.DAT", {"export", "transactions", "-o", "out.csv"}},
      {"TRANSACT.DAT", {"report", "detailed", "--from", "01/01/91", "--to", "12/31/91"}},
      {"TRANSACT.DAT", {"import", "transactions", "transactions.csv"}},
      {"TYPES.DAT", {"export", "types"}},
      {"TRANSACT.DAT-wal", {"export", "transactions"}},  // where the file keeps its log
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.args[0]);
    const std::string saved = read_file(c.name);
    fs::remove(c.name);
    ASSERT_EQ(::mkfifo(c.name, 0644), 0);
    BinaryRun r = run(c.args);
    EXPECT_FALSE(r.hung) << "the tool waited on the FIFO";
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("is a FIFO"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(fs::status(c.name).type(), fs::file_type::fifo) << "the FIFO is left as it is";
    fs::remove(c.name);
    if (!saved.empty()) write_file(c.name, saved);
  }
}

TEST_F(BooksFaults, BooksTheUserMayOnlyReadAreReadWithoutAlarm) {
  if (!as_root()) GTEST_SKIP() << "needs root to run the tool as another user";
  const std::vector<std::string> report = {"report",   "detailed", "--from",
                                           "01/01/91", "--to",     "12/31/91"};
  BinaryRun own = run(report);
  ASSERT_EQ(own.status, 0) << own.err;
  readable_by_all();  // owned by root: nobody may read them, not write them or their directory
  const std::string before = read_file("TRANSACT.DAT");
  BinaryRun check = run({"check"}, true);
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out, "the books are sound\n");
  BinaryRun printed = run(report, true);
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.out, own.out) << "the same bytes as the owner's report";
  BinaryRun exported = run({"export", "transactions"}, true);
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find("Office Depot"), std::string::npos) << exported.out;
  EXPECT_EQ(read_file("TRANSACT.DAT"), before);
}

// A disk that takes no more bytes, for this process: no file may grow (SIGXFSZ is ignored, so
// that a write that would grow one fails as on a full disk instead of ending the test).
class FullDisk {
 public:
  FullDisk() {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t old_handler_;
};

// The tool started on a full disk, with nothing beside the books (no log, no log index, which
// SQLite would make and grow to read them): it reads and prints them all the same.
TEST_F(BooksFaults, ReportsExportsAndChecksPrintFromAFullDisk) {
  const std::vector<std::vector<std::string>> kCommands = {
      {"report", "detailed", "--from", "01/01/91", "--to", "12/31/91"},
      {"report", "journal", "--from", "01/01/91", "--to", "12/31/91"},
      {"export", "transactions"},
      {"check"},
  };
  std::vector<std::string> expected;
  for (const auto& args : kCommands) expected.push_back(tool(args).out);
  runtime::close_all_files();
  for (const auto& entry : fs::directory_iterator(work_dir())) {
    const std::string name = entry.path().filename().string();
    if (name.find("-wal") != std::string::npos || name.find("-shm") != std::string::npos) {
      fs::remove(entry.path());
    }
  }
  std::vector<Outcome> printed;
  {
    FullDisk full;
    for (const auto& args : kCommands) printed.push_back(tool(args));
  }
  for (size_t i = 0; i < kCommands.size(); ++i) {
    std::string command;
    for (const std::string& word : kCommands[i]) command += word + " ";
    SCOPED_TRACE(command);
    EXPECT_EQ(printed[i].status, 0) << printed[i].err;
    EXPECT_EQ(printed[i].out, expected[i]);
  }
}

// A write of the program killed before its commit, in rollback-journal mode (as a move between
// files runs): TRANSACT.DAT is left with a journal that holds its pages as they were.
void leave_a_crash_journal() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    sqlite3* db = nullptr;
    sqlite3_open("TRANSACT.DAT", &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 1; BEGIN;"
                 " UPDATE records SET data = zeroblob(46);"
                 " WITH RECURSIVE n(x) AS (SELECT 100 UNION ALL SELECT x + 1 FROM n WHERE x < 3000)"
                 " INSERT INTO free_numbers SELECT x FROM n;",
                 nullptr, nullptr, nullptr);
    ::_exit(0);  // no commit, no rollback
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
}

TEST_F(BooksFaults, ACrashJournalIsMendedOrTheUserIsToldToStartTheProgram) {
  leave_a_crash_journal();
  if (!fs::exists("TRANSACT.DAT-journal")) GTEST_SKIP() << "SQLite left no journal";
  if (as_root()) {
    // The books belong to nobody else's user: told, not mended, and no word of damage.
    readable_by_all();
    const struct {
      std::vector<std::string> args;
      bool in_out;  // the message is in the output (check) rather than standard error
    } kRuns[] = {
        {{"check"}, true},
        {{"export", "transactions"}, false},
        {{"report", "journal", "--from", "01/01/91", "--to", "12/31/91"}, false},
    };
    for (const auto& k : kRuns) {
      SCOPED_TRACE(k.args[0]);
      BinaryRun r = run(k.args, true);
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      const std::string said = k.in_out ? r.out : r.err;
      EXPECT_NE(said.find("the books need one start of the program"), std::string::npos) << said;
      EXPECT_EQ((r.out + r.err).find("damaged"), std::string::npos) << r.out << r.err;
    }
    EXPECT_TRUE(fs::exists("TRANSACT.DAT-journal")) << "nothing was written by the reader";
  }
  // The owner's check mends the books as the program would, and finds them sound.
  BinaryRun check = run({"check"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out, "the books are sound\n");
  EXPECT_FALSE(fs::exists("TRANSACT.DAT-journal"));
  BinaryRun exported = run({"export", "transactions"});
  EXPECT_NE(exported.out.find("Office Depot"), std::string::npos) << "the records as committed";
}

// A write-ahead log a crash left with committed work, its index (the -shm file) lost with a copy
// of the books: the owner reads the books whole; a user who may only read them is told to start
// the program once.
TEST_F(BooksFaults, ALogLeftByACrashIsReadOrTheUserIsToldToStartTheProgram) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    runtime::open(TRA::FILE);
    sqlite3_exec(runtime::internal::sqlite_connection(TRA::FILE), "PRAGMA wal_autocheckpoint = 0",
                 nullptr, nullptr, nullptr);
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(68670 + 800);
    TRA::TYPE.set_scaled(2);
    TRA::ACCOUNT.set_scaled(300);
    TRA::REFERENCE.set_scaled(20);
    TRA::DESC = "Logged only";
    runtime::add(TRA::FILE);
    ::_exit(runtime::errorcode());  // killed, as it were: the log is not copied into the file
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_GT(fs::file_size("TRANSACT.DAT-wal"), 0u);
  fs::remove("TRANSACT.DAT-shm");
  if (as_root()) {
    readable_by_all();
    BinaryRun r = run({"check"}, true);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("the books need one start of the program"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("damaged"), std::string::npos) << r.out;
  }
  BinaryRun exported = run({"export", "transactions"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find("Logged only"), std::string::npos) << exported.out;
}

}  // namespace
}  // namespace tool_test
