// Reading the command line and handing it to a command.
#include "tool/cli.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "tool/books.h"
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
    "  export accounts|types|transactions [--format csv|journal] [--output FILE]\n"
    "      writes the records as CSV (the form import reads) or as an accounting journal\n"
    "  report detailed|by-type|journal --from DATE --to DATE [--output FILE]\n"
    "      prints a report into FILE exactly as the program sends it to the printer\n"
    "  check\n"
    "      reads the three files without changing them and lists any damage\n"
    "\n"
    "Dates are mm/dd/yy or yyyy-mm-dd. Without --output, output goes to standard output.\n";

const std::map<std::string, const char*> kHelp = {
    {"import",
     "usage: expense-tool import accounts|types|transactions FILE.csv [--dir DIR]\n"
     "\n"
     "The first line of FILE.csv names the columns:\n"
     "  accounts:      number,description\n"
     "  types:         code,description\n"
     "  transactions:  date,type,account,reference,amount,description\n"
     "Every row is checked as the forms check it: a date within 01/01/89 ... 12/31/99\n"
     "(mm/dd/yy or yyyy-mm-dd), a type code 1 ... 9, a type and an account that exist, no\n"
     "duplicate key, numbers and texts that fit their fields, texts in the PC character set.\n"
     "When any row is bad, every bad row is listed and nothing is imported (exit status 1).\n"},
    {"export",
     "usage: expense-tool export accounts|types|transactions [--format csv|journal]\n"
     "                          [--output FILE] [--dir DIR]\n"
     "\n"
     "csv (the default) is the form import reads back unchanged. journal is a plain-text\n"
     "accounting journal: each transaction posts its amount to Expenses:<account> and\n"
     "balances it against Types:<type>.\n"},
    {"report",
     "usage: expense-tool report detailed|by-type|journal --from DATE --to DATE\n"
     "                          [--output FILE] [--dir DIR]\n"
     "\n"
     "Prints the report of the period (both days included) exactly as the program sends it\n"
     "to the printer: the detailed expense report by account (detailed), the expense\n"
     "summary by type (by-type) or the expense journal entry of the period (journal).\n"},
    {"check",
     "usage: expense-tool check [--dir DIR]\n"
     "\n"
     "Opens the three files for reading only, reads every record and verifies the storage,\n"
     "the keys (unique and in order) and the rules of the forms. Exit status 0 only for\n"
     "sound books; every problem is listed.\n"},
};

struct CommandLine {
  std::string command;
  std::vector<std::string> words;
  std::map<std::string, std::string> options;
  bool help = false;
  bool version = false;
};

int usage_error(Io io, const std::string& message) {
  std::fprintf(io.err, "expense-tool: %s (see expense-tool --help)\n", message.c_str());
  return 2;
}

// Splits the arguments; "" on success, else the message.
std::string parse(const std::vector<std::string>& args, CommandLine* cl) {
  static const char* kValued[] = {"--dir", "--format", "--output", "--from", "--to"};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      cl->help = true;
    } else if (a == "--version") {
      cl->version = true;
    } else if (a.rfind("--", 0) == 0) {
      std::string name = a;
      std::optional<std::string> value;
      if (size_t eq = a.find('='); eq != std::string::npos) {
        name = a.substr(0, eq);
        value = a.substr(eq + 1);
      }
      bool known = false;
      for (const char* v : kValued) known = known || name == v;
      if (!known) return "unknown option " + name;
      if (!value) {
        if (i + 1 >= args.size()) return name + " needs a value";
        value = args[++i];
      }
      if (cl->options.count(name)) return name + " given twice";
      cl->options[name] = *value;
    } else if (cl->command.empty()) {
      cl->command = a;
    } else {
      cl->words.push_back(a);
    }
  }
  return "";
}

// Keeps the working directory of the caller.
class DirectoryKept {
 public:
  DirectoryKept() {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) != nullptr) saved_ = cwd;
  }
  ~DirectoryKept() {
    if (!saved_.empty() && ::chdir(saved_.c_str()) != 0) {
      // Nothing more to do: the directory was removed under us.
    }
  }
  // A path given on the command line, made absolute against the caller's directory.
  std::string absolute(const std::string& path) const {
    if (path.empty() || path == "-" || path[0] == '/') return path;
    return saved_ + "/" + path;
  }

 private:
  std::string saved_;
};

