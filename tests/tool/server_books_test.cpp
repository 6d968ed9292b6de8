// expense-tool with --dir naming books on a PostgreSQL server: the commands import, export,
// report, check and config work there as in a directory; a URI with a password in it is refused
// with the reason and the password is written nowhere; a server that cannot be reached is named
// with libpq's reason; the date window that cannot be read (the connection lost, the file held)
// is an error naming the cause, never the legacy window. On every kind of store, an import while
// another program holds the books
// for longer than the wait says that the books are in use, imports nothing and may be tried
// again; one held for a moment waits and goes in.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "data/books.h"
#include "data/date_window.h"
#include "runtime/pg/pg_connection.h"
#include "tests/support/pg_server.h"
#include "tests/support/store_makers.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

using namespace std::chrono_literals;
using testing_support::StoreKind;

constexpr const char* kTransactions =
    "date,type,account,reference,amount,description\n"
    "01/05/91,1,100,17,12.38,Office Depot\n"
    "01/06/91,2,200,18,1234.50,Flight\n";

// Imports a CSV text into a table of the books at `location`; the import must succeed.
class LocationTest : public ToolTest {
 protected:
  void import_to(const std::string& table, const std::string& csv, const std::string& location) {
    write_file(table + ".csv", csv);
    Outcome r = tool({"import", table, table + ".csv", "--dir", location});
    ASSERT_EQ(r.status, 0) << r.err;
  }
};

class ServerBooks : public LocationTest {
 protected:
  void SetUp() override {
    LocationTest::SetUp();
    bool skip = false;
    const std::string why = server_.prepare(&skip);
    if (skip) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
  }
  testing_support::PgStoreMaker server_;
};

TEST_F(ServerBooks, TheCommandsWorkOnBooksOnAServer) {
  const std::string uri = server_.uri();
  import_to("types", "code,description\n1,Cash\n2,Credit Card\n", uri);
  import_to("accounts", "number,description\n100,Office Supplies\n200,Travel\n", uri);
  import_to("transactions", kTransactions, uri);
  EXPECT_FALSE(std::filesystem::exists("TRANSACT.DAT")) << "nothing is made in a directory";

  Outcome exported = tool({"export", "transactions", "--dir", uri});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out,
            "date,type,account,reference,amount,description\n"
            "1991-01-05,1,100,17,12.38,Office Depot\n"
            "1991-01-06,2,200,18,1234.50,Flight\n");
  Outcome checked = tool({"check", "--dir", uri});
  EXPECT_EQ(checked.status, 0) << checked.err;
  Outcome report =
      tool({"report", "detailed", "--from", "01/01/91", "--to", "12/31/91", "--dir", uri});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("Office Depot"), std::string::npos) << report.out;
  EXPECT_NE(report.out.find("1,246.88"), std::string::npos) << report.out;
  Outcome config = tool({"config", "date-window", "1950", "--dir", uri});
  EXPECT_EQ(config.status, 0) << config.err;
  Outcome listed = tool({"config", "--dir", uri});
  EXPECT_NE(listed.out.find("1950"), std::string::npos) << listed.out;
}

