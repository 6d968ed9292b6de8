// COMPS_UPD, the form of one entry of the list of directories: the one update-form procedure
// over COMPANY.DAT. An entry needs a code from 1 to 999 that no other entry has, a name, and a
// directory in which books can be kept: a directory that does not exist is created once the user
// has said so, one that cannot be created or entered is refused with the reason on the message
// line. A postgresql:// URI of books on a server may stand for the directory; one with a password
// in it is refused ("URI HOLDS A PASSWORD", the password taken out of the field at once, so that
// it is neither kept nor shown), and so is one libpq cannot read. A server is not asked at this
// point: it may be down for now, and Select Directory says so when it cannot be reached. Deleting
// an entry takes it off the list and nothing else: its directory and the books in it stay as
// they are.
#include <string>

#include "data/companies.h"
#include "data/records.h"
#include "maint/companies.h"
#include "maint/update_form.h"
#include "model/cp437.h"
#include "model/keys.h"
#include "runtime/files/books_location.h"
#include "runtime/pg/pg_uri.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "screens/company_screens.h"
#include "screens/refusals.h"

namespace {

using maint::Check;
using maint::FormPass;

constexpr int kCodeField = 2;
constexpr int kNameField = 3;
constexpr int kDirectoryField = 4;

// Asks whether to create the directory: true on Enter, false on Esc or Ctrl-Esc; other keys
// beep.
bool create_confirmed(const std::string& path) {
  screens::comps_new_directory() = model::cp437_plain(path);
  runtime::Window question(screens::comps_create_screen());
  runtime::hide_cursor();
  for (;;) {
    const runtime::Accepted step = runtime::accept_pass();
    if (step.leave()) return false;
    if (step.field == 1) continue;
    if (step.key == keys::kEnter || step.key == keys::kCtrlEnter) return true;
    runtime::beep();
  }
}

// The message and the refusal of the directory field.
Check refuse_directory(const std::string& message) {
  WRK::MESSAGE = message;
  return maint::refuse(kDirectoryField);
}

// A URI of books on a server: refused when it holds a password (which goes from the field
// there and then) or cannot be read.
Check check_server_field(const std::string& uri) {
  runtime::BooksLocation location;
  std::string why;
  if (runtime::BooksLocation::parse(uri, &location, &why)) return Check::kGoOn;
  const std::string without = runtime::pg::without_password(uri);
  if (without != uri) {
    CMP::DIRECTORY = model::cp437_plain(without);
    runtime::show_fields(kDirectoryField, kDirectoryField);
    return refuse_directory("URI HOLDS A PASSWORD");
  }
  return refuse_directory("URI CANNOT BE READ");
}

Check check_directory_field() {
  if (CMP::DIRECTORY.trimmed().empty()) {
    return maint::refuse(kDirectoryField, screens::needed_refusal("directory"));
  }
  if (const std::string uri = model::to_utf8(CMP::DIRECTORY.trimmed()); runtime::pg::is_uri(uri)) {
    return check_server_field(uri);
  }
  const std::string path = maint::resolve_directory(CMP::DIRECTORY.str());
  maint::DirectoryCheck check = maint::check_directory(path);
  if (check.state == maint::DirectoryCheck::kMissing) {
    if (!create_confirmed(path)) return refuse_directory(check.message);
    if (!maint::make_directory(path).empty())
      return refuse_directory("DIRECTORY CANNOT BE CREATED");
    check = maint::check_directory(path);
  }
  if (check.state != maint::DirectoryCheck::kUsable) return refuse_directory(check.message);
  return Check::kGoOn;
}

Check check_entry(FormPass& pass, int field) {
  switch (field) {
    case kCodeField: {
      if (CMP::CODE.scaled() < 1) return maint::refuse(kCodeField, "a code from 1 to 999");
      return maint::probe_duplicate(pass, CMP::CODE_KEY, kCodeField,
                                    screens::duplicate_refusal("COMPS_UPD"));
    }
    case kNameField:
      return CMP::NAME.trimmed().empty()
                 ? maint::refuse(kNameField, screens::needed_refusal("name"))
                 : Check::kGoOn;
    case kDirectoryField:
      return check_directory_field();
    default:
      return Check::kGoOn;
  }
}

const maint::UpdateForm kForm{
    .screen = screens::comps_upd_screen, .file = &CMP::FILE, .check = check_entry};

}  // namespace

void COMPS_UPD() { maint::run_update_form(kForm); }
