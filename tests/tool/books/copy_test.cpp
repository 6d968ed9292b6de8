// Copying the books: from a directory to a server and from there to a new directory, the exports
// and reports of every copy are those of the books byte for byte, with the archive, the
// settings and records whose numbers no longer follow their keys; a location that holds books
// already is refused; a failure half-way (a file that cannot be made, a record the server
// refuses) leaves the location without books and says so; a copy killed at any point (by the
// real binary, into a new directory, an empty one and a server) leaves the whole copy or plainly
// no books, which check names and the next copy replaces; a server that cannot be reached is
// named; a URI with a password is refused.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "data/archive.h"
#include "data/books.h"
#include "data/dates.h"
#include "runtime/pg/pg_store.h"
#include "tests/tool/server_fixture.h"

namespace tool_test {
namespace {

const char* const kBooksFiles[] = {"ACCOUNTS.DAT", "TYPES.DAT",   "TRANSACT.DAT",
                                   "ARCHIVE.DAT",  "STMTIDS.DAT", "MOVES.DAT"};

class Copy : public ServerToolTest {
 protected:
  // Books with an archive, a kept date window, texts that need quoting and the PC character
  // set, refunds, and numbers reused after a purge (record order no longer key order).
  void rich_books() {
    import("types", "code,description\n1,Cash\n2,\"Card, gold\"\n3,Chèque\n");
    import("accounts",
           "number,description\n100,Office Supplies\n200,\"Travel \"\"abroad\"\"\"\n"
           "300,Unused\n");
    std::string csv = "date,type,account,reference,amount,description\n";
    for (int i = 0; i < 60; ++i) {
      csv += std::to_string(1990 + i % 4) + "-0" + std::to_string(1 + i % 9) + "-1" +
             std::to_string(i % 10) + "," + std::to_string(1 + i % 3) + "," +
             std::to_string(100 * (1 + i % 2)) + "," + std::to_string(i) + "," +
             (i % 7 == 0 ? "-" : "") + std::to_string(i * 3) + "." + std::to_string(10 + i) +
             ",\"Payee " + std::to_string(i % 5) + (i % 4 == 0 ? ", café" : "") + "\"\n";
    }
    import("transactions", csv);
    ASSERT_EQ(tool({"config", "date-window", "1950"}).status, 0);
    ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
    ASSERT_GT(data::purge_transactions(data::day_number(1991, 1, 1)), 0);
    data::close_books();
    import("transactions",
           "date,type,account,reference,amount,description\n"
           "1995-05-05,1,100,1,1.00,After the purge\n1989-12-31,2,200,7,2.00,Early\n"
           "1993-01-19,1,100,900,3.00,Payee 1\n");
  }

  // What the books at a location show: every export, the archive, the reports, the settings;
  // one text a command, named by it.
  std::map<std::string, std::string> shown(const std::string& location) {
    std::map<std::string, std::string> all;
    const std::vector<std::vector<std::string>> commands = {
        {"export", "accounts"},
        {"export", "types"},
        {"export", "transactions"},
        {"export", "transactions", "--archive"},
        {"export", "all", "--format", "journal"},
        {"report", "detailed", "--from", "1989-01-01", "--to", "1999-12-31"},
        {"report", "by-type", "--from", "1990-01-01", "--to", "1993-12-31"},
        {"report", "detailed", "--from", "1989-01-01", "--to", "1999-12-31", "--archive"},
        {"config"},
    };
    for (std::vector<std::string> args : commands) {
      std::string name;
      for (const std::string& a : args) name += (name.empty() ? "" : " ") + a;
      args.insert(args.end(), {"--dir", location});
      const Outcome r = tool(args);
      EXPECT_EQ(r.status, 0) << name << ": " << r.err;
      all[name] = r.out;
    }
    return all;
  }

  // The commands whose output differs between two locations.
  static std::vector<std::string> differing(const std::map<std::string, std::string>& a,
                                            const std::map<std::string, std::string>& b) {
    std::vector<std::string> names;
    for (const auto& [name, text] : a) {
      auto other = b.find(name);
      if (other == b.end() || other->second != text) names.push_back(name);
    }
    return names;
  }

