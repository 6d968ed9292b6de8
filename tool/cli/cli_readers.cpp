// What each command of expense-tool reads from its command line: the options that go with it,
// its words, and the values of its options, checked and put into the command's request (the
// paths made absolute). One reader a command; the readers of the imports share those of the
// file's dialect and of the transactions' codes.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "data/date_window.h"
#include "data/dates.h"
#include "data/recur.h"
#include "data/rules.h"
#include "tool/chart/chart.h"
#include "tool/cli/internal/command_line.h"
#include "tool/cli/internal/config.h"
#include "tool/common/text_decode.h"
#include "tool/common/values.h"
#include "tool/export/export.h"
#include "tool/import/bank_values.h"
#include "tool/import/import.h"

namespace tool {
namespace {

// "" when every option given goes with the command (--dir goes with all of them).
std::string allow(const CommandLine& cl, std::initializer_list<const char*> names) {
  // Compares each given option's name with the list and stops at the first misfit. The message
  // shows the option as it was spelled, so it can differ from the name compared (-o is the same
  // option as --output). The readers call this before they look at most of their words and values,
  // so a stray option is usually what gets reported first.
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
  // An empty path stays empty, which is how the readers pass on "no --output"; "-" is kept because
  // it stands for a standard stream and not a file. Nothing is resolved: in /home/u, "../a.csv"
  // becomes "/home/u/../a.csv".
  if (path.empty() || path == "-" || path[0] == '/') return path;
  char cwd[PATH_MAX];
  // When the working directory can't be read, the path goes on as typed; it still opens relative
  // to that directory, and just the messages are less full.
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

// Sets r->table and answers "", or leaves it alone and answers a message. The message fits a bare
// table name, so callers that accept further words or take the table from an option test for
// failure and give their own text.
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
  // An absent option is no error here and leaves *code as it was, normally kNone. A caller that
  // requires the code has to test cl.has() first, as the readers of recur, receipt and reconcile
  // do.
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
  // The bound is <= so that an empty text, or the empty piece after a trailing comma, still gets
  // one pass and is refused for its missing "=". For "date=Buchungstag,amount=Betrag" the pieces
  // are 0 to 16 and 17 to 30; start then becomes 31, past the size of 30, and the loop ends.
  while (start <= text.size()) {
    // find() answers npos after the last comma, and min() turns that into the end of the text.
    // Commas always separate pairs here, so a header name that itself holds a comma can't be
    // given.
    const size_t end = std::min(text.find(',', start), text.size());
    const std::string pair = text.substr(start, end - start);
    const size_t eq = pair.find('=');
    bool known = false;
    // With no "=" in the pair, eq is npos and substr(0, eq) is the whole pair. A bare "date"
    // therefore counts as known, and the test for npos below is what refuses it.
    for (const char* f : kTransactionFields) known = known || pair.substr(0, eq) == f;
    // FIELD= (no name) reads the field from no column.
    if (eq == std::string::npos || !known) {
      return "--columns takes FIELD=NAME pairs, FIELD one of date, type, account, reference, "
             "amount, description, id (FIELD= reads it from no column)";
    }
    // The split is at the first "=", so "date=a=b" names the header "a=b". Pairs are appended in
    // the order given, and a field named twice is entered twice.
    o->columns.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    start = end + 1;
  }
  return "";
}

// How the file is written: the options of the dialect.
std::string read_dialect(const CommandLine& cl, Dialect* d) {
  if (cl.has("--delimiter")) {
    const std::string& v = cl.value("--delimiter");
    if (v == "," || v == ";") {
      // Tab can be given as the word, as a real tab character, or as a backslash followed by t,
      // since a shell commonly hands over a quoted \t as those two characters.
      d->delimiter = v[0];
    } else if (v == "tab" || v == "\t" || v == "\\t") {
      d->delimiter = '\t';
    } else {
      return "--delimiter is ',', ';' or tab";
    }
  }
  if (cl.has("--date-format")) {
    d->date_format = cl.value("--date-format");
    // The format is checked now, so that a bad one is reported as a wrong command line and not
    // halfway through the file. Without the option the dialect keeps the format it started with.
    if (std::string why = check_date_format(d->date_format); !why.empty()) return why;
  }
  if (cl.has("--encoding")) {
    d->encoding = cl.value("--encoding");
    // Records that the user chose the encoding, which the value alone can't tell when it equals
    // the default.
    d->encoding_named = true;
    // An encoding the system does not know is a mistyped command line.
    std::string why;
    // The decoder is built for its error text alone and then dropped; no bytes are decoded here.
    const TextDecoder decoder(d->encoding, false, &why);
    if (!why.empty()) return why;
  }
  d->decimal_comma = cl.has("--decimal-comma");
  d->translit = cl.has("--translit");
  d->negate = cl.has("--negate");
  return "";
}

// The options of an import of transactions or of a statement.
std::string read_transaction_options(const CommandLine& cl, ImportOptions* o) {
  // Pairs each option with the field it fills, and the first bad number ends the reading. Options
  // not given leave their field at kNone, which the checks below take to mean "not given".
  for (const auto& [name, code] :
       {std::pair{"--type", &o->type}, std::pair{"--account", &o->account},
        std::pair{"--default-type", &o->default_type},
        std::pair{"--default-account", &o->default_account}}) {
    if (std::string wrong = read_code(cl, name, code); !wrong.empty()) return wrong;
  }
  if (cl.has("--rules")) o->rules = absolute(cl.value("--rules"));
  // Exactly one of the two being kNone makes the sides differ. With --default-type 3 alone, the
  // left side is false and the right side true, so it is refused.
  if ((o->default_type == kNone) != (o->default_account == kNone)) {
    return "--default-type and --default-account go together";
  }
  // o->rules holds just the --rules path at this point. For a statement, a rules file beside it is
  // looked up after this function returns, so the defaults need --rules spelled out even when such
  // a file exists.
  if (o->default_type != kNone && o->rules.empty()) {
    return "--default-type and --default-account go with --rules";
  }
  // With rules the codes come from the rules, row by row; one code for the whole file would
  // contradict them.
  if (!o->rules.empty() && (o->type != kNone || o->account != kNone)) {
    return "--type and --account give every row its codes: they do not go with --rules";
  }
  o->assign_references = cl.has("--assign-references");
  return read_columns(cl, o);
}

// The rules file beside a statement, as hledger looks for it (FILE.csv.rules) and as ours is
// named (FILE.rules); "" for none.
std::string rules_beside(const std::string& statement) {
  if (statement == "-") return "";
  std::string plain = statement;
  const size_t slash = plain.rfind('/');
  const size_t dot = plain.rfind('.');
  // The ending is cut off only when the last dot is in the file's own name. For "/books.old/may"
  // the last dot comes before the last slash, so the path stays whole and the directory name isn't
  // cut.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) plain.resize(dot);
  // For "/s/may.csv" this tries "/s/may.csv.rules" first and then "/s/may.rules", and the first
  // readable one wins. A file without read permission is passed over as if it weren't there.
  for (const std::string& candidate : {statement + ".rules", plain + ".rules"}) {
    // A statement that is itself named "x.rules" gives "x.rules" as its second candidate; the
    // comparison keeps the statement from being taken as its own rules.
    if (candidate != statement && ::access(candidate.c_str(), R_OK) == 0) return candidate;
  }
  return "";
}

// Reads the options in an order the later checks lean on: the input path and the shared
// transaction options first, then the search for rules beside the statement, and last the checks
// that need to know whether there are any rules. words[0] is "statement" and words[1] the file.
std::string read_statement(const CommandLine& cl, Request* r) {
  if (std::string wrong =
          allow(cl, {"--format", "--columns", "--delimiter", "--decimal-comma", "--date-format",
                     "--encoding", "--translit", "--negate", "--type", "--account", "--rules",
                     "--default-type", "--default-account", "--dry-run", "--explain", "--learn",
                     "--suggest-rules", "--match-days", "--keep-matched"});
      !wrong.empty()) {
    return wrong;
  }
  if (cl.words.size() != 2) return "import statement needs one statement file";
  r->statement = true;
  r->input = absolute(cl.words[1]);
  ImportOptions& o = r->import;
  o.explain = cl.has("--explain");
  o.learn = cl.has("--learn");
  o.suggest_rules = cl.has("--suggest-rules");
  o.keep_matched = cl.has("--keep-matched");
  if (cl.has("--match-days")) {
    const std::optional<int64_t> days = parse_whole(cl.value("--match-days"));
    if (!days || *days > 3650) {
      return "--match-days \"" + cl.value("--match-days") + "\" is no number of days (0 ... 3650)";
    }
    o.match_days = *days;
  }
  // Without --format the request keeps the format value it started with.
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
  // The search is made only when the command line gives neither rules nor codes. A lone --type
  // also prevents it, so that --type 3 without --account fails below instead of picking up a rules
  // file that would disregard the 3.
  if (o.rules.empty() && o.type == kNone && o.account == kNone) {
    o.rules = rules_beside(r->input);
    // Keeps the path a second time to mark that the rules were found and not named; with --rules
    // this field isn't set here.
    o.rules_beside = o.rules;
  }
  // When rules are present, read_transaction_options or the search above has already ruled out
  // --type and --account. So past this line there are either rules or both codes, never a mixture.
  if (o.rules.empty() && (o.type == kNone || o.account == kNone)) {
    return "import statement needs --rules RULES, a FILE.rules beside the statement, or --type N "
           "and --account N";
  }
  // Has to come after the search for rules, since a FILE.rules found beside the statement is
  // enough for either option. When both are given, the message names --learn.
  if ((o.learn || o.suggest_rules) && o.rules.empty()) {
    return std::string(o.learn ? "--learn" : "--suggest-rules") +
           " guesses for the entries no rule matches: it goes with rules";
  }
  // With --learn the defaults give the statement's type, and the codes of an entry like none
  // of the books; rules to suggest are of the books' codes alone.
  if (o.suggest_rules && o.default_type != kNone) {
    return "--default-type and --default-account give the entries no rule matches their codes: "
           "they do not go with --suggest-rules";
  }
  o.dry_run = cl.has("--dry-run");
  return "";
}

// The day of a date option the report or chart needs.
std::string read_day(const CommandLine& cl, const std::string& name, int64_t* day) {
  // The date is required here: an absent option is an error. Callers for which a date is optional
  // test cl.has() before calling.
  if (!cl.has(name)) return cl.command + " needs " + name + " DATE";
  const std::optional<int64_t> d =
      parse_date(cl.value(name), data::date_window().two_digit_years());
  if (!d) return name + " \"" + cl.value(name) + "\" is no date (mm/dd/yy or yyyy-mm-dd)";
  *day = *d;
  return "";
}

// A period whose --from comes after its --to holds no day: the command line is mistyped, never
// a period to print or move as empty. "" when the period is in order.
std::string reversed_period(const CommandLine& cl, int64_t from, int64_t to) {
  // A period of one day, with both ends equal, is in order. The message quotes both options as
  // typed, so callers use this only when --from and --to were both given.
  if (from <= to) return "";
  return "the period ends before it begins: --from " + cl.value("--from") + " is after --to " +
         cl.value("--to");
}

// A report's date, as import takes a date: within the books' date window, in either form.
std::string read_report_day(const CommandLine& cl, const std::string& name, int64_t* day) {
  // read_day has already stored the day when the window is checked. On a refusal *day holds the
  // day outside the window, so the caller must act on the message and not on the value.
  if (std::string wrong = read_day(cl, name, day); !wrong.empty()) return wrong;
  const data::DateWindow& w = data::date_window();
  if (w.contains(*day)) return "";
  return name + " \"" + cl.value(name) + "\" is outside the date window " + w.range_text() + "; " +
         kDateWindowHint;
}

}  // namespace

// import journal FILE, import beancount FILE.
std::string read_books(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {"--map", "--skip-others", "--dry-run", "--explain"});
      !wrong.empty()) {
    return wrong;
  }
  const bool journal = cl.words[0] == "journal";
  if (cl.words.size() != 2) {
    return std::string("import ") + cl.words[0] + " needs one " + (journal ? "journal" : "ledger");
  }
  r->books = journal ? BooksFormat::kJournal : BooksFormat::kBeancount;
  r->input = absolute(cl.words[1]);
  // absolute() leaves "-" unchanged, so the comparison still holds after the path was made
  // absolute.
  if (r->input == "-") return "import " + cl.words[0] + " reads a file, not standard input";
  if (cl.has("--map")) r->import.map = absolute(cl.value("--map"));
  r->import.skip_others = cl.has("--skip-others");
  r->import.dry_run = cl.has("--dry-run");
  r->import.explain = cl.has("--explain");
  return "";
}

