// The expense account form and the transaction type form driven by the key script: adding with
// Enter and with Ctrl-Enter, changes that keep or take another record's key, the type range,
// the delete confirmation, leaving with Esc and Ctrl-Esc, and writes that fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records.h"
#include "model/cp437.h"
#include "runtime/files/keyed_file.h"
#include "runtime/screen/message_line.h"
#include "tests/support/form_fixture.h"

namespace form_test {
namespace {

using Looks = std::vector<std::string>;

// Each test plays a list of keys into one of the two forms and then looks at what is left in the
// data file, the record buffer, WRK::REQUEST and the terminal. The records are loaded, a record is
// read or a write failure is set, and then the form is played, since the form works on whatever
// the buffer and request hold at that moment. Checks made while the form is up run as script steps
// between the keys.
class AccountTypeFormsTest : public FormTest {
 protected:
  // Two accounts and two types to add beside, change and delete.
  void reset_program_state() override {
    // Has to come before the adds: the expected listings hold just these records, even when a test
    // resets many times.
    FormTest::reset_program_state();
    // Numbers 1 and 5 serve as duplicates, while 0, 3 and 7 stay free to add or change to. As
    // there are two accounts, the next one written is expected at record number 3.
    add_account(1, "Travel");
    add_account(5, "Office");
    // Codes 1 and 9, the ends of the accepted range, are left free so that they can be added.
    add_type(2, "Check");
    add_type(5, "Card");
    // The case that presses Enter on an untouched key field expects account 0, so the last record
    // added must not linger in the buffer.
    runtime::clear(ACC::FILE);  // as a browse table clears it for an add
    runtime::clear(TYP::FILE);
  }
  // Any name other than ACCTS_UPD gives the types listing.
  std::string file_of(const std::string& form) {
    return form == "ACCTS_UPD" ? accounts() : types();
  }
};

// The listing of an untouched file: key, blank, description, in key order. A record written
// without a description therefore shows as "7 " with its trailing blank.
constexpr const char* kAccounts = "1 Travel, 5 Office";
constexpr const char* kTypes = "2 Check, 5 Card";

TEST_F(AccountTypeFormsTest, Dialogues) {
  struct {
    const char* what;
    const char* form;
    // 1 adds, 2 changes, 3 deletes.
    int request;
    // An account number or type code, not the file's record number; 0 means that nothing is read
    // first.
    int64_t record;  // the record under the browse table's bar, for a change or a delete
    std::vector<std::string> keys;  // "?" looks at the form
    // 0 once the record is written or deleted; a form that is left without writing keeps the
    // request it was given.
    int request_after;
    const char* file_after;
    // One entry for each "?" in keys, in order: the message, then @ and the field being edited, or
    // @- on the delete confirmation, which has no field.
    Looks looks = {};
    // One for each refused key or entry. Type code 0 tried with Enter and then with Ctrl-Enter
    // gives 2; the DISK ERROR box adds none.
    int beeps = 0;
    // With 1, the first try fails and the next succeeds. In the retried delete, the first Enter
    // fails, the second closes the box and the third deletes.
    int failing_writes = 0;  // the next writes of the form's file fail with DISK ERROR
  } const kCases[] = {
      // clang-format off
      {"add with Enter on every field",
       "ACCTS_UPD", 1, 0, {"?", "7", "Enter", "?", "Meals", "Enter"},
       0, "1 Travel, 5 Office, 7 Meals", {"Record will be Added @2", "Record will be Added @3"}},
      {"Ctrl-Enter on the key field of an add writes without the description",
       "ACCTS_UPD", 1, 0, {"7", "Ctrl-Enter"},
       0, "1 Travel, 5 Office, 7 "},
      {"Ctrl-Enter on the description of an add",
       "ACCTS_UPD", 1, 0, {"7", "Enter", "Meals", "Ctrl-Enter"},
       0, "1 Travel, 5 Office, 7 Meals"},
      {"Ctrl-Enter on the key field still checks it: a duplicate is refused",
       "ACCTS_UPD", 1, 0, {"5", "Ctrl-Enter", "?", "Esc"},
       1, kAccounts, {"CREATES DUPLICATE KEY @2"}, 1},
      {"account number 0 when no account has it",
       "ACCTS_UPD", 1, 0, {"Enter", "Zero", "Enter"},
       0, "0 Zero, 1 Travel, 5 Office"},
      {"a change keeping its number",
       "ACCTS_UPD", 2, 5, {"?", "Enter", "Supplies", "Enter"},
       0, "1 Travel, 5 Supplies", {"Record will be Changed @2"}},
      {"a change to another account's number, then corrected",
       "ACCTS_UPD", 2, 5, {"1", "Enter", "?", "3", "Enter", "?", "Enter"},
       0, "1 Travel, 3 Office", {"CREATES DUPLICATE KEY @2", "Record will be Changed @3"}, 1},
      {"Esc worked back to field 1 leaves a change unwritten",
       "ACCTS_UPD", 2, 5, {"Enter", "Esc", "9", "Esc", "Esc"},
       2, kAccounts},
      {"Ctrl-Esc on the description of a change",
       "ACCTS_UPD", 2, 5, {"Enter", "Supplies", "Ctrl-Esc"},
       2, kAccounts},
      {"Ctrl-Esc on the key field of an add",
       "ACCTS_UPD", 1, 0, {"7", "Ctrl-Esc"},
       1, kAccounts},
      {"Esc on the first field of an add",
       "ACCTS_UPD", 1, 0, {"Esc"},
       1, kAccounts},
      {"delete confirmed with Enter",
       "ACCTS_UPD", 3, 5, {"?", "Enter"},
       0, "1 Travel", {"Press Enter to Delete @-"}},
      {"delete confirmed with Ctrl-Enter",
       "ACCTS_UPD", 3, 5, {"Ctrl-Enter"},
       0, "1 Travel"},
      {"delete abandoned with Esc",
       "ACCTS_UPD", 3, 5, {"Esc"},
       3, kAccounts},
      {"delete abandoned with Ctrl-Esc",
       "ACCTS_UPD", 3, 1, {"Ctrl-Esc"},
       3, kAccounts},
      {"another key on the confirmation beeps and asks again, so does Up",
       "ACCTS_UPD", 3, 5, {"x", "Up", "?", "Esc"},
       3, kAccounts, {"Press Enter to Delete @-"}, 1},
      {"type code 0, which a new type starts with, is refused",
       "TYPES_UPD", 1, 0, {"Enter", "?", "Ctrl-Enter", "Ctrl-Esc"},
       1, kTypes, {"Record will be Added @2"}, 2},
      {"type code 10 is refused",
       "TYPES_UPD", 1, 0, {"10", "Enter", "?", "Esc"},
       1, kTypes, {"Record will be Added @2"}, 1},
      {"type code 1 is accepted",
       "TYPES_UPD", 1, 0, {"1", "Enter", "Cash", "Enter"},
       0, "1 Cash, 2 Check, 5 Card"},
      {"type code 9 is accepted",
       "TYPES_UPD", 1, 0, {"9", "Ctrl-Enter"},
       0, "2 Check, 5 Card, 9 "},
      {"a type code another type has, then corrected",
       "TYPES_UPD", 1, 0, {"2", "Enter", "?", "3", "Enter", "?", "Fee", "Enter"},
       0, "2 Check, 3 Fee, 5 Card", {"CREATES DUPLICATE KEY @2", "Record will be Added @3"}, 1},
      {"a type changed to code 0 is refused and left unwritten",
       "TYPES_UPD", 2, 5, {"0", "Enter", "?", "Esc"},
       2, kTypes, {"Record will be Changed @2"}, 1},
      {"a change of a type keeping its code",
       "TYPES_UPD", 2, 5, {"Enter", "Debit", "Enter"},
       0, "2 Check, 5 Debit"},
      {"a type deleted",
       "TYPES_UPD", 3, 2, {"Enter"},
       0, "5 Card"},
      {"a failed add: the box, then the form with the user's values to try again",
       "ACCTS_UPD", 1, 0, {"7", "Enter", "Meals", "Enter", "?", "Enter", "?", "Enter", "Enter"},
       0, "1 Travel, 5 Office, 7 Meals", {"STOP 'DISK ERROR'", "DISK ERROR @2"}, 0, 1},
      {"a failed add left with Esc writes nothing",
       "ACCTS_UPD", 1, 0, {"7", "Enter", "Meals", "Enter", "Enter", "Esc"},
       1, kAccounts, {}, 0, 1},
      {"a failed change left with Esc",
       "ACCTS_UPD", 2, 5, {"Enter", "Supplies", "Enter", "Enter", "?", "Esc"},
       2, kAccounts, {"DISK ERROR @2"}, 0, 1},
      {"a failed change tried again with Ctrl-Enter",
       "TYPES_UPD", 2, 5, {"Enter", "Debit", "Enter", "Enter", "Ctrl-Enter"},
       0, "2 Check, 5 Debit", {}, 0, 1},
      {"a failed delete: back on the confirmation, left with Esc",
       "ACCTS_UPD", 3, 5, {"Enter", "?", "Enter", "?", "Esc"},
       3, kAccounts, {"STOP 'DISK ERROR'", "DISK ERROR @-"}, 0, 1},
      {"a failed delete tried again",
       "ACCTS_UPD", 3, 5, {"Enter", "Enter", "Enter"},
       0, "1 Travel", {}, 0, 1},
      // clang-format on
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    // Keys left over from a row that failed would otherwise be played into the next row.
    terminal_.clear_script();
    terminal_.clear_beeps();
    const std::string form = c.form;
    runtime::KeyedFile& file = form == "ACCTS_UPD" ? ACC::FILE : TYP::FILE;
    // Puts the record in the buffer and makes it current, so it must follow the reset, which
    // clears both buffers.
    if (c.record != 0) form == "ACCTS_UPD" ? read_account(c.record) : read_type(c.record);
    // Set after the fixture's own records are in, so that the failure meets the form's write.
    if (c.failing_writes > 0) runtime::fail_next_writes(file, c.failing_writes);
    EXPECT_TRUE(play(c.form, c.request, c.keys)) << "the form still waits";
    // Together with the check above, this shows that the form ended on exactly the last key,
    // neither earlier nor later.
    EXPECT_EQ(terminal_.pending(), 0u) << "the form returned before the last key";
    EXPECT_EQ(WRK::REQUEST, c.request_after);
    EXPECT_EQ(file_of(form), c.file_after);
    EXPECT_EQ(looks_, c.looks);
    EXPECT_EQ(terminal_.beeps().size(), static_cast<size_t>(c.beeps));
  }
}

TEST_F(AccountTypeFormsTest, WrittenRecordIsInTheBufferAndCurrent) {
  // An add: the new record, under its own record number.
  ASSERT_TRUE(play("ACCTS_UPD", 1, {"7", "Enter", "Meals", "Enter"}));
  EXPECT_EQ(ACC::ACCT_NUMBER.scaled(), 7);
  EXPECT_EQ(ACC::ACCT_DESC.trimmed(), "Meals");
  // Third record added, after Travel and Office.
  const int64_t added = runtime::pointer(ACC::FILE);
  EXPECT_EQ(added, 3);

  // A change keeps the record number: the record is rewritten in place.
  read_account(5);
  const int64_t changed = runtime::pointer(ACC::FILE);
  ASSERT_TRUE(play("ACCTS_UPD", 2, {"Enter", "Supplies", "Enter"}));
  EXPECT_EQ(runtime::pointer(ACC::FILE), changed);
  EXPECT_EQ(ACC::ACCT_DESC.trimmed(), "Supplies");
  // Still Travel, the changed account and Meals: a change must not leave a second record behind.
  EXPECT_EQ(runtime::records(ACC::FILE), 3);
  // Reads the record back by its number, so the checks below test the file and not the buffer the
  // form had filled.
  runtime::get(ACC::FILE, changed);
  EXPECT_EQ(ACC::ACCT_NUMBER.scaled(), 5);
  EXPECT_EQ(ACC::ACCT_DESC.trimmed(), "Supplies");
}

TEST_F(AccountTypeFormsTest, EscInTheProgramStopBoxEndsTheProgram) {
  runtime::fail_next_writes(ACC::FILE, 1);
  try {
    // The fourth key causes the failing write and Esc answers the box. Enter there would return to
    // the form instead.
    play("ACCTS_UPD", 1, {"7", "Enter", "Meals", "Enter", "Esc"});
    ADD_FAILURE() << "the program did not end";
  } catch (const testing_support::ProgramEnded& end) {
    EXPECT_NE(end.status, 0);
    EXPECT_NE(end.message.find("DISK ERROR"), std::string::npos) << end.message;
  }
  EXPECT_EQ(accounts(), kAccounts);
}

// Outer blanks are dropped before centring, and an odd blank goes to the left: 21 characters in 30
// leave 9, so 5 before and 4 after. Text that is too long loses its end.
TEST_F(AccountTypeFormsTest, MessagesAreCentred) {
  struct {
    const char* text;
    const char* shown;
  } const kCases[] = {
      {"Record will be Added", "     Record will be Added     "},
      {"Press Enter to Delete", "     Press Enter to Delete    "},
      {"  CREATES DUPLICATE KEY   ", "     CREATES DUPLICATE KEY    "},
      {"Record will be Changed", "    Record will be Changed    "},
      {"", "                              "},
      {"A message of thirty-one chars.!", "A message of thirty-one chars."},
  };
  for (const auto& c : kCases) EXPECT_EQ(runtime::centred(c.text, 30), c.shown) << c.text;

  // On the screen, bright in the message area.
  terminal_.script({[&] {
    EXPECT_EQ(row_text(17, 7, 30), "     Press Enter to Delete    ");
    // The area starts at column 7 and has 5 blanks in front, so column 12 holds the "P".
    EXPECT_EQ(attr_at(17, 12), 0x1B);
    // Recorded so that the comparison at the end fails if this step never ran.
    looks_.push_back(look());
  }});
  read_account(5);
  // No key follows the look, so the form is still waiting when play returns and its result is not
  // checked.
  play("ACCTS_UPD", 3, {});
  EXPECT_EQ(looks_, Looks{"Press Enter to Delete @-"});
}

TEST_F(AccountTypeFormsTest, ScreenCells) {
  struct Cell {
    int row, col;  // on the screen
    // Written in UTF-8 and converted to CP437 before it is compared.
    const char* text;
    uint8_t attr;  // of the first cell
  };
  struct {
    const char* form;
    std::vector<Cell> cells;
  } const kCases[] = {
      {"ACCTS_UPD",
       {{14, 1, "╔════", 0x1B},
        {14, 42, "╗", 0x1B},
        {15, 1, "║", 0x1B},
        {15, 14, " Expense Account ", 0x0F},
        {15, 13, " ", 0x1B},
        {16, 1, "╠═", 0x1B},
        {16, 42, "╣", 0x1B},
        {17, 7, "     Record will be Added     ", 0x1B},
        {19, 5, "Account #:", 0x13},
        {19, 19, "00005", 0x31},  // being edited
        {21, 5, "Description:", 0x13},
        {21, 19, "Office              ", 0x1B},
        {23, 1, "╟──", 0x1B},
        {24, 17, "ESC", 0x0E},
        {24, 20, " to Quit", 0x1B},
        {25, 1, "╚", 0x1B},
        {25, 42, "╝", 0x1B},
        {13, 1, " ", 0x07}}},  // above the window, the screen stays as it was
      {"TYPES_UPD",
       {{14, 39, "╔═", 0x1B},
        {14, 80, "╗", 0x1B},
        {15, 51, " Transaction Type ", 0x0F},
        {17, 45, "     Record will be Added     ", 0x1B},
        {19, 43, "Type Code:", 0x13},
        {19, 57, "05", 0x31},
        {21, 43, "Description:", 0x13},
        {21, 57, "Card                ", 0x1B},
        {24, 55, "ESC", 0x0E},
        {25, 80, "╝", 0x1B},
        {14, 38, " ", 0x07}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.form);
    reset_program_state();
    terminal_.clear_script();
    std::string form = c.form;
    // The form is played as an add below, yet record 5 stays in the buffer, so the cells show
    // known values such as "00005" and "Office".
    form == "ACCTS_UPD" ? read_account(5) : read_type(5);
    WRK::MESSAGE = "Record will be Added";
    // Counts the runs of the step: if it never ran, its checks would pass unnoticed.
    int looked = 0;
    terminal_.script({[&] {
      for (const Cell& cell : c.cells) {
        // CP437 has one byte for each cell, so the size is the width to read: "╔════" is 15 bytes
        // in UTF-8 but 5 cells.
        const std::string want = model::cp437(cell.text);
        EXPECT_EQ(row_text(cell.row, cell.col, static_cast<int>(want.size())), want)
            << cell.row << "," << cell.col;
        EXPECT_EQ(attr_at(cell.row, cell.col), cell.attr) << cell.row << "," << cell.col;
      }
      ++looked;
    }});
    play(c.form, 1, {});
    EXPECT_EQ(looked, 1);
  }
}

}  // namespace
}  // namespace form_test
