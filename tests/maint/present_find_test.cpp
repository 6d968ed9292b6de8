// F3 in the tables of the present style: "Find:" on the message line, the bar moved to the next
// record in the table's order that holds the text (by payee, reference, amount, account number,
// the account's or the type's description; letters in any case), round once from the bar, the
// page kept when the record is on it; F3 again right after a find finds the next; not found says
// so and leaves the bar; a character typed right after a find asks anew with it; one Esc gives
// up. In the legacy style F3 beeps and does nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/find.h"
#include "data/records.h"
#include "model/keys.h"
#include "runtime/core/style.h"
#include "runtime/screen/note.h"
#include "tests/support/browse_fixture.h"

namespace browse_test {
namespace {

using testing_support::Step;
using Looks = std::vector<std::string>;

class PresentFindTest : public BrowseTest {
 protected:
  void reset_program_state() override {
    BrowseTest::reset_program_state();
    runtime::set_style(runtime::Style::kPresent);
  }
  // The look of the table and the note on its message line.
  Step seen() {
    return [this] {
      const std::string note = runtime::note_text();
      looks_.push_back(look() + (note.empty() ? "" : " | " + note));
    };
  }
  // The books' accounts and types, whose descriptions a find looks in.
  void make_accounts_and_types() {
    runtime::create(ACC::FILE);
    runtime::clear(ACC::FILE);
    ACC::ACCT_NUMBER.set_scaled(100);
    ACC::ACCT_DESC = "Rental Cars";
    runtime::add(ACC::FILE);
    runtime::create(TYP::FILE);
    runtime::clear(TYP::FILE);
    TYP::KEY.set_scaled(1);
    TYP::DESCRIPTION = "Amex Card";
    runtime::add(TYP::FILE);
    ASSERT_EQ(runtime::errorcode(), 0);
  }
};

TEST_F(PresentFindTest, F3FindsTheNextRecordThatHoldsTheText) {
  // Transaction n: reference n, amount n.34, payee "Payee n", account 100, type 1.
  struct {
    const char* what;
    std::vector<Step> keys;
    Looks looks;
  } const kCases[] = {
      {"a payee on the page: the bar moves, the page stays",
       {"F3", "PAYEE 3", "Enter", "?"},
       {"1-10 @3 | \"PAYEE 3\" found: F3 finds the next"}},
      {"F3 again: the next one, past the page, and on it",
       {"F3", "ayee 1", "Enter", "?", "F3", "?", "F3", "?"},
       {"1-10 @10 | \"ayee 1\" found: F3 finds the next",
        "11-20 @1 | \"ayee 1\" found: F3 finds the next",
        "11-20 @2 | \"ayee 1\" found: F3 finds the next"}},
      {"the one record that holds it: found again from the top",
       {"F3", "payee 3", "Enter", "F3", "?"},
       {"3-12 @1 | \"payee 3\" found from the top: F3 finds the next"}},
      {"a payee past the page: the page starts with it",
       {"F3", "payee 12", "Enter", "?"},
       {"12-21 @1 | \"payee 12\" found: F3 finds the next"}},
      {"an amount", {"F3", "7.34", "Enter", "?"}, {"1-10 @7 | \"7.34\" found: F3 finds the next"}},
      {"a reference as the table shows it (fewer than a page after it: the last page)",
       {"F3", "00019", "Enter", "?"},
       {"16-25 @4 | \"00019\" found: F3 finds the next"}},
      {"not found: said so, the bar stays",
       {"Down", "F3", "Staples", "Enter", "?"},
       {"1-10 @2 | \"Staples\" is in no record"}},
      {"one Esc gives up whatever was typed, and the next F3 asks again",
       {"F3", "payee 5", "Esc", "?", "F3", "Enter", "?"},
       {"1-10 @1", "1-10 @1"}},
      {"a character typed right after a find asks anew, the character its first",
       {"F3", "payee 3", "Enter", "7", ".34", "Enter", "?"},
       {"1-10 @7 | \"7.34\" found: F3 finds the next"}},
      {"a letter the PC set lacks goes into the text as its search letter (Ā as a)",
       {"F3", "P", keys::lacked_key(0x100), "yee 4", "Enter", "?"},
       {"1-10 @4 | \"Payee 4\" found: F3 finds the next"}},
      {"from the last record round to the first",
       {"Ctrl-PgDn", "F3", "payee 1", "Enter", "?"},
       {"1-10 @1 | \"payee 1\" found from the top: F3 finds the next"}},
      {"another key between two F3s: the second asks again, the text offered",
       {"F3", "payee 2", "Enter", "Down", "F3", "?", "Enter", "?"},
       {"1-10 @-", "16-25 @5 | \"payee 2\" found: F3 finds the next"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    terminal_.clear_script();
    terminal_.clear_beeps();
    make(kTransWide, 25);
    std::vector<Step> keys;
    for (const Step& k : c.keys) {
      const std::string* name = std::get_if<std::string>(&k.action);
      keys.push_back(name != nullptr && *name == "?" ? seen() : k);
    }
    EXPECT_FALSE(play(kTransWide, keys));
    EXPECT_EQ(looks(), c.looks);
    EXPECT_TRUE(terminal_.beeps().empty());
    EXPECT_TRUE(form_calls().empty());
  }
}

TEST_F(PresentFindTest, ATransactionIsFoundByItsAccountsAndTypesDescriptions) {
  make_accounts_and_types();
  make(kTransWide, 3);
  EXPECT_FALSE(play(kTransWide, {"F3", "rental", "Enter", seen(), "F3", seen(), "F3", seen(),
                                 "Home", "F3", "AMEX", "Enter", seen()}));
  EXPECT_EQ(looks(),
            (Looks{"1-3 _ _ _ _ _ _ _ @2 | \"rental\" found: F3 finds the next",
                   "1-3 _ _ _ _ _ _ _ @3 | \"rental\" found: F3 finds the next",
                   "1-3 _ _ _ _ _ _ _ @1 | \"rental\" found from the top: F3 finds the next",
                   "1-3 _ _ _ _ _ _ _ @2 | \"AMEX\" found: F3 finds the next"}));
}

TEST_F(PresentFindTest, TheAccountAndTypeTablesFindToo) {
  for (const TableInfo* t : {&kAccts, &kTypes}) {
    SCOPED_TRACE(t->procedure);
    reset_program_state();
    terminal_.clear_script();
    make(*t, 7);
    EXPECT_FALSE(play(*t, {"F3", " 6", "Enter", seen()}));
    EXPECT_EQ(looks().size(), 1u);
    EXPECT_EQ(looks()[0].substr(0, 3), "1-7");
    EXPECT_NE(looks()[0].find("@6 | \"6\" found"), std::string::npos) << looks()[0];
  }
}

// On the accounts table's narrower message line (48 columns) a find's note is made to fit: the
// text shortened with "..." and "F3 next" in place of "F3 finds the next".
TEST_F(PresentFindTest, TheNoteFitsANarrowMessageLine) {
  make(kAccts, 7);
  ACC::ACCT_NUMBER.set_scaled(99999);
  ACC::ACCT_DESC = "Last Account ZZZZZZZ";  // as long as a description can be
  runtime::add(ACC::FILE);
  ASSERT_EQ(runtime::errorcode(), 0);
  const std::string text = "Last Account ZZZZZZZ";
  EXPECT_FALSE(play(kAccts, {"F3", text, "Enter", seen(), "F3", seen(), "Home", "F3",
                             std::string(30, 'q'), "Enter", seen()}));
  const Looks looks = this->looks();
  ASSERT_EQ(looks.size(), 3u);
  auto note = [](const std::string& look) { return look.substr(look.find(" | ") + 3); };
  EXPECT_EQ(note(looks[0]), "\"" + text + "\" found: F3 finds the next");  // 47
  EXPECT_EQ(note(looks[1]), "\"Last Account ZZ...\" found from the top: F3 next");
  EXPECT_EQ(note(looks[2]), "\"" + std::string(30, 'q') + "\" is in no record");  // 48: it fits
}

// The same keys in the legacy style: F3 is a key the table does not know, and beeps.
TEST_F(PresentFindTest, TheLegacyStyleBeeps) {
  runtime::set_style(runtime::Style::kLegacy);
  make(kTrans, 25);
  EXPECT_FALSE(play(kTrans, {"F3", "payee 3", "Enter", "?"}));
  EXPECT_EQ(looks(), (Looks{"1-10 @1"}));
  EXPECT_EQ(terminal_.beeps().size(), 1u);
  // The typed characters did nothing, and Enter opened the change form of record 1.
  EXPECT_EQ(form_calls(), (std::vector<std::string>{"chg 1"}));
}

TEST(Needle, WhatHoldsTheText) {
  struct {
    const char* needle;
    const char* text;  // CP437
    int64_t number;
    int64_t cents;
    bool in_text, in_number, in_amount;
  } const kCases[] = {
      {"hilton", "Hilton Chicago", 0, 0, true, false, false},
      {"CAF\x90", "Caf\x82 Noir", 0, 0, true, false, false},  // É finds é
      {"189.00", "", 0, 18900, false, false, true},
      {"1,234", "", 0, 123456, false, false, true},
      {"1234.5", "", 0, 123456, false, false, true},
      {"100", "", 100, 0, false, true, false},
      {"00100", "", 100, 0, false, true, false},
      {"-2.50", "", 0, -250, false, false, true},
      {"x", "", 100, 100, false, false, false},
      {"  ", "anything", 1, 1, false, false, false},  // an empty needle holds nothing
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.needle);
    const data::Needle n(c.needle);
    EXPECT_EQ(n.in_text(c.text), c.in_text);
    EXPECT_EQ(n.in_number(c.number, 5), c.in_number);
    EXPECT_EQ(n.in_amount(c.cents), c.in_amount);
  }
}

}  // namespace
}  // namespace browse_test