// Sends the words that aren't tables to their own readers first, then reads an import of one of
// the three tables. The options are checked before the table's name, so a mistyped "transaction"
// given with --columns is reported as an option that doesn't go with import.
std::string read_import(const CommandLine& cl, Request* r) {
  if (!cl.words.empty() && cl.words[0] == "statement") return read_statement(cl, r);
  if (!cl.words.empty() && (cl.words[0] == "journal" || cl.words[0] == "beancount")) {
    return read_books(cl, r);
  }
  const bool transactions = !cl.words.empty() && cl.words[0] == "transactions";
  // The two lists are named variables because braces can't stand in a ?: expression, and because
  // the names keep the lists' strings alive until allow() has run.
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
  if (cl.words.size() != 2) return "import needs a table and a CSV file";
  r->input = absolute(cl.words[1]);
  // Safe to share with accounts and types: allow() has already refused the options they don't
  // take, so --decimal-comma, --negate and --date-format are absent there and leave plain values.
  if (std::string wrong = read_dialect(cl, &r->import.dialect); !wrong.empty()) return wrong;
  if (transactions) {
    if (std::string wrong = read_transaction_options(cl, &r->import); !wrong.empty()) return wrong;
  }
  r->import.as_stored = cl.has("--as-stored");
  r->import.dry_run = cl.has("--dry-run");
  // The table's own message is replaced, since import accepts more words than the three tables.
  if (!read_table(cl.words[0], r).empty()) {
    return "import reads accounts, types, transactions, statement, journal or beancount";
  }
  return "";
}

