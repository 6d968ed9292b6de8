// SET_COMP, the choice of the books to work on. Its window at the foot of the screen shows the
// books that are open (their name on the list and their directory); the list of directories is
// offered at once as a pick list over it. Choosing an entry opens its books (the three data files
// are closed and opened in its directory, or on the server its URI names, as at start-up, a
// missing one created empty); when that fails (a server that cannot be reached among the causes,
// named with libpq's reason) the program stays with the books it had, and the window says why. Afterwards Enter
// offers the list again and Esc leaves. Every browse table and report called later works on the
// books that are open then.
#include <string>
#include <vector>

#include "data/companies.h"
#include "data/records.h"
#include "maint/browse_procedures.h"
#include "maint/companies.h"
#include "model/cp437.h"
#include "model/keys.h"
#include "runtime/core/program.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/message_line.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "screens/company_screens.h"

namespace {

void show_text(runtime::StringField& field, const std::string& text) {
  field = text;
  runtime::show_variable(&field);
}

// The name on the list and the directory of the books now open; a directory too long for the
// line shows its end.
void show_open_books() {
  const bool listed = CMP::FILE.is_open() && maint::find_open_books_entry();
  show_text(screens::set_comp_name(), listed ? CMP::NAME.trimmed() : "");
  std::string dir = model::cp437_plain(maint::open_books_directory());
  const size_t width = static_cast<size_t>(screens::set_comp_directory().width());
  if (dir.size() > width) dir = "..." + dir.substr(dir.size() - (width - 3));
  show_text(screens::set_comp_directory(), dir);
  runtime::clear(CMP::FILE);
}

// The message, and the detail laid out over the lines under it (a long path keeps its end).
void show_outcome(const std::string& message, const std::string& detail) {
  runtime::show_centred(screens::set_comp_message(), message);
  // The detail may name paths, which are UTF-8.
  const int width = screens::set_comp_detail(0).width();
  const std::vector<std::string> lines =
      runtime::fit_lines(model::cp437_plain(detail), width, screens::kSetCompDetailLines);
  for (int i = 0; i < screens::kSetCompDetailLines; ++i) {
    const size_t n = static_cast<size_t>(i);
    runtime::show_centred(screens::set_comp_detail(i), n < lines.size() ? lines[n] : "");
  }
}

// Offers the list as a pick list and opens the books chosen. False when the user chose none.
bool choose_books() {
  maint::find_open_books_entry();  // the list starts there (or at its first entry)
  WRK::REQUEST = WRK::kRequestPick;
  runtime::call(maint::kDirectoriesPickList);
  if (WRK::REQUEST != WRK::kRequestDone) return false;
  const std::string name = CMP::NAME.trimmed();
  const std::string dir = maint::resolve_directory(CMP::DIRECTORY.str());
  if (maint::is_open_books_directory(dir)) {
    show_outcome("The books of " + name + " are open already", "");
  } else if (const std::string why = maint::switch_books(dir); why.empty()) {
    show_outcome("The books of " + name + " are open", "");
  } else {
    show_outcome("The books were not changed", why);
  }
  show_open_books();
  return true;
}

}  // namespace

void SET_COMP() {
  const int16_t entry_request = WRK::REQUEST;
  runtime::Window window(screens::set_comp_screen());
  runtime::hide_cursor();
  show_outcome("", "");
  const std::string why = maint::open_company_list();
  show_open_books();
  bool offer = why.empty();
  if (!offer) show_outcome("The list of directories cannot be opened", why);
  for (;;) {
    if (offer && !choose_books()) break;
    offer = false;
    const runtime::Accepted step = runtime::accept_pass();
    if (step.leave()) break;
    if (step.field == 1) continue;
    if (step.key != keys::kEnter && step.key != keys::kCtrlEnter) {
      runtime::beep();
    } else if (why.empty()) {
      offer = true;
    } else {
      break;  // no list to choose from
    }
  }
  WRK::REQUEST = entry_request;
}
