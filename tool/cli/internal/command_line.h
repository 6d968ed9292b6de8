// The command line of expense-tool as its parts share it: the arguments split into the command,
// its words and its options (tool/cli/command_line.cpp), and what each command reads from them
// into its request (tool/cli/cli_readers.cpp); tool/cli/cli.cpp holds the table of the commands.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/files/books_location.h"
#include "tool/books/books.h"
#include "tool/chart/chart.h"
#include "tool/common/common.h"
#include "tool/export/export.h"
#include "tool/import/import.h"

namespace tool {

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
  bool statement = false;  // import statement
  std::optional<BooksFormat> books;  // import journal, import beancount
  bool all = false;        // export all
  ImportOptions import;
  ExportOptions exporting;
  ReportOptions report;
  ReportKind kind = ReportKind::kDetailed;
  ChartBy by = ChartBy::kAccount;
  int64_t from = 0;
  int64_t to = 0;
  std::string input;
  std::string output;
  std::vector<std::string> words;  // config
  bool user = false;               // config --user: the user's own settings
  bool force = false;              // config --force: a window that leaves transactions out
  runtime::BooksLocation copy_to;  // copy --to
  HistoryQuery history;            // history
  int count = 1;                   // undo N
  bool yes = false;                // undo --yes
  RecurRequest recur;
  ReceiptRequest receipt;
  ReconcileOptions reconcile;
  FindOptions find;  // find
};

// Splits the arguments into the command, its words and its options; after "--" every argument
// is a word. "" on success, else the message.
std::string parse(const std::vector<std::string>& args, CommandLine* cl);

// What each command reads from its command line into the request: "" when the command line is
// right for it, else the message (an option that does not go with the command, a word or a value
// it cannot take).
std::string read_import(const CommandLine& cl, Request* r);
std::string read_export(const CommandLine& cl, Request* r);
std::string read_report(const CommandLine& cl, Request* r);
std::string read_chart(const CommandLine& cl, Request* r);
std::string read_check(const CommandLine& cl, Request* r);
std::string read_restore(const CommandLine& cl, Request* r);
std::string read_config(const CommandLine& cl, Request* r);
std::string read_copy(const CommandLine& cl, Request* r);
std::string read_history(const CommandLine& cl, Request* r);
std::string read_undo(const CommandLine& cl, Request* r);
std::string read_recur(const CommandLine& cl, Request* r);
std::string read_find(const CommandLine& cl, Request* r);
std::string read_receipt(const CommandLine& cl, Request* r);
std::string read_reconcile(const CommandLine& cl, Request* r);

}  // namespace tool
