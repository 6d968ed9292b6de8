// Reading the command line and handing it to a command: the arguments are split into the
// command, its words and its options; each command reads what it needs from them (one reader a
// command); the books are placed in the directory --dir names and the command runs there.
#include "tool/cli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include "tool/bank_csv.h"
#include "tool/bank_values.h"
#include "tool/books.h"
#include "tool/chart.h"
#include "tool/values.h"

namespace tool {
namespace {

// EXPENSE_VERSION has to be a macro for a string literal, because it is joined to its neighbours
// by literal concatenation.
constexpr const char* kVersion = "expense-tool " EXPENSE_VERSION "\nVNX Expense Reporting System\n";

// Printed for --help without a known command. Nothing here is derived from kCommands or the
// readers, so a new command or option has to be added to the text by hand.
constexpr const char* kUsage =
    "usage: expense-tool COMMAND [--dir DIR] [--help] [--version]\n"
    "\n"
    "Imports, exports, prints and checks the books of the VNX Expense Reporting System\n"
    "(ACCOUNTS.DAT, TYPES.DAT and TRANSACT.DAT in DIR, by default the working directory).\n"
    "\n"
    "commands:\n"
    "  import accounts|types|transactions FILE.csv\n"
    "      adds the rows of FILE.csv, all of them or, when any row is bad, none\n"
    "  import statement FILE --rules RULES\n"
    "      adds the entries of a bank statement (OFX, QIF or a bank's CSV file)\n"
    "  export accounts|types|transactions [--format csv|journal] [-o|--output FILE]\n"
    "      writes the records as CSV (the form import reads) or as an accounting journal\n"
    "  export all --format journal|beancount [-o|--output FILE]\n"
    "      writes the whole books as one journal that strict accounting tools accept\n"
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

// The percent signs of the date formats are literal because run prints the text with fputs; a
// printf format would take them for conversions.
constexpr const char* kImportHelp =
    "usage: expense-tool import accounts|types|transactions FILE.csv [options] [--dir DIR]\n"
    "       expense-tool import statement FILE [--rules RULES] [options] [--dir DIR]\n"
    "\n"
    "The first line of FILE.csv names the columns (FILE - reads standard input):\n"
    "  accounts:      number,description\n"
    "  types:         code,description\n"
    "  transactions:  date,type,account,reference,amount,description, in any order; other\n"
    "                 columns are ignored, reference and description may be left out\n"
    "Every row is checked as the forms check it: a date within the books' date window\n"
    "(01/01/89 ... 12/31/99 unless set with config; mm/dd/yy or yyyy-mm-dd), a type code\n"
    "1 ... 9, a type and an account that exist, no duplicate key, numbers and texts that fit\n"
    "their fields, texts in the PC character set.\n"
    "When any row is bad, every bad row is listed and nothing is imported (exit status 1).\n"
    "\n"
    "A bank's CSV file:\n"
    "  --columns date=NAME,amount=NAME,...  the header names of the fields (date, type,\n"
    "                          account, reference, amount, description, id)\n"
    "  --type N, --account N   the type and the account of every row\n"
    "  --delimiter C           , (the default), ; or tab\n"
    "  --decimal-comma         amounts as 1.234,56\n"
    "  --date-format FORMAT    e.g. %d.%m.%Y, %m/%d/%Y, %Y-%m-%d (also %y, %b, %e)\n"
    "  --encoding E            utf-8 (the default), latin1, cp437\n"
    "  --translit              characters outside the PC character set get their closest\n"
    "                          spelling (EUR for the euro sign)\n"
    "  --negate                the file signs money out with a minus: turn every sign\n"
    "An amount in parentheses or with a minus is negative (a refund).\n"
    "  --assign-references     a row that collides with another only by its reference gets\n"
    "                          the next free reference of its date, type and account\n"
    "  --as-stored             rows the forms would refuse (a date outside the window, a type\n"
    "                          or account that was deleted) go in as the files can hold\n"
    "                          them, each one listed as a warning\n"
    "  --dry-run               shows what would be imported and changes nothing\n"
    "\n"
    "A statement (OFX, QIF or a bank's CSV file, told apart by its contents or by\n"
    "--format ofx|qif|csv): each entry gets its account and type from the first rule of\n"
    "RULES whose pattern (an extended regular expression, case ignored) is found in the\n"
    "payee; a rule is a line of the pattern, the account number and the type code:\n"
    "    ^OFFICE DEPOT|STAPLES   100  2\n"
    "Entries that no rule matches are listed and nothing is imported, unless\n"
    "--default-account N --default-type N give them those. Money out of the account (a\n"
    "negative OFX or QIF amount) is an expense; money in is a refund (a negative expense).\n"
    "A colliding reference gets the next free one, and the statement's ids are remembered\n"
    "in STMTIDS.DAT: an entry imported before is passed over.\n";

constexpr const char* kExportHelp =
    "usage: expense-tool export accounts|types|transactions [--format csv|journal]\n"
    "                          [--archive] [-o|--output FILE] [--dir DIR]\n"
    "       expense-tool export all --format journal|beancount [--commodity SYMBOL]\n"
    "                          [--payment-root liabilities|assets] [-o|--output FILE]\n"
    "\n"
    "csv (the default) is the form import reads back unchanged. journal is a plain-text\n"
    "accounting journal: each transaction posts its amount to Expenses:<account> and\n"
    "balances it against Types:<type>. --archive exports the transactions of ARCHIVE.DAT\n"
    "(those a purge moved out of the books). A record that cannot be read stops the\n"
    "export; a value the forms would refuse is written as it is, with a warning.\n"
    "\n"
    "export all writes the whole books as one file that strict tools accept on their own:\n"
    "journal (hledger, ledger) with account and commodity declarations, or beancount.\n"
    "Expenses go to expenses:<account>, the payment side to liabilities:<type> (or\n"
    "assets:<type> with --payment-root assets); --commodity names the money ($ by default;\n"
    "beancount takes USD for $).\n";

constexpr const char* kReportHelp =
    "usage: expense-tool report detailed|by-type|journal --from DATE --to DATE\n"
    "                          [--archive] [--encoding utf-8] [-o|--output FILE] [--dir DIR]\n"
    "\n"
    "Prints the report of the period (both days included) exactly as the program sends it\n"
    "to the printer: the detailed expense report by account (detailed), the expense\n"
    "summary by type (by-type) or the expense journal entry of the period (journal).\n"
    "--archive reports over ARCHIVE.DAT (the transactions a purge moved out of the books).\n"
    "--encoding utf-8 writes UTF-8 text with plain LF line ends, for reading and mailing.\n";

// The fifteen years named here are kMaxMonthSlots (180 months) divided by 12, so the text has to
// follow that constant.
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

// The exit status told here comes from check_books, which returns 1 once a problem is counted and
// 0 when there are only warnings.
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
  // Empty for a switch, where the entry's presence in the map is the whole answer.
  std::string value;
  // Lets allow complain about "-o" when the user typed "-o", though the map holds it as
  // "--output".
  std::string spelled;
};

// What parse found, still unjudged: the option names are known ones, but whether they suit the
// command is left to allow, and what their values mean to the command's reader.
struct CommandLine {
  std::string command;
  std::vector<std::string> words;
  // One key for both spellings is what makes "-o a --output b" count as the same option given
  // twice.
  std::map<std::string, Given> options;  // under the long name ("--output")
  bool help = false;
  bool version = false;

