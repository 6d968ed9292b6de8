// The purge of old transactions and its form. The form's loop is the one every form runs
// (runtime::accept_pass): leave on Ctrl-Esc or on Esc worked back to field 1; the date field
// refuses a blank date with a beep; an accepted date shows the count and, when there is
// something to purge, waits at the confirmation, where Esc leaves, Up goes back to the date and
// Enter (or Ctrl-Enter) purges.
#include "maint/purge.h"

#include <string>
#include <vector>

#include "data/archive.h"
#include "data/records.h"
#include "data/style.h"
#include "model/keys.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/boxes.h"
#include "runtime/screen/message_line.h"
#include "runtime/screen/note.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "screens/purge_screen.h"
#include "screens/refusals.h"

namespace maint {

int64_t count_before(int64_t date) {
  int64_t count = 0;
  runtime::set(TRA::TRANS_KEY);
  for (;;) {
    runtime::next(TRA::FILE);
    if (runtime::errorcode() != 0 || TRA::DATE.scaled() >= date) break;
    ++count;
  }
  return count;
}

}  // namespace maint

namespace {

// The form's one field of each kind: the date (an entry field) and the confirmation (a pause
// field), numbered as the screen definition numbers them.
int field_of(model::ElementKind kind) {
  const std::vector<int> fields = model::fields_of_kind(screens::purge_screen(), kind);
  return fields.empty() ? 0 : fields.front();
}

// Puts a text on the message line, centred in its 30 positions.
void show_message(const std::string& text) { runtime::show_centred(WRK::MESSAGE, text); }

void show_count(int64_t n) {
  screens::purge_count().set_number(n);
  runtime::show_variable(&screens::purge_count());
}

std::string transactions(int64_t n) {
  return std::to_string(n) + (n == 1 ? " transaction" : " transactions");
}

enum class Outcome { kGoOn, kLeave };

// Waits at the confirmation: Enter or Ctrl-Enter confirms, Esc and Ctrl-Esc leave, Up goes back
// to the date; every other key beeps.
Outcome confirm() {
  const int confirm_field = field_of(model::ElementKind::kPauseField);
  for (;;) {
    runtime::select(confirm_field);
    const int key = runtime::accept_pass({keys::kEsc, keys::kUp}).key;
    if (key == keys::kEsc || key == keys::kCtrlEsc) return Outcome::kLeave;
    if (key == keys::kUp) {
      show_message("");
      return Outcome::kGoOn;
    }
    if (key == keys::kEnter || key == keys::kCtrlEnter) break;
    runtime::beep();
    if (data::present_style()) runtime::note("Enter purges, Esc leaves");
  }
  const int64_t date = screens::purge_date().number();
  const int64_t purged = data::purge_transactions(date);
  if (purged < 0) {
    // The error with its cause; a purge that could not be undone either (the disk is full)
    // stays recorded and is finished when the books are next opened, as the message says.
    const data::MoveFailure failure = data::move_failure();
    runtime::program_stop(failure.error);
    show_message(failure.recorded.empty() ? "Nothing was purged" : "Purged when the books reopen");
  } else {
    show_message(transactions(purged) + " purged");
  }
  show_count(maint::count_before(date));
  return Outcome::kGoOn;
}

// The date was accepted: refuses a blank one, else shows the count and confirms the purge.
Outcome date_accepted() {
  const int64_t date = screens::purge_date().number();
  if (date == 0) {
    runtime::beep();
    if (data::present_style()) runtime::note(screens::any_date_refusal(true));
    return Outcome::kGoOn;
  }
  const int64_t found = maint::count_before(date);
  show_count(found);
  if (found == 0) {
    show_message("Nothing to purge");
    return Outcome::kGoOn;
  }
  show_message("Press Enter to Purge");
  return confirm();
}

}  // namespace

void PURGE() {
  screens::purge_date().set_number(0);
  screens::purge_count().set_number(0);
  WRK::MESSAGE = "";
  runtime::Window window(screens::purge_screen());
  runtime::hide_cursor();
  const int date_field = field_of(model::ElementKind::kEntryField);
  for (;;) {
    const runtime::Accepted step = runtime::accept_pass();
    if (step.leave()) return;
    if (step.key == keys::kCtrlEnter) runtime::update_fields();
    if (step.field == 1) continue;
    // The date field, or Ctrl-Enter anywhere: the date is checked and the purge offered.
    if (date_accepted() == Outcome::kLeave) return;
    runtime::select(date_field);
  }
}
