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
// The opening itself is data::open_books, which choosing other books (SET_COMP) uses too; the
// books are opened where main() placed them. In the present style, when the schedules of
// recurring expenses have something due, a box offers to enter it before the title screen
// (app/due_box.h).
#include <string>

#include "app/due_box.h"
#include "app/shell_procedures.h"
#include "data/books.h"
#include "runtime/core/program.h"
#include "runtime/screen/screen.h"

void EXPENSE() {
  runtime::set_default_colour(0x07);
  runtime::blank();
  runtime::reset_default_colour();
  const std::string why = data::open_books(data::books_location());
  if (!why.empty()) runtime::end_program(1, why);
  // In the present style, what the recurring expenses have due is offered first.
  app::offer_due_recurring();
  runtime::call("TITLE");
}
