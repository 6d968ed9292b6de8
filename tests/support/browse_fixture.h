// The fixture of the browse-table tests: the three tables in the procedure table, small
// scripted update forms under the forms' names that do what a form does (add, change or delete
// the record through the keyed files and leave WRK::REQUEST 0, or leave without writing), data
// files filled with numbered records, and a look at the table that reads as the records shown,
// row by row, and the bar's row: "1-3 _ _ _ _ @1" is records 1 to 3 on rows 1 to 3, four blank
// rows and the bar on row 1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/files/keyed_file.h"
#include "runtime/record/fields.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/program_test.h"

namespace browse_test {

// What a scripted form does on one call. Without a step left the form writes nothing.
struct FormStep {
  bool write = false;
  // What the user typed into the record buffer, before the add or change (a delete writes the
  // record as read); a form left without writing may leave it in the buffer.
  std::function<void()> edit;
  // Runs when the form opens (to look at the screen beneath it).
  std::function<void()> on_open;
};
inline const FormStep kLeave{false, nullptr, nullptr};  // the user leaves without writing
inline const FormStep kWrite{true, nullptr, nullptr};   // the user confirms the record as read

// Where a table shows its records on the screen, and its record identity: the transaction's
// reference, the type code, the account number.
struct TableInfo {
  const char* procedure;
  const char* form;
  runtime::KeyedFile* file;
  runtime::DecimalField* id;
  int first_row;  // screen row of table row 1
  int id_col;     // screen column and width of the identity in a row
  int id_width;
  int bar_col;  // screen column of the bar's first cell
  int rows;     // page rows
};
extern const TableInfo kTrans;
// The transactions' table of the present style, over the whole width of the screen.
extern const TableInfo kTransWide;
extern const TableInfo kTypes;
extern const TableInfo kAccts;

// Day number of transaction n's date: ten days apart from 1 January 1989.
int64_t day_of(int64_t n);

class BrowseTest : public testing_support::ProgramTest {
 protected:
  void reset_program_state() override;

  // Makes the table's file with records of these identities (transaction n has reference n and
  // date day_of(n), type 1, account 100; type n is "Type n"; account n is "Account n").
  void make(const TableInfo& table, const std::vector<int64_t>& ids);
  void make(const TableInfo& table, int n);  // identities 1 ... n

  // The steps the forms take on their next calls, in order.
  void forms(const std::vector<FormStep>& steps);
  // The forms' calls: "ins" with a cleared buffer, "chg 14" and "del 14" with record 14 read
  // and current; anything else names what was wrong.
  const std::vector<std::string>& form_calls() const;
  // True when the file's current record is the record of this identity.
  bool is_current(const TableInfo& table, int64_t id) const;

  // The records shown row by row and the bar (see the file comment); a row that is neither
  // blank nor a record shows as "?".
  std::string look() const;

  // Runs the table with the keys; a "?" step records look() in looks(). True when the table
  // returned before the keys ran out.
  bool play(const TableInfo& table, const std::vector<testing_support::Step>& keys);
  const std::vector<std::string>& looks() const { return looks_; }

  const TableInfo* table_ = &kTrans;
  std::vector<std::string> looks_;
};

}  // namespace browse_test
