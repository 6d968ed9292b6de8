// The fixture of the tests of the sets of books.
#include "tests/support/company_fixture.h"

#include <filesystem>

#include "app/procedures.h"
#include "data/books.h"
#include "data/companies.h"
#include "data/records.h"
#include "maint/companies.h"
#include "runtime/files/keyed_file.h"

namespace company_test {

// Gives tests several sets of books to switch between and reads back which one is open. The
// helpers work on the global record buffers of ACC and CMP: writers clear a buffer, fill its
// fields and add it, while readers walk a key from its start until the end or an error code. The
// buffers are shared, so a helper overwrites whatever record a test had there.
void CompanyTest::reset_program_state() {
  ProgramTest::reset_program_state();
  app::register_procedures();
  // A run of its own: the test's directory emptied.
  for (const auto& e : std::filesystem::directory_iterator(work_dir()))
    std::filesystem::remove_all(e.path());
}

std::string CompanyTest::make_books(const std::string& name,
                                    const std::vector<std::string>& accounts) {
  const std::string dir = work_dir() + "/" + name;
  std::filesystem::create_directories(dir);
  // Where the books are placed is kept apart from whether they were open, because closed books
  // have a location to put back too.
  const runtime::BooksLocation before = data::books_location();
  const bool were_open = ACC::FILE.is_open();
  data::close_books();
  EXPECT_EQ(data::open_books(runtime::BooksLocation::directory(dir)), "");
  for (size_t i = 0; i < accounts.size(); ++i) {
    runtime::clear(ACC::FILE);
    ACC::ACCT_NUMBER = static_cast<double>(i + 1);
    ACC::ACCT_DESC = accounts[i];
    runtime::add(ACC::FILE);
    EXPECT_EQ(runtime::errorcode(), 0);
  }
  data::close_books();
  data::place_books(before);
  if (were_open) {
    EXPECT_EQ(data::open_books(before), "");
  }
  return dir;
}

void CompanyTest::add_entry(int code, const std::string& name, const std::string& directory) {
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
  ASSERT_EQ(maint::open_company_list(), "");
  runtime::clear(CMP::FILE);
  CMP::CODE.set_scaled(code);
  CMP::NAME = name;
  CMP::DIRECTORY = directory;
  runtime::add(CMP::FILE);
  ASSERT_EQ(runtime::errorcode(), 0);
}

std::vector<std::string> CompanyTest::open_accounts() {
  std::vector<std::string> out;
  // The marker keeps closed books apart from open books without accounts, which give an empty
  // list.
  if (!ACC::FILE.is_open()) return {"(closed)"};
  runtime::set(ACC::ACCT_KEY);
  while (!runtime::eof(ACC::FILE)) {
    runtime::next(ACC::FILE);
    if (runtime::errorcode() != 0) break;
    out.push_back(ACC::ACCT_DESC.trimmed());
  }
  return out;
}

std::vector<std::string> CompanyTest::entries() {
  std::vector<std::string> out;
  if (maint::open_company_list() != "") return {"(no list)"};
  runtime::set(CMP::CODE_KEY);
  while (!runtime::eof(CMP::FILE)) {
    runtime::next(CMP::FILE);
    if (runtime::errorcode() != 0) break;
    // Code 2, name North and directory /b read as "2 North|/b".
    out.push_back(std::to_string(CMP::CODE.scaled()) + " " + CMP::NAME.trimmed() + "|" +
                  CMP::DIRECTORY.trimmed());
  }
  return out;
}

std::string CompanyTest::books_dir() const { return maint::open_books_directory(); }

}  // namespace company_test