// Handles "export all" (whole books, in journal or beancount form) and the export of one table.
// The two share the archive, commodity and payment-root options, and part ways at the test of
// "all" below.
std::string read_export(const CommandLine& cl, Request* r) {
  const bool all = !cl.words.empty() && cl.words[0] == "all";
  if (std::string wrong = allow(cl, {"--format", "--output", "--commodity", "--payment-root",
                                     "--archive", "--with-archive"});
      !wrong.empty()) {
    return wrong;
  }
  if (cl.words.size() != 1) return "export needs one table";
  ExportOptions& e = r->exporting;
  // Without --output the path stays empty.
  r->output = absolute(cl.has("--output") ? cl.value("--output") : "");
  e.archive = cl.has("--archive");
  e.with_archive = cl.has("--with-archive");
  if (e.archive && e.with_archive) {
    return "--archive exports the archive alone, --with-archive the books with it: one of them";
  }
  if (e.with_archive && !all) return "--with-archive goes with export all";
  const std::string f = cl.has("--format") ? cl.value("--format") : "";
  // These two options shape a journal. A single table has to name --format journal to use them,
  // while "export all" is let through here because its format is checked further down.
  if (!all && f != "journal" && (cl.has("--commodity") || cl.has("--payment-root"))) {
    return std::string(cl.has("--commodity") ? "--commodity" : "--payment-root") +
           " goes with a journal: --format journal";
  }
  if (cl.has("--commodity")) {
    e.commodity = cl.value("--commodity");
    if (e.commodity.empty()) {
      return "--commodity needs a value: a currency sign ($, \xe2\x82\xac, \xc2\xa3, \xc2\xa5) "
             "or letters (EUR)";
    }
  }
  if (cl.has("--payment-root")) {
    e.payment_root = cl.value("--payment-root");
    if (e.payment_root != "liabilities" && e.payment_root != "assets") {
      return "--payment-root is liabilities or assets";
    }
  }
  if (all) {
    r->all = true;
    if (f == "journal") {
      e.format = Format::kJournal;
    } else if (f == "beancount") {
      e.format = Format::kBeancount;
    } else {
      // Unlike a single table, "all" has no format to fall back on: leaving --format out ends here
      // too, as f is then empty.
      return "export all needs --format journal or --format beancount";
    }
    return journal_options_problem(e);
  }
  if (f == "journal") {
    e.format = Format::kJournal;
    if (std::string wrong = journal_options_problem(e); !wrong.empty()) return wrong;
  } else if (cl.has("--format") && f != "csv") {
    return "--format is csv or journal";
  }
  if (std::string wrong = read_table(cl.words[0], r); !wrong.empty()) return wrong;
  // Must follow read_table, which sets r->table. "export all --archive" has returned by now, so
  // this limits just the export of one table.
  if (e.archive && r->table != Table::kTransactions) {
    return "--archive holds transactions only: export transactions --archive";
  }
  return "";
}