  // The data files the database holds.
  std::vector<std::string> files_on_server() {
    std::vector<std::string> there;
    for (const char* name : kBooksFiles) {
      std::string detail;
      const int exists = runtime::pg::PgStore::exists(uri_, name, &detail);
      EXPECT_GE(exists, 0) << detail;
      if (exists > 0) there.push_back(name);
    }
    return there;
  }
};

TEST_F(Copy, ToTheServerAndBackTheBooksShowTheSameBytes) {
  rich_books();
  const auto books = shown(".");
  ASSERT_NE(books.at("export transactions").find("After the purge"), std::string::npos);
  ASSERT_NE(books.at("export transactions --archive").find("café"), std::string::npos);
  ASSERT_NE(books.at("config").find("date-window 1950"), std::string::npos);

  Outcome r = tool({"copy", "--to", uri_});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("TRANSACT.DAT: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ARCHIVE.DAT: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("are copied to " + uri_ + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(differing(shown(uri_), books), std::vector<std::string>{});
  EXPECT_EQ(tool({"check", "--dir", uri_}).status, 0);

  const std::string back = work_dir() + "/back";
  r = tool({"copy", "--dir", uri_, "--to", back});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(differing(shown(back), books), std::vector<std::string>{});
  Outcome checked = tool({"check", "--dir", back});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  // The books themselves were only read.
  EXPECT_EQ(differing(shown("."), books), std::vector<std::string>{});
}

TEST_F(Copy, ALocationThatHoldsBooksIsRefusedAndLeftAsItIs) {
  small_books();
  ASSERT_EQ(tool({"copy", "--to", uri_}).status, 0);
  Outcome r = tool({"copy", "--to", uri_});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "expense-tool: copy: " + uri_ +
                       " holds books already (ACCOUNTS.DAT); nothing was copied\n");
  EXPECT_EQ(files_on_server(), (std::vector<std::string>{"ACCOUNTS.DAT", "TYPES.DAT"}));

  // A directory holding one file of the books, even an empty one, is refused as well.
  const std::string other = work_dir() + "/other";
  ASSERT_TRUE(std::filesystem::create_directory(other));
  write_file(other + "/TRANSACT.DAT", "");
  r = tool({"copy", "--to", other});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "expense-tool: copy: " + other +
                       " holds books already (TRANSACT.DAT); nothing was copied\n");
  EXPECT_EQ(read_file(other + "/TRANSACT.DAT"), "");
  EXPECT_FALSE(std::filesystem::exists(other + "/ACCOUNTS.DAT"));

  // A copy killed between making its directory and marking it leaves that directory empty: the
  // next copy takes its place. One with anything else in it is no copy's, and stays refused.
  for (const bool made_first : {false, true}) {
    SCOPED_TRACE(made_first ? "into a directory that is there" : "into a new directory");
    const std::string to = work_dir() + (made_first ? "/there" : "/new");
    if (made_first) {
      ASSERT_TRUE(std::filesystem::create_directory(to));
    }
    const std::string building = to + (made_first ? "/unfinished-copy" : ".unfinished-copy");
    ASSERT_TRUE(std::filesystem::create_directory(building));
    write_file(building + "/notes.txt", "mine");
    r = tool({"copy", "--to", to});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(building + " is in the way, and is no unfinished copy of books"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(building + "/notes.txt"), "mine");
    std::filesystem::remove(building + "/notes.txt");
    r = tool({"copy", "--to", to});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(to + "/ACCOUNTS.DAT"));
    EXPECT_FALSE(std::filesystem::exists(building));
  }

