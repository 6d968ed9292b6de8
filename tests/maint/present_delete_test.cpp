// Deleting an account or a type that transactions use, in both styles: the present style's
// confirmation says how many use it ("Used by 2 transactions") and refuses the delete, saying
// to change or purge them first; one that none uses is deleted as ever. The legacy style asks
// "Press Enter to Delete" and deletes it whatever uses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dates.h"
#include "data/in_use.h"
#include "data/records.h"
#include "runtime/core/style.h"
#include "runtime/screen/note.h"
#include "tests/support/form_fixture.h"

namespace form_test {
namespace {

using Texts = std::vector<std::string>;
using runtime::Style;

class PresentDeleteTest : public FormTest {
 protected:
  void reset_program_state() override {
    FormTest::reset_program_state();
    add_type(1, "Cash");
    add_type(2, "Check");
    add_account(10, "Travel");
    add_account(30, "Meals");
    const int64_t day = data::day_number(1995, 1, 15);
    add_transaction({day, 1, 10, 1, 100, "Hotel"});
    add_transaction({day, 1, 10, 2, 200, "Taxi"});
  }
};

TEST_F(PresentDeleteTest, InUseIsSaidAndRefused) {
  struct {
    const char* what;
    const char* form;
    int64_t code;
    Style style;
    Texts looks;
    std::string file_after;  // the accounts or the types
    int request_after;
    int beeps;
  } const kCases[] = {
      {"an account two transactions use",
       "ACCTS_UPD",
       10,
       Style::kPresent,
       {"Used by 2 transactions @-", "used by 2: change or purge them first"},
       "10 Travel, 30 Meals",
       3,
       1},
      {"an account none uses",
       "ACCTS_UPD",
       30,
       Style::kPresent,
       {"Press Enter to Delete @-"},
       "10 Travel",
       0,
       0},
      {"a type two transactions use",
       "TYPES_UPD",
       1,
       Style::kPresent,
       {"Used by 2 transactions @-", "used by 2: change or purge them first"},
       "1 Cash, 2 Check",
       3,
       1},
      {"the legacy style deletes an account in use",
       "ACCTS_UPD",
       10,
       Style::kLegacy,
       {"Press Enter to Delete @-"},
       "30 Meals",
       0,
       0},
      {"the legacy style deletes a type in use",
       "TYPES_UPD",
       1,
       Style::kLegacy,
       {"Press Enter to Delete @-"},
       "2 Check",
       0,
       0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    runtime::set_style(c.style);
    terminal_.clear_script();
    terminal_.clear_beeps();
    const bool account = std::string(c.form) == "ACCTS_UPD";
    if (account) {
      read_account(c.code);
    } else {
      read_type(c.code);
    }
    Texts seen;
    // The form's message line, or the note over it while one is shown.
    auto look_now = [&seen, this] {
      const std::string note = runtime::note_text();
      seen.push_back(note.empty() ? look() : note);
    };
    // The confirmation, Enter, and (when it was refused) the confirmation again and Esc.
    std::vector<testing_support::Step> keys;
    keys.emplace_back(look_now);
    keys.emplace_back("Enter");
    if (c.request_after != 0) {
      keys.emplace_back(look_now);
      keys.emplace_back("Esc");
    }
    EXPECT_TRUE(play_steps(c.form, 3, keys));
    EXPECT_EQ(seen, c.looks);
    EXPECT_EQ(account ? accounts() : types(), c.file_after);
    EXPECT_EQ(WRK::REQUEST, c.request_after);
    EXPECT_EQ(terminal_.beeps().size(), static_cast<size_t>(c.beeps));
    EXPECT_EQ(transactions(), "1/15/95 t1 a10 r1 1.00 Hotel, 1/15/95 t1 a10 r2 2.00 Taxi");
  }
}

TEST_F(PresentDeleteTest, TheCountsComeFromTheBooks) {
  EXPECT_EQ(data::transactions_using_account(10), 2);
  EXPECT_EQ(data::transactions_using_account(30), 0);
  EXPECT_EQ(data::transactions_using_type(1), 2);
  EXPECT_EQ(data::transactions_using_type(2), 0);
  // Counting moves nothing of the file's own handle: its buffer and current record stay.
  read_transaction({data::day_number(1995, 1, 15), 1, 10, 2, 0, ""});
  const int64_t current = runtime::pointer(TRA::FILE);
  EXPECT_EQ(data::transactions_using_account(10), 2);
  EXPECT_EQ(runtime::pointer(TRA::FILE), current);
  EXPECT_EQ(TRA::DESC.trimmed(), "Taxi");
}

}  // namespace
}  // namespace form_test