  bool has(const std::string& name) const { return options.count(name) != 0; }
  // Throws std::out_of_range when the option was not given, so callers ask has first. The
  // reference points into the map and lives as long as this CommandLine.
  const std::string& value(const std::string& name) const { return options.at(name).value; }
};

// What a command needs from its command line; the paths are absolute.
struct Request {
  // A reader sets only the fields its command uses; the rest keep these defaults, and the
  // command's perform function passes on just the ones it needs.
  Table table = Table::kAccounts;
  bool statement = false;  // import statement
  bool all = false;        // export all
  ImportOptions import;
  ExportOptions exporting;
  ReportOptions report;
  ReportKind kind = ReportKind::kDetailed;
  ChartBy by = ChartBy::kAccount;
  int64_t from = 0;
  int64_t to = 0;
  std::string input;
  // Empty when --output was not given.
  std::string output;
  std::vector<std::string> words;  // config
};

// Status 2 marks a wrong command line, apart from the 1 that run returns when the command line is
// good but the books cannot be used.
int usage_error(Io io, const std::string& message) {
  std::fprintf(io.err, "expense-tool: %s (see expense-tool --help)\n", message.c_str());
  return 2;
}

// ---- Splitting the arguments ----

// The long name of an option that takes a value ("-o" is "--output"); "" for any other name.
std::string valued_option(const std::string& name) {
  // An option with a value must stand here to be recognised at all, and also in the allow list of
  // each command that takes it, or it is refused there.
  static const char* kValued[] = {
      "--dir",       "--format",      "--output",    "--from",         "--to",
      "--by",        "--columns",     "--delimiter", "--date-format",  "--encoding",
      "--type",      "--account",     "--rules",     "--default-type", "--default-account",
      "--commodity", "--payment-root"};
  if (name == "-o") return "--output";
  for (const char* v : kValued) {
    if (name == v) return name;
  }
  return "";
}

// Whether the option is a switch, which takes no value.
bool switch_option(const std::string& name) {
  // These are tried before the options with values, so a name belongs in one of the two lists and
  // not in both.
  static const char* kSwitches[] = {"--decimal-comma",     "--translit", "--negate", "--as-stored",
                                    "--assign-references", "--dry-run",  "--archive"};
  for (const char* v : kSwitches) {
    if (name == v) return true;
  }
  return false;
}

// Reads the option at args[*i] ("--name VALUE", "--name=VALUE" or "-o VALUE"), moving *i past
// its value. "" on success, else the message.
std::string read_option(const std::vector<std::string>& args, size_t* i, CommandLine* cl) {
  const std::string& a = args[*i];
  std::string name = a;
  std::optional<std::string> value;
  // Only the first "=" splits, so "--columns=date=Day,amount=Sum" gives the name "--columns" and
  // the value "date=Day,amount=Sum". The value may be empty: "--output=" counts as given and does
  // not take the next argument.
  if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
    name = a.substr(0, eq);
    value = a.substr(eq + 1);
  }
  if (switch_option(name)) {
    if (value) return name + " takes no value";
    if (cl->has(name)) return name + " given twice";
    // The empty value is a filler; readers ask only whether the switch is there.
    cl->options[name] = Given{"", name};
    return "";
  }
  const std::string long_name = valued_option(name);
  if (long_name.empty()) return "unknown option " + name;
  if (!value) {
    if (*i + 1 >= args.size()) return name + " needs a value";
    // The next argument is the value whatever it looks like, even when it begins with a dash, so
    // "-o -" gives "-". Moving *i keeps the loop in parse from reading it again as a word or an
    // option.
    value = args[++*i];
  }
  if (cl->has(long_name)) return long_name + " given twice";
  cl->options[long_name] = Given{*value, name};
  return "";
}

