// Reading the command line and handing it to a command: the arguments are split into the
// command, its words and its options; each command reads what it needs from them (one reader a
// command); the books are placed in the directory --dir names and the command runs there.
#include "tool/cli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>

#include "data/books.h"
#include "data/date_window.h"
#include "runtime/books_location.h"
#include "tool/books.h"
#include "tool/chart.h"
#include "tool/values.h"

namespace tool {
namespace {

constexpr const char* kVersion = "expense-tool " EXPENSE_VERSION "\nVNX Expense Reporting System\n";

constexpr const char* kUsage =
    "usage: expense-tool COMMAND [--dir DIR] [--help] [--version]\n"
    "\n"
    "Imports, exports, prints and checks the books of the VNX Expense Reporting System\n"
    "(ACCOUNTS.DAT, TYPES.DAT and TRANSACT.DAT in DIR, by default the working directory).\n"
    "\n"
    "commands:\n"
    "  import accounts|types|transactions FILE.csv\n"
    "      adds the rows of FILE.csv, all of them or, when any row is bad, none\n"
    "  export accounts|types|transactions [--format csv|journal] [-o|--output FILE]\n"
    "      writes the records as CSV (the form import reads) or as an accounting journal\n"
    "  report detailed|by-type|journal --from DATE --to DATE [-o|--output FILE]\n"
    "      prints a report into FILE exactly as the program sends it to the printer\n"
    "  chart --from DATE --to DATE [--by account|type] [-o|--output FILE.svg|FILE.html]\n"
    "      draws where the money went in the period: a bar per month, as SVG or a web page\n"
    "  check\n"
    "      reads the three files without changing them and lists any damage\n"
    "  restore --from DATE --to DATE\n"
    "      moves the archived transactions of the period back into the books\n"
    "  config [date-window [legacy|YEAR]]\n"
    "      lists or changes the settings kept with the books\n"
    "\n"
    "Dates are mm/dd/yy (the year read through the books' date window, see config) or\n"
    "yyyy-mm-dd. Without --output (or -o FILE, the same), output goes to standard output.\n"
    "-- ends the options: every argument after it is a word, even one that begins with a\n"
    "dash.\n";

constexpr const char* kImportHelp =
    "usage: expense-tool import accounts|types|transactions FILE.csv [--dir DIR]\n"
    "\n"
    "The first line of FILE.csv names the columns:\n"
    "  accounts:      number,description\n"
    "  types:         code,description\n"
    "  transactions:  date,type,account,reference,amount,description\n"
    "Every row is checked as the forms check it: a date within the books' date window\n"
    "(01/01/89 ... 12/31/99 unless set with config; mm/dd/yy or yyyy-mm-dd), a type code\n"
    "1 ... 9, a type and an account that exist, no duplicate key, numbers and texts that fit\n"
    "their fields, texts in the PC character set.\n"
    "When any row is bad, every bad row is listed and nothing is imported (exit status 1).\n";

constexpr const char* kExportHelp =
    "usage: expense-tool export accounts|types|transactions [--format csv|journal]\n"
    "                          [-o|--output FILE] [--dir DIR]\n"
    "\n"
    "csv (the default) is the form import reads back unchanged. journal is a plain-text\n"
    "accounting journal: each transaction posts its amount to Expenses:<account> and\n"
    "balances it against Types:<type>.\n";

constexpr const char* kReportHelp =
    "usage: expense-tool report detailed|by-type|journal --from DATE --to DATE\n"
    "                          [-o|--output FILE] [--dir DIR]\n"
    "\n"
    "Prints the report of the period (both days included) exactly as the program sends it\n"
    "to the printer: the detailed expense report by account (detailed), the expense\n"
    "summary by type (by-type) or the expense journal entry of the period (journal).\n";

constexpr const char* kChartHelp =
    "usage: expense-tool chart --from DATE --to DATE [--by account|type]\n"
    "                          [-o|--output FILE.svg|FILE.html] [--dir DIR]\n"
    "\n"
    "Draws where the money went in the period (both days included): a bar per month stacked\n"
    "by account (or by type), the twelve largest named and the rest as \"other\", the total of\n"
    "each month above its bar, and beside them the totals of the period as horizontal bars.\n"
    "The amounts are the exact sums of the transactions, the same as the reports' totals.\n"
    "A period of more than four years is drawn in rows of four years; of more than fifteen,\n"
    "over the months that hold transactions (by year when those span more).\n"
    "FILE.svg is a picture, FILE.html a web page holding the picture and its figures as\n"
    "tables; both are UTF-8 and fit an A4 landscape page. Without --output (or with -) the\n"
    "SVG picture goes to standard output. The books are only read.\n";

constexpr const char* kCheckHelp =
    "usage: expense-tool check [--dir DIR]\n"
    "\n"
    "Opens the three files and the archive for reading only, reads every record and\n"
    "verifies the storage, the keys (unique and in order) and the rules of the forms. Exit\n"
    "status 0 only for sound books; every problem is listed with the file, the record and its\n"
    "key. A file that is not there yet is named but is no damage (the program makes it empty\n"
    "when it next starts), and a purge or restore left unfinished by a crash is named. A\n"
    "transaction dated outside the books' date window is listed as a warning: it is sound,\n"
    "but the forms would not take its date.\n";

constexpr const char* kRestoreHelp =
    "usage: expense-tool restore --from DATE --to DATE [--dir DIR]\n"
    "\n"
    "Moves the transactions of the period (both days included) that Purge Old Transactions\n"
    "moved to the archive (ARCHIVE.DAT beside the books) back into TRANSACT.DAT, all of them\n"
    "or none: when the books hold a transaction under the key of one of them already, it is\n"
    "named and nothing is restored (exit status 1). A restore or purge that a crash cut short\n"
    "is finished first.\n";

constexpr const char* kConfigHelp =
    "usage: expense-tool config [date-window [legacy|YEAR]] [--dir DIR]\n"
    "\n"
    "Without words, lists the settings kept with the books and their values; with a\n"
    "setting's name, prints its value; with a value, keeps it (in TRANSACT.DAT, so that a\n"
    "copy of the books takes it along; books not made yet are made first, empty).\n"
    "\n"
    "date-window  the dates the forms, import and check take, and the year a two-digit year\n"
    "             means. legacy (the default): 01/01/1989 ... 12/31/1999, yy is 19yy. A year\n"
    "             F from 1801 to 2000: 1 January F ... 31 December F+99, yy the year of those\n"
    "             that ends in yy; with 1950, 12/22/26 is 22 December 2026. Changing it\n"
    "             changes no record.\n";

// An option's value and the name it was given under ("-o" for --output).
struct Given {
  std::string value;
  std::string spelled;
};

struct CommandLine {
  std::string command;
  std::vector<std::string> words;
  std::map<std::string, Given> options;  // under the long name ("--output")
  bool help = false;
  bool version = false;

