// The export commands of expense-tool: a table of the books as CSV or as a plain-text
// accounting journal, the transactions that hold a text as the CSV export writes them, the whole
// books as one journal that strict accounting tools accept, and the program's reports printed
// into a file (tool/export/export.cpp, journal_export.cpp, report.cpp). Each only reads the books
// and writes its output whole or not at all.
#pragma once

#include <cstdint>
#include <string>

#include "tool/common/common.h"

namespace tool {

enum class Format { kCsv, kJournal, kBeancount };
enum class ReportKind { kDetailed, kByType, kJournal, kTax };

struct ExportOptions {
  Format format = Format::kCsv;
  bool archive = false;                      // the transactions of ARCHIVE.DAT instead of the books
  bool with_archive = false;                 // export all: the books and the archive as one journal
  std::string commodity = "$";               // the journals' commodity
  std::string payment_root = "liabilities";  // the journals' root of the payment accounts
};

// Writes the table in key order as CSV (which import reads back to the same records) or as a
// plain-text accounting journal, to output ("" for standard output; a file appears whole). A
// record that cannot be decoded stops the export (status 1) naming it; a value the forms would
// refuse is written as it is, with a warning on err.
int export_table(Table table, const ExportOptions& options, const std::string& output, Io io);

// Writes the whole books as one journal that strict accounting tools accept on their own
// (journal: declarations, then the transactions in date order; beancount likewise): the books
// with the archive (with_archive), the archive alone (archive), or the books alone, a note
// then saying how many archived transactions it leaves out. A text the journal cannot hold as
// it is is written as the closest one, each change noted on err.
int export_all(const ExportOptions& options, const std::string& output, Io io);

// Why a journal or beancount file cannot be written with these options ("" when it can): a
// --commodity that is no currency sign or letters, one too short for beancount.
std::string journal_options_problem(const ExportOptions& options);

// Writes a table as a journal of the names export_all gives (tool/export/journal_export.cpp):
// the transactions (of the books, or of the archive) as transactions without declarations, the
// accounts and the types as account declarations.
int export_journal_table(Table table, const ExportOptions& options, const std::string& output,
                         Io io);

// What expense-tool find looks for: a text (CP437) and, when `period` is set, the days from ...
// to (both included) the transactions are dated in; in the books or the archive.
struct FindOptions {
  std::string text;
  bool period = false;
  int64_t from = 0;
  int64_t to = 0;
  bool archive = false;
};

// Writes the transactions that hold the text (data/find.h: their payee, numbers, amount, or the
// description of their account or type; letters in any case), of the period when one is given,
// in key order, exactly as the CSV export writes them (its heading first), to output ("" for
// standard output). A period is read alone, from its first day on. Failures as export_table's.
int find_transactions(const FindOptions& options, const std::string& output, Io io);

struct ReportOptions {
  bool archive = false;    // report over ARCHIVE.DAT instead of TRANSACT.DAT
  bool utf8 = false;       // UTF-8 text with LF line ends instead of the printer's bytes
  bool uncleared = false;  // only the transactions no statement has confirmed (CLEARED.DAT)
  bool csv = false;        // the tax summary as CSV
};

// Prints a report of the period from ... to (day numbers) from the data files: exactly the
// bytes the program sends to its printer for the same report (or those as UTF-8 text). A
// record that cannot be decoded stops the report (status 1) naming it.
int print_report(ReportKind kind, int64_t from, int64_t to, const ReportOptions& options,
                 const std::string& output, Io io);

// The tax summary of the period from ... to (tool/export/tax_report.cpp): the totals by tax
// line, with the gross, the VAT in it and the net where the accounts have a VAT rate, and apart
// the accounts without a tax line; as UTF-8 text, or CSV with options.csv. 1 with the reason
// when a file cannot be read (a record that does not decode is named) or the output written.
int print_tax_report(int64_t from, int64_t to, const ReportOptions& options,
                     const std::string& output, Io io);

}  // namespace tool
