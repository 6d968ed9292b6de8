// SHOW_COMPS driven by the key script: its rows and legend, a damaged list, and the list offered
// as a pick list by SET_COMP, after which every browse table works on the chosen books.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/books.h"
#include "data/companies.h"
#include "data/records.h"
#include "maint/companies.h"
#include "runtime/program.h"
#include "tests/support/company_fixture.h"

namespace company_test {
namespace {

namespace fs = std::filesystem;
using Steps = std::vector<testing_support::Step>;

class ShowCompsTest : public CompanyTest {
 protected:
  void reset_program_state() override {
    CompanyTest::reset_program_state();
    acme_ = make_books("acme", {"Acme rent"});
    add_entry(2, "Acme Ltd", "acme");
    home_entry_ = "1 " + fs::path(work_dir()).filename().string() + "|" + work_dir();
  }

  // Plays the keys in SHOW_COMPS, which must have returned when they run out.
  void play(const Steps& keys) {
    terminal_.script(keys);
    EXPECT_FALSE(runs_out_of_keys([] { runtime::call("SHOW_COMPS"); })) << "still waiting";
  }

  static std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
  }

  std::string acme_, home_entry_;
};

TEST_F(ShowCompsTest, TableRowsAndLegend) {
  play({[&] {
          EXPECT_EQ(row_text(2, 35, 11), "Directories");
          EXPECT_EQ(attr_at(2, 35), 0x0F);
          EXPECT_EQ(row_text(5, 5, 3), "001");
          EXPECT_EQ(row_text(6, 5, 42), "002  Acme Ltd                        acme ");
          EXPECT_EQ(row_text(5, 42, 35), (work_dir() + std::string(35, ' ')).substr(0, 35));
          EXPECT_EQ(attr_at(5, 4), 0x01);  // the bar on the first row
          EXPECT_EQ(attr_at(6, 5), 0x1B);
          EXPECT_EQ(row_text(13, 63, 15), "ENTER to Change");
          EXPECT_EQ(attr_at(13, 63), 0x0E);
          EXPECT_EQ(attr_at(13, 69), 0x1B);
        },
        "Esc"});
  EXPECT_EQ(terminal_.pending(), 0u);
}

TEST_F(ShowCompsTest, ADamagedListStopsWithItsErrorAndIsLeftAsItIs) {
  maint::reset_company_state();
  std::ofstream("COMPANY.DAT") << "not a list\n";
  std::string box;
  play({[&] {
          for (int r = 1; r <= 25; ++r) box += row_text(r, 1, 80);
        },
        "Enter"});
  EXPECT_NE(box.find("Program Stop"), std::string::npos);
  EXPECT_NE(box.find("'cannot open COMPANY.DAT: error 80 INVALID DATA"), std::string::npos);
  EXPECT_EQ(std::ifstream("COMPANY.DAT").get(), 'n');
}

// SET_COMP with the real pick list: the accounts browse shows the books of each choice.
TEST_F(ShowCompsTest, ChoosingBooksThroughThePickList) {
  ASSERT_EQ(data::open_books(), "");
  runtime::clear(ACC::FILE);
  ACC::ACCT_NUMBER = 1;
  ACC::ACCT_DESC = "Home phone";
  runtime::add(ACC::FILE);
  std::vector<std::string> seen;
  const auto accounts_browse = [&] {
    terminal_.script({[&] { seen.push_back(trim(row_text(11, 20, 20))); }, "Esc"});
    EXPECT_FALSE(runs_out_of_keys([] { runtime::call("SHOW_ACCTS"); }));
  };
  accounts_browse();
  // The pick list starts on the open books (row 1); Down and Enter choose Acme's.
  terminal_.script({"Down", "Enter", [&] { seen.push_back(trim(row_text(22, 3, 76))); }, "Esc"});
  EXPECT_FALSE(runs_out_of_keys([] { runtime::call("SET_COMP"); }));
  EXPECT_EQ(cwd(), acme_);
  accounts_browse();
  // Now the bar starts on Acme's entry, row 2; Up and Enter go home again.
  terminal_.script({"Up", "Enter", "Esc"});
  EXPECT_FALSE(runs_out_of_keys([] { runtime::call("SET_COMP"); }));
  EXPECT_EQ(cwd(), work_dir());
  accounts_browse();
  EXPECT_EQ(seen, (std::vector<std::string>{"Home phone", "The books of Acme Ltd are open",
                                            "Acme rent", "Home phone"}));
}

}  // namespace
}  // namespace company_test