// The option lists differ by kind: tax takes --format, the others take --encoding and --uncleared.
// "tax" counts only when it is the one word; "report tax extra" gets the other list and then fails
// on the number of words.
std::string read_report(const CommandLine& cl, Request* r) {
  const bool tax = cl.words.size() == 1 && cl.words[0] == "tax";
  if (std::string wrong =
          tax ? allow(cl, {"--from", "--to", "--output", "--archive", "--format"})
              : allow(cl, {"--from", "--to", "--output", "--archive", "--encoding", "--uncleared"});
      !wrong.empty()) {
    return wrong;
  }
  if (cl.words.size() != 1) return "report needs one kind of report";
  const std::string& k = cl.words[0];
  if (tax) {
    r->kind = ReportKind::kTax;
    if (cl.has("--format")) {
      if (cl.value("--format") != "csv")
        return "--format of the tax summary is csv (or none: text)";
      r->report.csv = true;
    }
  } else if (k == "detailed") {
    r->kind = ReportKind::kDetailed;
  } else if (k == "by-type") {
    r->kind = ReportKind::kByType;
  } else if (k == "journal") {
    r->kind = ReportKind::kJournal;
  } else {
    return "the report is detailed, by-type, journal or tax";
  }
  // Both ends must be given and lie inside the date window. Restore and chart use plain read_day
  // and so make no window check here.
  if (std::string wrong = read_report_day(cl, "--from", &r->from); !wrong.empty()) return wrong;
  if (std::string wrong = read_report_day(cl, "--to", &r->to); !wrong.empty()) return wrong;
  if (std::string wrong = reversed_period(cl, r->from, r->to); !wrong.empty()) return wrong;
  r->output = absolute(cl.has("--output") ? cl.value("--output") : "");
  r->report.archive = cl.has("--archive");
  r->report.uncleared = cl.has("--uncleared");
  if (cl.has("--encoding")) {
    // In any case, as import reads the names of encodings.
    const std::string e = lowered(cl.value("--encoding"));
    if (e == "utf-8" || e == "utf8") {
      r->report.utf8 = true;
    } else if (e != "cp437") {
      return "the --encoding of a report is utf-8 (or cp437, the printer's bytes)";
    }
  }
  return "";
}