// Books of window 1950 whose window cannot be read when the command begins: the connection to
// the server is refused, or another program holds the file longer than the wait. The window is
// then an error naming the cause; a report of 2000 is never refused as outside 1989 ... 1999.
TEST_F(ServerBooks, AWindowThatCannotBeReadIsAnErrorNotTheLegacyWindow) {
  const std::string uri = server_.uri();
  import_to("types", "code,description\n1,Cash\n", uri);
  import_to("accounts", "number,description\n100,Office Supplies\n", uri);
  ASSERT_EQ(tool({"config", "date-window", "1950", "--dir", uri}).status, 0);
  import_to("transactions",
            "date,type,account,reference,amount,description\n2000-03-01,1,100,1,9.99,Paper\n", uri);
  std::string why;
  bool installed = false;
  testing_support::PgServer* server = testing_support::PgServer::get(&why, &installed);
  ASSERT_NE(server, nullptr) << why;
  const std::string database = uri.substr(uri.rfind('/') + 1);

  // The connection refused while the window is read.
  runtime::BooksLocation at;
  ASSERT_TRUE(runtime::BooksLocation::parse(uri, &at, &why)) << why;
  data::place_books(at);
  ASSERT_EQ(server->run("postgres", "ALTER DATABASE " + database + " ALLOW_CONNECTIONS false"), "");
  const std::string lost = data::load_date_window();
  ASSERT_EQ(server->run("postgres", "ALTER DATABASE " + database + " ALLOW_CONNECTIONS true"), "");
  data::place_books(runtime::BooksLocation());
  EXPECT_NE(lost.find("cannot read the date window of TRANSACT.DAT: error 89 DISK ERROR"),
            std::string::npos)
      << lost;
  EXPECT_NE(lost.find("is not currently accepting connections"), std::string::npos) << lost;

  // The file held by another program while the report reads the window.
  std::unique_ptr<runtime::pg::Connection> other = runtime::pg::Connection::connect(uri, &why);
  ASSERT_NE(other, nullptr) << why;
  ASSERT_TRUE(other->begin().ok());
  ASSERT_TRUE(other->run("LOCK TABLE \"TRANSACT.DAT\".meta IN ACCESS EXCLUSIVE MODE").ok());
  runtime::set_lock_wait(300);
  const Outcome held =
      tool({"report", "detailed", "--from", "2000-01-01", "--to", "2000-12-31", "--dir", uri});
  runtime::set_lock_wait(runtime::store::kDefaultLockWaitMs);
  other->rollback();
  EXPECT_EQ(held.status, 1) << held.err;
  EXPECT_NE(held.err.find("cannot read the date window of TRANSACT.DAT: error 89"),
            std::string::npos)
      << held.err;
  EXPECT_NE(held.err.find("lock timeout"), std::string::npos) << held.err;
  EXPECT_EQ(held.err.find("outside the date window"), std::string::npos) << held.err;
  const Outcome report =
      tool({"report", "detailed", "--from", "2000-01-01", "--to", "2000-12-31", "--dir", uri});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("Paper"), std::string::npos);
}

