// The commands of expense-tool, each working on the data files where the command line placed
// them (data::place_books: the directory --dir names, else the working directory). Every
// command answers its exit status: 0 done, 1 the work was refused or failed (the reasons written
// to err, one line each), and writes what it has to say to out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tool/import_options.h"

namespace tool {

struct Io {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  std::FILE* in = stdin;  // what an import of "-" reads
};

enum class Table { kAccounts, kTypes, kTransactions };
enum class Format { kCsv, kJournal, kBeancount };
enum class ReportKind { kDetailed, kByType, kJournal };

// Imports the rows of a CSV file (a header line, then one record a row; "-" reads standard
// input) into the table's file, created when missing. Every row is checked by the rules of the
// forms (or, as stored, only by what the file can hold, the rest warned of); when any row is
// bad, each bad row is listed with its line number and reasons and nothing is imported. A good
// file is imported in one transaction: whole or not at all. A dry run changes nothing.
int import_table(Table table, const std::string& path, const ImportOptions& options, Io io);

// Imports a bank statement (OFX, QIF or a bank's CSV file) into TRANSACT.DAT: each entry gets
// its account and type from the rules (or the defaults), a free reference, and is passed over
// when its id shows it was imported before. Whole or not at all, as import_table.
int import_statement(const std::string& path, const ImportOptions& options, Io io);

struct ExportOptions {
  Format format = Format::kCsv;
  bool archive = false;                      // the transactions of ARCHIVE.DAT instead of the books
  std::string commodity = "$";               // the journals' commodity
  std::string payment_root = "liabilities";  // the journals' root of the payment accounts
};

// Writes the table in key order as CSV (which import reads back to the same records) or as a
// plain-text accounting journal, to output ("" for standard output; a file appears whole). A
// record that cannot be decoded stops the export (status 1) naming it; a value the forms would
// refuse is written as it is, with a warning on err.
int export_table(Table table, const ExportOptions& options, const std::string& output, Io io);

// Writes the whole books as one journal that strict accounting tools accept on their own
// (journal: declarations, then the transactions in date order; beancount likewise).
int export_all(const ExportOptions& options, const std::string& output, Io io);

struct ReportOptions {
  bool archive = false;  // report over ARCHIVE.DAT instead of TRANSACT.DAT
  bool utf8 = false;     // UTF-8 text with LF line ends instead of the printer's bytes
};

// Prints a report of the period from ... to (day numbers) from the data files: exactly the
// bytes the program sends to its printer for the same report (or those as UTF-8 text). A
// record that cannot be decoded stops the report (status 1) naming it.
int print_report(ReportKind kind, int64_t from, int64_t to, const ReportOptions& options,
                 const std::string& output, Io io);

// Reads the three files without writing to them and lists every sign of damage; 0 only for
// sound books.
int check_books(Io io);

// Moves the archived transactions dated from ... to (day numbers, both included) back into the
// books, whole or not at all (data::restore_transactions); 1 with the reason when the books hold
// one of their keys already (named), there is no archive, or a file fails.
int restore_archived(int64_t from, int64_t to, Io io);

// The settings kept with the books (tool/config.cpp). read_config_words answers "" when the
// words of `config` name a setting and a value it can take, else what is wrong; configure lists
// the settings (no words), prints one (its name) or keeps a new value (its name and the value).
std::string read_config_words(const std::vector<std::string>& words);
int configure(const std::vector<std::string>& words, Io io);

// The file of a table and its names ("TRANSACT.DAT", "transactions").
const char* file_name(Table table);

}  // namespace tool
