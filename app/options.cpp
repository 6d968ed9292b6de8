// Parsing the start-up switches and the texts that --help, --version and a bad switch print.
#include "app/options.h"

#include <string_view>

namespace app {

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
    } else if (arg == "--books" || arg.starts_with("--books=")) {
      std::string_view where;
      if (arg == "--books") {
        if (i + 1 >= argc || argv[i + 1] == nullptr) return fail("--books needs a location");
        where = argv[++i];
      } else {
        where = arg.substr(std::string_view("--books=").size());
      }
      if (where.empty()) return fail("--books needs a location");
      std::string why;
      if (!runtime::BooksLocation::parse(std::string(where), &o.books, &why)) {
        return fail("--books: " + why);
      }
    } else if (arg == "--printer" || arg.starts_with("--printer=")) {
      std::string_view dest;
      if (arg == "--printer") {
        if (i + 1 >= argc || argv[i + 1] == nullptr) return fail("--printer needs a destination");
        dest = argv[++i];
      } else {
        dest = arg.substr(std::string_view("--printer=").size());
      }
      if (dest.empty() || dest == "|") return fail("--printer needs a destination");
      o.printer = std::string(dest);
    } else if (arg.starts_with("-")) {
      return fail("unknown switch " + std::string(arg));
    } else {
      return fail("unexpected argument " + std::string(arg));
    }
  }
  return parsed;
}

std::string usage_text() {
  return "usage: expense [--printer DEST] [--books LOCATION] [--help] [--version]\n";
}

std::string help_text() {
  return usage_text() + R"(
VNX Expense Reporting System: expense transactions, accounts, types and reports. The data
files ACCOUNTS.DAT, TYPES.DAT and TRANSACT.DAT live in the directory it is started in, or
where --books says.

Switches
  --books LOCATION the directory of the books; the default is the directory it is started
                   in. A postgresql://[user@]host[:port]/dbname URI names books on a
                   PostgreSQL server instead (never with a password in it: libpq's
                   ~/.pgpass, PGPASSWORD or a service file give it); this version cannot
                   open books on a server yet and says so.
  --printer DEST   where printed reports go; the default is the file PRINTOUT.TXT here.
                     FILE        each report is appended to the file (created when missing)
                     /dev/NAME   a printer device, written as it is
                     '|COMMAND'  each report runs COMMAND with /bin/sh, the report on its
                                 standard input: --printer '|lpr'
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
  (Ctrl-S, Ctrl-J and Ctrl-Q work in every terminal, also where Ctrl-Enter and Ctrl-Esc
  cannot be sent.)
)";
}

int handle_start_switches(const ParsedOptions& parsed, std::FILE* out, std::FILE* err) {
  if (!parsed.error.empty()) {
    std::fprintf(err, "expense: %s\n%sTry 'expense --help' for more.\n", parsed.error.c_str(),
                 usage_text().c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(help_text().c_str(), out);
    return 0;
  }
  if (parsed.options.version) {
    std::fprintf(out, "%s\n", kVersionText);
    return 0;
  }
  return -1;
}

}  // namespace app
