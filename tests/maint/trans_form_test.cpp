// The transaction form driven by the key script: the date range, the descriptions of the type
// and the account, the pick lists for codes that do not exist (with stand-ins for the browse
// tables), the duplicate probe on the reference, changes in place and the delete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/procedures.h"
#include "data/date_window.h"
#include "data/dates.h"
#include "data/records.h"
#include "model/cp437.h"
#include "runtime/files/keyed_file.h"
#include "tests/support/form_fixture.h"

namespace form_test {
namespace {

using Texts = std::vector<std::string>;

// Amounts are whole hundredths, so 1234 is listed as 12.34. Hotel and Paper share their date and
// reference and differ in type and account, so a change of Paper to type 1 and account 10 runs
// into Hotel's key.
const Transaction kHotel{data::day_number(1995, 1, 15), 1, 10, 100, 1234, "Hotel"};
const Transaction kPaper{data::day_number(1995, 1, 15), 2, 20, 100, 5000, "Paper"};
// Lunch has Hotel's type, account and reference and differs from it in the date. Typing 01/15/95
// over its date is therefore enough to make a duplicate.
const Transaction kLunch{data::day_number(1995, 2, 1), 1, 10, 100, 500, "Lunch"};
// Its type and account do not exist (deleted after it was entered).
const Transaction kOrphan{data::day_number(1995, 3, 1), 9, 99, 7, 100, "Orphan"};

// The four records above as transactions() lists them, in order of date and then type. A case that
// expects this text expects that the form wrote nothing.
constexpr const char* kFile =
    "1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t2 a20 r100 50.00 Paper, "
    "2/01/95 t1 a10 r100 5.00 Lunch, 3/01/95 t9 a99 r7 1.00 Orphan";

// Each reset gives the same small books. The codes have gaps on purpose: types 1, 2 and 5 and
// accounts 10, 20 and 30 let a typed 3 stand for a missing type whose next one is 5, and a typed
// 25 for a missing account followed by 30. New codes added here would shift the expected picks.
class TransFormTest : public FormTest {
 protected:
  // Besides the fixture, the table-driven tests call this before each case, so that a transaction
  // written or deleted by one case is not there in the next.
  void reset_program_state() override {
    FormTest::reset_program_state();
    enter_fake_pick_lists();
    add_type(1, "Cash");
    add_type(2, "Check");
    add_type(5, "Card");
    add_account(10, "Travel");
    add_account(20, "Office");
    add_account(30, "Meals");
    for (const Transaction& t : {kHotel, kPaper, kLunch, kOrphan}) add_transaction(t);
    // The cases that add a transaction expect both descriptions blank at the start, "[|]", so no
    // type or account may be left in the record fields by the setup.
    runtime::clear(TYP::FILE);
    runtime::clear(ACC::FILE);
    runtime::clear(TRA::FILE);  // as the browse table clears it for an add
  }
};

TEST_F(TransFormTest, Dialogues) {
  struct {
    const char* what;
    int request;
    const Transaction* record;      // the transaction under the bar for a change or a delete
    std::vector<std::string> keys;  // "?" looks at the form
    int request_after;
    std::string file_after;
    Texts looks = {};
    Texts picks = {};
    int beeps = 0;
  } const kCases[] = {
      // clang-format off
      {"a new transaction's blank date is refused",
       1, nullptr, {"Enter", "?", "Ctrl-Esc"},
       1, kFile, {"Record will be Added @2 [|]"}, {}, 1},
      {"1 January 1989 is accepted",
       1, nullptr, {"01/01/89", "?", "Ctrl-Esc"},
       1, kFile, {"Record will be Added @3 [|]"}},
      {"31 December 1999 is accepted",
       1, nullptr, {"12/31/99", "?", "Ctrl-Esc"},
       1, kFile, {"Record will be Added @3 [|]"}},
      {"31 December 1988 is refused",
       1, nullptr, {"12/31/88", "?", "Esc"},
       1, kFile, {"Record will be Added @2 [|]"}, {}, 1},
      {"an existing type shows its description and the cursor moves on",
       1, nullptr, {"01/15/95", "2", "Enter", "?", "Ctrl-Esc"},
       1, kFile, {"Record will be Added @4 [Check|]"}},
      {"a missing type opens the pick list at that code; choosing fills the field",
       1, nullptr, {"01/15/95", "3", "Enter", "Enter", "?", "Ctrl-Esc"},
       1, kFile, {"Record will be Added @4 [Card|]"}, {"SHOW_TYPES at 3 (4) -> 5 chosen"}},
      {"another record chosen further down the pick list",
       1, nullptr, {"01/15/95", "0", "Enter", "Down", "Enter", "?", "Ctrl-Esc"},
       1, kFile, {"Record will be Added @4 [Check|]"}, {"SHOW_TYPES at 0 (4) -> 2 chosen"}},
      {"the pick list left without a choice: its code in the field, the cursor back on it",
       1, nullptr, {"01/15/95", "3", "Enter", "Esc", "?", "Ctrl-Esc"},
       1, kFile, {"Record will be Added @3 [Card|]"}, {"SHOW_TYPES at 3 (4) -> left on 5"}},
      // A deliberate departure from going on: left without a choice, the list leaves in the
      // field the code of the record it read last, one the user neither typed nor chose, so a
      // Ctrl-Enter pass stops on that field and writes nothing, instead of passing on to the
      // commit with it.
      {"Ctrl-Enter, the pick list left without a choice: the pass ends on the field, unwritten",
       1, nullptr, {"01/15/95", "3", "Ctrl-Enter", "Esc", "?", "Ctrl-Esc"},
       1, kFile, {"Record will be Added @3 [Card|]"}, {"SHOW_TYPES at 3 (4) -> left on 5"}},
      {"the same from the date field with no type typed: nothing written with the code left",
       1, nullptr, {"01/15/95", "Up", "Ctrl-Enter", "Esc", "?", "Ctrl-Esc"},
       1, kFile, {"Record will be Added @3 [Cash|]"}, {"SHOW_TYPES at 0 (4) -> left on 1"}},
      {"... and Ctrl-Enter again on the completed field goes on and writes",
       1, nullptr, {"01/15/95", "3", "Ctrl-Enter", "Esc", "Ctrl-Enter", "Enter"},
       0, "1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t2 a20 r100 50.00 Paper, "
          "1/15/95 t5 a10 r0 0.00 , 2/01/95 t1 a10 r100 5.00 Lunch, 3/01/95 t9 a99 r7 1.00 Orphan",
       {}, {"SHOW_TYPES at 3 (4) -> left on 5", "SHOW_ACCTS at 0 (4) -> 10 chosen"}},
      {"a missing account opens its pick list",
       1, nullptr, {"01/15/95", "1", "Enter", "25", "Enter", "Enter", "?", "Ctrl-Esc"},
       1, kFile, {"Record will be Added @5 [Cash|Meals]"}, {"SHOW_ACCTS at 25 (4) -> 30 chosen"}},
      {"Ctrl-Enter on the date checks every field in one pass and writes",
       1, nullptr, {"1/15/95", "Ctrl-Enter", "Enter", "Enter"},
       0, "1/15/95 t1 a10 r0 0.00 , 1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t2 a20 r100 50.00 "
          "Paper, 2/01/95 t1 a10 r100 5.00 Lunch, 3/01/95 t9 a99 r7 1.00 Orphan",
       {}, {"SHOW_TYPES at 0 (4) -> 1 chosen", "SHOW_ACCTS at 0 (4) -> 10 chosen"}},
      {"a whole new transaction with Enter on every field",
       1, nullptr, {"01/15/95", "2", "Enter", "30", "Enter", "300", "Enter", "1234.56", "Enter",
                    "?", "Taxi", "Enter"},
       0, "1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t2 a20 r100 50.00 Paper, "
          "1/15/95 t2 a30 r300 1,234.56 Taxi, 2/01/95 t1 a10 r100 5.00 Lunch, "
          "3/01/95 t9 a99 r7 1.00 Orphan",
       {"Record will be Added @7 [Check|Meals]"}},
      {"a pick list during a change: the change request is kept aside and written with",
       2, &kHotel, {"Enter", "4", "Enter", "Enter", "?", "Ctrl-Enter"},
       0, "1/15/95 t2 a20 r100 50.00 Paper, 1/15/95 t5 a10 r100 12.34 Hotel, "
          "2/01/95 t1 a10 r100 5.00 Lunch, 3/01/95 t9 a99 r7 1.00 Orphan",
       {"Record will be Changed @4 [Card|Travel]"}, {"SHOW_TYPES at 4 (4) -> 5 chosen"}},
      {"changing only the amount",
       2, &kHotel, {"Enter", "Enter", "Enter", "Enter", "99.5", "Enter", "Enter"},
       0, "1/15/95 t1 a10 r100 99.50 Hotel, 1/15/95 t2 a20 r100 50.00 Paper, "
          "2/01/95 t1 a10 r100 5.00 Lunch, 3/01/95 t9 a99 r7 1.00 Orphan"},
      {"type and account changed to another transaction's: refused on the reference",
       2, &kPaper, {"Enter", "1", "Enter", "10", "Enter", "?", "Enter", "?", "101", "Enter", "?",
                    "Enter", "Enter"},
       0, "1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t1 a10 r101 50.00 Paper, "
          "2/01/95 t1 a10 r100 5.00 Lunch, 3/01/95 t9 a99 r7 1.00 Orphan",
       {"Record will be Changed @5 [Cash|Travel]", "CREATES DUPLICATE KEY @5 [Cash|Travel]",
        "Record will be Changed @6 [Cash|Travel]"}, {}, 1},
      {"a date changed to another transaction's: refused at Ctrl-Enter on the reference",
       2, &kLunch, {"01/15/95", "Ctrl-Enter", "?", "Ctrl-Esc"},
       2, kFile, {"CREATES DUPLICATE KEY @5 [Cash|Travel]"}, {}, 1},
      {"a transaction whose type and account are gone shows blank descriptions",
       2, &kOrphan, {"?", "Ctrl-Esc"},
       2, kFile, {"Record will be Changed @2 [|]"}},
      {"a transaction deleted",
       3, &kHotel, {"?", "Enter"},
       0, "1/15/95 t2 a20 r100 50.00 Paper, 2/01/95 t1 a10 r100 5.00 Lunch, "
          "3/01/95 t9 a99 r7 1.00 Orphan",
       {"Press Enter to Delete @- [Cash|Travel]"}},
      {"a delete abandoned",
       3, &kHotel, {"Esc"},
       3, kFile},
      // clang-format on
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    terminal_.clear_script();
    terminal_.clear_beeps();
    if (c.record != nullptr) read_transaction(*c.record);
    EXPECT_TRUE(play("TRANS_UPD", c.request, c.keys)) << "the form still waits";
    EXPECT_EQ(terminal_.pending(), 0u) << "the form returned before the last key";
    EXPECT_EQ(WRK::REQUEST, c.request_after);
    EXPECT_EQ(transactions(), c.file_after);
    EXPECT_EQ(looks_, c.looks);
    EXPECT_EQ(picks(), c.picks);
    EXPECT_EQ(terminal_.beeps().size(), static_cast<size_t>(c.beeps));
  }
}

// The same form with the real browse tables as its pick lists.
class TransFormPickListTest : public TransFormTest {
 protected:
  void reset_program_state() override {
    TransFormTest::reset_program_state();
    app::register_procedures();  // the real SHOW_TYPES and SHOW_ACCTS over the stand-ins
  }
};

TEST_F(TransFormPickListTest, BrowseTablesAsPickLists) {
  // The record under the bar of a table (highlighted blue on black), by the screen columns of
  // its code and description.
  auto bar = [this](const char* table, int first_row, int code_col, int code_width, int desc_col) {
    // The step runs long after bar() has returned, while the form is being played, so it takes
    // copies of the arguments and not references to them.
    return [=, this] {
      for (int r = first_row; r < first_row + 10; ++r)
        if (attr_at(r, code_col) == 0x01) {
          // Six cells of the description are taken, blanks included, which is why the expected
          // text is "Card  " with two blanks while "Travel" fills all six.
          looks_.push_back(std::string(table) + " " + row_text(r, code_col, code_width) + " " +
                           row_text(r, desc_col, 6));
          return;
        }
      // Recorded as a look, so that a table without a bar fails the comparison of the looks with a
      // readable text.
      looks_.push_back(std::string(table) + " no bar");
    };
  };
  const auto types_bar = bar("TYPES", 14, 45, 2, 48);
  const auto accounts_bar = bar("ACCOUNTS", 11, 12, 5, 20);
  struct {
    const char* what;
    std::vector<testing_support::Step> keys;
    int request_after;
    std::string file_after;
    // In the last case type 7 is beyond the last one, so the bar stands on 5 and Up moves to 2;
    // the account's table opens on 10 and Down moves to 20. The record written is t2 a20 r0, which
    // differs from Paper only by its reference and so is no duplicate.
    Texts looks;
  } const kCases[] = {
      // clang-format off
      {"a missing type: the table stands on the next type, Enter chooses it",
       {"01/15/95", "3", "Enter", types_bar, "Enter", "?", "Ctrl-Esc"},
       1, kFile, {"TYPES 05 Card  ", "Record will be Added @4 [Card|]"}},
      {"Esc leaves the table: its code in the field, the cursor back on it",
       {"01/15/95", "3", "Enter", "Esc", "?", "Ctrl-Esc"},
       1, kFile, {"Record will be Added @3 [Card|]"}},
      // Not what going on with the pass would do: the code the table was left on is not one
      // the user chose, and no record is written with it.
      {"Ctrl-Enter and Esc in the table: nothing written, the cursor on the type",
       {"01/15/95", "3", "Ctrl-Enter", "Esc", "?", "Ctrl-Esc"},
       1, kFile, {"Record will be Added @3 [Card|]"}},
      {"both tables chosen from in one Ctrl-Enter pass, and the transaction written",
       {"01/15/95", "7", "Ctrl-Enter", types_bar, "Up", "Enter", accounts_bar, "Down", "Enter"},
       0, "1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t2 a20 r0 0.00 , "
          "1/15/95 t2 a20 r100 50.00 Paper, 2/01/95 t1 a10 r100 5.00 Lunch, "
          "3/01/95 t9 a99 r7 1.00 Orphan",
       {"TYPES 05 Card  ", "ACCOUNTS 00010 Travel"}},
      // clang-format on
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    terminal_.clear_script();
    EXPECT_TRUE(play_steps("TRANS_UPD", 1, c.keys)) << "the form still waits";
    EXPECT_EQ(terminal_.pending(), 0u);
    EXPECT_EQ(WRK::REQUEST, c.request_after);
    EXPECT_EQ(transactions(), c.file_after);
    EXPECT_EQ(looks_, c.looks);
  }
}

TEST_F(TransFormTest, ChangeRewritesInPlace) {
  read_transaction(kPaper);
  // The record's position before the change. The same position and still four records afterwards
  // show that the change did not delete the record and add another.
  const int64_t record = runtime::pointer(TRA::FILE);
  // Four times Enter passes the date, type, account and reference; the 7 goes into the amount and
  // is 7.00, or 700 hundredths.
  ASSERT_TRUE(play("TRANS_UPD", 2, {"Enter", "Enter", "Enter", "Enter", "7", "Ctrl-Enter"}));
  EXPECT_EQ(WRK::REQUEST, 0);
  EXPECT_EQ(runtime::pointer(TRA::FILE), record);
  EXPECT_EQ(runtime::records(TRA::FILE), 4);
  // Read again from the file, so that the checks below see what was stored and not what the form
  // left in the fields.
  runtime::get(TRA::FILE, record);
  EXPECT_EQ(TRA::AMOUNT.scaled(), 700);
  EXPECT_EQ(TRA::DESC.trimmed(), "Paper");
}

// A transaction of 1995 in books whose window is 2000 ... 2099: its date shows as 1/15/95, which
// the window reads as 2095. Passing over the date, or saving from a later field, must not move
// it a hundred years: the date as stored is checked (and refused with the beep of a date outside
// the window), and a date typed anew is read through the window as usual.
TEST_F(TransFormTest, AStoredDateOutsideTheWindowKeepsItsCentury) {
  data::use_date_window(*data::DateWindow::parse("2000"));
  read_transaction(kPaper);
  // Enter and Ctrl-Enter are each refused on the date, so both looks are alike with the cursor
  // still at @2, and each refusal gives one beep.
  ASSERT_TRUE(play("TRANS_UPD", 2, {"Enter", "?", "Ctrl-Enter", "?", "Ctrl-Esc"}));
  EXPECT_EQ(looks_, Texts(2, "Record will be Changed @2 [Check|Office]"));
  EXPECT_EQ(terminal_.beeps().size(), 2u);
  EXPECT_EQ(TRA::DATE.scaled(), kPaper.date);
  EXPECT_EQ(transactions(), kFile) << "nothing written";

  // The records of the form are still changed when the user gives a date of the window.
  read_transaction(kPaper);
  // The new date has seven characters, so Enter has to finish it; the window of 2000 reads its 26
  // as 2026. Type, account, reference and amount are expected as they were.
  ASSERT_TRUE(play("TRANS_UPD", 2, {"Ctrl-Home", "1/15/26", "Enter", "Ctrl-Enter"}));
  EXPECT_EQ(WRK::REQUEST, 0);
  EXPECT_NE(transactions().find("1/15/26 t2 a20 r100 50.00 Paper"), std::string::npos)
      << transactions();
}

TEST_F(TransFormTest, ScreenCells) {
  struct Cell {
    int row, col;  // on the screen
    const char* text;
    uint8_t attr;  // of the first cell
  } const kCells[] = {
      {6, 1, "╔═", 0x1B},
      {6, 58, "╗", 0x1B},
      {7, 1, "║", 0x1B},
      {7, 2, " ", 0x13},
      {7, 21, "Expense Transaction", 0x0F},
      {8, 1, "╠═", 0x1B},
      {9, 15, "    Record will be Changed    ", 0x1B},
      {11, 5, "Date:", 0x13},
      {11, 25, " 1/15/95", 0x31},  // being edited
      {13, 5, "Transaction Type:", 0x13},
      {13, 25, "01", 0x1B},
      {13, 32, "Cash                ", 0x13},
      {15, 5, "Expense Account:", 0x13},
      {15, 25, "00010", 0x1B},
      {15, 32, "Travel              ", 0x13},
      {17, 5, "Reference:", 0x13},
      {17, 25, "00100", 0x1B},
      {19, 5, "Amount:           $", 0x13},
      {19, 25, "    12.34", 0x1B},
      {21, 5, "Description/Payee:", 0x13},
      {21, 25, "Hotel                         ", 0x1B},
      {21, 55, " ", 0x13},
      {23, 1, "╟─", 0x1B},
      {24, 25, "ESC", 0x0E},
      {24, 28, " to Quit", 0x13},
      {25, 1, "╚", 0x1B},
      {25, 58, "╝", 0x1B},
      {5, 1, " ", 0x07},  // above the window, the screen stays as it was
  };
  int looked = 0;
  auto cells_shown = [&] {
    for (const Cell& cell : kCells) {
      const std::string want = model::cp437(cell.text);
      EXPECT_EQ(row_text(cell.row, cell.col, static_cast<int>(want.size())), want)
          << cell.row << "," << cell.col;
      EXPECT_EQ(attr_at(cell.row, cell.col), cell.attr) << cell.row << "," << cell.col;
    }
    ++looked;
  };
  // A large amount with its thousands comma, typed and shown again.
  auto amount_shown = [&] {
    EXPECT_EQ(row_text(19, 25, 9), " 1,234.56");
    ++looked;
  };
  read_transaction(kHotel);
  terminal_.script(
      {cells_shown, "Enter", "Enter", "Enter", "Enter", "1234.56", "Enter", amount_shown});
  play("TRANS_UPD", 2, {});
  EXPECT_EQ(looked, 2);
}

}  // namespace
}  // namespace form_test
