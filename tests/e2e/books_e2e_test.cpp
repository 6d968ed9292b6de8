// Several sets of books in the real program: in tmux at 80x25, a second entry is added to the
// list of directories (its directory created after the question), the books are switched to it
// through the utility menu, and the program ends normally; the new books were made in their own
// directory and the list stayed in the directory the program was started in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/dates.h"
#include "data/records.h"
#include "runtime/files/keyed_file.h"
#include "tests/e2e/tmux_harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

TEST(BooksE2e, AddsADirectoryAndOpensItsBooks) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;
  ASSERT_TRUE(tmux.start({EXPENSE_BINARY}));
  ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
  tmux.send_keys({"f", "Enter"});
  ASSERT_TRUE(tmux.wait_for("FILE MAINTENANCE MENU")) << tmux.capture();
  tmux.send_keys({"d", "Enter"});
  ASSERT_TRUE(tmux.wait_for("Directories")) << tmux.capture();
  ASSERT_TRUE(tmux.wait_for("001")) << tmux.capture();  // the start directory, on the list
  tmux.send_keys({"IC"});                               // Ins
  ASSERT_TRUE(tmux.wait_for("Record will be Added")) << tmux.capture();
  tmux.send_text("2");
  tmux.send_keys({"Enter"});
  tmux.send_text("Acme Ltd");
  tmux.send_keys({"Enter"});
  tmux.send_text("acme");
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("This directory does not exist:")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("002  Acme Ltd")) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for("FILE MAINTENANCE MENU")) << tmux.capture();
  tmux.send_keys({"Escape"});
  tmux.send_keys({"u", "Enter"});
  ASSERT_TRUE(tmux.wait_for("UTILITY MENU")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("Books open:")) << tmux.capture();
  tmux.send_keys({"Down", "Enter"});
  ASSERT_TRUE(tmux.wait_for("The books of Acme Ltd are open")) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for("UTILITY MENU")) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
  tmux.send_keys({"Escape"});
  EXPECT_EQ(tmux.wait_exit(), 0);

  const std::string dir = tmux.scratch_dir();
  for (const char* name : {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT"})
    EXPECT_TRUE(fs::is_regular_file(dir + "/acme/" + name)) << name;
  EXPECT_TRUE(fs::is_regular_file(dir + "/COMPANY.DAT"));
  EXPECT_FALSE(fs::exists(dir + "/acme/COMPANY.DAT"));
}

// Books that cannot be opened get no new file at start-up: with TRANSACT.DAT damaged and the
// other two missing, the program names the damaged file and ends with status 1, and neither
// missing file is made.
TEST(BooksE2e, BooksThatCannotBeOpenedGetNoNewFile) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;
  const std::string dir = tmux.scratch_dir();
  const std::string command = std::string("printf 'not a data file' > TRANSACT.DAT; ") +
                              shell_quote(EXPENSE_BINARY) + " 2> err.txt";
  ASSERT_TRUE(tmux.start({"/bin/sh", "-c", command}));
  EXPECT_EQ(tmux.wait_exit(), 1);
  for (const char* name : {"ACCOUNTS.DAT", "TYPES.DAT"}) {
    EXPECT_FALSE(fs::exists(dir + "/" + name)) << name;
  }
  std::string err;
  for (std::ifstream in(dir + "/err.txt"); in;) err += static_cast<char>(in.get());
  EXPECT_NE(err.find("cannot open TRANSACT.DAT: error 80 INVALID DATA FILE"), std::string::npos)
      << err;
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Books on a server at start-up: a server that cannot be reached is named with libpq's reason
// and the program ends with status 1, the terminal restored and no file made; a URI with a
// password in it is refused with the reason (status 2) and the password is written nowhere.
TEST(BooksE2e, BooksOnAServerOutOfReachOrWithAPasswordEndTheStart) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  const struct {
    const char* uri;
    int status;
    std::vector<std::string> says;
  } kCases[] = {
      {"postgresql://clerk@%2Fnonexistent%2Fsocket:5499/books",
       1,
       {"cannot connect to socket directory /nonexistent/socket port 5499",
        "No such file or directory"}},
      {"postgresql://clerk:s3cret@localhost/books", 2, {"the URI holds a password"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.uri);
    TmuxHarness tmux;
    ASSERT_TRUE(tmux.start({EXPENSE_BINARY, "--books", c.uri}));
    EXPECT_EQ(tmux.wait_exit(), c.status);
    EXPECT_TRUE(tmux.wait_display("#{alternate_on}", "0"));
    ASSERT_TRUE(tmux.wait_for(c.says.front().substr(0, 20))) << tmux.capture();
    // The pane as the user sees it, lines joined (a long message wraps).
    std::string shown;
    for (char ch : tmux.capture()) {
      if (ch != '\n') shown += ch;
    }
    for (const std::string& text : c.says) EXPECT_NE(shown.find(text), std::string::npos) << shown;
    EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
    for (const char* name : {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT", "COMPANY.DAT"}) {
      EXPECT_FALSE(fs::exists(tmux.scratch_dir() + "/" + name)) << name;
    }
  }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Two real programs on the same books: while one sits in its browse table of the transactions,
// the other purges the old ones from the Utility Menu; the purge goes through (it said DISK
// ERROR before while another program merely had the books open) and both end normally.
TEST(BooksE2e, APurgeGoesThroughWhileAnotherProgramHasTheBooksOpen) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness clerk, owner;
  const std::string books = clerk.scratch_dir();
  {
    const auto old = fs::current_path();
    fs::current_path(books);
    for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) runtime::create(*f);
    int reference = 0;
    for (const int64_t date : {data::day_number(1991, 2, 1), data::day_number(1991, 3, 5)}) {
      runtime::clear(TRA::FILE);
      TRA::DATE.set_scaled(date);
      TRA::TYPE.set_scaled(1);
      TRA::ACCOUNT.set_scaled(110);
      TRA::REFERENCE.set_scaled(++reference);
      TRA::AMOUNT.set_scaled(100);
      TRA::DESC = "Purchase";
      runtime::add(TRA::FILE);
    }
    const int code = runtime::errorcode();
    runtime::close_all_files();
    fs::current_path(old);
    ASSERT_EQ(code, 0) << runtime::last_error_detail();
  }
  ASSERT_TRUE(clerk.start({EXPENSE_BINARY}));
  ASSERT_TRUE(clerk.wait_for("Please press ENTER")) << clerk.capture();
  clerk.send_keys({"Enter"});
  ASSERT_TRUE(clerk.wait_for("M A I N    M E N U")) << clerk.capture();
  clerk.send_keys({"Enter"});  // Enter Expenses: the table of the transactions
  ASSERT_TRUE(clerk.wait_for("2/01/91   01   00001")) << clerk.capture();

  ASSERT_TRUE(owner.start({EXPENSE_BINARY, "--books", books}));
  ASSERT_TRUE(owner.wait_for("Please press ENTER")) << owner.capture();
  owner.send_keys({"Enter"});
  ASSERT_TRUE(owner.wait_for("M A I N    M E N U")) << owner.capture();
  owner.send_keys({"u", "Enter"});
  ASSERT_TRUE(owner.wait_for("UTILITY MENU")) << owner.capture();
  owner.send_keys({"Down", "Enter"});  // Purge Old Transactions
  ASSERT_TRUE(owner.wait_for("Purge transactions dated")) << owner.capture();
  owner.send_text("030191");
  owner.send_keys({"Enter"});
  ASSERT_TRUE(owner.wait_for("Press Enter to Purge")) << owner.capture();
  owner.send_keys({"Enter"});
  EXPECT_TRUE(owner.wait_for("1 transaction purged")) << owner.capture();
  EXPECT_EQ(owner.capture().find("Program Stop"), std::string::npos) << owner.capture();
  owner.send_keys({"Escape"});
  ASSERT_TRUE(owner.wait_for("UTILITY MENU")) << owner.capture();
  owner.send_keys({"Escape"});
  ASSERT_TRUE(owner.wait_for("M A I N    M E N U")) << owner.capture();
  owner.send_keys({"Escape"});
  ASSERT_TRUE(owner.wait_for("Please press ENTER")) << owner.capture();
  owner.send_keys({"Escape"});
  EXPECT_EQ(owner.wait_exit(), 0);

  clerk.send_keys({"Escape"});
  ASSERT_TRUE(clerk.wait_for("M A I N    M E N U")) << clerk.capture();
  clerk.send_keys({"Escape"});
  ASSERT_TRUE(clerk.wait_for("Please press ENTER")) << clerk.capture();
  clerk.send_keys({"Escape"});
  EXPECT_EQ(clerk.wait_exit(), 0);
  EXPECT_TRUE(fs::exists(books + "/ARCHIVE.DAT"));
}

}  // namespace
}  // namespace e2e
