// Start-up switches of the program: where the books are, where the printer output goes, the
// style of the screens, and the two that only print something and end (--help, --version). The procedures read no switches: only main() does, and
// the texts --help and --version print (the product name, the data files, the keys) live here
// with the program rather than in the runtime.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "runtime/core/style.h"
#include "runtime/files/books_location.h"

namespace app {

// The name the program's messages on standard error start with ("expense: ...").
inline constexpr char kProgramName[] = "expense";
inline constexpr char kVersionText[] = "expense " EXPENSE_VERSION "\nVNX Expense Reporting System";
inline constexpr char kDefaultPrinter[] = "PRINTOUT.TXT";

struct Options {
  runtime::BooksLocation books;           // the working directory unless --books names one
  std::string printer = kDefaultPrinter;  // a file, a device path, "|command" or "view"
  std::string printer_also;               // with "view": where its "p" key prints; "" none
  std::optional<runtime::Style> style;     // --style; none: the user's setting, else legacy
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line is good
};

// Reads the command line: --books LOCATION (or --books=LOCATION: a directory, or a
// postgresql:// URI of a database on a server), --printer DEST (or --printer=DEST),
// --printer-also DEST (or --printer-also=DEST), --style present|legacy (or --style=...), --help
// (also -h), --version. An unknown switch, a missing or empty destination or location, a URI
// libpq cannot read or that holds a password, --printer-also without --printer view or naming
// view itself, a style that is neither present nor legacy, or any other argument gives an error
// text naming it; the options are then the defaults.
ParsedOptions parse_options(int argc, const char* const* argv);

// "usage: expense [--printer DEST] [--printer-also DEST] [--books LOCATION]
// [--style present|legacy] [--help] [--version]".
std::string usage_text();
// The usage, followed by the keys of the program and the stand-ins for keys that some terminals
// cannot send.
std::string help_text();

// What main() does before anything else: prints the help or the version to `out` and answers 0
// (1, with the cause on `err`, when `out` does not take it), or prints the error and the usage
// to `err` and answers 2; answers 1, naming it on `err`, when the directory --books names
// cannot be entered (not there, not a directory), and 2 when a printer destination is one of the
// books' own files (data/books_files.h); answers -1 when the program should start.
int handle_start_switches(const ParsedOptions& parsed, std::FILE* out, std::FILE* err);

// Puts the style of the screens in force for the run (data/style.h): --style when given, else
// the user's setting in the file at settings_path, else legacy. Answers -1 when the program
// should start; 2 when the file keeps a value that is no style, 1 when it cannot be read, each
// with the message on `err`.
int choose_style(const Options& options, const std::string& settings_path, std::FILE* err);

}  // namespace app
