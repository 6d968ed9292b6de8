// The purge of old transactions and its form. The form's loop is the one every form runs
// (runtime::accept_pass): leave on Ctrl-Esc or on Esc worked back to field 1; the date field
// refuses a blank date with a beep; an accepted date shows the count and, when there is
// something to purge, waits at the confirmation, where Esc leaves, Up goes back to the date and
// Enter (or Ctrl-Enter) purges.
#include "maint/purge.h"

#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/accept.h"
#include "runtime/boxes.h"
#include "runtime/message_line.h"
#include "runtime/record_move.h"
#include "runtime/screen.h"
#include "runtime/window.h"
#include "model/keys.h"
#include "screens/purge_screen.h"

namespace maint {
namespace {

runtime::FileDef archive_layout() {
  runtime::FileDef def = data::transactions_layout();
  def.name = "ARCHIVE";
  return def;
}

// The record numbers of the transactions dated before `date`, in TRA::TRANS_KEY order (by date
// first, so the walk stops at the first later one).
std::vector<int64_t> numbers_before(int64_t date) {
  std::vector<int64_t> numbers;
  runtime::set(TRA::TRANS_KEY);
  while (!runtime::eof(TRA::FILE)) {
    runtime::next(TRA::FILE);
    if (runtime::errorcode() != 0 || TRA::DATE.scaled() >= date) break;
    numbers.push_back(runtime::pointer(TRA::FILE));
  }
  return numbers;
}

}  // namespace

runtime::KeyedFile& archive_file() {
  static runtime::KeyedFile file(archive_layout());
  return file;
}

int64_t count_before(int64_t date) { return static_cast<int64_t>(numbers_before(date).size()); }

int64_t purge_before(int64_t date) {
  const std::vector<int64_t> numbers = numbers_before(date);
  if (numbers.empty()) return 0;
  runtime::KeyedFile& archive = archive_file();
  archive.set_location(TRA::FILE.location());  // ARCHIVE.DAT lies beside the transactions
  runtime::open(archive);
  if (runtime::errorcode() == runtime::kFileNotFound) runtime::create(archive);
  if (runtime::errorcode() != 0 && runtime::errorcode() != runtime::kFileAlreadyOpen) return -1;
  // The move closes the archive, whatever its outcome.
  runtime::move_records(TRA::FILE, archive, numbers);
  return runtime::errorcode() == 0 ? static_cast<int64_t>(numbers.size()) : -1;
}

}  // namespace maint

namespace {

// The form's one field of each kind: the date (an entry field) and the confirmation (a pause
// field), numbered as the screen definition numbers them.
int field_of(screens::ElementKind kind) {
  const std::vector<int> fields = screens::fields_of_kind(screens::purge_screen(), kind);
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
  const int confirm_field = field_of(screens::ElementKind::kPauseField);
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
  }
  const int64_t date = screens::purge_date().number();
  const int64_t purged = maint::purge_before(date);
  if (purged < 0) {
    runtime::program_stop(runtime::error());
    show_message("Nothing was purged");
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
  const int date_field = field_of(screens::ElementKind::kEntryField);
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
