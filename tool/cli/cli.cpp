// Reading the command line and handing it to a command: the arguments are split into the
// command, its words and its options (tool/cli/command_line.cpp); each command reads what it needs
// from them (one reader a command, tool/cli/cli_readers.cpp); the books are placed in the directory
// --dir names and the command runs there. The table of the commands is here, with the help text
// of each (tool/cli/cli_help.cpp).
#include "tool/cli/cli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "data/books.h"
#include "data/books_files.h"
#include "data/date_window.h"
#include "data/period_lock.h"
#include "runtime/files/books_location.h"
#include "runtime/pg/pg_uri.h"
#include "tool/books/books.h"
#include "tool/chart/chart.h"
#include "tool/cli/internal/cli_help.h"
#include "tool/cli/internal/command_line.h"
#include "tool/cli/internal/config.h"
#include "tool/common/data_files.h"
#include "tool/common/visible_text.h"
#include "tool/export/export.h"
#include "tool/import/import.h"

namespace tool {
namespace {

int usage_error(Io io, const std::string& message) {
  std::fprintf(io.err, "expense-tool: %s (see expense-tool --help)\n", message.c_str());
  return 2;
}

// ---- The commands ----

struct Command {
  const char* name;
  const char* help;
  std::string (*read)(const CommandLine&, Request*);  // "" or what is wrong
  int (*perform)(const Request&, Io);
  // The command adds to the books: a purge or restore a crash cut short is finished first, so
  // that it moves only the transactions it was asked to move.
  bool adds = false;
};

const Command kCommands[] = {
    {"import", kImportHelp, read_import,
     [](const Request& r, Io io) {
       if (r.books) return import_books(*r.books, r.input, r.import, io);
       return r.statement ? import_statement(r.input, r.import, io)
                          : import_table(r.table, r.input, r.import, io);
     },
     true},
    {"export", kExportHelp, read_export,
     [](const Request& r, Io io) {
       return r.all ? export_all(r.exporting, r.output, io)
                    : export_table(r.table, r.exporting, r.output, io);
     }},
    {"report", kReportHelp, read_report,
     [](const Request& r, Io io) {
       return print_report(r.kind, r.from, r.to, r.report, r.output, io);
     }},
    {"chart", kChartHelp, read_chart,
     [](const Request& r, Io io) { return draw_chart(r.by, r.from, r.to, r.output, io); }},
    {"check", kCheckHelp, read_check, [](const Request&, Io io) { return check_books(io); }},
    {"restore", kRestoreHelp, read_restore,
     [](const Request& r, Io io) { return restore_archived(r.from, r.to, io); }, true},
    {"config", kConfigHelp, read_config,
     [](const Request& r, Io io) {
       return r.user ? configure_user(r.words, io) : configure(r.words, r.force, io);
     }},
    // A purge or restore a crash cut short is finished first, so that the copy holds every
    // transaction once.
    {"copy", kCopyHelp, read_copy,
     [](const Request& r, Io io) { return copy_books(r.copy_to, io); }, true},
    {"history", kHistoryHelp, read_history,
     [](const Request& r, Io io) { return show_history(r.history, io); }},
    // An undo of a purge or restore moves transactions as they do.
    {"undo", kUndoHelp, read_undo,
     [](const Request& r, Io io) { return undo_changes(r.count, r.yes, io); }, true},
    {"recur", kRecurHelp, read_recur,
     [](const Request& r, Io io) { return recur_command(r.recur, io); }, true},
    {"find", kFindHelp, read_find,
     [](const Request& r, Io io) { return find_transactions(r.find, r.output, io); }},
    {"receipt", kReceiptHelp, read_receipt,
     [](const Request& r, Io io) { return receipt_command(r.receipt, io); }},
    {"reconcile", kReconcileHelp, read_reconcile,
     [](const Request& r, Io io) { return reconcile_statement(r.input, r.reconcile, io); }},
};

const Command* find_command(const std::string& name) {
  for (const Command& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// ---- Where the books are ----

// The books location --dir names (the working directory without it): a directory, or a
// postgresql:// URI of books on a server. A directory is checked as entering it would check it,
// so a wrong one is named in the system's words ("No such file or directory"); a URI libpq
// cannot read, or one with a password in it, is refused with the reason (*mistyped then set: the
// command line is wrong), and a server that cannot be reached is named with libpq's: "" or that
// cause.
std::string books_location(const CommandLine& cl, runtime::BooksLocation* location,
                           bool* mistyped) {
  *mistyped = false;
  if (!cl.has("--dir")) {
    *location = runtime::BooksLocation();
    return "";
  }
  const std::string& dir = cl.value("--dir");
  runtime::BooksLocation parsed;
  std::string why;
  if (!runtime::BooksLocation::parse(dir, &parsed, &why)) {
    *mistyped = true;  // a URI that names no books as written (or holds a password)
    return why;
  }
  if (parsed.is_server()) {
    *location = parsed;
    return data::reach_books(parsed);
  }
  char real[PATH_MAX];
  struct stat st {};
  if (::realpath(dir.c_str(), real) == nullptr || ::stat(real, &st) != 0) {
    return std::strerror(errno);
  }
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  if (::access(real, X_OK) != 0) return std::strerror(errno);
  *location = runtime::BooksLocation::directory(dir);
  return "";
}

// The three data files placed in a location for one command, and closed and placed back where
// they were when it is done.
class BooksPlaced {
 public:
  explicit BooksPlaced(const runtime::BooksLocation& location) : before_(data::books_location()) {
    close_books();
    data::place_books(location);
  }
  ~BooksPlaced() {
    close_books();
    data::place_books(before_);
  }
  BooksPlaced(const BooksPlaced&) = delete;
  BooksPlaced& operator=(const BooksPlaced&) = delete;

 private:
  runtime::BooksLocation before_;
};

// What a command wrote to standard output is its result: a command that did its work but could
// not write it (a full disk, a closed pipe) has failed. Status 0 when the stream took it all.
int output_written(Io io) {
  errno = 0;
  if (std::fflush(io.out) == 0 && !std::ferror(io.out)) return 0;
  const int err = errno;
  std::fprintf(io.err, "expense-tool: standard output: write failed%s%s%s\n", err != 0 ? " (" : "",
               err != 0 ? std::strerror(err) : "", err != 0 ? ")" : "");
  return 1;
}

int run_command(const std::vector<std::string>& args, Io io) {
  CommandLine cl;
  if (std::string wrong = parse(args, &cl); !wrong.empty()) return usage_error(io, wrong);
  if (cl.version) {
    std::fputs(kVersion, io.out);
    return 0;
  }
  const Command* command = find_command(cl.command);
  if (cl.help) {
    // The help of a command that does not exist is no help at all.
    if (command == nullptr && !cl.command.empty()) {
      return usage_error(io, "unknown command \"" + cl.command + "\"");
    }
    std::fputs(command == nullptr ? kUsage : command->help, io.out);
    return 0;
  }
  if (cl.command.empty()) return usage_error(io, "no command given");
  if (command == nullptr) return usage_error(io, "unknown command \"" + cl.command + "\"");
  if (cl.command == "config" && cl.has("--user")) {
    // The user's own settings: no books are placed, opened or read.
    Request request;
    if (std::string wrong = command->read(cl, &request); !wrong.empty()) {
      return usage_error(io, wrong);
    }
    return command->perform(request, io);
  }
  runtime::BooksLocation location;
  bool mistyped = false;
  const std::string cause = books_location(cl, &location, &mistyped);
  const BooksPlaced placed(location);
  // The dates of the command line and of the files are read through the books' date window;
  // check and config name a window that cannot be read themselves.
  const std::string window = cause.empty() ? data::load_date_window() : "";
  // And every change of a transaction through the books' period lock.
  const std::string lock = cause.empty() && window.empty() ? data::load_period_lock() : "";
  // Dates read by a window the books do not keep would be refused (or taken) wrongly, and
  // changes held by a lock that cannot be read made: either stops the command before its dates
  // are read.
  if ((!window.empty() || !lock.empty()) && cl.command != "check" && cl.command != "config") {
    std::fprintf(io.err, "expense-tool: %s\n", (window.empty() ? lock : window).c_str());
    return 1;
  }
  Request request;
  if (std::string wrong = command->read(cl, &request); !wrong.empty()) {
    return usage_error(io, wrong);
  }
  if (!cause.empty()) {
    // A URI refused for its password is named with the password masked.
    const std::string& dir = cl.value("--dir");
    const std::string shown = runtime::pg::is_uri(dir) ? runtime::pg::masked(dir) : dir;
    if (mistyped) return usage_error(io, "--dir " + shown + ": " + cause);
    std::fprintf(io.err, "expense-tool: --dir %s: %s\n", shown.c_str(), cause.c_str());
    return 1;
  }
  // A report or an export written into one of the books' own files (through a link, or under
  // another name) would destroy them.
  if (std::string why = data::refuse_books_file(request.output); !why.empty()) {
    return usage_error(io, "--output " + request.output + ": " + why);
  }
  if (command->adds) {
    std::string why;
    std::string finished;
    if (!finish_unfinished_move(&why, &finished)) {
      std::fprintf(io.err, "expense-tool: %s\n", why.c_str());
      return 1;
    }
    // The user is told, so that a restore run again after a crash does not seem to have lost
    // the transactions it finds no more in the archive.
    if (!finished.empty()) {
      std::fprintf(io.out, "note: %s, cut short, was finished first\n", finished.c_str());
    }
  }
  return command->perform(request, io);
}

}  // namespace

int run(const std::vector<std::string>& args, Io io) {
  // No text of a file or of the books reaches a terminal as control bytes: every message goes
  // out in the visible form, and so does standard output when it is a terminal.
  std::FILE* err = visible_stream(io.err, Visible::kMessage);
  std::FILE* out = is_terminal(io.out) ? visible_stream(io.out, Visible::kTerminal) : nullptr;
  if (err != nullptr) std::setvbuf(err, nullptr, _IOLBF, 0);  // each line as it is written
  const int status =
      run_command(args, Io{out != nullptr ? out : io.out, err != nullptr ? err : io.err, io.in});
  if (out != nullptr) std::fclose(out);  // a failed write leaves its error on io.out
  if (err != nullptr) std::fclose(err);
  return status == 0 ? output_written(io) : status;
}

}  // namespace tool