// Both dates are required, and the answer of the last check is the answer of the reader: "" when
// the period is in order.
std::string read_restore(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {"--from", "--to"}); !wrong.empty()) return wrong;
  if (!cl.words.empty()) return "restore takes no words";
  if (std::string wrong = read_day(cl, "--from", &r->from); !wrong.empty()) return wrong;
  if (std::string wrong = read_day(cl, "--to", &r->to); !wrong.empty()) return wrong;
  return reversed_period(cl, r->from, r->to);
}

std::string read_chart(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {"--from", "--to", "--output", "--by"}); !wrong.empty()) {
    return wrong;
  }
  if (!cl.words.empty()) return "chart takes no words";
  if (cl.has("--by")) {
    // chart_by answers nothing for an unknown name. Without --by the request keeps the grouping it
    // started with.
    const std::optional<ChartBy> by = chart_by(cl.value("--by"));
    if (!by) return "--by is account or type";
    r->by = *by;
  }
  // The ending of the file name decides the chart's format, so a name with another ending is
  // refused before the dates are even read.
  if (cl.has("--output") && !chart_format(cl.value("--output"))) {
    return "the chart is written to FILE.svg or FILE.html";
  }
  if (std::string wrong = read_day(cl, "--from", &r->from); !wrong.empty()) return wrong;
  if (std::string wrong = read_day(cl, "--to", &r->to); !wrong.empty()) return wrong;
  if (std::string wrong = reversed_period(cl, r->from, r->to); !wrong.empty()) return wrong;
  r->output = absolute(cl.has("--output") ? cl.value("--output") : "");
  return "";
}

std::string read_check(const CommandLine& cl, Request*) {
  if (std::string wrong = allow(cl, {}); !wrong.empty()) return wrong;
  if (!cl.words.empty()) return "check takes no words";
  return "";
}

// Makes just a directory absolute; a server's location is no path, and putting the working
// directory in front of it would spoil the URI.
std::string read_copy(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {"--to"}); !wrong.empty()) return wrong;
  if (!cl.words.empty()) return "copy takes no words";
  if (!cl.has("--to")) return "copy needs --to LOCATION";
  std::string why;
  if (!runtime::BooksLocation::parse(cl.value("--to"), &r->copy_to, &why)) return "--to: " + why;
  // Parsing can succeed and still leave an empty location, so emptiness is tested separately.
  if (r->copy_to.text().empty()) return "--to needs a directory or a postgresql:// URI";
  if (!r->copy_to.is_server()) {
    r->copy_to = runtime::BooksLocation::directory(absolute(r->copy_to.text()));
  }
  return "";
}

std::string read_history(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {"--from", "--to", "--file", "--key", "--format"});
      !wrong.empty()) {
    return wrong;
  }
  if (!cl.words.empty()) return "history takes no words";
  HistoryQuery& q = r->history;
  // Each end is optional, so has() guards read_day, which would otherwise demand the option. An
  // end not given stays as it was, with 0 standing for "no limit" in the check below.
  for (const auto& [name, day] : {std::pair{"--from", &q.from}, std::pair{"--to", &q.to}}) {
    if (cl.has(name)) {
      if (std::string wrong = read_day(cl, name, day); !wrong.empty()) return wrong;
    }
  }
  if (q.from != 0 && q.to != 0) {
    if (std::string wrong = reversed_period(cl, q.from, q.to); !wrong.empty()) return wrong;
  }
  if (cl.has("--file")) {
    // read_table writes to r->table, so the table is copied from there into the query; its message
    // speaks of a word, and the option gets its own.
    if (read_table(cl.value("--file"), r) != "") {
      return "--file is accounts, types or transactions";
    }
    q.table = r->table;
  }
  if (cl.has("--key")) {
    q.key = cl.value("--key");
    if (q.key.empty()) return "--key needs a value";
  }
  if (cl.has("--format")) {
    if (cl.value("--format") != "csv") return "--format of the history is csv";
    q.csv = true;
  }
  return "";
}