  bool has(const std::string& name) const { return options.count(name) != 0; }
  const std::string& value(const std::string& name) const { return options.at(name).value; }
};

// What a command needs from its command line; the paths are absolute.
struct Request {
  Table table = Table::kAccounts;
  Format format = Format::kCsv;
  ReportKind kind = ReportKind::kDetailed;
  ChartBy by = ChartBy::kAccount;
  int64_t from = 0;
  int64_t to = 0;
  std::string input;
  std::string output;
  std::vector<std::string> words;  // config
};

int usage_error(Io io, const std::string& message) {
  std::fprintf(io.err, "expense-tool: %s (see expense-tool --help)\n", message.c_str());
  return 2;
}

// ---- Splitting the arguments ----

// The long name of an option that takes a value ("-o" is "--output"); "" for any other name.
std::string valued_option(const std::string& name) {
  static const char* kValued[] = {"--dir", "--format", "--output", "--from", "--to", "--by"};
  if (name == "-o") return "--output";
  for (const char* v : kValued) {
    if (name == v) return name;
  }
  return "";
}

// Reads the option at args[*i] ("--name VALUE", "--name=VALUE" or "-o VALUE"), moving *i past
// its value. "" on success, else the message.
std::string read_option(const std::vector<std::string>& args, size_t* i, CommandLine* cl) {
  const std::string& a = args[*i];
  std::string name = a;
  std::optional<std::string> value;
  if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
    name = a.substr(0, eq);
    value = a.substr(eq + 1);
  }
  const std::string long_name = valued_option(name);
  if (long_name.empty()) return "unknown option " + name;
  if (!value) {
    if (*i + 1 >= args.size()) return name + " needs a value";
    value = args[++*i];
  }
  if (cl->has(long_name)) return long_name + " given twice";
  cl->options[long_name] = Given{*value, name};
  return "";
}

// Splits the arguments into the command, its words and its options; after "--" every argument
// is a word. "" on success, else the message.
std::string parse(const std::vector<std::string>& args, CommandLine* cl) {
  bool options_end = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options_end && a == "--") {
      options_end = true;
    } else if (!options_end && (a == "--help" || a == "-h")) {
      cl->help = true;
    } else if (!options_end && a == "--version") {
      cl->version = true;
    } else if (!options_end && (a == "-o" || a.rfind("--", 0) == 0)) {
      if (std::string wrong = read_option(args, &i, cl); !wrong.empty()) return wrong;
    } else if (cl->command.empty()) {
      cl->command = a;
    } else {
      cl->words.push_back(a);
    }
  }
  return "";
}

