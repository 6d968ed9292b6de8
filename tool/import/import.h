// The import commands of expense-tool: CSV files of the books' tables and bank statements (OFX,
// QIF, a bank's CSV file) into the data files, and what the command line says about an import:
// how the file is written (its dialect), where the transactions' columns are, where their type
// and account come from when the file has none, and how strictly the rows are held to the forms'
// rules.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tool/common/common.h"

namespace tool {

// How a bank writes its files.
struct Dialect {
  char delimiter = ',';        // ',' ';' or '\t'
  bool decimal_comma = false;  // "1.234,56"
  std::string date_format;     // "%d.%m.%Y"; "" for yyyy-mm-dd or mm/dd/yy
  std::string encoding = "utf-8";
  bool encoding_named = false;  // --encoding was given (else a statement may be told Latin-1)
  bool translit = false;  // characters outside the PC character set get their closest spelling
  bool negate = false;    // the file signs money out with a minus: every amount turns
};

// A value given for the whole file, or none.
inline constexpr int64_t kNone = -1;

enum class StatementFormat { kDetect, kCsv, kOfx, kQif };

struct ImportOptions {
  Dialect dialect;
  // The header names of the transaction fields the file names otherwise ("date" is
  // "Buchungstag"), in the order given.
  std::vector<std::pair<std::string, std::string>> columns;
  int64_t type = kNone;          // the type of every row
  int64_t account = kNone;       // the account of every row
  std::string rules;             // a rules file: the type and account by the payee
  int64_t default_type = kNone;  // for rows no rule matches
  int64_t default_account = kNone;
  bool assign_references = false;  // a row colliding only by its reference gets the next free one
  bool as_stored = false;  // rows the forms would refuse but the files can hold go in, warned
  bool dry_run = false;    // shows what would be imported; changes nothing
  StatementFormat format = StatementFormat::kDetect;  // import statement only
  // import statement only:
  bool explain = false;        // one line an entry: the rule or guess that decided it
  bool learn = false;          // an entry no rule matches takes the codes of the most like payee
  bool suggest_rules = false;  // prints rules for the entries no rule matches; imports nothing
  int64_t match_days = 3;      // an entry repeating a transaction within so many days is one
  bool keep_matched = false;   // ... and is imported all the same
  std::string rules_beside;    // the rules file found beside the statement, for the note
  // import journal and import beancount only:
  std::string map;           // a file of account names and our numbers
  bool skip_others = false;  // what cannot become a transaction is passed over, not refused
};

enum class BooksFormat { kJournal, kBeancount };

// The fields of a transaction a CSV file can hold, by their default header names (the names
// `columns` gives others for).
inline constexpr const char* kTransactionFields[] = {
    "date", "type", "account", "reference", "amount", "description", "id"};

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

// Imports books kept with another tool: an hledger or ledger journal, or a beancount ledger.
// Each posting to an account under expenses: (any case) becomes a transaction, the other
// posting's account giving its type; accounts and types the books lack are made (with the
// numbers --map gives, those of our own names as our journal export writes them, else the next
// free ones) and listed. What cannot become a transaction (no expense posting, several
// commodities, virtual postings) is listed with its line and nothing is imported, unless
// skip_others. Whole or not at all, as import_table.
int import_books(BooksFormat format, const std::string& path, const ImportOptions& options, Io io);

// ---- Reconciling a statement (tool/import/reconcile.cpp) ----

// One entry of a bank or card statement as a reconcile reads it: where it is in the file, its
// day, its amount as import statement takes it (money out an expense, above zero; money in a
// refund, below), the payee, its id (as STMTIDS.DAT keeps the ids of imported entries) and the
// account the rules give its payee, when they do.
struct StatementEntry {
  std::string where;
  int64_t day = 0;
  int64_t cents = 0;
  std::string payee;  // UTF-8
  std::string id;
  std::optional<int64_t> account;
  std::optional<std::pair<int64_t, int64_t>> period;  // the statement's own, when it gives one
};

// Reads the entries of a statement (OFX, QIF or a bank's CSV file, its format told as import
// statement tells it; "-" reads standard input) with the readers and the rules file
// (options.rules) of import statement, each to `each` in the order of the file. An entry that
// cannot be read is listed on err with where it is and why, and so is a rules file that is not
// sound. 0 when every entry was read; 1 when any could not be, or the file cannot be read.
int read_statement(const std::string& path, const ImportOptions& options,
                   const std::function<void(const StatementEntry&)>& each, Io io);

struct ReconcileOptions {
  ImportOptions statement;      // how the statement is written, and its rules
  int64_t type = 0;             // the transaction type the statement is of (a card, a bank)
  std::optional<int64_t> from;  // the period (without it, the statement's first ... last day)
  std::optional<int64_t> to;
  bool mark = false;  // the matched transactions are marked cleared (CLEARED.DAT)
};

// Matches each entry of the statement to a transaction of the type: the one its statement id
// became when it was imported from that statement, else one of the same amount within three
// days of it (the account the rules give the payee first, then the nearest day). Prints the
// matched, the entries that are not in the books and the transactions of the period that are
// not on the statement; with mark, records the matched transactions as cleared by the
// statement, in one bulk work of CLEARED.DAT. 0 done; 1 when the statement or the books cannot
// be read (nothing marked).
int reconcile_statement(const std::string& path, const ReconcileOptions& options, Io io);

}  // namespace tool
