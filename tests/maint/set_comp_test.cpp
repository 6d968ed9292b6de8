// SET_COMP and the directory changes under it: the chosen books are opened where their entry
// says, a directory that cannot be used leaves the books that were open, and the list itself
// stays in the directory the program was started in. The pick list here is a stand-in that
// chooses the entry a test names, so that these tests see SET_COMP alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/books.h"
#include "data/companies.h"
#include "data/records.h"
#include "maint/companies.h"
#include "runtime/core/program.h"
#include "runtime/files/keyed_file.h"
#include "tests/support/company_fixture.h"
#include "tests/support/store_makers.h"

namespace company_test {
namespace {

namespace fs = std::filesystem;

int pick_code = 0;               // the entry the stand-in chooses; 0: it is left with Esc
std::vector<std::string> picks;  // what the stand-in was handed: "REQUEST code"

void pick_list() {
  picks.push_back(std::to_string(WRK::REQUEST) + " " + std::to_string(CMP::CODE.scaled()));
  if (pick_code == 0) return;
  CMP::CODE.set_scaled(pick_code);
  runtime::get(CMP::FILE, CMP::CODE_KEY);
  ASSERT_EQ(runtime::errorcode(), 0);
  WRK::REQUEST = 0;
}

class SetCompTest : public CompanyTest {
 protected:
  void reset_program_state() override {
    CompanyTest::reset_program_state();
    runtime::register_procedure("SHOW_COMPS", pick_list);
    pick_code = 0;
    picks.clear();
    ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
    runtime::clear(ACC::FILE);
    ACC::ACCT_NUMBER = 1;
    ACC::ACCT_DESC = "Home phone";
    runtime::add(ACC::FILE);
    home_ = books_dir();
  }

  // Runs SET_COMP choosing the entry; Esc then leaves it. The message line, the detail line
  // and the open books' name as SET_COMP shows them are kept.
  void select(int code) {
    pick_code = code;
    terminal_.script({[this] {
                        message_ = trim(row_text(20, 3, 76));
                        detail_.clear();
                        for (int row = 21; row <= 23; ++row) {
                          const std::string line = trim(row_text(row, 3, 76));
                          if (!line.empty()) detail_ += (detail_.empty() ? "" : " ") + line;
                        }
                        shown_name_ = trim(row_text(18, 17, 30));
                        shown_dir_ = trim(row_text(19, 17, 62));
                      },
                      "Esc"});
    EXPECT_FALSE(runs_out_of_keys([] { runtime::call("SET_COMP"); }));
  }

  static std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
  }

  std::string home_, message_, detail_, shown_name_, shown_dir_;
};

TEST_F(SetCompTest, OpensTheChosenBooksAndGoesBack) {
  make_books("acme", {"Acme rent", "Acme fuel"});
  add_entry(2, "Acme Ltd", "acme");

  select(2);
  EXPECT_EQ(books_dir(), home_ + "/acme");
  EXPECT_EQ(open_accounts(), (std::vector<std::string>{"Acme rent", "Acme fuel"}));
  EXPECT_EQ(message_, "The books of Acme Ltd are open");
  EXPECT_EQ(shown_name_, "Acme Ltd");
  EXPECT_EQ(shown_dir_, home_ + "/acme");
  for (runtime::KeyedFile* f : {&TYP::FILE, &TRA::FILE}) EXPECT_TRUE(f->is_open());
  EXPECT_TRUE(fs::exists(home_ + "/acme/TRANSACT.DAT"));

  // The list stayed where it was: entry 1, made with it, holds the home directory.
  EXPECT_FALSE(fs::exists(home_ + "/acme/COMPANY.DAT"));
  const std::string home_name = fs::path(home_).filename().string();
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"1 " + home_name + "|" + home_, "2 Acme Ltd|acme"}));

  select(1);
  EXPECT_EQ(books_dir(), home_);
  EXPECT_EQ(open_accounts(), std::vector<std::string>{"Home phone"});
  EXPECT_EQ(shown_name_, home_name);
  // The pick list started on the entry of the books that were open each time.
  EXPECT_EQ(picks, (std::vector<std::string>{"4 1", "4 2"}));
}