// Splits the arguments into the command, its words and its options; after "--" every argument
// is a word. "" on success, else the message.
std::string parse(const std::vector<std::string>& args, CommandLine* cl) {
  // Set by the first "--", which is itself dropped; a second "--" is then an ordinary word.
  bool options_end = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options_end && a == "--") {
      options_end = true;
    } else if (!options_end && (a == "--help" || a == "-h")) {
      // Only noted here. The remaining arguments are still read, so an unknown option beside
      // --help is reported instead of the help.
      cl->help = true;
    } else if (!options_end && a == "--version") {
      cl->version = true;
    } else if (!options_end && (a == "-o" || a.rfind("--", 0) == 0)) {
      // Only "-o" and names with two dashes get here. A lone "-" falls through to the words, which
      // lets it stand for standard input as the FILE of an import.
      if (std::string wrong = read_option(args, &i, cl); !wrong.empty()) return wrong;
    } else if (cl->command.empty()) {
      // The first argument that is no option is the command, wherever it stands: "--dir books
      // check" and "check --dir books" read the same.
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
  // The map is sorted by long name, so with several unfitting options the first in that order is
  // named, not the first typed.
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
  // An empty path means none was given and "-" a standard stream; either would lose its meaning
  // with a directory put before it.
  if (path.empty() || path == "-" || path[0] == '/') return path;
  char cwd[PATH_MAX];
  // Without a known working directory the path stays relative, which still opens the same file,
  // only with a shorter name in messages.
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  // A plain joining of text: the file need not exist yet, as an output often does not, and parts
  // such as ".." are left in.
  return std::string(cwd) + "/" + path;
}