// ---- What each command reads ----

// "" when every option given goes with the command (--dir goes with all of them).
std::string allow(const CommandLine& cl, std::initializer_list<const char*> names) {
  for (const auto& [name, given] : cl.options) {
    bool ok = name == "--dir";
    for (const char* n : names) ok = ok || name == n;
    if (!ok) return given.spelled + " does not go with " + cl.command;
  }
  return "";
}

// A path given on the command line, made absolute against the working directory, so that
// every message names it in full.
std::string absolute(const std::string& path) {
  if (path.empty() || path == "-" || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

std::string read_table(const std::string& word, Request* r) {
  if (word == "accounts") {
    r->table = Table::kAccounts;
  } else if (word == "types") {
    r->table = Table::kTypes;
  } else if (word == "transactions") {
    r->table = Table::kTransactions;
  } else {
    return "the table is accounts, types or transactions";
  }
  return "";
}

std::string read_import(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {}); !wrong.empty()) return wrong;
  if (cl.words.size() != 2) return "import needs a table and a CSV file";
  r->input = absolute(cl.words[1]);
  return read_table(cl.words[0], r);
}

std::string read_export(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {"--format", "--output"}); !wrong.empty()) return wrong;
  if (cl.words.size() != 1) return "export needs one table";
  if (cl.has("--format")) {
    const std::string& f = cl.value("--format");
    if (f == "journal") {
      r->format = Format::kJournal;
    } else if (f != "csv") {
      return "--format is csv or journal";
    }
  }
  r->output = absolute(cl.has("--output") ? cl.value("--output") : "");
  return read_table(cl.words[0], r);
}

// The day of a date option the report or chart needs.
std::string read_day(const CommandLine& cl, const std::string& name, int64_t* day) {
  if (!cl.has(name)) return cl.command + " needs " + name + " DATE";
  const std::optional<int64_t> d =
      parse_date(cl.value(name), data::date_window().two_digit_years());
  if (!d) return name + " \"" + cl.value(name) + "\" is no date (mm/dd/yy or yyyy-mm-dd)";
  *day = *d;
  return "";
}

std::string read_report(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {"--from", "--to", "--output"}); !wrong.empty()) return wrong;
  if (cl.words.size() != 1) return "report needs one kind of report";
  const std::string& k = cl.words[0];
  if (k == "detailed") {
    r->kind = ReportKind::kDetailed;
  } else if (k == "by-type") {
    r->kind = ReportKind::kByType;
  } else if (k == "journal") {
    r->kind = ReportKind::kJournal;
  } else {
    return "the report is detailed, by-type or journal";
  }
  if (std::string wrong = read_day(cl, "--from", &r->from); !wrong.empty()) return wrong;
  if (std::string wrong = read_day(cl, "--to", &r->to); !wrong.empty()) return wrong;
  r->output = absolute(cl.has("--output") ? cl.value("--output") : "");
  return "";
}

std::string read_restore(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {"--from", "--to"}); !wrong.empty()) return wrong;
  if (!cl.words.empty()) return "restore takes no words";
  if (std::string wrong = read_day(cl, "--from", &r->from); !wrong.empty()) return wrong;
  return read_day(cl, "--to", &r->to);
}