// Two sets of books, one after the other, through switch_books and through SET_COMP: the data
// files are opened where each entry says, the list stays open at home, and the working
// directory is the one the program was started in all along.
TEST_F(SetCompTest, BooksAreOpenedByLocationAndTheWorkingDirectoryStays) {
  const std::string acme = make_books("acme", {"Acme rent"});
  const std::string beta = make_books("beta", {"Beta fuel"});
  add_entry(2, "Acme Ltd", "acme");
  add_entry(3, "Beta Co", beta);
  const std::string list = CMP::FILE.path();
  struct {
    const char* dir;
    std::vector<std::string> accounts;
  } const kCases[] = {{"acme", {"Acme rent"}}, {"beta", {"Beta fuel"}}, {"", {"Home phone"}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("switch_books to ") + c.dir);
    const std::string dir = maint::resolve_directory(c.dir);
    ASSERT_EQ(maint::switch_books(dir.empty() ? home_ : dir), "");
    EXPECT_EQ(fs::current_path().string(), home_);
    EXPECT_EQ(open_accounts(), c.accounts);
    EXPECT_EQ(TRA::FILE.path(), (dir.empty() ? home_ : dir) + "/TRANSACT.DAT");
    EXPECT_EQ(CMP::FILE.path(), list);
  }
  for (int code : {3, 2, 1}) {
    SCOPED_TRACE("SET_COMP choosing " + std::to_string(code));
    select(code);
    EXPECT_EQ(fs::current_path().string(), home_);
    EXPECT_EQ(books_dir(), code == 3 ? beta : code == 2 ? acme : home_);
    EXPECT_EQ(shown_dir_, books_dir());
    EXPECT_EQ(ACC::FILE.path(), books_dir() + "/ACCOUNTS.DAT");
  }
  EXPECT_EQ(open_accounts(), std::vector<std::string>{"Home phone"});
}

TEST_F(SetCompTest, UnusableBooksLeaveTheOpenOnes) {
  std::ofstream(home_ + "/plain.txt") << "a file, not a directory\n";
  const std::string damaged = make_books("damaged", {});
  fs::remove(damaged + "/ACCOUNTS.DAT");
  std::ofstream(damaged + "/TRANSACT.DAT") << "no data file\n";
  struct {
    const char* name;
    const char* directory;
    const char* detail_has;
  } kCases[] = {
      {"a file", "plain.txt", "NOT A DIRECTORY"},
      {"under a file", "plain.txt/books", "DIRECTORY CANNOT BE ENTERED"},
      {"gone", "/nonexistent-books-dir", "DIRECTORY DOES NOT EXIST"},
      {"damaged books", "damaged", "cannot open TRANSACT.DAT: error 80 INVALID DATA FILE"},
      {"a server out of reach", "postgresql://clerk@%2Fnonexistent%2Fsocket:5499/books",
       "cannot connect to socket directory /nonexistent/socket port 5499"},
      {"a server out of reach, libpq's reason",
       "postgresql://clerk@%2Fnonexistent%2Fsocket:5499/books", "No such file or directory"},
      {"a URI with a password", "postgresql://clerk:s3cret@localhost/books",
       "postgresql://clerk:***@localhost/books: the URI holds a password"},
      {"a URI with a password that libpq cannot read", "postgresql://clerk:s3cret@[::1/books",
       "postgresql://clerk:***@[::1/books: libpq cannot read the URI"},
  };
  int code = 10;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    add_entry(++code, c.name, c.directory);
    select(code);
    EXPECT_EQ(message_, "The books were not changed");
    EXPECT_NE(detail_.find(c.detail_has), std::string::npos) << detail_;
    EXPECT_EQ(detail_.find("s3cret"), std::string::npos) << detail_;
    EXPECT_EQ(books_dir(), home_);
    EXPECT_EQ(open_accounts(), std::vector<std::string>{"Home phone"});
    EXPECT_TRUE(TRA::FILE.is_open());
  }
  EXPECT_EQ(std::ifstream(damaged + "/TRANSACT.DAT").get(), 'n');  // left as it was
  EXPECT_FALSE(fs::exists(damaged + "/ACCOUNTS.DAT")) << "a refused choice makes no file";
}