// Sets r->table and returns "", or returns the message and leaves r untouched.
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

// A type code or account number given for the whole file.
std::string read_code(const CommandLine& cl, const char* name, int64_t* code) {
  // An option not given is no error: *code keeps what it held, which is how the callers can test
  // against kNone afterwards.
  if (!cl.has(name)) return "";
  const std::optional<int64_t> v = parse_whole(cl.value(name));
  if (!v) return std::string(name) + " \"" + cl.value(name) + "\" is not a whole number";
  *code = *v;
  return "";
}

// --columns date=Buchungstag,amount=Betrag: the header names of the transaction fields.
std::string read_columns(const CommandLine& cl, ImportOptions* o) {
  if (!cl.has("--columns")) return "";
  const std::string& text = cl.value("--columns");
  size_t start = 0;
  // The "<=" gives an empty text, or the nothing after a closing comma, a turn of its own. That
  // turn finds no "=" and is refused, so "date=Day," is an error and not one pair.
  while (start <= text.size()) {
    // The last pair has no comma after it; find then returns npos and the smaller of the two is
    // the end of the text.
    const size_t end = std::min(text.find(',', start), text.size());
    const std::string pair = text.substr(start, end - start);
    const size_t eq = pair.find('=');
    bool known = false;
    for (const char* f : kTransactionFields) known = known || pair.substr(0, eq) == f;
    // An "=" that is missing, or has nothing after it, is refused like an unknown field. Since the
    // pair splits at its first "=", a header name may hold one itself, but it cannot hold a comma.
    if (eq == std::string::npos || eq + 1 == pair.size() || !known) {
      return "--columns takes FIELD=NAME pairs, FIELD one of date, type, account, reference, "
             "amount, description, id";
    }
    o->columns.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    // Steps over the comma. After the last pair start is size + 1, which ends the loop.
    start = end + 1;
  }
  return "";
}

// How the file is written: the options of the dialect.
std::string read_dialect(const CommandLine& cl, Dialect* d) {
  if (cl.has("--delimiter")) {
    const std::string& v = cl.value("--delimiter");
    if (v == "," || v == ";") {
      d->delimiter = v[0];
    } else if (v == "tab" || v == "\t" || v == "\\t") {
      d->delimiter = '\t';
    } else {
      return "--delimiter is ',', ';' or tab";
    }
  }
  if (cl.has("--date-format")) {
    d->date_format = cl.value("--date-format");
    // Checked now so that a bad format ends as a usage error before any row is read.
    if (std::string why = check_date_format(d->date_format); !why.empty()) return why;
  }
  if (cl.has("--encoding")) d->encoding = cl.value("--encoding");
  d->decimal_comma = cl.has("--decimal-comma");
  d->translit = cl.has("--translit");
  d->negate = cl.has("--negate");
  return "";
}