TEST_F(ServerBooks, AUriWithAPasswordOrAServerOutOfReachIsRefusedWithTheReason) {
  // A URI refused as it is written is a wrong command line (status 2); a server out of reach
  // is a failure (1).
  const struct {
    const char* dir;
    const char* says;  // a part of the message
    int status;
  } kCases[] = {
      {"postgresql://clerk:s3cret@localhost/books", "password", 2},
      {"postgresql://clerk@localhost/books?password=s3cret", "password", 2},
      {"postgresql://clerk@%2Fnonexistent%2Fsocket:5499/books",
       "cannot connect to socket directory /nonexistent/socket port 5499", 1},
      {"postgresql://clerk@[::1/books", "postgresql://clerk@[::1/books", 2},
      {"postgresql://clerk:s3cret@[::1/books", "--dir postgresql://clerk:***@[::1/books: libpq", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.dir);
    for (const char* command : {"check", "export"}) {
      std::vector<std::string> args = {command};
      if (std::string(command) == "export") args.push_back("accounts");
      args.insert(args.end(), {"--dir", c.dir});
      Outcome r = tool(args);
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
  // libpq's own reason for a socket that is not there.
  Outcome r = tool({"check", "--dir", "postgresql://clerk@%2Fnonexistent%2Fsocket:5499/books"});
  EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

// The real expense-tool killed with -9 while its import is being written on the server: what
// was committed before is all there, nothing of the import is, the books check sound, and no
// lock is left behind: the next import goes in at once.
TEST_F(ServerBooks, AnImportKilledInTheMiddleLosesNothingCommitted) {
  const std::string uri = server_.uri();
  import_to("types", "code,description\n1,Cash\n2,Credit Card\n", uri);
  import_to("accounts", "number,description\n100,Office Supplies\n200,Travel\n", uri);
  import_to("transactions", kTransactions, uri);
  std::string rows = "date,type,account,reference,amount,description\n";
  constexpr int kRows = 60000;
  for (int n = 0; n < kRows; ++n) {
    // Each run of 84 rows has 84 different days, and a reference of its own.
    char line[96];
    std::snprintf(line, sizeof line, "1992-%02d-%02d,1,100,%d,%d.00,Row %d\n", 1 + n % 12,
                  1 + n % 28, 1 + n / 84, n % 9000, n);
    rows += line;
  }
  write_file("many.csv", rows);

  std::string why;
  const std::unique_ptr<runtime::pg::Connection> watch =
      runtime::pg::Connection::connect(uri, &why, true, 1000);
  ASSERT_NE(watch, nullptr) << why;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) {
      ::_exit(126);
    }
    ::alarm(60);
    ::execl(EXPENSE_TOOL_BINARY, EXPENSE_TOOL_BINARY, "import", "transactions", "many.csv", "--dir",
            uri.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Killed once its transaction has written on the server (it holds a transaction id).
  bool writing = false;
  for (int i = 0; i < 6000 && !writing; ++i) {
    const runtime::pg::Result r = watch->query(
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
        " AND pid <> pg_backend_pid() AND backend_xid IS NOT NULL",
        runtime::pg::Params(), runtime::pg::Format::kText);
    writing = r.ok() && r.bytes(0, 0) != "0";
    if (!writing) std::this_thread::sleep_for(5ms);
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(writing) << "the import never wrote";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it ended first: " << status;

  Outcome exported = tool({"export", "transactions", "--dir", uri});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out,
            "date,type,account,reference,amount,description\n"
            "1991-01-05,1,100,17,12.38,Office Depot\n"
            "1991-01-06,2,200,18,1234.50,Flight\n");
  Outcome checked = tool({"check", "--dir", uri});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  write_file("one.csv",
             "date,type,account,reference,amount,description\n"
             "1992-03-01,1,100,1,5.00,Row 0\n");
  Outcome again = tool({"import", "transactions", "one.csv", "--dir", uri});
  EXPECT_EQ(again.status, 0) << again.err;
  exported = tool({"export", "transactions", "--dir", uri});
  EXPECT_EQ(std::count(exported.out.begin(), exported.out.end(), '\n'), 4);
}

class SharedImport : public LocationTest, public ::testing::WithParamInterface<StoreKind> {
 protected:
  void SetUp() override {
    maker_ = GetParam().make();
    bool skip = false;
    const std::string why = maker_->prepare(&skip);
    if (skip) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    LocationTest::SetUp();
    dir_ = maker_->location().text();
    import_to("types", "code,description\n1,Cash\n2,Credit Card\n", dir_);
    import_to("accounts", "number,description\n100,Office Supplies\n200,Travel\n", dir_);
    write_file("t.csv", kTransactions);
    std::string detail;
    ASSERT_EQ(maker_->create(TRA::FILE.definition(), &detail), 0) << detail;
  }
  void TearDown() override {
    runtime::set_lock_wait(runtime::store::kDefaultLockWaitMs);
    LocationTest::TearDown();
  }

  // Another program holds TRANSACT.DAT for writing (bulk work) for `held`; the future answers
  // whether it could.
  std::future<bool> other_holds_the_books(std::chrono::milliseconds held) {
    auto holding = std::make_shared<std::promise<void>>();
    std::future<void> ready = holding->get_future();
    std::future<bool> done = std::async(std::launch::async, [this, held, holding] {
      std::unique_ptr<runtime::store::Store> s;
      std::string detail;
      const bool began = maker_->open(TRA::FILE.definition(), false, &s, &detail) == 0 &&
                         s->begin() == runtime::store::Status::kOk;
      holding->set_value();
      if (!began) return false;
      std::this_thread::sleep_for(held);
      return s->rollback() == runtime::store::Status::kOk;
    });
    ready.wait();
    return done;
  }
  int64_t transactions() {
    Outcome r = tool({"export", "transactions", "--dir", dir_});
    EXPECT_EQ(r.status, 0) << r.err;
    return std::count(r.out.begin(), r.out.end(), '\n') - 1;
  }

  std::unique_ptr<testing_support::StoreMaker> maker_;
  std::string dir_;
};

TEST_P(SharedImport, AnImportWhileTheBooksAreInUseWaitsOrSaysSo) {
  // Held for a moment: the import waits and goes in.
  std::future<bool> held = other_holds_the_books(700ms);
  Outcome r = tool({"import", "transactions", "t.csv", "--dir", dir_});
  EXPECT_TRUE(held.get());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(transactions(), 2);

  // Held for longer than the wait: in use, nothing imported, and the next try goes in.
  write_file("more.csv",
             "date,type,account,reference,amount,description\n02/07/91,1,100,19,7.00,Pens\n");
  runtime::set_lock_wait(300);
  held = other_holds_the_books(1500ms);
  r = tool({"import", "transactions", "more.csv", "--dir", dir_});
  EXPECT_TRUE(held.get());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("FILE IN USE BY ANOTHER PROGRAM"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the books are in use by another program"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing imported"), std::string::npos) << r.err;
  EXPECT_EQ(transactions(), 2);
  r = tool({"import", "transactions", "more.csv", "--dir", dir_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(transactions(), 3);
}

INSTANTIATE_TEST_SUITE_P(Stores, SharedImport, ::testing::ValuesIn(testing_support::store_kinds()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tool_test
