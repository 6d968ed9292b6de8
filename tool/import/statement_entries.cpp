// The entries of a statement for a reconcile, read by import statement's own readers
// (with_statement): the same formats, dialect, signs and ids as an import, and the account of
// the first rule that matches the payee. Nothing is written.
#include <memory>
#include <vector>

#include "tool/import/import.h"
#include "tool/import/internal/rules_file.h"
#include "tool/import/internal/statement_readers.h"

namespace tool {

int read_statement(const std::string& path, const ImportOptions& options,
                   const std::function<void(const StatementEntry&)>& each, Io io) {
  std::unique_ptr<Rules> rules;
  if (!options.rules.empty()) {
    rules = std::make_unique<Rules>();
    std::vector<std::string> errors;
    if (!rules->load(options.rules, &errors)) {
      for (const std::string& e : errors) std::fprintf(io.err, "%s\n", e.c_str());
      std::fprintf(io.err, "expense-tool: the rules are not sound\n");
      return 1;
    }
  }
  return with_statement(
      path, options,
      [&](const TransactionSource& source, const EntryReader& read) {
        int64_t bad = 0;
        const bool read_whole = read([&](Entry& e) {
          if (!e.stop.empty()) {
            const std::string where = e.where.empty() ? "" : e.where + ": ";
            std::fprintf(io.err, "expense-tool: %s: %s%s\n", source.name.c_str(), where.c_str(),
                         e.stop.c_str());
            return false;
          }
          Reasons refused = e.refused;
          if (refused.empty() && !e.day) refused.add("no date");
          if (refused.empty() && !e.cents) refused.add("no amount");
          if (!refused.empty()) {
            ++bad;
            std::fprintf(io.err, "%s: %s: %s\n", source.name.c_str(), e.where.c_str(),
                         refused.text.c_str());
            return true;
          }
          StatementEntry entry{e.where, *e.day, *e.cents, e.payee, e.id, e.account};
          if (rules != nullptr) {
            if (const Rule* rule = rules->match(e.payee)) entry.account = rule->account;
          }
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