// The options of an import of transactions or of a statement.
std::string read_transaction_options(const CommandLine& cl, ImportOptions* o) {
  // Each name is paired with the address of its field, so one loop reads all four codes and stops
  // at the first that is no whole number.
  for (const auto& [name, code] :
       {std::pair{"--type", &o->type}, std::pair{"--account", &o->account},
        std::pair{"--default-type", &o->default_type},
        std::pair{"--default-account", &o->default_account}}) {
    if (std::string wrong = read_code(cl, name, code); !wrong.empty()) return wrong;
  }
  if (cl.has("--rules")) o->rules = absolute(cl.value("--rules"));
  // True when exactly one of the two was given. After this test default_type alone speaks for
  // both, as the next condition relies on.
  if ((o->default_type == kNone) != (o->default_account == kNone)) {
    return "--default-type and --default-account go together";
  }
  if (o->default_type != kNone && o->rules.empty()) {
    return "--default-type and --default-account go with --rules";
  }
  // Rules choose the codes entry by entry, so fixed codes for the whole file would contradict
  // them.
  if (!o->rules.empty() && (o->type != kNone || o->account != kNone)) {
    return "--type and --account give every row its codes: they do not go with --rules";
  }
  o->assign_references = cl.has("--assign-references");
  return read_columns(cl, o);
}

// Reached from read_import, so words[0] is "statement" and the file is words[1]. The checks run
// from the options allowed, over the number of words, to how the options fit together.
std::string read_statement(const CommandLine& cl, Request* r) {
  // --as-stored and --assign-references are left out, so they are refused for a statement though
  // an import of transactions takes them.
  if (std::string wrong =
          allow(cl, {"--format", "--columns", "--delimiter", "--decimal-comma", "--date-format",
                     "--encoding", "--translit", "--negate", "--type", "--account", "--rules",
                     "--default-type", "--default-account", "--dry-run"});
      !wrong.empty()) {
    return wrong;
  }
  if (cl.words.size() != 2) return "import statement needs one statement file";
  r->statement = true;
  r->input = absolute(cl.words[1]);
  // Without --format the field keeps its default, and the format is told from the contents as the
  // help says.
  if (cl.has("--format")) {
    const std::string& f = cl.value("--format");
    if (f == "ofx") {
      r->import.format = StatementFormat::kOfx;
    } else if (f == "qif") {
      r->import.format = StatementFormat::kQif;
    } else if (f == "csv") {
      r->import.format = StatementFormat::kCsv;
    } else {
      return "--format of a statement is ofx, qif or csv";
    }
  }
  if (std::string wrong = read_dialect(cl, &r->import.dialect); !wrong.empty()) return wrong;
  if (std::string wrong = read_transaction_options(cl, &r->import); !wrong.empty()) return wrong;
  // An entry needs a source for both codes. The mixture of rules and fixed codes was refused in
  // read_transaction_options, so what remains is rules alone or both codes; --type without
  // --account fails here.
  if (r->import.rules.empty() && (r->import.type == kNone || r->import.account == kNone)) {
    return "import statement needs --rules RULES (or --type N and --account N)";
  }
  r->import.dry_run = cl.has("--dry-run");
  return "";
}

