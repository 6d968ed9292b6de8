// Opening the books: missing files are created empty, existing ones opened as they are, and a
// file that cannot be opened is reported with every file closed again, the ones opened before it
// included, so that whoever opens other books next finds none left open (the start-up tests in
// tests/app look at the messages and the files on disk in more cases).
#include "data/books.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/date_window.h"
#include "data/records.h"
#include "runtime/files/keyed_file.h"
#include "tests/support/program_test.h"
#include "tests/support/store_makers.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramTest;

class BooksTest : public ProgramTest {};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(BooksTest, OpensCreatesOrRefusesAsTheFilesAre) {
  const std::string kGarbage = "this is no data file at all, only text\n";
  struct {
    const char* name;
    bool account_file;  // ACCOUNTS.DAT exists with one account
    bool damaged_types;
    const char* why_starts;  // "" for success
    std::vector<const char*> files_after;
  } kCases[] = {
      {"first run", false, false, "", {"ACCOUNTS.DAT", "TRANSACT.DAT", "TYPES.DAT"}},
      {"some missing", true, false, "", {"ACCOUNTS.DAT", "TRANSACT.DAT", "TYPES.DAT"}},
      {"damaged, nothing made",
       false,
       true,
       "cannot open TYPES.DAT: error 80 INVALID DATA FILE",
       {"TYPES.DAT"}},
      {"damaged, the one before there",
       true,
       true,
       "cannot open TYPES.DAT: error 80 INVALID DATA FILE",
       {"ACCOUNTS.DAT", "TYPES.DAT"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
    if (c.account_file) {
      runtime::create(ACC::FILE);
      ACC::ACCT_NUMBER = 7;
      ACC::ACCT_DESC = "Travel";
      runtime::add(ACC::FILE);
      runtime::close(ACC::FILE);
    }
    if (c.damaged_types) std::ofstream("TYPES.DAT") << kGarbage;

    const std::string why = data::open_books(runtime::BooksLocation());

    EXPECT_EQ(why.substr(0, std::string(c.why_starts).size()), c.why_starts) << why;
    const bool ok = std::string(c.why_starts).empty();
    for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE})
      EXPECT_EQ(f->is_open(), ok) << f->file_name();
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator("."))
      if (e.path().extension() == ".DAT") files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, std::vector<std::string>(c.files_after.begin(), c.files_after.end()));
    if (c.damaged_types) {
      EXPECT_EQ(read_file("TYPES.DAT"), kGarbage);
    }
    if (ok) {
      EXPECT_EQ(runtime::records(ACC::FILE), c.account_file ? 1 : 0);
      EXPECT_EQ(runtime::records(TYP::FILE), 0);
      EXPECT_EQ(runtime::records(TRA::FILE), 0);
    }
    data::close_books();
  }
}

// Two sets of books opened one after the other by their location: each opens (or makes) the files
// of its own directory, the working directory stays where it was, and a link to a missing file in
// a location is reported there, never replaced.
TEST_F(BooksTest, TheBooksOfEachLocationOneAfterTheOther) {
  const std::string here = fs::current_path().string();
  for (const char* dir : {"north", "south", "broken"}) fs::create_directory(dir);
  fs::create_symlink("/nonexistent-books-disk/TYPES.DAT", "broken/TYPES.DAT");
  for (const char* dir : {"north", "south"}) {
    SCOPED_TRACE(dir);
    ASSERT_EQ(data::open_books(runtime::BooksLocation::directory(dir)), "");
    EXPECT_EQ(data::books_location(), runtime::BooksLocation::directory(dir));
    for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE})
      EXPECT_EQ(f->path(), here + "/" + dir + "/" + f->file_name());
    EXPECT_EQ(runtime::records(ACC::FILE), 0);  // the account of north is not in south
    ACC::ACCT_NUMBER = 7;
    ACC::ACCT_DESC = dir;
    runtime::add(ACC::FILE);
    data::close_books();
    EXPECT_EQ(fs::current_path().string(), here);
  }
  ASSERT_EQ(data::open_books(runtime::BooksLocation::directory(here + "/north")), "");
  ACC::ACCT_NUMBER = 7;
  runtime::get(ACC::FILE, ACC::ACCT_KEY);
  EXPECT_EQ(ACC::ACCT_DESC.trimmed(), "north");
  data::close_books();

  EXPECT_EQ(data::open_books(runtime::BooksLocation::directory("broken")),
            "cannot open TYPES.DAT: error 2 FILE NOT FOUND; it is a link to "
            "/nonexistent-books-disk/TYPES.DAT, which is not there. The link was left as it is.");
  EXPECT_TRUE(fs::is_symlink("broken/TYPES.DAT"));
  for (const char* made : {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT"})
    EXPECT_FALSE(fs::exists(made)) << made << " made in the working directory";
  EXPECT_EQ(fs::current_path().string(), here);
}

// Books on a server: the three files are made there as in a directory (nothing in the working
// directory), opened as they are the next time with what they hold and the date window they
// keep; a server that cannot be reached is named with libpq's reason and nothing is made.
TEST_F(BooksTest, BooksOnAServerAreMadeAndOpenedThere) {
  testing_support::PgStoreMaker server;
  bool skip = false;
  const std::string why = server.prepare(&skip);
  if (skip) GTEST_SKIP() << why;
  ASSERT_EQ(why, "");
  const runtime::BooksLocation books = server.location();
  ASSERT_EQ(data::open_books(books), "");
  EXPECT_EQ(data::books_location(), books);
  for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) {
    EXPECT_TRUE(f->is_open()) << f->file_name();
    EXPECT_EQ(f->path().rfind(f->file_name() + " on socket directory ", 0), 0u) << f->path();
    EXPECT_TRUE(runtime::file_exists(*f)) << f->file_name();
  }
  ACC::ACCT_NUMBER = 7;
  ACC::ACCT_DESC = "Travel";
  runtime::add(ACC::FILE);
  ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
  ASSERT_EQ(data::keep_date_window(data::DateWindow::from_year(1950)), "");
  data::close_books();
  EXPECT_TRUE(fs::is_empty(fs::current_path()));

  ASSERT_EQ(data::open_books(books), "");
  EXPECT_EQ(runtime::records(ACC::FILE), 1);
  ACC::ACCT_NUMBER = 7;
  runtime::get(ACC::FILE, ACC::ACCT_KEY);
  EXPECT_EQ(ACC::ACCT_DESC.trimmed(), "Travel");
  data::DateWindow kept;
  EXPECT_EQ(data::read_date_window(&kept), "");
  EXPECT_EQ(kept.text(), data::DateWindow::from_year(1950).text());
  data::close_books();

  runtime::BooksLocation nowhere;
  std::string unread;
  ASSERT_TRUE(runtime::BooksLocation::parse("postgresql://clerk@%2Fnonexistent%2Fsocket:5499/books",
                                            &nowhere, &unread));
  const std::string refused = data::open_books(nowhere);
  EXPECT_EQ(refused.rfind("cannot open the books: cannot connect to socket directory "
                          "/nonexistent/socket port 5499",
                          0),
            0u)
      << refused;
  for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) EXPECT_FALSE(f->is_open());
  EXPECT_TRUE(fs::is_empty(fs::current_path()));
  data::place_books(runtime::BooksLocation());
}

}  // namespace
