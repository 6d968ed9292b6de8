// Books locations: how a location names itself and its files (links followed, as the system
// names a directory it is in), and keyed files opened in the location they are given while the
// working directory stays where it was. Also the program's name in its messages.
#include "runtime/files/books_location.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/core/program.h"
#include "tests/runtime/file_fixture.h"

namespace runtime::testing {
namespace {

namespace fs = std::filesystem;

TEST(BooksLocation, NamesItselfAndItsFilesAbsolutely) {
  TempDir dir;
  fs::create_directories("books/2024");
  fs::create_directory_symlink("books", "link");
  const std::string here = fs::current_path().string();
  struct {
    const char* name;
    BooksLocation location;
    std::string resolved;  // text() of resolved()
    std::string path;      // path_of("ITEMS.DAT")
  } const kCases[] = {
      {"the working directory", BooksLocation(), here, here + "/ITEMS.DAT"},
      {"relative", BooksLocation::directory("books"), here + "/books", here + "/books/ITEMS.DAT"},
      {"steps", BooksLocation::directory(here + "/books/2024/../."), here + "/books",
       here + "/books/ITEMS.DAT"},
      {"through a link", BooksLocation::directory("link/2024"), here + "/books/2024",
       here + "/books/2024/ITEMS.DAT"},
      {"not there", BooksLocation::directory("gone/x/"), here + "/gone/x",
       here + "/gone/x/ITEMS.DAT"},
      {"empty", BooksLocation::directory(""), "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.location.kind(), BooksLocation::Kind::kDirectory);
    EXPECT_EQ(c.location.resolved().text(), c.resolved);
    EXPECT_EQ(c.location.path_of("ITEMS.DAT"), c.path);
    EXPECT_EQ(c.location.path_of("/elsewhere/ITEMS.DAT"), "/elsewhere/ITEMS.DAT");
  }
  EXPECT_EQ(BooksLocation().text(), ".");
  EXPECT_EQ(BooksLocation(), BooksLocation::directory("."));
  EXPECT_NE(BooksLocation(), BooksLocation::directory("books"));
}

// A location as a user writes it: a postgresql:// or postgres:// URI names a server and is kept
// as written (it may be shown: it holds no password); a URI with a password, or one libpq cannot
// read, is refused with the reason; any other text is a directory.
TEST(BooksLocation, ATextNamesADirectoryOrAServer) {
  struct {
    const char* text;
    bool accepted;
    BooksLocation::Kind kind;
    const char* why;  // part of the reason of a refusal
  } const kCases[] = {
      {"books/2024", true, BooksLocation::Kind::kDirectory, ""},
      {"/home/clerk/books", true, BooksLocation::Kind::kDirectory, ""},
      {"postgresql://clerk@db.example.com:5433/books", true, BooksLocation::Kind::kServer, ""},
      {"postgres://db/books?sslmode=require", true, BooksLocation::Kind::kServer, ""},
      {"postgresql:///books?host=/run/postgresql", true, BooksLocation::Kind::kServer, ""},
      {"postgresql://clerk:s3cret@db/books", false, BooksLocation::Kind::kDirectory,
       "holds a password"},
      {"postgresql://db/books?password=s3cret", false, BooksLocation::Kind::kDirectory,
       "~/.pgpass, PGPASSWORD or a service file"},
      {"postgresql://db/books?colour=red", false, BooksLocation::Kind::kDirectory,
       "libpq cannot read the URI"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    BooksLocation location = BooksLocation::directory("before");
    std::string why;
    EXPECT_EQ(BooksLocation::parse(c.text, &location, &why), c.accepted);
    if (!c.accepted) {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
      EXPECT_EQ(why.find("s3cret"), std::string::npos) << why;
      EXPECT_EQ(location, BooksLocation::directory("before"));
      continue;
    }
    EXPECT_EQ(location.kind(), c.kind);
    EXPECT_EQ(location.text(), c.text);
    if (location.is_server()) {
      EXPECT_EQ(location.resolved(), location);
      EXPECT_EQ(location.path_of("ITEMS.DAT"), "");  // a server's files are no paths
      EXPECT_NE(location, BooksLocation::directory(c.text));
    }
  }
}

// Two files of one layout in two locations, one after the other: each is made, written, closed
// and opened again where its location says, and a closed file that a read opens is opened there
// too; the working directory never moves.
TEST(BooksLocation, KeyedFilesOpenWhereTheirLocationSays) {
  TempDir dir;
  const std::string here = fs::current_path().string();
  fs::create_directories("first");
  fs::create_directories("second");
  Items items(true, /*make=*/false);
  for (const char* where : {"first", "second"}) {
    SCOPED_TRACE(where);
    items.file.set_location(BooksLocation::directory(where));
    create(items.file);
    ASSERT_EQ(errorcode(), 0) << last_error_detail();
    EXPECT_EQ(items.file.path(), here + "/" + where + "/ITEMS.DAT");
    EXPECT_EQ(items.add_item(where[0] == 'f' ? 1 : 2), 0);
    close(items.file);
    EXPECT_EQ(fs::current_path().string(), here);
  }
  EXPECT_FALSE(fs::exists("ITEMS.DAT"));

  for (const char* where : {"first", "second"}) {
    SCOPED_TRACE(where);
    items.file.set_location(BooksLocation::directory(here + "/" + where));
    items.num.set_scaled(where[0] == 'f' ? 2 : 1);  // the other location's record
    get(items.file, items.num_key);                 // opens the closed file
    EXPECT_EQ(errorcode(), kRecordNotFound);
    EXPECT_EQ(items.file.path(), here + "/" + where + "/ITEMS.DAT");
    EXPECT_EQ(records(items.file), 1);
    close(items.file);
  }

  // An open file stays where it was opened; a location where nothing is gives "not found".
  items.file.set_location(BooksLocation::directory("first"));
  open(items.file);
  items.file.set_location(BooksLocation::directory("nowhere"));
  EXPECT_EQ(items.file.path(), here + "/first/ITEMS.DAT");
  close(items.file);
  open(items.file);
  EXPECT_EQ(errorcode(), kFileNotFound);
  EXPECT_NE(last_error_detail().find(here + "/nowhere/ITEMS.DAT"), std::string::npos)
      << last_error_detail();
  EXPECT_EQ(fs::current_path().string(), here);
}

TEST(ProgramName, MessagesOfTheEndStartWithIt) {
  struct {
    const char* name;
    const char* line;
  } const kCases[] = {
      {"expense-tool", "expense-tool: OPEN ITEMS.DAT failed\n"},
      {"", "OPEN ITEMS.DAT failed\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CatchProgramEnd catcher;
    set_program_name(c.name);
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(end_program(1, "OPEN ITEMS.DAT failed"), ProgramEnded);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  }
  set_program_name("");
}

}  // namespace
}  // namespace runtime::testing