std::string read_undo(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {"--yes"}); !wrong.empty()) return wrong;
  if (cl.words.size() > 1) return "undo takes at most one number";
  if (cl.words.size() == 1) {
    const std::optional<int64_t> n = parse_whole(cl.words[0]);
    // The upper bound also keeps the cast to int below from losing digits. With no number given,
    // r->count isn't touched.
    if (!n || *n < 1 || *n > 1000000) return "undo N takes a number from 1 up";
    r->count = static_cast<int>(*n);
  }
  r->yes = cl.has("--yes");
  return "";
}

// Reads the action first, because each one has its own options: list, due, post and remove take
// none beyond --dir, and add takes the schedule. For add, the day and month are derived from
// --from, so the dates must be read before them.
std::string read_recur(const CommandLine& cl, Request* r) {
  RecurRequest& q = r->recur;
  const std::string action = cl.words.empty() ? "" : cl.words[0];
  if (action == "list" || action == "due" || action == "post") {
    if (std::string wrong = allow(cl, {}); !wrong.empty()) return wrong;
    if (cl.words.size() != 1) return "recur " + action + " takes no more words";
    q.action = action == "list"  ? RecurAction::kList
               : action == "due" ? RecurAction::kDue
                                 : RecurAction::kPost;
    return "";
  }
  if (action == "remove") {
    if (std::string wrong = allow(cl, {}); !wrong.empty()) return wrong;
    // A wrong number of words and a word that isn't a number both end as an empty value, so one
    // message covers them.
    const std::optional<int64_t> id =
        cl.words.size() == 2 ? parse_whole(cl.words[1]) : std::nullopt;
    if (!id || *id < 1) return "recur remove needs the number of a schedule";
    q.action = RecurAction::kRemove;
    q.id = *id;
    return "";
  }
  if (action != "add") return "recur is followed by add, list, remove, due or post";
  if (std::string wrong = allow(cl, {"--every", "--day", "--account", "--type", "--amount",
                                     "--payee", "--from", "--until"});
      !wrong.empty()) {
    return wrong;
  }
  if (cl.words.size() != 1) return "recur add takes no more words";
  q.action = RecurAction::kAdd;
  data::Schedule& s = q.schedule;
  if (!cl.has("--every")) return "recur add needs --every month, week or year";
  const std::string& every = cl.value("--every");
  if (every == "week") {
    s.every = data::Every::kWeek;
  } else if (every == "month") {
    s.every = data::Every::kMonth;
  } else if (every == "year") {
    s.every = data::Every::kYear;
  } else {
    return "--every is month, week or year";
  }
  // Presence is checked for all four before any value is read, since read_code would quietly
  // accept a missing option.
  for (const char* name : {"--account", "--type", "--amount", "--payee"}) {
    if (!cl.has(name)) return std::string("recur add needs ") + name;
  }
  if (std::string wrong = read_code(cl, "--account", &s.account); !wrong.empty()) return wrong;
  if (std::string wrong = read_code(cl, "--type", &s.type); !wrong.empty()) return wrong;
  const std::optional<int64_t> cents = parse_cents(cl.value("--amount"));
  if (!cents) return "--amount \"" + cl.value("--amount") + "\" is no amount (such as 1200.00)";
  s.cents = *cents;
  q.payee = cl.value("--payee");
  // A schedule begins today unless --from says otherwise. It is set before --until is read, so an
  // --until in the past is refused even when no --from was given.
  s.from = today();
  if (cl.has("--from")) {
    if (std::string wrong = read_day(cl, "--from", &s.from); !wrong.empty()) return wrong;
  }
  if (cl.has("--until")) {
    if (std::string wrong = read_day(cl, "--until", &s.until); !wrong.empty()) return wrong;
    if (s.until < s.from) return "--until is before --from";
  }
  data::CivilDate from;
  data::civil_date(s.from, &from);
  // The default day comes from the start: its weekday for a weekly schedule, else its day of the
  // month. Starting 2024-03-15, a monthly schedule gets day 15 and month 0, and a yearly one day
  // 15 and month 3. The month 0 means the schedule isn't tied to one.
  s.day = s.every == data::Every::kWeek ? data::weekday(s.from) : from.day;
  s.month = s.every == data::Every::kYear ? from.month : 0;
  if (cl.has("--day")) {
    const std::optional<int64_t> day = parse_whole(cl.value("--day"));
    // A week counts its days from 1 to 7, and a month or year from 1 to 31. --day replaces just
    // the day; the month of a yearly schedule still comes from --from.
    const int last = s.every == data::Every::kWeek ? 7 : 31;
    if (!day || *day < 1 || *day > last) {
      return "--day of a schedule every " + every + " is 1 ... " + std::to_string(last) +
             (s.every == data::Every::kWeek ? " (1 Monday ... 7 Sunday)" : "");
    }
    s.day = static_cast<int>(*day);
  }
  return "";
}