std::string read_import(const CommandLine& cl, Request* r) {
  // The test for empty guards words[0], because "import" alone arrives here with no words. A
  // statement has its own options and leaves before the table checks.
  if (!cl.words.empty() && cl.words[0] == "statement") return read_statement(cl, r);
  const bool transactions = !cl.words.empty() && cl.words[0] == "transactions";
  // The lists are named variables because a braced list cannot be an operand of the conditional in
  // the call to allow below. A variable also keeps its array alive until the function returns.
  std::initializer_list<const char*> table_options = {"--delimiter", "--encoding", "--translit",
                                                      "--as-stored", "--dry-run"};
  std::initializer_list<const char*> transaction_options = {
      "--delimiter",     "--encoding",        "--translit",
      "--as-stored",     "--dry-run",         "--columns",
      "--decimal-comma", "--date-format",     "--negate",
      "--type",          "--account",         "--rules",
      "--default-type",  "--default-account", "--assign-references"};
  if (std::string wrong = allow(cl, transactions ? transaction_options : table_options);
      !wrong.empty()) {
    return wrong;
  }
  // From here on words[0] and words[1] exist.
  if (cl.words.size() != 2) return "import needs a table and a CSV file";
  r->input = absolute(cl.words[1]);
  if (std::string wrong = read_dialect(cl, &r->import.dialect); !wrong.empty()) return wrong;
  // Accounts and types have no codes, rules or references to read, and allow has already refused
  // those options for them.
  if (transactions) {
    if (std::string wrong = read_transaction_options(cl, &r->import); !wrong.empty()) return wrong;
  }
  r->import.as_stored = cl.has("--as-stored");
  r->import.dry_run = cl.has("--dry-run");
  // The table's name is judged last, so for a misspelled table a wrong option or a missing file is
  // reported first.
  return read_table(cl.words[0], r);
}

std::string read_export(const CommandLine& cl, Request* r) {
  const bool all = !cl.words.empty() && cl.words[0] == "all";
  // The two forms share only --format and --output. An option of the other form, such as --archive
  // with "all", is named as not going with export.
  if (std::string wrong = all ? allow(cl, {"--format", "--output", "--commodity", "--payment-root"})
                              : allow(cl, {"--format", "--output", "--archive"});
      !wrong.empty()) {
    return wrong;
  }
  if (cl.words.size() != 1) return "export needs one table";
  ExportOptions& e = r->exporting;
  // absolute leaves the empty string as it is, so "no output file" reaches the command unchanged.
  r->output = absolute(cl.has("--output") ? cl.value("--output") : "");
  if (all) {
    r->all = true;
    // Unlike the export of a table there is no default: a missing --format becomes "", matches
    // neither name and gets the message that asks for one.
    const std::string f = cl.has("--format") ? cl.value("--format") : "";
    if (f == "journal") {
      e.format = Format::kJournal;
    } else if (f == "beancount") {
      e.format = Format::kBeancount;
    } else {
      return "export all needs --format journal or --format beancount";
    }
    if (cl.has("--commodity")) e.commodity = cl.value("--commodity");
    if (cl.has("--payment-root")) {
      e.payment_root = cl.value("--payment-root");
      if (e.payment_root != "liabilities" && e.payment_root != "assets") {
        return "--payment-root is liabilities or assets";
      }
    }
    return "";
  }
  // "csv" is accepted without setting anything, because it is what e.format holds when the option
  // is absent.
  if (cl.has("--format")) {
    const std::string& f = cl.value("--format");
    if (f == "journal") {
      e.format = Format::kJournal;
    } else if (f != "csv") {
      return "--format is csv or journal";
    }
  }
  if (std::string wrong = read_table(cl.words[0], r); !wrong.empty()) return wrong;
  e.archive = cl.has("--archive");
  // Has to follow read_table, which sets the table this looks at; before it r->table would still
  // be the default kAccounts.
  if (e.archive && r->table != Table::kTransactions) {
    return "--archive holds transactions only: export transactions --archive";
  }
  return "";
}

// The day of a date option the report or chart needs.
std::string read_day(const CommandLine& cl, const std::string& name, int64_t* day) {
  // The command's name comes from the command line, so that one function serves report, chart and
  // restore.
  if (!cl.has(name)) return cl.command + " needs " + name + " DATE";
  // A two-digit year gets its century from the date window in force, so run has to load the window
  // of the books before it calls a reader.
  const std::optional<int64_t> d =
      parse_date(cl.value(name), data::date_window().two_digit_years());
  if (!d) return name + " \"" + cl.value(name) + "\" is no date (mm/dd/yy or yyyy-mm-dd)";
  *day = *d;
  return "";
}