  // Where there are no books there is nothing to copy.
  const std::string empty = work_dir() + "/empty";
  ASSERT_TRUE(std::filesystem::create_directory(empty));
  r = tool({"copy", "--dir", empty, "--to", work_dir() + "/none"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("there are no books at"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(work_dir() + "/none"));
}

TEST_F(Copy, AFailureHalfWayLeavesTheLocationWithoutBooks) {
  rich_books();
  const auto books = shown(".");
  // The server refuses, by triggers of its superuser: the making of TRANSACT.DAT (under the name
  // of its own it has until the copy is whole), or one transaction among the records sent (the
  // others of it sent before and after).
  const struct {
    const char* name;
    const char* sql;
  } kFailures[] = {
      {"the making of TRANSACT.DAT",
       "CREATE FUNCTION refuse() RETURNS event_trigger LANGUAGE plpgsql AS $$ BEGIN"
       " IF EXISTS (SELECT 1 FROM pg_event_trigger_ddl_commands()"
       " WHERE object_identity = '\"TRANSACT.DAT (unfinished copy)\"') THEN"
       " RAISE EXCEPTION 'no room for TRANSACT.DAT'; END IF; END $$;"
       "CREATE EVENT TRIGGER refuse ON ddl_command_end WHEN TAG IN ('CREATE SCHEMA')"
       " EXECUTE FUNCTION refuse();"},
      {"a record sent",
       "CREATE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
       " IF NEW.recno = 20 THEN RAISE EXCEPTION 'disk full'; END IF; RETURN NEW; END $$;"
       "CREATE FUNCTION refuse() RETURNS event_trigger LANGUAGE plpgsql AS $$ BEGIN"
       " IF EXISTS (SELECT 1 FROM pg_event_trigger_ddl_commands()"
       " WHERE object_identity = '\"TRANSACT.DAT (unfinished copy)\".records') THEN"
       " CREATE TRIGGER refuse BEFORE INSERT ON \"TRANSACT.DAT (unfinished copy)\".records"
       " FOR EACH ROW"
       " EXECUTE FUNCTION refuse_row(); END IF; END $$;"
       "CREATE EVENT TRIGGER refuse ON ddl_command_end WHEN TAG IN ('CREATE TABLE')"
       " EXECUTE FUNCTION refuse();"},
  };
  for (const auto& failure : kFailures) {
    SCOPED_TRACE(failure.name);
    ASSERT_EQ(server_->fresh_database(database_), "");
    ASSERT_EQ(server_->run(database_, failure.sql), "");
    Outcome r = tool({"copy", "--to", uri_});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("TRANSACT.DAT"), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with("; nothing was copied\n")) << r.err;
    EXPECT_EQ(r.out, "") << r.err;
    EXPECT_EQ(files_on_server(), std::vector<std::string>{});
    EXPECT_EQ(differing(shown("."), books), std::vector<std::string>{});
  }
}

// An interrupt in the middle of the copy: the copy stops, removes what it made and ends as the
// interrupt would have ended it.
TEST_F(Copy, AnInterruptedCopyLeavesTheLocationWithoutBooks) {
  small_books();
  std::string csv = "date,type,account,reference,amount,description\n";
  for (int i = 0; i < 100000; ++i) {
    csv += "1991-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + ",1,100," +
           std::to_string(i) + ",1.00,Paper\n";
  }
  import("transactions", csv);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(tool({"copy", "--to", uri_}).status);
  // TYPES.DAT is made (under the name of its own) once ACCOUNTS.DAT is copied: the transactions
  // are under way then.
  std::string detail;
  for (int i = 0;
       i < 10000 && runtime::pg::PgStore::exists(uri_, "TYPES.DAT (unfinished copy)", &detail) != 1;
       ++i) {
    ::usleep(2000);
  }
  ::kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the copy ended with status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(files_on_server(), std::vector<std::string>{});
  EXPECT_EQ(runtime::pg::PgStore::exists(uri_, "TYPES.DAT (unfinished copy)", &detail), 0);
}

TEST_F(Copy, AServerThatCannotBeReachedOrAPasswordInTheUriIsRefused) {
  small_books();
  const std::string nowhere = "postgresql://expense_test@%2Fnonexistent%2Fsocket/books";
  Outcome r = tool({"copy", "--to", nowhere});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/nonexistent/socket"), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with("; nothing was copied\n")) << r.err;

  r = tool({"copy", "--to", "postgresql://clerk:s3cret@localhost/books"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("password"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;

  r = tool({"copy"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "expense-tool: copy needs --to LOCATION (see expense-tool --help)\n");
}

// ---- A copy killed ----

// The real tool's exit status and what it wrote.
std::pair<int, std::string> binary(const std::vector<std::string>& args) {
  std::string command = std::string(EXPENSE_TOOL_BINARY);
  for (const std::string& a : args) command += " '" + a + "'";
  std::FILE* out = ::popen((command + " 2>&1").c_str(), "r");
  std::string text;
  char chunk[512];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) text.append(chunk, n);
  const int status = ::pclose(out);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Starts the real tool copying the books of the working directory to `to`; kills it with
// SIGKILL once `ready` says so, or when it has run `after` (whichever comes first). True when it
// was killed, false when it had ended first.
bool copy_killed(const std::string& to, const std::function<bool()>& ready,
                 std::chrono::microseconds after) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(EXPENSE_TOOL_BINARY, EXPENSE_TOOL_BINARY, "copy", "--to", to.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(9);
  }
  const auto until = std::chrono::steady_clock::now() + after;
  int status = 0;
  while (std::chrono::steady_clock::now() < until && !ready()) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status);
}

TEST_F(Copy, ACopyKilledAtAnyPointIsWholeOrPlainlyNoBooks) {
  rich_books();
  std::string csv = "date,type,account,reference,amount,description\n";
  for (int i = 0; i < 20000; ++i) {
    csv += "1994-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + ",1,100," +
           std::to_string(10000 + i) + ",1.00,Paper\n";
  }
  import("transactions", csv);
  const auto books = shown(".");
  const std::string dir = work_dir() + "/copies";
  std::filesystem::create_directory(dir);
  int round = 0, whole = 0, unfinished = 0;
  // How long an unkilled copy takes, for the kills at moments within it.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(binary({"copy", "--to", dir + "/timed"}).first, 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  auto exists = [](const std::string& path) { return std::filesystem::exists(path); };
  const struct {
    const char* name;
    bool server;
    bool made_first;  // the directory is there (empty) before the copy
  } kDestinations[] = {{"a new directory", false, false},
                       {"an empty directory", false, true},
                       {"a server", true, false}};
  for (const auto& d : kDestinations) {
    SCOPED_TRACE(d.name);
    for (int point = 0; point < 4; ++point) {
      const std::string to = d.server ? uri_ : dir + "/copy-" + std::to_string(round);
      const std::string building =
          d.server ? "" : to + (d.made_first ? "/unfinished-copy" : ".unfinished-copy");
      if (d.server) {
        ASSERT_EQ(server_->fresh_database(database_), "");
      }
      if (d.made_first) std::filesystem::create_directory(to);
      // The first kills as soon as the copy has made its place, and its transactions; then at
      // moments spread over the time a copy takes.
      std::function<bool()> ready = [] { return false; };
      if (point == 0) {
        ready = [&] {
          std::string detail;
          return d.server ? runtime::pg::PgStore::exists(uri_, "ACCOUNTS.DAT (unfinished copy)",
                                                         &detail) == 1
                          : exists(building + "/ACCOUNTS.DAT");
        };
      } else if (point == 1) {
        ready = [&] {
          std::string detail;
          return d.server ? runtime::pg::PgStore::exists(uri_, "TRANSACT.DAT (unfinished copy)",
                                                         &detail) == 1
                          : exists(building + "/TRANSACT.DAT");
        };
      }
      const bool killed = copy_killed(to, ready, point < 2 ? took * 4 : took * (point - 1) / 3);
      ++round;
      const auto [status, said] = binary({"check", "--dir", to});
      const bool sound = status == 0 && said.find("the books are sound") != std::string::npos &&
                         said.find("not there yet") == std::string::npos;
      if (sound) {
        ++whole;
        EXPECT_EQ(differing(shown(to), books), std::vector<std::string>{}) << "whole";
      } else {
        ++unfinished;
        // Plainly no books: no file of the books under its name, or check says what it is.
        const bool none = d.server ? files_on_server().empty()
                                   : !exists(to + "/ACCOUNTS.DAT") && !exists(to + "/TRANSACT.DAT");
        const bool named = said.find("unfinished copy of books") != std::string::npos;
        EXPECT_TRUE(none || named) << "killed " << killed << ":\n" << said;
        if (named) {
          EXPECT_EQ(status, 1) << said;
        }
        // A kill before the marker is written leaves the directory empty: no books either.
        if (!d.server && exists(building) && !std::filesystem::is_empty(building)) {
          const auto [built_status, built_said] = binary({"check", "--dir", building});
          EXPECT_EQ(built_status, 1);
          EXPECT_NE(built_said.find("unfinished copy of books"), std::string::npos) << built_said;
        }
      }
      // The next copy replaces an unfinished one, and is whole.
      if (!sound) {
        const auto [again, again_said] = binary({"copy", "--to", to});
        EXPECT_EQ(again, 0) << again_said;
        EXPECT_EQ(binary({"check", "--dir", to}).first, 0);
        EXPECT_EQ(differing(shown(to), books), std::vector<std::string>{});
        EXPECT_FALSE(!d.server && exists(building)) << "nothing of the unfinished copy is left";
      }
      ASSERT_FALSE(HasFailure()) << "point " << point;
    }
  }
  std::printf("copies killed: %d whole, %d plainly no books\n", whole, unfinished);
  EXPECT_GT(unfinished, 0);
}

}  // namespace
}  // namespace tool_test