namespace {

// The key of the transaction a receipt command names: --date, --type, --account and, when
// given, --reference.
std::string read_receipt_key(const CommandLine& cl, ReceiptRequest* q) {
  // Uses cl.words[0] in its messages, so it must be called only when an action word is present, as
  // add and get do.
  if (std::string wrong = read_day(cl, "--date", &q->date); !wrong.empty()) return wrong;
  for (const auto& [name, code] :
       {std::pair{"--type", &q->type}, std::pair{"--account", &q->account}}) {
    if (!cl.has(name)) return cl.command + " " + cl.words[0] + " needs " + name + " N";
    if (std::string wrong = read_code(cl, name, code); !wrong.empty()) return wrong;
  }
  if (cl.has("--reference")) {
    // Read into a local and assigned only on success, so that without --reference the request
    // keeps saying that none was given.
    int64_t reference = 0;
    if (std::string wrong = read_code(cl, "--reference", &reference); !wrong.empty()) return wrong;
    q->reference = reference;
  }
  return "";
}

}  // namespace

// Splits the words into the action and the rest, then gives each action its own options and its
// own rule for further words. add and get finish with read_receipt_key, as both work on one
// transaction.
std::string read_receipt(const CommandLine& cl, Request* r) {
  ReceiptRequest& q = r->receipt;
  const std::string action = cl.words.empty() ? "" : cl.words[0];
  // With no words the offset is 0, since stepping past the end of an empty vector is undefined;
  // rest is then empty and the last line answers.
  const std::vector<std::string> rest(cl.words.begin() + (cl.words.empty() ? 0 : 1),
                                      cl.words.end());
  if (action == "add") {
    if (std::string wrong = allow(cl, {"--date", "--type", "--account", "--reference"});
        !wrong.empty()) {
      return wrong;
    }
    q.action = ReceiptAction::kAdd;
    if (rest.empty()) return "receipt add needs one or more files";
    for (const std::string& path : rest) q.paths.push_back(absolute(path));
    return read_receipt_key(cl, &q);
  }
  if (action == "get") {
    if (std::string wrong = allow(cl, {"--date", "--type", "--account", "--reference", "--output"});
        !wrong.empty()) {
      return wrong;
    }
    q.action = ReceiptAction::kGet;
    // Unlike the files of add, these words are kept as typed and may be missing altogether.
    q.paths = rest;
    if (!cl.has("--output")) return "receipt get needs -o DIR, the directory to write into";
    q.directory = absolute(cl.value("--output"));
    // --output "" passes has() but gives an empty path, which absolute() hands back unchanged, so
    // it is refused here.
    if (q.directory.empty()) return "receipt get needs -o DIR, the directory to write into";
    return read_receipt_key(cl, &q);
  }
  if (action == "list") {
    if (std::string wrong = allow(cl, {"--from", "--to", "--missing", "--over"}); !wrong.empty()) {
      return wrong;
    }
    q.action = ReceiptAction::kList;
    if (!rest.empty()) return "receipt list takes no more words";
    for (const auto& [name, day] : {std::pair{"--from", &q.from}, std::pair{"--to", &q.to}}) {
      if (!cl.has(name)) continue;
      // The query's ends can be empty, while read_day fills a plain number; the local stands
      // between them, and an end not given stays empty.
      int64_t value = 0;
      if (std::string wrong = read_day(cl, name, &value); !wrong.empty()) return wrong;
      *day = value;
    }
    if (q.from && q.to) {
      if (std::string wrong = reversed_period(cl, *q.from, *q.to); !wrong.empty()) return wrong;
    }
    q.missing = cl.has("--missing");
    if (cl.has("--over")) {
      // Depends on q.missing having been set just above.
      if (!q.missing) return "--over goes with --missing";
      q.over = parse_cents(cl.value("--over"));
      if (!q.over) return "--over \"" + cl.value("--over") + "\" is no amount (such as 75.00)";
    }
    return "";
  }
  if (action == "inbox") {
    if (std::string wrong = allow(cl, {"--move", "--dry-run"}); !wrong.empty()) return wrong;
    q.action = ReceiptAction::kInbox;
    if (rest.size() != 1) return "receipt inbox needs one directory";
    q.directory = absolute(rest[0]);
    q.move = cl.has("--move");
    q.dry_run = cl.has("--dry-run");
    return "";
  }
  if (action == "prune") {
    if (std::string wrong = allow(cl, {"--dry-run", "--amount-changed"}); !wrong.empty()) {
      return wrong;
    }
    q.action = ReceiptAction::kPrune;
    if (!rest.empty()) return "receipt prune takes no more words";
    q.dry_run = cl.has("--dry-run");
    q.amount_changed = cl.has("--amount-changed");
    return "";
  }
  return "receipt is followed by add, list, get, inbox or prune";
}