std::string read_report(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {"--from", "--to", "--output", "--archive", "--encoding"});
      !wrong.empty()) {
    return wrong;
  }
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
  r->report.archive = cl.has("--archive");
  // Three spellings are taken: "utf-8" and "utf8" set the flag, while "cp437" names the default
  // and changes nothing.
  if (cl.has("--encoding")) {
    const std::string& e = cl.value("--encoding");
    if (e == "utf-8" || e == "utf8") {
      r->report.utf8 = true;
    } else if (e != "cp437") {
      return "the --encoding of a report is utf-8 (or cp437, the printer's bytes)";
    }
  }
  return "";
}

std::string read_restore(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {"--from", "--to"}); !wrong.empty()) return wrong;
  if (!cl.words.empty()) return "restore takes no words";
  if (std::string wrong = read_day(cl, "--from", &r->from); !wrong.empty()) return wrong;
  // The last message is handed straight back, "" when the day was read.
  return read_day(cl, "--to", &r->to);
}

std::string read_chart(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {"--from", "--to", "--output", "--by"}); !wrong.empty()) {
    return wrong;
  }
  if (!cl.words.empty()) return "chart takes no words";
  if (cl.has("--by")) {
    // chart_by gives no value for a word it does not know, which becomes the usage error; without
    // --by the request keeps kAccount.
    const std::optional<ChartBy> by = chart_by(cl.value("--by"));
    if (!by) return "--by is account or type";
    r->by = *by;
  }
  // An output name that chart_format does not know is refused here, so the mistake is reported
  // before any chart is worked out.
  if (cl.has("--output") && !chart_format(cl.value("--output"))) {
    return "the chart is written to FILE.svg or FILE.html";
  }
  if (std::string wrong = read_day(cl, "--from", &r->from); !wrong.empty()) return wrong;
  if (std::string wrong = read_day(cl, "--to", &r->to); !wrong.empty()) return wrong;
  r->output = absolute(cl.has("--output") ? cl.value("--output") : "");
  return "";
}

// The request is not used, but the parameter must stay: the function has to match the pointer type
// of Command::read.
std::string read_check(const CommandLine& cl, Request*) {
  // With an empty list the only option left is --dir.
  if (std::string wrong = allow(cl, {}); !wrong.empty()) return wrong;
  if (!cl.words.empty()) return "check takes no words";
  return "";
}

std::string read_config(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {}); !wrong.empty()) return wrong;
  r->words = cl.words;
  // The words are kept in the request for configure and checked here, so a wrong setting is a
  // usage error with status 2.
  return read_config_words(cl.words);
}

// ---- The commands ----

struct Command {
  const char* name;
  const char* help;
  std::string (*read)(const CommandLine&, Request*);  // "" or what is wrong
  // Its result is the exit status of the program's run.
  int (*perform)(const Request&, Io);
  // The command adds to the books: a purge or restore a crash cut short is finished first, so
  // that it moves only the transactions it was asked to move.
  bool adds = false;
};

// A new command is added as a row here, with its help and its reader. The lambdas capture nothing,
// which is what lets them convert to plain function pointers. Rows that leave out the last value
// get adds = false.
const Command kCommands[] = {
    {"import", kImportHelp, read_import,
     [](const Request& r, Io io) {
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
     [](const Request& r, Io io) { return restore_archived(r.from, r.to, io); }},
    {"config", kConfigHelp, read_config,
     [](const Request& r, Io io) { return configure(r.words, io); }},
};

// Returns nullptr for an unknown name and for the empty one; the pointer is into the static table
// and stays valid.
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
  // Serves the checks only. The location itself is made from dir as the user wrote it.
  char real[PATH_MAX];
  struct stat st {};
  // realpath follows symbolic links and fails when a part of the path is missing. Since || stops
  // at the first failure, errno still belongs to the call that failed.
  if (::realpath(dir.c_str(), real) == nullptr || ::stat(real, &st) != 0) {
    return std::strerror(errno);
  }
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  // For a directory, execute permission is the right to enter it, which is what opening a file
  // inside needs.
  if (::access(real, X_OK) != 0) return std::strerror(errno);
  *location = runtime::BooksLocation::directory(dir);
  return "";
}

