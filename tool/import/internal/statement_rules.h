// The rules that give a statement's entries their expense account and transaction type, in
// either of two forms told apart by the file's content (tool/import/internal/hledger_rules.h):
//
// Our own form, one rule a line: a pattern on the payee (an extended regular expression, the
// case of every letter ignored: tool/import/internal/pattern.h), then the account number and
// the type code it means, or `skip` for entries to pass over; then, when the rule says more,
// conditions and actions as words NAME=VALUE (a value with blanks in double quotes):
//   # payee                      account  type   more
//   ^OFFICE DEPOT|STAPLES          100      2
//   ^SQ \*BLUE BOTTLE              300      2      payee="Blue Bottle"
//   AMAZON                         100      2      amount<=50
//   AMAZON                         200      2      amount>50
//   PAYMENT THANK YOU              skip
//   .                              900      6      %type=^DD$ money=out reference=%cheque
// The conditions: amount<N amount<=N amount>N amount>=N amount=N (the amount as an expense:
// money out is positive), money=out or money=in, %COLUMN=PATTERN (a named column of the file,
// or of a QIF or OFX entry: category, memo, code, type). The actions: payee=TEXT gives the
// entry another payee, reference=%COLUMN takes its reference from a column. Blank lines and
// lines that begin with '#' say nothing. The first rule that matches wins.
//
// hledger's form: the rules of a CSV rules file of hledger, whose if blocks and assignments
// decide here too: account2 names the expense account (expenses:00100 Office Supplies, or a
// bare 100: the number decides), account1 the type (liabilities:06 Bank, assets:06, or 6),
// description the payee, code the reference when it is a number that fits. For a bank's CSV
// file the same rules say how the file is read (tool/import/internal/hledger_csv.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tool/import/internal/hledger_rules.h"

namespace tool {

// The named texts of an entry, as the rules see them: its CSV columns by header name, or the
// fields of a QIF or OFX entry; names in lower case, in the order of the file.
using EntryFields = std::vector<std::pair<std::string, std::string>>;

// What the rules see of an entry.
struct RuleEntry {
  std::string_view payee;
  std::optional<int64_t> cents;  // as an expense: money out positive
  const EntryFields* fields = nullptr;
};

// What the rules decide for an entry.
struct RuleDecision {
  bool matched = false;  // a rule gave the entry its account
  bool skip = false;     // a rule passes the entry over
  bool end = false;      // a rule passes this entry and every later one over
  std::optional<int64_t> account;
  std::optional<int64_t> type;
  std::optional<int64_t> reference;
  std::optional<std::string> payee;  // the payee a rule gives
  std::string code_dropped;          // a code the rules give that is no reference ("DEB")
  std::string refused;               // why the entry cannot be taken as the rules say
  std::string why;                   // the rule's place, for --explain: "line 12"
  std::string type_why;  // where the type comes from, when that is another line: "line 4"
};

// The account number an expense account's name of the journals means: "expenses:00100 Office
// Supplies" (expenses in any case), or a bare number; nullopt for any other name.
std::optional<int64_t> expense_account_of(std::string_view name);

// The type code a payment account's name means: "liabilities:06 Bank", "assets:06 Bank" (in
// any case) or a bare number; nullopt for any other name.
std::optional<int64_t> payment_type_of(std::string_view name);

class StatementRules {
 public:
  StatementRules();
  ~StatementRules();
  StatementRules(const StatementRules&) = delete;
  StatementRules& operator=(const StatementRules&) = delete;

  // Reads the rules of a file in either form. False when it cannot be read or a line is no
  // rule; every such line is then named in *errors ("rules.txt: line 3: ...").
  bool load(const std::string& path, std::vector<std::string>* errors);

  // The rules of hledger's form; nullptr for our own.
  const HledgerRules* hledger() const { return hledger_.get(); }
  // The decision of the rules for the entry.
  RuleDecision decide(const RuleEntry& entry) const;
  const std::string& path() const { return path_; }

 private:
  struct OwnRule;
  bool load_own(const std::string& text, std::vector<std::string>* errors);
  RuleDecision decide_own(const RuleEntry& entry) const;
  RuleDecision decide_hledger(const RuleEntry& entry) const;

  std::string path_;
  std::unique_ptr<HledgerRules> hledger_;
  std::vector<std::unique_ptr<OwnRule>> own_;
};

// The decision of rules of hledger's form from what they assigned a record: the accounts
// mapped to an account and a type (one that maps to none refuses the entry, naming the rule's
// line), the description as the payee, the code as the reference.
RuleDecision decision_of(const HledgerRules::Outcome& outcome);

}  // namespace tool