// Uses the dialect and column readers of the imports, but not read_transaction_options: --account
// and the defaults don't go with reconcile. The statement is words[0] here, where "import
// statement" has it in words[1].
std::string read_reconcile(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {"--format", "--columns", "--delimiter", "--decimal-comma",
                                     "--date-format", "--encoding", "--translit", "--negate",
                                     "--type", "--rules", "--from", "--to", "--mark"});
      !wrong.empty()) {
    return wrong;
  }
  if (cl.words.size() != 1) return "reconcile needs one statement file";
  r->input = absolute(cl.words[0]);
  ReconcileOptions& o = r->reconcile;
  // Tested before read_code, which takes a missing option as fine and would leave the type unset.
  if (!cl.has("--type")) return "reconcile needs --type N, the type the statement is of";
  if (std::string wrong = read_code(cl, "--type", &o.type); !wrong.empty()) return wrong;
  if (cl.has("--format")) {
    const std::string& f = cl.value("--format");
    if (f == "ofx") {
      o.statement.format = StatementFormat::kOfx;
    } else if (f == "qif") {
      o.statement.format = StatementFormat::kQif;
    } else if (f == "csv") {
      o.statement.format = StatementFormat::kCsv;
    } else {
      return "--format of a statement is ofx, qif or csv";
    }
  }
  if (std::string wrong = read_dialect(cl, &o.statement.dialect); !wrong.empty()) return wrong;
  if (std::string wrong = read_columns(cl, &o.statement); !wrong.empty()) return wrong;
  // Only rules that are named are used; no search is made here for a file beside the statement.
  if (cl.has("--rules")) o.statement.rules = absolute(cl.value("--rules"));
  for (const auto& [name, day] : {std::pair{"--from", &o.from}, std::pair{"--to", &o.to}}) {
    if (!cl.has(name)) continue;
    int64_t value = 0;
    if (std::string wrong = read_day(cl, name, &value); !wrong.empty()) return wrong;
    *day = value;
  }
  if (o.from && o.to) {
    if (std::string wrong = reversed_period(cl, *o.from, *o.to); !wrong.empty()) return wrong;
  }
  o.mark = cl.has("--mark");
  return "";
}

// Checks the text before the dates. What is stored is the converted text, not the word as typed,
// so a character with no exact counterpart is refused instead of being replaced by one that would
// match something else.
std::string read_find(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {"--from", "--to", "--archive", "--output"}); !wrong.empty()) {
    return wrong;
  }
  if (cl.words.size() != 1) return "find needs one TEXT (quote a text of several words)";
  const std::optional<std::string> text = data::exact_cp437(cl.words[0]);
  if (!text) return "the text holds a character the PC character set lacks";
  // An empty text and one of spaces alone both give npos, so one test refuses the two.
  if (text->find_first_not_of(' ') == std::string::npos)
    return "find needs a TEXT that is not blank";
  r->find.text = *text;
  r->find.archive = cl.has("--archive");
  if (cl.has("--from") || cl.has("--to")) {
    // Either end alone reaches as far as the dates go on the other side.
    r->find.period = true;
    // Both limits are filled in first and then overwritten by what was given. With --from
    // 2024-01-01 alone, the period runs from that day to the last day number.
    r->find.from = data::first_day_number();
    r->find.to = data::last_day_number();
    if (cl.has("--from")) {
      if (std::string wrong = read_day(cl, "--from", &r->find.from); !wrong.empty()) return wrong;
    }
    if (cl.has("--to")) {
      if (std::string wrong = read_day(cl, "--to", &r->find.to); !wrong.empty()) return wrong;
    }
    // Checked only when both were typed, as the message quotes both.
    if (cl.has("--from") && cl.has("--to")) {
      if (std::string wrong = reversed_period(cl, r->find.from, r->find.to); !wrong.empty()) {
        return wrong;
      }
    }
  }
  r->output = absolute(cl.has("--output") ? cl.value("--output") : "");
  return "";
}

// Settles how --user, --force and --dir go together, then leaves the meaning of the words to one
// of two readers, for the user's settings or for the books'. The words are also kept in the
// request.
std::string read_config(const CommandLine& cl, Request* r) {
  if (std::string wrong = allow(cl, {"--user", "--force"}); !wrong.empty()) return wrong;
  r->words = cl.words;
  r->user = cl.has("--user");
  r->force = cl.has("--force");
  if (r->user) {
    // The user's settings belong to no books.
    if (cl.has("--dir")) return "--user takes no --dir: your settings go with no books";
    if (r->force) return "--force is for the date window of the books";
    return read_user_config_words(cl.words);
  }
  // A new date window takes two words, so --force with any other number of words has nothing to
  // act on and is refused.
  if (r->force && cl.words.size() != 2) return "--force goes with a new date window";
  return read_config_words(cl.words);
}

}  // namespace tool