std::string read_chart(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {"--from", "--to", "--output", "--by"}); !wrong.empty()) {
    return wrong;
  }
  if (!cl.words.empty()) return "chart takes no words";
  if (cl.has("--by")) {
    const std::optional<ChartBy> by = chart_by(cl.value("--by"));
    if (!by) return "--by is account or type";
    r->by = *by;
  }
  if (cl.has("--output") && !chart_format(cl.value("--output"))) {
    return "the chart is written to FILE.svg or FILE.html";
  }
  if (std::string wrong = read_day(cl, "--from", &r->from); !wrong.empty()) return wrong;
  if (std::string wrong = read_day(cl, "--to", &r->to); !wrong.empty()) return wrong;
  r->output = absolute(cl.has("--output") ? cl.value("--output") : "");
  return "";
}

std::string read_check(const CommandLine& cl, Request*) {
  if (std::string wrong = allow(cl, {}); !wrong.empty()) return wrong;
  if (!cl.words.empty()) return "check takes no words";
  return "";
}

std::string read_config(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {}); !wrong.empty()) return wrong;
  r->words = cl.words;
  return read_config_words(cl.words);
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
     [](const Request& r, Io io) { return import_table(r.table, r.input, io); }, true},
    {"export", kExportHelp, read_export,
     [](const Request& r, Io io) { return export_table(r.table, r.format, r.output, io); }},
    {"report", kReportHelp, read_report,
     [](const Request& r, Io io) { return print_report(r.kind, r.from, r.to, r.output, io); }},
    {"chart", kChartHelp, read_chart,
     [](const Request& r, Io io) { return draw_chart(r.by, r.from, r.to, r.output, io); }},
    {"check", kCheckHelp, read_check, [](const Request&, Io io) { return check_books(io); }},
    {"restore", kRestoreHelp, read_restore,
     [](const Request& r, Io io) { return restore_archived(r.from, r.to, io); }},
    {"config", kConfigHelp, read_config,
     [](const Request& r, Io io) { return configure(r.words, io); }},
};

const Command* find_command(const std::string& name) {
  for (const Command& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// ---- Where the books are ----

// The books location --dir names (the working directory without it). A directory is checked as
// entering it would check it, so a wrong one is named in the system's words ("No such file or
// directory"): "" or that cause.
std::string books_location(const CommandLine& cl, runtime::BooksLocation* location) {
  if (!cl.has("--dir")) {
    *location = runtime::BooksLocation();
    return "";
  }
  const std::string& dir = cl.value("--dir");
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

}  // namespace

int run(const std::vector<std::string>& args, Io io) {
  CommandLine cl;
  if (std::string wrong = parse(args, &cl); !wrong.empty()) return usage_error(io, wrong);
  if (cl.version) {
    std::fputs(kVersion, io.out);
    return 0;
  }
  const Command* command = find_command(cl.command);
  if (cl.help) {
    std::fputs(command == nullptr ? kUsage : command->help, io.out);
    return 0;
  }
  if (cl.command.empty()) return usage_error(io, "no command given");
  if (command == nullptr) return usage_error(io, "unknown command \"" + cl.command + "\"");
  runtime::BooksLocation location;
  const std::string cause = books_location(cl, &location);
  const BooksPlaced placed(location);
  // The dates of the command line and of the files are read through the books' date window;
  // check and config name a window that cannot be read themselves.
  const std::string window = cause.empty() ? data::load_date_window() : "";
  Request request;
  if (std::string wrong = command->read(cl, &request); !wrong.empty()) {
    return usage_error(io, wrong);
  }
  if (!cause.empty()) {
    std::fprintf(io.err, "expense-tool: --dir %s: %s\n", cl.value("--dir").c_str(), cause.c_str());
    return 1;
  }
  if (!window.empty() && cl.command != "check" && cl.command != "config") {
    std::fprintf(io.err, "expense-tool: %s\n", window.c_str());
    return 1;
  }
  if (command->adds) {
    if (std::string why; !finish_unfinished_move(&why)) {
      std::fprintf(io.err, "expense-tool: %s\n", why.c_str());
      return 1;
    }
  }
  return command->perform(request, io);
}

}  // namespace tool