// An entry may name books on a PostgreSQL server by its URI: they are opened there (made when
// missing, as in a directory), shown by the URI, and the list starts on their entry next time.
TEST_F(SetCompTest, BooksOnAServerAreOpenedFromTheList) {
  testing_support::PgStoreMaker server;
  bool skip = false;
  const std::string why = server.prepare(&skip);
  if (skip) GTEST_SKIP() << why;
  ASSERT_EQ(why, "");
  add_entry(5, "Acme on the server", server.uri());
  select(5);
  EXPECT_EQ(message_, "The books of Acme on the server are open");
  EXPECT_TRUE(data::books_location().is_server());
  EXPECT_EQ(books_dir(), server.uri());
  const std::string shown = shown_dir_.substr(0, 3) == "..." ? shown_dir_.substr(3) : shown_dir_;
  EXPECT_EQ(server.uri().substr(server.uri().size() - shown.size()), shown);
  EXPECT_EQ(open_accounts(), std::vector<std::string>{});
  runtime::clear(ACC::FILE);
  ACC::ACCT_NUMBER = 7;
  ACC::ACCT_DESC = "Server rent";
  runtime::add(ACC::FILE);
  ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();

  select(1);
  EXPECT_EQ(books_dir(), home_);
  EXPECT_EQ(open_accounts(), std::vector<std::string>{"Home phone"});
  select(5);
  EXPECT_EQ(open_accounts(), std::vector<std::string>{"Server rent"});
  EXPECT_EQ(shown_name_, "Acme on the server");
  select(5);
  EXPECT_EQ(message_, "The books of Acme on the server are open already");
  EXPECT_EQ(picks, (std::vector<std::string>{"4 1", "4 5", "4 1", "4 5"}));
  EXPECT_EQ(fs::current_path().string(), home_);
  EXPECT_FALSE(fs::exists(home_ + "/postgresql:")) << "the URI is no directory";
}

// The whole reason of a refusal is seen, however deep the directory: it is laid out over the
// detail lines, the path giving up its start to keep the file's name, and nothing is made there.
TEST_F(SetCompTest, TheReasonOfARefusalFitsTheWindow) {
  std::string deep = "damaged";
  for (int i = 0; i < 6; ++i) deep += "/a-directory-of-the-books-of-a-company-" + std::to_string(i);
  fs::create_directories(home_ + "/" + deep);
  std::ofstream(home_ + "/" + deep + "/TRANSACT.DAT") << "no data file\n";
  // The list holds a link to it: the books are named by the path the link leads to.
  fs::create_directory_symlink(home_ + "/" + deep, home_ + "/deep");
  add_entry(12, "Deep", "deep");
  std::vector<std::string> lines;
  pick_code = 12;
  terminal_.script({[&] {
                      for (int row = 21; row <= 23; ++row) lines.push_back(row_text(row, 1, 80));
                    },
                    "Esc"});
  EXPECT_FALSE(runs_out_of_keys([] { runtime::call("SET_COMP"); }));
  const std::string all = lines[0] + lines[1] + lines[2];
  EXPECT_NE(all.find("cannot open TRANSACT.DAT: error 80 INVALID DATA FILE"), std::string::npos)
      << all;
  EXPECT_NE(all.find(" .../a-directory-of-the-books-of-a-company-5/TRANSACT.DAT: "),
            std::string::npos)
      << "the path keeps its end: " << all;
  EXPECT_NE(trim(lines[2].substr(2, 76)).find("The file was left as it is."), std::string::npos)
      << "the end of the reason is seen:\n"
      << all;
  for (const std::string& line : lines) {
    EXPECT_EQ(line.substr(0, 2), std::string("\xBA ")) << "nothing over the frame";
    EXPECT_EQ(line.substr(78), std::string(" \xBA"));
  }
  for (const char* name : {"ACCOUNTS.DAT", "TYPES.DAT"}) {
    EXPECT_FALSE(fs::exists(home_ + "/" + deep + "/" + name)) << name;
  }
}

