// Importing transactions, whatever file they come from (a CSV file of the books, a bank's CSV
// file, an OFX or QIF statement): the entries a reader gives are checked one by one by the
// rules of the forms and added to TRANSACT.DAT inside one bulk transaction, which commits only
// when every entry was good. On the way each entry gets its type and account (from the whole
// file's options, a rule on its payee, the defaults or its own columns), a reference that is
// free when asked for (and always for a statement), and a statement's entries that were
// imported before are passed over.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "tool/common/common.h"
#include "tool/import/import.h"
#include "tool/import/internal/entries.h"
#include "tool/import/internal/statement_rules.h"

namespace tool {

// Gives each entry to the sink in the order of the file; the sink answers false when the
// import must stop (a file failure, reported). The reader answers false when it stopped,
// because of the sink or because the file cannot be read on (it then hands the sink an entry
// whose `stop` says why, which the sink reports).
using EntrySink = std::function<bool(Entry&)>;
using EntryReader = std::function<bool(const EntrySink&)>;

struct TransactionSource {
  TransactionSource(std::string n, const char* o, const char* m, bool s, int64_t bytes)
      : name(std::move(n)), one(o), many(m), statement(s), size(bytes) {}
  std::string name;        // the file as messages name it
  const char* one;         // what it holds: "row" or "entry" ...
  const char* many;        // ... "rows" or "entries"
  bool statement = false;  // ids remembered, references assigned, the payee the rules' key
  int64_t size = 0;        // bytes, for the progress bar (0: unknown)
  // Books of another tool (import journal, beancount): a payee longer than the field is cut
  // (or spelled in the PC character set) as a statement's, and the import opens ACCOUNTS.DAT
  // and TYPES.DAT itself, which the caller holds in bulk work; before_commit commits them just
  // before the transactions, and false from it gives the import up.
  bool fit_payees = false;
  bool lookups_open = false;
  std::function<bool()> before_commit;
  // Called when the transactions' commit failed after before_commit's went through.
  std::function<void()> commit_failed;
  // Starts the reading again from the first entry (false when it cannot); empty where the
  // source cannot be read twice (standard input from a pipe).
  std::function<bool()> again = nullptr;
};

// Reads the rules file the options name (nullptr for none, *ok true). A file that cannot be read
// or holds a line that is no rule: nullptr, *ok false, every wrong line named on err.
std::unique_ptr<StatementRules> load_rules(const ImportOptions& options, Io io, bool* ok);

// Imports the entries of the source into TRANSACT.DAT (created when missing), each given its
// codes by the rules (nullptr for none) and the options (tool/import/internal/entry_writer.h).
// 0 done (or a dry run shown, or with --suggest-rules the rules printed), 1 refused or failed:
// every bad entry is listed on err with where it is and why, and nothing is imported.
int import_transactions(const TransactionSource& source, const ImportOptions& options,
                        const StatementRules* rules, const EntryReader& read, Io io);

// Whether the header must name a type column / an account column: neither the whole file's
// option nor a rules file gives them.
bool needs_type_column(const ImportOptions& options);
bool needs_account_column(const ImportOptions& options);

}  // namespace tool
