// The fixture of the update-form tests: a fresh program state with the procedure table filled
// and the three data files created empty, helpers that put records into the files and list
// them back in key order, the record under a browse table's bar (read as the table reads it),
// and a look at the form that names its message and the field the cursor is in, so that a
// dialogue reads as a list of what the user saw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/program_test.h"

namespace form_test {

struct Transaction {
  int64_t date = 0;  // day number
  int64_t type = 0;
  int64_t account = 0;
  int64_t reference = 0;
  int64_t cents = 0;
  std::string desc;
};

class FormTest : public testing_support::ProgramTest {
 protected:
  void reset_program_state() override;

  // Adds a record to the file (the test fails when the file refuses it).
  void add_account(int64_t number, std::string_view desc);
  void add_type(int64_t code, std::string_view desc);
  void add_transaction(const Transaction& t);

  // The records in key order: "1 Travel, 5 Office"; a transaction as
  // "12/31/99 t2 a5 r100 12.34 Payee".
  std::string accounts();
  std::string types();
  std::string transactions();

  // Reads the record with this key into the buffer, as a browse table does before it calls a
  // form to change or delete it: the record is in the buffer and is the file's current record.
  void read_account(int64_t number);
  void read_type(int64_t code);
  void read_transaction(const Transaction& t);

  // What the user sees: the form's message line as shown (trimmed) and "@n" for the field the
  // cursor is in,
  // "@-" when it is in none (the delete confirmation waits with the cursor hidden). While the
  // program-stop box is up: "STOP" and the quoted message it shows.
  std::string look() const;

  // Plays the keys with WRK::REQUEST set to request; a "?" step adds look() to looks_. Runs
  // the procedure and answers true when it returned before the keys ran out.
  bool play(const char* procedure, int request, const std::vector<std::string>& keys);
  // The same with steps that may be callbacks (a look of the test's own).
  bool play_steps(const char* procedure, int request,
                  const std::vector<testing_support::Step>& keys);

  // Enters stand-ins for the types and accounts browse tables in pick-list mode under the names
  // SHOW_TYPES and SHOW_ACCTS. Each starts on the first record at or after the code in its key
  // field (the last record when every one is below it) and waits for a key in a small window of
  // its own: Down and Up read the next and previous record, Enter chooses the record
  // (WRK::REQUEST 0), any other key leaves without a choice (WRK::REQUEST as it came). Each call
  // adds to picks_ "SHOW_TYPES at 3 (4) -> 5 chosen" or "... -> left on 5": the code it was
  // called with, WRK::REQUEST on entry and the record it returned in the buffer.
  void enter_fake_pick_lists();

  std::vector<std::string> looks_;

 private:
  int message_row_ = 17;  // screen position of the form's message line
  int message_col_ = 7;
  bool descriptions_ = false;  // the look shows the transaction form's descriptions
};

// What the stand-in pick lists have recorded (FormTest clears it with the program state).
std::vector<std::string>& picks();

}  // namespace form_test
