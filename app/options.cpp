// Parsing the start-up switches and the texts that --help, --version and a bad switch print.
#include "app/options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "data/books_files.h"
#include "data/style.h"
#include "runtime/print/destinations.h"

namespace app {
namespace {

// The destination of a destination switch (--NAME DEST or --NAME=DEST) at argv[*i], stepping
// over DEST; false when it is missing or empty.
bool destination_of(std::string_view name, int argc, const char* const* argv, int* i,
                    std::string* dest) {
  // `i` points at the caller's loop counter, so the two-argument form moves the whole scan on by
  // one. With argv {"expense", "--printer", "out.txt"} the counter goes from 1 to 2 here, and the
  // loop then steps to 3 without reading "out.txt" as an argument of its own. The next argument is
  // taken whatever it looks like: "--printer --help" makes "--help" the destination.
  const std::string_view arg = argv[*i];
  std::string_view value;
  if (arg == name) {
    if (*i + 1 >= argc || argv[*i + 1] == nullptr) return false;
    value = argv[++*i];
  } else {
    // Relies on is_switch having matched first, so an '=' follows the name: for "--books=/x" the
    // name has 7 characters and substr(8) gives "/x". "--books=" gives an empty value, refused
    // below.
    value = arg.substr(name.size() + 1);
  }
  // A lone "|" would be a pipe with no command behind it, so it counts as missing too.
  if (value.empty() || value == "|") return false;
  *dest = std::string(value);
  return true;
}

// Why the directory of the books cannot be entered, in the system's words ("No such file or
// directory", "Not a directory"), as the data tool names a wrong --dir; "" when it can (and for
// books on a server, which the opening itself reports on).
std::string directory_fault(const runtime::BooksLocation& books) {
  if (books.is_server()) return "";
  struct stat st {};
  // stat follows symbolic links, so a link to a directory is accepted.
  if (::stat(books.text().c_str(), &st) != 0) return std::strerror(errno);
  // stat has succeeded here and left no cause in errno, so the error is named directly.
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  // On a directory, X_OK asks for the right to enter it; whether files can be read or created
  // there is not tested.
  if (::access(books.text().c_str(), X_OK) != 0) return std::strerror(errno);
  return "";
}

// Whether a printer destination is a path of the file system (a file or a device), not a
// command or the viewer.
bool names_a_file(const std::string& destination) {
  return !destination.empty() && destination[0] != '|' && destination != runtime::kViewDestination;
}

// The character after the name must be '=', so "--printer-also=x" does not match "--printer" and
// the order of the tests in parse_options does not matter. The size is compared first to keep the
// index inside the argument.
bool is_switch(std::string_view arg, std::string_view name) {
  return arg == name ||
         (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

}  // namespace

ParsedOptions parse_options(int argc, const char* const* argv) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  auto fail = [&parsed](std::string text) {
    parsed.options = Options{};
    parsed.error = std::move(text);
    return parsed;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] == nullptr ? "" : argv[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (is_switch(arg, "--books")) {
      std::string where;
      if (!destination_of("--books", argc, argv, &i, &where)) {
        return fail("--books needs a location");
      }
      std::string why;
      if (!runtime::BooksLocation::parse(where, &o.books, &why)) return fail("--books: " + why);
    } else if (is_switch(arg, "--printer")) {
      if (!destination_of("--printer", argc, argv, &i, &o.printer)) {
        return fail("--printer needs a destination");
      }
    } else if (is_switch(arg, "--printer-also")) {
      if (!destination_of("--printer-also", argc, argv, &i, &o.printer_also)) {
        return fail("--printer-also needs a destination");
      }
    } else if (is_switch(arg, "--style")) {
      std::string style;
      const std::string needs = std::string("--style takes ") + data::kStyleChoices;
      if (!destination_of("--style", argc, argv, &i, &style)) return fail(needs);
      o.style = data::parse_style(style);
      if (!o.style) return fail(needs + ", not \"" + style + "\"");
    } else if (arg.starts_with("-")) {
      return fail("unknown switch " + std::string(arg));
    } else {
      return fail("unexpected argument " + std::string(arg));
    }
  }
  if (!o.printer_also.empty() && o.printer != "view") {
    return fail("--printer-also works only with --printer view");
  }
  if (o.printer_also == "view") return fail("--printer-also needs a printer, not view");
  return parsed;
}

std::string usage_text() {
  return "usage: expense [--printer DEST] [--printer-also DEST] [--books LOCATION]"
         " [--style present|legacy] [--help] [--version]\n";
}

std::string help_text() {
  // The raw string opens with a line break, which leaves a blank line under the usage.
  return usage_text() + R"(
VNX Expense Reporting System: expense transactions, accounts, types and reports. The data
files ACCOUNTS.DAT, TYPES.DAT and TRANSACT.DAT live in the directory it is started in, or
where --books says.

Switches
  --books LOCATION the directory of the books; the default is the directory it is started
                   in. A postgresql://[user@]host[:port]/dbname URI names books on a
                   PostgreSQL server instead (never with a password in it: libpq's
                   ~/.pgpass, PGPASSWORD or a service file give it).
  --printer DEST   where printed reports go; the default is the file PRINTOUT.TXT here.
                     FILE        each report is appended to the file (created when missing)
                     /dev/NAME   a printer device, written as it is
                     '|COMMAND'  each report runs COMMAND with /bin/sh, the report on its
                                 standard input: --printer '|lpr'
                     view        each report is shown on the screen when it has printed
                                 (./view is a file named view)
  --printer-also DEST
                   with --printer view: the printer (FILE, /dev/NAME or '|COMMAND') that
                   p in the report viewer sends the report shown to
  --style present|legacy
                   how the screens behave for you. legacy (the default) keeps every
                   screen and key as it always was; present: fields wait for Enter, a
                   refused value says why, Ins starts on today's date, F3 finds in a
                   table, F4 and F5 fill a new expense from earlier ones. It overrides
                   the style of your settings file (expense-tool config --user style
                   present writes it into ~/.config/vnx-expense/settings).
  --help           show this text
  --version        show the version

Keys
  Enter, Down      leave a field forwards, keeping what was typed
  Up               undo the field and go back one field
  Esc              undo the field; on an unchanged field go back; leave a menu or table
  Tab, Shift-Tab   next and previous menu item or table row
  Left, Right, Home, End, Backspace, Del, Ins (insert or overwrite)   edit a field
  Ctrl-Home        clear the field          Ctrl-End   clear to the end of the field
  Ins, Del         in a table: add and delete a record; Enter changes it
  Ctrl-Enter       accept the whole screen; also Ctrl-S or Ctrl-J
  Ctrl-Esc         leave the screen at once; also Ctrl-Q
  F1               help on any screen: what it is for, its keys and the rules of the
                   field the cursor is in; any key goes back
  In the report viewer: Up, Down a line; PgUp, PgDn a screen; Ctrl-PgUp, Ctrl-PgDn (or
  < and >) a printed page; Home, End; / find a text; n find it again; p print; Esc close.
  (Ctrl-S, Ctrl-J and Ctrl-Q work in every terminal, also where Ctrl-Enter and Ctrl-Esc
  cannot be sent.)

Dates
  The forms take dates from 01/01/89 to 12/31/99 and read yy as 19yy, unless the books
  keep another date window: 'expense-tool config date-window 1950' in their directory
  makes them take 01/01/1950 ... 12/31/2049 (26 is then 2026); 'expense-tool config
  date-window legacy' puts the first rule back.
)";
}

int handle_start_switches(const ParsedOptions& parsed, std::FILE* out, std::FILE* err) {
  if (!parsed.error.empty()) {
    std::fprintf(err, "expense: %s\n%sTry 'expense --help' for more.\n", parsed.error.c_str(),
                 usage_text().c_str());
    return 2;
  }
  if (!parsed.options.help && !parsed.options.version) {
    // A directory that is not there is named as such before the screen is taken over, not as
    // the first data file that could not be made in it.
    const runtime::BooksLocation& books = parsed.options.books;
    if (!(books == runtime::BooksLocation())) {
      if (const std::string why = directory_fault(books); !why.empty()) {
        std::fprintf(err, "expense: --books %s: %s\n", books.text().c_str(), why.c_str());
        return 1;
      }
    }
    // A printer file that is one of the books' own files would be destroyed by the first
    // report (through a link, or under another name, too).
    for (const auto& [name, destination] :
         {std::pair{"--printer", &parsed.options.printer},
          std::pair{"--printer-also", &parsed.options.printer_also}}) {
      if (!names_a_file(*destination)) continue;
      if (const std::string why = data::refuse_books_file(*destination, books); !why.empty()) {
        std::fprintf(err, "expense: %s %s: %s\n", name, destination->c_str(), why.c_str());
        return 2;
      }
    }
    return -1;
  }
  if (parsed.options.help) {
    std::fputs(help_text().c_str(), out);
  } else {
    std::fprintf(out, "%s\n", kVersionText);
  }
  // The text is the result: one that cannot be written (a full disk, a closed pipe) fails.
  errno = 0;
  if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
  const int cause = errno;
  std::fprintf(err, "expense: standard output: write failed%s%s%s\n", cause != 0 ? " (" : "",
               cause != 0 ? std::strerror(cause) : "", cause != 0 ? ")" : "");
  return 1;
}

int choose_style(const Options& options, const std::string& settings_path, std::FILE* err) {
  const data::StyleChoice choice = data::choose_style(options.style, settings_path);
  if (choice.error.empty()) return -1;
  std::fprintf(err, "expense: %s\n", choice.error.c_str());
  if (choice.bad_value) {
    std::fprintf(err, "Set it with 'expense-tool config --user %s present' (or legacy).\n",
                 data::kStyleSetting);
  }
  return choice.bad_value ? 2 : 1;
}

}  // namespace app