// The three data files placed in a location for one command, and closed and placed back where
// they were when it is done.
class BooksPlaced {
 public:
  // The member is initialised before the body runs, so it holds the old location by the time
  // place_books replaces it. The files are closed first, so that none stays open on the old place
  // while the books move to the new one.
  explicit BooksPlaced(const runtime::BooksLocation& location) : before_(data::books_location()) {
    close_books();
    data::place_books(location);
  }
  // Runs on every way out of run, errors included, so a caller that runs several commands in one
  // process finds the location it had before.
  ~BooksPlaced() {
    close_books();
    data::place_books(before_);
  }
  // A copy would close the books and place them back a second time, at a moment no one expects.
  BooksPlaced(const BooksPlaced&) = delete;
  BooksPlaced& operator=(const BooksPlaced&) = delete;

 private:
  runtime::BooksLocation before_;
};

}  // namespace

// Goes from parsing to the command in a fixed order: --version and --help first, as they need no
// books, then the location, the date window, the command's reader, the errors of location and
// window, and last the command. Returns 2 for a wrong command line, 1 when the directory, the
// window or an unfinished move stops it, and otherwise what the command returns.
int run(const std::vector<std::string>& args, Io io) {
  CommandLine cl;
  if (std::string wrong = parse(args, &cl); !wrong.empty()) return usage_error(io, wrong);
  // Comes before the command is looked up, so it wins over --help and works with any command or
  // none.
  if (cl.version) {
    std::fputs(kVersion, io.out);
    return 0;
  }
  const Command* command = find_command(cl.command);
  if (cl.help) {
    // With an unknown command, or none, --help prints the general usage and still returns 0.
    std::fputs(command == nullptr ? kUsage : command->help, io.out);
    return 0;
  }
  if (cl.command.empty()) return usage_error(io, "no command given");
  if (command == nullptr) return usage_error(io, "unknown command \"" + cl.command + "\"");
  runtime::BooksLocation location;
  // Kept for later and not reported yet, so that a mistake in the command line is named before a
  // wrong directory. On failure location stays the default one, which does no harm because run
  // returns before performing the command.
  const std::string cause = books_location(cl, &location);
  // Must be a named variable: it holds the books in place until run returns, whereas an unnamed
  // temporary would put them back at the end of this statement.
  const BooksPlaced placed(location);
  // The dates of the command line and of the files are read through the books' date window;
  // check and config name a window that cannot be read themselves.
  const std::string window = cause.empty() ? data::load_date_window() : "";
  Request request;
  // Comes after the window is loaded, because read_day reads two-digit years through it.
  if (std::string wrong = command->read(cl, &request); !wrong.empty()) {
    return usage_error(io, wrong);
  }
  // A cause arises only from a --dir that was given, so value finds the option here.
  if (!cause.empty()) {
    std::fprintf(io.err, "expense-tool: --dir %s: %s\n", cl.value("--dir").c_str(), cause.c_str());
    return 1;
  }
  // check goes on so that it can list the unreadable window among the damage, and config so that
  // the setting can still be dealt with; for the other commands, dates read through a wrong window
  // could mean other years.
  if (!window.empty() && cl.command != "check" && cl.command != "config") {
    std::fprintf(io.err, "expense-tool: %s\n", window.c_str());
    return 1;
  }
  // Done after every check of the command line, the directory and the window, so a refused command
  // changes nothing in the books.
  if (command->adds) {
    if (std::string why; !finish_unfinished_move(&why)) {
      std::fprintf(io.err, "expense-tool: %s\n", why.c_str());
      return 1;
    }
  }
  // The result is computed before placed is destroyed, so the command has finished by the time the
  // books are closed and put back.
  return command->perform(request, io);
}

}  // namespace tool
