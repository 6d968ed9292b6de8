// The program's entry point, and the only place that builds the real platform: the curses
// terminal, the computer's clock, the printer chosen with --printer (and --printer-also for the
// report viewer) and the location of the books (--books, else the directory the program is
// started in). It reads the start-up switches (--help and --version print and end at once), puts
// the style of the screens in force (--style, else the user's setting), takes over the terminal,
// fills the procedure table and calls EXPENSE. When EXPENSE returns, the data
// files are closed, the terminal is put back as it was found (cursor shown, the user's screen
// back) and the program ends with status 0.
//
// Every other way out also puts the terminal back: end_program (the program-stop and
// device-error boxes, a file failure nobody handles) restores it before it exits with its
// status and message; an unexpected exception goes through end_program as well; signals and
// crashes are handled by the terminal itself.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/options.h"
#include "app/procedures.h"
#include "data/books.h"
#include "data/user_settings.h"
#include "runtime/core/platform.h"
#include "runtime/core/program.h"
#include "runtime/core/system_clock.h"
#include "runtime/files/books_location.h"
#include "runtime/print/destinations.h"
#include "runtime/screen/boxes.h"
#include "runtime/storage/store.h"
#include "runtime/terminal/curses_terminal.h"

namespace {

// How the program ends from deep inside, once end_program has closed the files and restored the
// terminal.
class ProcessExit : public runtime::Exit {
 public:
  [[noreturn]] void exit(int status, const std::string& /*message*/) override {
    std::fflush(stdout);
    std::exit(status);
  }
};

}  // namespace

int main(int argc, char** argv) {
  runtime::set_program_name(app::kProgramName);
  const app::ParsedOptions parsed = app::parse_options(argc, argv);
  const int early = app::handle_start_switches(parsed, stdout, stderr);
  if (early >= 0) return early;
  const int styled = app::choose_style(parsed.options, data::user_settings_path(), stderr);
  if (styled >= 0) return styled;

  runtime::CursesTerminal terminal;
  std::string cause;
  if (!terminal.open(&cause)) {
    std::fprintf(stderr, "%s: %s\n", app::kProgramName, cause.c_str());
    return 1;
  }
  runtime::SystemClock clock;
  const std::unique_ptr<runtime::Printer> printer =
      runtime::make_printer(parsed.options.printer, parsed.options.printer_also);
  ProcessExit process_exit;
  runtime::install(runtime::Platform{&terminal, &clock, printer.get(), &process_exit});

  data::place_books(parsed.options.books);
  // A connection to the books' server that is lost is made again, the user asked after the
  // first try (runtime/screen/boxes.h).
  runtime::store::set_lost_connection_handler(runtime::lost_connection_box);
  try {
    app::register_procedures();
    runtime::call("EXPENSE");
  } catch (const std::exception& e) {
    runtime::end_program(1, std::string("unexpected failure: ") + e.what());
  } catch (...) {
    runtime::end_program(1, "unexpected failure");
  }

  runtime::run_end_work();
  terminal.restore();
  runtime::install(runtime::Platform{});
  return 0;
}