TEST_F(SetCompTest, KeysOfTheWindow) {
  make_books("acme", {"Acme rent"});
  add_entry(2, "Acme Ltd", "acme");
  struct {
    const char* name;
    int code;
    std::vector<testing_support::Step> keys;
    std::vector<std::string> picks;
    std::string message;
  } kCases[] = {
      // Leaving the pick list leaves SET_COMP at once, with no key read.
      {"no choice", 0, {}, {"4 1"}, ""},
      {"the open books", 1, {"Esc"}, {"4 1"}, "are open already"},
      // Other keys beep; Enter offers the list again; Ctrl-Esc leaves.
      {"again", 1, {"x", "Enter", "Ctrl-Esc"}, {"4 1", "4 1"}, "are open already"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    picks.clear();
    terminal_.clear_beeps();
    pick_code = c.code;
    WRK::REQUEST = 7;
    terminal_.script(c.keys);
    EXPECT_FALSE(runs_out_of_keys([] { runtime::call("SET_COMP"); }));
    EXPECT_EQ(picks, c.picks);
    EXPECT_EQ(WRK::REQUEST, 7);  // given back as it came
    EXPECT_EQ(terminal_.beeps().size(), std::string(c.name) == "again" ? 1u : 0u);
    EXPECT_EQ(books_dir(), home_);
  }
}

TEST_F(SetCompTest, ADamagedListIsReportedAndLeftAsItIs) {
  std::ofstream("COMPANY.DAT") << "not a list\n";
  select(1);
  EXPECT_EQ(message_, "The list of directories cannot be opened");
  EXPECT_EQ(detail_.rfind("cannot open COMPANY.DAT: error 80 INVALID DATA FILE", 0), 0u) << detail_;
  EXPECT_TRUE(picks.empty());
  EXPECT_EQ(books_dir(), home_);
  EXPECT_EQ(open_accounts(), std::vector<std::string>{"Home phone"});
  EXPECT_EQ(std::ifstream("COMPANY.DAT").get(), 'n');
}

TEST_F(SetCompTest, ScreenLooksLikeTheForms) {
  terminal_.script({[this] {
                      EXPECT_EQ(row_utf8(15, 1, 2), "╔═");
                      EXPECT_EQ(row_utf8(17, 80, 1), "╣");
                      EXPECT_EQ(row_text(16, 33, 16), "Select Directory");
                      EXPECT_EQ(attr_at(16, 33), 0x0F);
                      EXPECT_EQ(row_text(18, 4, 11), "Books open:");
                      EXPECT_EQ(attr_at(18, 4), 0x13);
                      EXPECT_EQ(attr_at(18, 17), 0x1B);
                      EXPECT_EQ(attr_at(20, 40), 0x1B | 0x08);  // the message, bright
                      EXPECT_EQ(attr_at(21, 40), 0x1B);         // the detail
                      EXPECT_EQ(row_text(24, 4, 21), "ENTER to Select Books");
                      EXPECT_EQ(attr_at(24, 4), 0x0E);
                      EXPECT_EQ(attr_at(24, 10), 0x1B);
                      EXPECT_EQ(row_text(24, 66, 11), "ESC to Quit");
                      EXPECT_EQ(attr_at(24, 66), 0x0E);
                    },
                    "Esc"});
  pick_code = 1;
  EXPECT_FALSE(runs_out_of_keys([] { runtime::call("SET_COMP"); }));
  EXPECT_EQ(terminal_.pending(), 0u);
}

}  // namespace
}  // namespace company_test
