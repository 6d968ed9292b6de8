// The checks and the adding of an import of transactions, one entry at a time, inside the bulk
// work of TRANSACT.DAT (tool/import/transaction_import.cpp holds the work around it). Each
// entry gets its type and account from, in this order: --type and --account; the rules (and
// what they say more: a payee, a reference, a skip); --default-type and --default-account; a
// guess from the books' most like payee (--learn); the file's own columns. A statement's entry
// that repeats a transaction of the books within --match-days is named and left out (unless
// --keep-matched), its reference made free, its payee cut to the field. Every entry is then
// checked by the forms' rules and added, or listed with where it stands and why not.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/transaction_key.h"
#include "tool/common/common.h"
#include "tool/common/progress.h"
#include "tool/common/record_check.h"
#include "tool/common/text_decode.h"
#include "tool/import/import.h"
#include "tool/import/internal/book_history.h"
#include "tool/import/internal/entries.h"
#include "tool/import/internal/statement_rules.h"
#include "tool/import/internal/transaction_import.h"

namespace tool {

struct ImportCounts {
  int64_t good = 0;
  int64_t bad = 0;
  int64_t assigned = 0;
  int64_t passed_over = 0;    // imported before
  int64_t repeated = 0;       // the id of an earlier entry of the same file
  int64_t skipped = 0;        // passed over by the rules
  int64_t matched = 0;        // repeating a transaction of the books
  int64_t learned = 0;        // codes guessed from the books
  int64_t codes_dropped = 0;  // codes that are no reference
  int64_t cut = 0;            // payees cut to the field
  int64_t spelled = 0;        // payees spelled in the PC character set
};

// A rule --suggest-rules prints: for a payee no rule matches, what the books suggest.
struct SuggestedRule {
  std::string payee;  // UTF-8
  std::optional<BookTransaction> guess;
  std::vector<std::string> words;  // the words shared with the guess
};

class EntryWriter {
 public:
  using Key = std::tuple<int64_t, int64_t, int64_t, int64_t>;  // a transaction's key

  EntryWriter(const TransactionSource& source, const ImportOptions& options,
              const StatementRules* rules, const TextDecoder& decoder, CodeLookup& types,
              CodeLookup& accounts, Io io);

  // Checks one entry and adds it when it is good; false when a file failed (reported), or in a
  // deferred run when the entry would be refused (rerun() tells).
  bool write(Entry& e);
  // A run with the unique key deferred: an entry it would refuse stops it, unlisted, and no
  // row's key is remembered.
  void defer() { deferred_ = true; }
  bool rerun() const { return rerun_; }
  void finish_progress() { progress_.finish(); }
  const ImportCounts& counts() const { return counts_; }
  const std::vector<int64_t>& id_records() const { return id_records_; }
  const std::vector<SuggestedRule>& suggestions() const { return suggestions_; }

 private:
  // A rule of the forms: a refusal, or a warning in an import as stored.
  void forms_rule(const std::string& why) { (options_.as_stored ? warnings_ : reasons_).add(why); }
  RuleDecision decide(const Entry& e);
  void resolve_codes(const Entry& e, const RuleDecision& d, std::optional<int64_t>* type,
                     std::optional<int64_t>* account);
  void fill(const Entry& e, const RuleDecision& d);
  void fill_payee(const Entry& e, const RuleDecision& d);
  // Adds the record, giving it the next free reference when that is asked for. False when the
  // file failed.
  bool add(const Entry& e);
  bool failed(const char* what);
  void list(const Entry& e);
  void explain(const Entry& e, const std::string& how);
  const PayeeHistory& history();

  const TransactionSource& source_;
  const ImportOptions& options_;
  const StatementRules* rules_;
  const TextDecoder& decoder_;
  CodeLookup& types_;
  CodeLookup& accounts_;
  Io io_;
  Progress progress_;
  std::string spelling_why_;
  TextDecoder spelling_;  // a statement's payees into the PC character set, by closest spelling
  ImportCounts counts_;
  bool ended_ = false;  // a rule ended the file
  std::string end_why_;
  // Of the entry at hand.
  Reasons reasons_;
  Reasons warnings_;
  std::string assigned_;
  std::string decided_by_;       // for --explain
  std::string type_decided_by_;  // ... the type's, when the rules give it by another line
  std::string learned_;          // the guess's line
  std::string cut_;              // the payee as the file gives it, when cut
  std::string spelled_;          // ... when spelled in the PC character set
  std::vector<int64_t> id_records_;
  std::unordered_set<int64_t> own_ids_;  // the same records, to know an id given twice
  // The transactions of the books an entry may repeat, and those that answer for an entry
  // already (this import added them, an entry matched them, or an entry passed over as imported
  // before became them): no entry matches those.
  BookMatcher matcher_;
  std::set<data::TransactionKey> taken_;
  // The entries that matched a transaction, by its key, should a later entry of the file turn
  // out to be the one that transaction was imported as.
  std::map<data::TransactionKey, Entry> matched_entries_;
  std::optional<PayeeHistory> history_;
  std::vector<SuggestedRule> suggestions_;
  // The next reference to try for a date, type and account that collided.
  std::map<std::tuple<int64_t, int64_t, int64_t>, int64_t> next_reference_;
  // Where in the file each row added stands, by its key, for a later row that collides with
  // it: for the first kRowsRemembered rows (past those a clash names its own row alone).
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  static constexpr size_t kRowsRemembered = 1000000;
  std::unordered_map<Key, std::string, KeyHash> added_;
  bool deferred_ = false;
  bool rerun_ = false;  // a deferred run met an entry it would refuse
};

// The text of a payee as one line of a message: line breaks and other control characters as
// blanks.
std::string one_line(std::string text);

}  // namespace tool
