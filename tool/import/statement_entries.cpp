// The entries of a statement for a reconcile, read by import statement's own readers
// (with_statement): the same formats, dialect, signs and ids as an import, and the account the
// rules give the entry (of either form); the entries the rules pass over are passed over here
// too. Nothing is written.
#include <memory>
#include <vector>

#include "tool/import/import.h"
#include "tool/import/internal/pattern.h"
#include "tool/import/internal/statement_readers.h"
#include "tool/import/internal/transaction_import.h"

namespace tool {

int read_statement(const std::string& path, const ImportOptions& options,
                   const std::function<void(const StatementEntry&)>& each, Io io) {
  bool ok = false;
  const std::unique_ptr<StatementRules> rules = load_rules(options, io, &ok);
  if (!ok) return 1;
  return with_statement(
      path, options, rules.get(),
      [&](const TransactionSource& source, const EntryReader& read) {
        int64_t bad = 0;
        bool ended = false;  // a rule passed this entry and every later one over
        const bool read_whole = read([&](Entry& e) {
          if (!e.stop.empty()) {
            const std::string where = e.where.empty() ? "" : e.where + ": ";
            std::fprintf(io.err, "expense-tool: %s: %s%s\n", source.name.c_str(), where.c_str(),
                         e.stop.c_str());
            return false;
          }
          // What the rules decide: the account, or that the entry is passed over (a card's
          // repayment, a transfer), as the import passes it over.
          RuleDecision decision;
          if (e.decided) {
            decision = *e.decided;
          } else if (rules != nullptr && e.payee.size() <= kLongestMatched) {
            decision = rules->decide(RuleEntry{e.payee, e.cents, &e.fields});
          }
          ended = ended || decision.end;
          if (decision.skip || ended) return true;
          Reasons refused = e.refused;
          if (refused.empty() && !e.day) refused.add("no date");
          if (refused.empty() && !e.cents) refused.add("no amount");
          if (!refused.empty()) {
            ++bad;
            std::fprintf(io.err, "%s: %s: %s\n", source.name.c_str(), e.where.c_str(),
                         refused.text.c_str());
            return true;
          }
          StatementEntry entry{e.where, *e.day,    *e.cents, decision.payee.value_or(e.payee),
                               e.id,    e.account, e.period};
          if (decision.account) entry.account = decision.account;
          each(entry);
          return true;
        });
        if (!read_whole) return 1;
        if (bad > 0) {
          std::fprintf(io.err, "expense-tool: %lld %s of %s cannot be read\n",
                       static_cast<long long>(bad), bad == 1 ? source.one : source.many,
                       source.name.c_str());
          return 1;
        }
        return 0;
      },
      io);
}

}  // namespace tool
