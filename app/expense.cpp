// EXPENSE, the main procedure: clears the screen in light grey on black, makes sure the three
// data files exist and are open for the whole run (ACCOUNTS.DAT, TYPES.DAT, TRANSACT.DAT, in
// that order; a missing one is created empty), and hands over to the title screen. When the
// title screen returns, so does EXPENSE, and the program's normal end follows in main (the files
// are closed and the terminal is put back, cursor included).
//
// A data file that is there but cannot be opened (damaged, of another layout, not readable, a
// directory) ends the program before the title screen, with a message naming the file and the
// error, and the file is left exactly as it was, never created over; so is a link to a file that
// is not there. A missing file that cannot be created ends the program the same way. Every later
// procedure relies on the files being open: going on without one would only lose work later.
#include <filesystem>
#include <string>
#include <system_error>

#include "app/shell_procedures.h"
#include "data/records.h"
#include "runtime/keyed_file.h"
#include "runtime/program.h"
#include "runtime/screen.h"

namespace {

// Ends the program with the file, the code and its text, what exactly went wrong, and what
// became of the file.
[[noreturn]] void fail(const char* verb, const runtime::KeyedFile& file, const std::string& detail,
                       const char* outcome) {
  std::string message = std::string("cannot ") + verb + " " + file.file_name() + ": error " +
                        std::to_string(runtime::errorcode()) + " " + runtime::error();
  if (!detail.empty()) message += "; " + detail;
  message += outcome;
  runtime::end_program(1, message);
}

// Opens the file, creating it when it does not exist. Ends the program on any other failure of
// the open, on a link whose file is not there, and on a failure of the create.
void open_or_create(runtime::KeyedFile& file) {
  runtime::open(file);
  const int code = runtime::errorcode();
  if (code == 0 || code == runtime::kFileAlreadyOpen) return;
  if (code != runtime::kFileNotFound) {
    fail("open", file, runtime::last_error_detail(), ". The file was left as it is.");
  }
  // A link whose file is not there (on a disk that is not mounted, say) is reported, not replaced
  // by an empty file: the books it leads to would be lost from sight.
  std::error_code ignored;
  if (std::filesystem::is_symlink(file.file_name(), ignored)) {
    const std::string target = std::filesystem::read_symlink(file.file_name(), ignored).string();
    fail("open", file, "it is a link to " + target + ", which is not there",
         ". The link was left as it is.");
  }
  runtime::create(file);
  if (runtime::errorcode() != 0) fail("create", file, runtime::last_error_detail(), ".");
}

}  // namespace

void EXPENSE() {
  runtime::set_default_colour(0x07);
  runtime::blank();
  runtime::reset_default_colour();
  open_or_create(ACC::FILE);
  open_or_create(TYP::FILE);
  open_or_create(TRA::FILE);
  runtime::call("TITLE");
}
