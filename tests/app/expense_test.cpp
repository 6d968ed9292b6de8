// The main procedure: the screen cleared in light grey on black, the three data files created
// on a first start and opened as they are later, the title screen in between, and a data file
// that cannot be opened ending the program with its name and error before the title, the file
// untouched and the files after it in the opening order not made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data/books.h"
#include "data/records.h"
#include "runtime/files/keyed_file.h"
#include "runtime/screen/screen.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/store_makers.h"

namespace shell_test {
namespace {

namespace fs = std::filesystem;
using testing_support::ProgramEnded;

const char* const kFiles[] = {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT"};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// What lies under the name: a link and where it leads, a directory, or the file's bytes.
std::string state_of(const char* name) {
  if (fs::is_symlink(name)) return "link to " + fs::read_symlink(name).string();
  if (fs::is_directory(name)) return "directory";
  return read_file(name);
}

class ExpenseTest : public ShellTest {
 protected:
  // Runs EXPENSE until it returns; false (with a failure) when the keys ran out first.
  void run_expense(const std::vector<testing_support::Step>& steps) {
    terminal_.clear_script();
    terminal_.script(steps);
    EXPECT_FALSE(runs_out_of_keys([] { runtime::call("EXPENSE"); })) << "EXPENSE still waits";
  }
};

TEST_F(ExpenseTest, FirstStartCreatesTheFilesEmptyThenTheTitleAndEndsOnTheClearedScreen) {
  // Whatever the screen showed before, the title opens over a light grey on black screen.
  runtime::set_default_colour(0x4F);
  runtime::blank();
  runtime::reset_default_colour();
  std::vector<std::string> seen;
  run_expense({[&] {
                 for (const char* name : kFiles) EXPECT_TRUE(fs::is_regular_file(name)) << name;
                 EXPECT_TRUE(ACC::FILE.is_open() && TYP::FILE.is_open() && TRA::FILE.is_open());
                 EXPECT_EQ(runtime::records(ACC::FILE), 0);
                 EXPECT_EQ(runtime::records(TYP::FILE), 0);
                 EXPECT_EQ(runtime::records(TRA::FILE), 0);
                 EXPECT_EQ(attr_at(1, 1), 0x07);  // outside the title's window
                 EXPECT_EQ(char_at(1, 1), ' ');
                 seen.push_back(where());
               },
               "Esc"});
  EXPECT_EQ(seen, std::vector<std::string>{"TITLE ENTER"});
  EXPECT_EQ(where(), "CLEAR");
  // The files stay open for the rest of the run: the program's end closes them.
  EXPECT_TRUE(ACC::FILE.is_open() && TYP::FILE.is_open() && TRA::FILE.is_open());
  EXPECT_EQ(terminal_.restores(), 0);
}

TEST_F(ExpenseTest, LaterStartOpensTheFilesAsTheyAreAndCreatesOnlyAMissingOne) {
  run_expense({"Esc"});
  runtime::clear(ACC::FILE);
  ACC::ACCT_NUMBER = 4100;
  ACC::ACCT_DESC = "Office supplies";
  runtime::add(ACC::FILE);
  ASSERT_EQ(runtime::errorcode(), 0);
  runtime::clear(TRA::FILE);
  TRA::DATE = 69000;
  TRA::TYPE = 1;
  TRA::ACCOUNT = 4100;
  TRA::REFERENCE = 17;
  TRA::AMOUNT = 123.45;
  TRA::DESC = "Paper";
  runtime::add(TRA::FILE);
  ASSERT_EQ(runtime::errorcode(), 0);

  // The next run: the program starts afresh, and TYPES.DAT has gone meanwhile.
  reset_program_state();
  ASSERT_TRUE(fs::remove("TYPES.DAT"));
  std::vector<std::string> seen;
  run_expense({[&] {
                 EXPECT_TRUE(fs::is_regular_file("TYPES.DAT"));
                 EXPECT_EQ(runtime::records(TYP::FILE), 0);
                 EXPECT_EQ(runtime::records(ACC::FILE), 1);
                 EXPECT_EQ(runtime::records(TRA::FILE), 1);
                 ACC::ACCT_NUMBER = 4100;
                 runtime::get(ACC::FILE, ACC::ACCT_KEY);
                 EXPECT_EQ(runtime::errorcode(), 0);
                 EXPECT_EQ(ACC::ACCT_DESC.trimmed(), "Office supplies");
                 runtime::set(TRA::TRANS_KEY);
                 runtime::next(TRA::FILE);
                 EXPECT_EQ(runtime::errorcode(), 0);
                 EXPECT_EQ(TRA::AMOUNT.scaled(), 12345);
                 EXPECT_EQ(TRA::DESC.trimmed(), "Paper");
                 seen.push_back(where());
               },
               "Esc"});
  EXPECT_EQ(seen, std::vector<std::string>{"TITLE ENTER"});
}

// An accounts file made by the program, under another name.
void accounts_file_as(const char* name) {
  runtime::create(ACC::FILE);
  ASSERT_EQ(runtime::errorcode(), 0);
  runtime::close(ACC::FILE);
  fs::rename("ACCOUNTS.DAT", name);
}

TEST_F(ExpenseTest, AFileThatCannotBeOpenedEndsTheProgramBeforeTheTitleLeftAsItIs) {
  const struct {
    const char* what;
    const char* file;
    std::function<void()> make;
    const char* error;
    bool needs_permissions = false;  // root reads every file
  } kCases[] = {
      {"garbage", "ACCOUNTS.DAT", [] { write_file("ACCOUNTS.DAT", "1991 expenses, typed in\n"); },
       "error 80 INVALID DATA FILE"},
      {"an empty file", "TRANSACT.DAT", [] { write_file("TRANSACT.DAT", ""); },
       "error 80 INVALID DATA FILE"},
      {"another file's layout", "TYPES.DAT", [] { accounts_file_as("TYPES.DAT"); },
       "error 81 FILE LAYOUT DIFFERS"},
      {"a directory", "TRANSACT.DAT", [] { fs::create_directory("TRANSACT.DAT"); },
       "error 45 INVALID FILENAME"},
      {"a link to a file that is not there", "ACCOUNTS.DAT",
       [] { fs::create_symlink("/mnt/stick/ACCOUNTS.DAT", "ACCOUNTS.DAT"); },
       "error 2 FILE NOT FOUND; it is a link to /mnt/stick/ACCOUNTS.DAT, which is not there"},
      {"no permission", "TYPES.DAT",
       [] {
         accounts_file_as("TYPES.DAT");
         fs::permissions("TYPES.DAT", fs::perms::none);
       },
       "error 5 ACCESS DENIED", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.needs_permissions && geteuid() == 0) continue;
    reset_program_state();
    for (const char* name : kFiles) fs::remove_all(name);
    c.make();
    const std::string before = state_of(c.file);
    const int restores = terminal_.restores();
    const int keys = terminal_.keys_read();
    terminal_.clear_script();
    terminal_.script({"Esc"});
    ProgramEnded ended{-1, ""};
    try {
      runtime::call("EXPENSE");
    } catch (const ProgramEnded& e) {
      ended = e;
    }
    EXPECT_EQ(ended.status, 1);
    EXPECT_NE(ended.message.find(std::string("cannot open ") + c.file + ": " + c.error),
              std::string::npos)
        << ended.message;
    EXPECT_NE(ended.message.find(" was left as it is."), std::string::npos);
    EXPECT_EQ(terminal_.keys_read(), keys);  // the title never waited
    EXPECT_EQ(terminal_.restores(), restores + 1);
    // The file as it was; no other file was made, before it in the order or after it.
    if (c.needs_permissions) fs::permissions(c.file, fs::perms::owner_read);
    EXPECT_EQ(state_of(c.file), before);
    for (const char* name : kFiles) {
      if (std::string(name) != c.file) {
        EXPECT_FALSE(fs::exists(name)) << name;
      }
    }
  }
}

// Books on a server (--books postgresql://...) that cannot be reached: the program names the
// server and libpq's reason and ends before the title, with status 1, making no file anywhere.
TEST_F(ExpenseTest, BooksOnAServerThatCannotBeReachedEndTheProgramBeforeTheTitle) {
  runtime::BooksLocation server;
  std::string why;
  ASSERT_TRUE(runtime::BooksLocation::parse("postgresql://clerk@%2Fnonexistent%2Fsocket:5499/books",
                                            &server, &why))
      << why;
  data::place_books(server);
  const int keys = terminal_.keys_read();
  terminal_.clear_script();
  terminal_.script({"Esc"});
  ProgramEnded ended{-1, ""};
  try {
    runtime::call("EXPENSE");
  } catch (const ProgramEnded& e) {
    ended = e;
  }
  data::place_books(runtime::BooksLocation());
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.message.rfind("cannot open the books: cannot connect to socket directory "
                                "/nonexistent/socket port 5499",
                                0),
            0u)
      << ended.message;
  EXPECT_NE(ended.message.find("No such file or directory"), std::string::npos) << ended.message;
  EXPECT_EQ(terminal_.keys_read(), keys);
  EXPECT_TRUE(fs::is_empty(fs::current_path()));
}

// Books on a PostgreSQL server: the program makes its files there on the first start, a
// transaction entered through the menus and the transaction form is stored there, and the next
// start reads it back.
TEST_F(ExpenseTest, BooksOnAServerTakeATransactionThroughTheForms) {
  testing_support::PgStoreMaker server;
  bool skip = false;
  const std::string why = server.prepare(&skip);
  if (skip) GTEST_SKIP() << why;
  ASSERT_EQ(why, "");
  data::place_books(server.location());
  run_expense({"Esc"});  // the first start makes the files
  runtime::clear(ACC::FILE);
  ACC::ACCT_NUMBER = 100;
  ACC::ACCT_DESC = "Travel";
  runtime::add(ACC::FILE);
  runtime::clear(TYP::FILE);
  TYP::KEY = 1;
  TYP::DESCRIPTION = "Cash";
  runtime::add(TYP::FILE);
  ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();

  reset_program_state();
  data::place_books(server.location());
  // Title, Enter Expenses (the empty table opens the form), the transaction, back to the title.
  run_expense({"Enter", "Enter", "01/15/95", "1", "Enter", "100", "Enter", "5", "Enter", "1234.56",
               "Enter", "Taxi", "Enter", "Esc", "Esc", "Esc"});
  reset_program_state();
  data::place_books(server.location());
  std::vector<std::string> seen;
  run_expense({[&] {
                 EXPECT_EQ(runtime::records(TRA::FILE), 1);
                 runtime::set(TRA::TRANS_KEY);
                 runtime::next(TRA::FILE);
                 EXPECT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
                 EXPECT_EQ(TRA::ACCOUNT.scaled(), 100);
                 EXPECT_EQ(TRA::REFERENCE.scaled(), 5);
                 EXPECT_EQ(TRA::AMOUNT.scaled(), 123456);
                 EXPECT_EQ(TRA::DESC.trimmed(), "Taxi");
                 seen.push_back(where());
               },
               "Esc"});
  EXPECT_EQ(seen, std::vector<std::string>{"TITLE ENTER"});
  EXPECT_TRUE(fs::is_empty(fs::current_path()));
  data::place_books(runtime::BooksLocation());
}

}  // namespace
}  // namespace shell_test