std::optional<Table> table_of(const std::string& word) {
  if (word == "accounts") return Table::kAccounts;
  if (word == "types") return Table::kTypes;
  if (word == "transactions") return Table::kTransactions;
  return std::nullopt;
}

}  // namespace

int run(const std::vector<std::string>& args, Io io) {
  CommandLine cl;
  std::string wrong = parse(args, &cl);
  if (!wrong.empty()) return usage_error(io, wrong);
  if (cl.version) {
    std::fputs(kVersion, io.out);
    return 0;
  }
  if (cl.help) {
    auto it = kHelp.find(cl.command);
    std::fputs(it == kHelp.end() ? kUsage : it->second, io.out);
    return 0;
  }
  if (cl.command.empty()) return usage_error(io, "no command given");
  if (!kHelp.count(cl.command)) return usage_error(io, "unknown command \"" + cl.command + "\"");

  auto allow = [&](std::initializer_list<const char*> names) -> std::string {
    for (const auto& [name, value] : cl.options) {
      bool ok = name == "--dir";
      for (const char* n : names) ok = ok || name == n;
      if (!ok) return name + " does not go with " + cl.command;
    }
    return "";
  };
  std::optional<Table> table;
  std::optional<ReportKind> kind;
  Format format = Format::kCsv;
  int64_t from = 0;
  int64_t to = 0;
  if (cl.command == "import") {
    wrong = allow({});
    if (wrong.empty() && cl.words.size() != 2) wrong = "import needs a table and a CSV file";
  } else if (cl.command == "export") {
    wrong = allow({"--format", "--output"});
    if (wrong.empty() && cl.words.size() != 1) wrong = "export needs one table";
    if (wrong.empty() && cl.options.count("--format")) {
      const std::string& f = cl.options["--format"];
      if (f == "journal") {
        format = Format::kJournal;
      } else if (f != "csv") {
        wrong = "--format is csv or journal";
      }
    }
  } else if (cl.command == "report") {
    wrong = allow({"--from", "--to", "--output"});
    if (wrong.empty() && cl.words.size() != 1) wrong = "report needs one kind of report";
    if (wrong.empty()) {
      const std::string& k = cl.words[0];
      if (k == "detailed") kind = ReportKind::kDetailed;
      if (k == "by-type") kind = ReportKind::kByType;
      if (k == "journal") kind = ReportKind::kJournal;
      if (!kind) wrong = "the report is detailed, by-type or journal";
    }
    for (auto [name, day] : {std::pair{"--from", &from}, std::pair{"--to", &to}}) {
      if (!wrong.empty()) break;
      if (!cl.options.count(name)) {
        wrong = std::string("report needs ") + name + " DATE";
        break;
      }
      std::optional<int64_t> d = parse_date(cl.options[name]);
      if (!d) {
        wrong =
            std::string(name) + " \"" + cl.options[name] + "\" is no date (mm/dd/yy or yyyy-mm-dd)";
      } else {
        *day = *d;
      }
    }
  } else {
    wrong = allow({});
    if (wrong.empty() && !cl.words.empty()) wrong = "check takes no words";
  }
  if (wrong.empty() && (cl.command == "import" || cl.command == "export")) {
    table = table_of(cl.words[0]);
    if (!table) wrong = "the table is accounts, types or transactions";
  }
  if (!wrong.empty()) return usage_error(io, wrong);

  DirectoryKept kept;
  const std::string output =
      kept.absolute(cl.options.count("--output") ? cl.options["--output"] : "");
  const std::string input = cl.command == "import" ? kept.absolute(cl.words[1]) : "";
  if (cl.options.count("--dir")) {
    const std::string& dir = cl.options["--dir"];
    if (::chdir(dir.c_str()) != 0) {
      std::fprintf(io.err, "expense-tool: --dir %s: %s\n", dir.c_str(), std::strerror(errno));
      return 1;
    }
  }
  int status = 1;
  if (cl.command == "import") {
    status = import_table(*table, input, io);
  } else if (cl.command == "export") {
    status = export_table(*table, format, output, io);
  } else if (cl.command == "report") {
    status = print_report(*kind, from, to, output, io);
  } else {
    status = check_books(io);
  }
  close_books();
  return status;
}

}  // namespace tool
