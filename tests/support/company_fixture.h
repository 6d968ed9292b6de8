// The fixture of the tests of the sets of books: a fresh program state with the procedure table
// filled, the list of directories closed and forgotten and the test's directory emptied (a test
// that loops over cases starts each one afresh with reset_program_state), and helpers that make a
// directory with books of its own (known accounts in it) and entries on the list, so that a test
// can tell which books are open by the accounts it sees.
#pragma once

#include <string>
#include <vector>

#include "tests/support/program_test.h"

namespace company_test {

class CompanyTest : public testing_support::ProgramTest {
 protected:
  void reset_program_state() override;

  // A directory under the test's working directory whose books hold one account per
  // description (numbers 1, 2, ...); the books open before are open and placed as before.
  std::string make_books(const std::string& name, const std::vector<std::string>& accounts);

  // Opens the list (creating it) and adds an entry; the entry's directory is written as given.
  void add_entry(int code, const std::string& name, const std::string& directory);

  // The descriptions of the accounts of the open books, in account number order.
  std::vector<std::string> open_accounts();

  // The entries of the list in code order, each as "code name|directory".
  std::vector<std::string> entries();

  // The directory of the books now open, as SET_COMP shows it.
  std::string books_dir() const;
};

}  // namespace company_test
