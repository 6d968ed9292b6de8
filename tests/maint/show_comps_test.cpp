// SHOW_COMPS and its form driven by the key script: entries added, changed and deleted through
// the browse table, the refusals of the form (code, blank name or directory, a directory that
// cannot be used or created), the question before a directory is created, the table's rows, a
// damaged list, and the list offered as a pick list by SET_COMP, after which every browse table
// works on the chosen books.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/books.h"
#include "data/companies.h"
#include "data/records.h"
#include "maint/companies.h"
#include "runtime/core/program.h"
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

  // A step that records the form's message line, trimmed.
  testing_support::Step look(std::vector<std::string>* seen) {
    return [this, seen] { seen->push_back(trim(row_text(15, 26, 30))); };
  }

  static std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
  }

  std::string acme_, home_entry_;
};

TEST_F(ShowCompsTest, AddChangeAndDeleteEntries) {
  struct {
    const char* what;
    Steps keys;  // in the table; "?" steps are added by the looks
    std::vector<std::string> entries_after;
  } const kCases[] = {
      {"add, the directory there",
       {"Ins", "3", "Enter", "Home office", "Enter", "acme/../acme", "Enter", "Esc"},
       {"", "2 Acme Ltd|acme", "3 Home office|acme/../acme"}},
      {"change the name, code and directory kept",
       {"Down", "Enter", "Enter", "Acme Group", "Enter", "Enter", "Esc"},
       {"", "2 Acme Group|acme"}},
      {"change the code", {"Down", "Enter", "9", "Ctrl-Enter", "Esc"}, {"", "9 Acme Ltd|acme"}},
      {"delete", {"Down", "Del", "Enter", "Esc"}, {""}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    play(c.keys);
    std::vector<std::string> want = c.entries_after;
    want[0] = home_entry_;
    EXPECT_EQ(entries(), want);
    // Whatever became of the entry, its directory and its books are where they were.
    EXPECT_TRUE(fs::exists(acme_ + "/ACCOUNTS.DAT"));
  }
}

TEST_F(ShowCompsTest, RefusalsOfTheForm) {
  struct {
    const char* what;
    Steps keys;  // typed into a new entry's form after Ins; Ctrl-Esc then leaves it
    std::vector<std::string> messages;  // on the message line where the refusal came
  } const kCases[] = {
      {"code 0", {"Enter"}, {"Record will be Added"}},
      {"code of another entry", {"2", "Enter"}, {"CREATES DUPLICATE KEY"}},
      {"blank name", {"3", "Enter", "Enter"}, {"Record will be Added"}},
      {"blank directory", {"3", "Enter", "X", "Enter", "Enter"}, {"Record will be Added"}},
      {"a file", {"3", "Enter", "X", "Enter", "plain.txt", "Enter"}, {"NOT A DIRECTORY"}},
      {"under a file",
       {"3", "Enter", "X", "Enter", "plain.txt/books", "Enter"},
       {"DIRECTORY CANNOT BE ENTERED"}},
      {"not created: the user goes back",
       {"3", "Enter", "X", "Enter", "beta", "Enter", "Esc"},
       {"DIRECTORY DOES NOT EXIST"}},
      {"cannot be created",
       {"3", "Enter", "X", "Enter", "/proc/vnx-books", "Enter", "Enter"},
       {"DIRECTORY CANNOT BE CREATED"}},
      {"a URI libpq cannot read",
       {"3", "Enter", "X", "Enter", "postgresql://clerk@[::1/books", "Enter"},
       {"URI CANNOT BE READ"}},
      {"a URI with a password",
       {"3", "Enter", "X", "Enter", "postgresql://clerk:s3cret@db/books", "Enter"},
       {"URI HOLDS A PASSWORD"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    std::ofstream(work_dir() + "/plain.txt") << "a file\n";
    terminal_.clear_beeps();
    std::vector<std::string> seen;
    Steps keys = {"Ins"};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    keys.push_back(look(&seen));
    keys.push_back("Ctrl-Esc");
    keys.push_back("Esc");
    play(keys);
    EXPECT_EQ(seen, c.messages);
    EXPECT_EQ(terminal_.beeps().size(), 1u);
    EXPECT_EQ(entries(), (std::vector<std::string>{home_entry_, "2 Acme Ltd|acme"}));
    EXPECT_FALSE(fs::exists(work_dir() + "/beta"));
  }
}

// An entry may name books on a server by a URI (the server is not asked yet). One with a
// password is refused, and the password goes from the field at once: it is neither kept nor
// shown, and Enter then takes the URI without it.
TEST_F(ShowCompsTest, AUriMayStandForTheDirectoryWithoutAPassword) {
  const struct {
    const char* typed;
    const char* kept;
  } kCases[] = {
      {"postgresql://clerk@db.example.com:5433/books",
       "postgresql://clerk@db.example.com:5433/books"},
      {"postgres://db/books?sslmode=require", "postgres://db/books?sslmode=require"},
      {"postgresql://clerk:s3cret@db/books", "postgresql://clerk@db/books"},
      {"postgresql://clerk@db/books?password=s3cret&sslmode=require",
       "postgresql://clerk@db/books?sslmode=require"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    reset_program_state();
    terminal_.clear_beeps();
    std::vector<std::string> seen;
    std::string screen_after;
    const bool has_password = std::string(c.typed).find("s3cret") != std::string::npos;
    Steps keys = {"Ins", "3", "Enter", "Server books", "Enter", c.typed, "Enter"};
    if (has_password) {
      keys.push_back(look(&seen));
      keys.push_back([&] {
        for (int r = 1; r <= 25; ++r) screen_after += row_text(r, 1, 80);
      });
      keys.push_back("Enter");
    }
    keys.push_back("Esc");
    play(keys);
    EXPECT_EQ(seen, has_password ? std::vector<std::string>{"URI HOLDS A PASSWORD"}
                                 : std::vector<std::string>{});
    EXPECT_EQ(screen_after.find("s3cret"), std::string::npos) << "the password is shown no more";
    EXPECT_EQ(entries(), (std::vector<std::string>{home_entry_, "2 Acme Ltd|acme",
                                                   "3 Server books|" + std::string(c.kept)}));
    EXPECT_FALSE(fs::exists(work_dir() + "/postgresql:")) << "no directory made for a URI";
  }
}

// An entry written into the list from outside may hold a URI with a password. The table, the
// form and the pick list of SET_COMP show it with the password masked, and SET_COMP's refusal
// names it so; nothing on the screen holds the password, and the entry stays as it is stored.
// A directory, or a URI without a password, shows as stored.
TEST_F(ShowCompsTest, APasswordInAnEntryIsShownMasked) {
  const struct {
    const char* stored;
    const char* shown;
  } kCases[] = {
      {"postgresql://clerk:s3cret@db/books", "postgresql://clerk:***@db/books"},
      {"postgresql://db/books?sslmode=require&password=s3cret",
       "postgresql://db/books?sslmode=require&password=***"},
      {"  postgresql://clerk:s3cret@db/books", "  postgresql://clerk:***@db/books"},
      {"postgresql://clerk@db/books", "postgresql://clerk@db/books"},
      {"acme/s3cret:x@y", "acme/s3cret:x@y"},  // a directory, whatever its name
  };
  const auto pad = [](std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stored);
    reset_program_state();
    ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
    add_entry(3, "Server books", c.stored);
    std::vector<std::string> screens(3);  // the table, the form, SET_COMP's outcome
    std::string table_cell, form_field, pick_cell, detail;
    const auto whole = [this](std::string* out) {
      return [this, out] {
        for (int r = 1; r <= 25; ++r) *out += row_text(r, 1, 80);
      };
    };
    play({whole(&screens[0]), [&] { table_cell = row_text(7, 42, 35); }, "Down", "Down", "Enter",
          whole(&screens[1]), [&] { form_field = row_text(21, 16, 64); }, "Ctrl-Esc", "Esc"});
    terminal_.script({"Down", "Down", [&] { pick_cell = row_text(7, 42, 35); }, "Enter",
                      whole(&screens[2]),
                      [&] {
                        for (int r = 21; r <= 23; ++r) detail += trim(row_text(r, 3, 76)) + " ";
                      },
                      "Esc"});
    EXPECT_FALSE(runs_out_of_keys([] { runtime::call("SET_COMP"); }));
    EXPECT_EQ(table_cell, pad(c.shown, 35));
    EXPECT_EQ(pick_cell, pad(c.shown, 35));
    EXPECT_EQ(form_field, pad(c.shown, 64));
    if (std::string(c.shown).find("s3cret") == std::string::npos) {
      for (const std::string& screen : screens) EXPECT_EQ(screen.find("s3cret"), std::string::npos);
    }
    if (std::string(c.shown).find("***") != std::string::npos) {
      EXPECT_TRUE(detail.starts_with(trim(c.shown) + ": the URI holds a password")) << detail;
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{home_entry_, "2 Acme Ltd|acme",
                                                   "3 Server books|" + std::string(c.stored)}));
  }
}

// The masked entry in the form: its directory is refused as one that holds a password and the
// field then holds the URI without it, which the user may write; a delete goes through.
TEST_F(ShowCompsTest, AMaskedEntryIsWrittenOnlyWithoutItsPassword) {
  const struct {
    const char* what;
    Steps keys;                              // on the entry's row of the table
    Steps after;                             // after the refusal, when there is one
    std::vector<std::string> entries_after;  // after the home entry and Acme's
  } kCases[] = {
      {"change: refused, then written without the password",
       {"Enter", "Ctrl-Enter"},
       {"Ctrl-Enter", "Esc"},
       {"3 Server books|postgresql://clerk@db/books"}},
      {"change left after the refusal",
       {"Enter", "Ctrl-Enter"},
       {"Ctrl-Esc", "Esc"},
       {"3 Server books|postgresql://clerk:s3cret@db/books"}},
      {"change of the name only: refused alike",
       {"Enter", "Enter", "Server books old", "Enter", "Enter"},
       {"Ctrl-Enter", "Esc"},
       {"3 Server books old|postgresql://clerk@db/books"}},
      {"delete", {"Del", "Enter", "Esc"}, {}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    add_entry(3, "Server books", "postgresql://clerk:s3cret@db/books");
    std::vector<std::string> seen;
    std::string field;
    Steps keys = {"Down", "Down"};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    if (!c.after.empty()) {
      keys.push_back(look(&seen));
      keys.push_back([&] { field = row_text(21, 16, 64); });
      keys.insert(keys.end(), c.after.begin(), c.after.end());
    }
    play(keys);
    if (!c.after.empty()) {
      EXPECT_EQ(seen, std::vector<std::string>{"URI HOLDS A PASSWORD"});
      EXPECT_EQ(trim(field), "postgresql://clerk@db/books");
    }
    std::vector<std::string> want = {home_entry_, "2 Acme Ltd|acme"};
    want.insert(want.end(), c.entries_after.begin(), c.entries_after.end());
    EXPECT_EQ(entries(), want);
  }
}

TEST_F(ShowCompsTest, AMissingDirectoryIsCreatedWhenTheUserSaysSo) {
  std::vector<std::string> question;
  play({"Ins", "3", "Enter", "Beta Co", "Enter", "beta/books", "Enter",
        [&] {
          question.push_back(row_text(10, 33, 16));
          question.push_back(trim(row_text(13, 8, 66)));
          question.push_back(row_text(15, 8, 18));
        },
        "x", "Enter", "Esc"});
  EXPECT_EQ(question, (std::vector<std::string>{"Create Directory", work_dir() + "/beta/books",
                                                "ENTER to Create it"}));
  EXPECT_EQ(terminal_.beeps().size(), 1u);  // the "x"
  EXPECT_TRUE(fs::is_directory(work_dir() + "/beta/books"));
  EXPECT_EQ(entries(),
            (std::vector<std::string>{home_entry_, "2 Acme Ltd|acme", "3 Beta Co|beta/books"}));
}

// The list holds what the user typed, in the screen's characters; the file system names the
// directory in UTF-8, and that is the directory created, shown and entered.
TEST_F(ShowCompsTest, ADirectoryWithAccentsIsTheOneTheUserTyped) {
  std::string question;
  play({"Ins", "3", "Enter", "Café", "Enter", "café/books", "Enter",
        [&] { question = row_utf8(13, 8, 66); }, "Enter", "Esc"});
  EXPECT_EQ(question.substr(0, question.find_last_not_of(' ') + 1), work_dir() + "/café/books");
  ASSERT_TRUE(fs::is_directory(work_dir() + "/café/books"));

  std::string open_line;
  terminal_.script({"Down", "Down", "Enter", [&] { open_line = row_utf8(19, 17, 62); }, "Esc"});
  EXPECT_FALSE(runs_out_of_keys([] { runtime::call("SET_COMP"); }));
  EXPECT_EQ(books_dir(), work_dir() + "/café/books");
  EXPECT_EQ(open_line.substr(0, open_line.find_last_not_of(' ') + 1), books_dir());
}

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
  ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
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
  terminal_.script({"Down", "Enter", [&] { seen.push_back(trim(row_text(20, 3, 76))); }, "Esc"});
  EXPECT_FALSE(runs_out_of_keys([] { runtime::call("SET_COMP"); }));
  EXPECT_EQ(books_dir(), acme_);
  accounts_browse();
  // Now the bar starts on Acme's entry, row 2; Up and Enter go home again.
  terminal_.script({"Up", "Enter", "Esc"});
  EXPECT_FALSE(runs_out_of_keys([] { runtime::call("SET_COMP"); }));
  EXPECT_EQ(books_dir(), work_dir());
  accounts_browse();
  EXPECT_EQ(seen, (std::vector<std::string>{"Home phone", "The books of Acme Ltd are open",
                                            "Acme rent", "Home phone"}));
}

}  // namespace
}  // namespace company_test
