// The import of transactions: one bulk transaction over TRANSACT.DAT (and STMTIDS.DAT for a
// statement), every entry checked and added as it is read, so that the file's unique key finds
// a duplicate of a stored transaction and of an earlier entry alike and memory stays flat.
// Refused entries are listed as they are found; the bulk work commits only when there was none
// (and never in a dry run), and the ImportTargets undo everything on every other way out.
//
// An import of a file that can be read twice, with nothing to say of each row that goes in (no
// dry run, no references to assign, no statement, not as stored), first runs with the unique key
// deferred to the commit (runtime::defer_unique_keys): rows in no order of dates then cost what
// rows in order do, and no row's key is kept in memory. That run stops at the first row it would
// refuse, and when the commit finds a key taken twice the import is undone: either way the file
// is then imported again row by row, which lists every refused row as ever. A file of
// transactions is parsed on a thread beside the adding (internal/entry_pipe.h).
#include "tool/import/internal/transaction_import.h"

#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/history.h"
#include "data/records.h"
#include "data/rules.h"
#include "data/statement_ids.h"
#include "model/cp437.h"
#include "tool/common/data_files.h"
#include "tool/common/progress.h"
#include "tool/common/record_check.h"
#include "tool/common/text_decode.h"
#include "tool/common/values.h"
#include "tool/import/internal/entry_pipe.h"
#include "tool/import/internal/entry_writer.h"
#include "tool/import/internal/import_target.h"

namespace tool {
namespace {

// What the import did besides adding, for its last line: " (2 references assigned, ...)".
std::string besides(const ImportCounts& c) {
  std::string text;
  auto part = [&](int64_t n, const char* one, const char* many) {
    if (n == 0) return;
    text += (text.empty() ? " (" : ", ") + std::to_string(n) + " " + (n == 1 ? one : many);
  };
  part(c.assigned, "reference assigned", "references assigned");
  part(c.passed_over, "entry imported before and passed over",
       "entries imported before and passed over");
  part(c.repeated, "entry with the id of an earlier one passed over",
       "entries with the id of an earlier one passed over");
  part(c.skipped, "entry passed over by the rules", "entries passed over by the rules");
  part(c.matched, "entry matching a transaction of the books left out",
       "entries matching transactions of the books left out");
  part(c.learned, "account and type learned from the books",
       "accounts and types learned from the books");
  part(c.codes_dropped, "code that is no reference left out",
       "codes that are no reference left out");
  part(c.cut, "payee cut to 30 characters", "payees cut to 30 characters");
  part(c.spelled, "payee spelled in the PC character set",
       "payees spelled in the PC character set");
  return text.empty() ? text : text + ")";
}

// The rules --suggest-rules prints, in our own form, for the payees no rule matched: a pattern
// of the words the payee shares with the books' most like one (the payee itself when none),
// the account and type of that one; standard output holds them alone, ready to be appended to
// the rules file.
void print_suggestions(const std::vector<SuggestedRule>& suggestions, Io io) {
  auto escaped = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos) out += '\\';
      out += c;
    }
    return out;
  };
  std::vector<std::string> done;
  for (const SuggestedRule& s : suggestions) {
    std::string pattern;
    if (s.guess && !s.words.empty()) {
      for (const std::string& w : s.words) {
        pattern += (pattern.empty() ? "" : ".*") + escaped(model::to_utf8(w));
      }
    } else {
      pattern = "^" + escaped(std::string(trim(s.payee))) + "$";
    }
    if (std::find(done.begin(), done.end(), pattern) != done.end()) continue;
    done.push_back(pattern);
    if (!s.guess) {
      std::fprintf(io.out,
                   "# \"%s\": the books hold no payee like it; give the account and "
                   "type\n# %s  ACCOUNT  TYPE\n",
                   one_line(s.payee).c_str(), pattern.c_str());
      continue;
    }
    std::fprintf(io.out, "# \"%s\", as \"%s\" of %s\n%s  %lld  %lld\n", one_line(s.payee).c_str(),
                 s.guess->payee.c_str(), iso_date(s.guess->day).c_str(), pattern.c_str(),
                 static_cast<long long>(s.guess->account), static_cast<long long>(s.guess->type));
  }
}

// Opens STMTIDS.DAT beside the transactions for a statement import.
bool open_ids(ImportTarget& ids, Io io) {
  STM::FILE.set_location(TRA::FILE.location());
  std::string error;
  if (!ids.open(&error)) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return false;
  }
  if (!ids.begin()) {
    std::fprintf(io.err, "expense-tool: STMTIDS.DAT: %s; nothing imported\n", file_error().c_str());
    return false;
  }
  return true;
}

// Commits the import: the ids as being imported, the transactions, then the ids as imported
// (a cut between the commits is made good by the next import, data/statement_ids.h).
bool commit(ImportTarget& transactions, ImportTarget* ids, const EntryWriter& writer, Io io) {
  if (ids != nullptr && !ids->commit()) {
    std::fprintf(io.err, "expense-tool: STMTIDS.DAT: %s; nothing imported\n", file_error().c_str());
    return false;
  }
  if (!transactions.commit()) {
    std::fprintf(io.err, "expense-tool: TRANSACT.DAT: %s; nothing imported\n",
                 file_error().c_str());
    return false;
  }
  if (ids == nullptr) return true;
  runtime::begin_bulk(STM::FILE);
  const bool confirmed =
      runtime::errorcode() == 0 && data::confirm_statement_ids(writer.id_records());
  if (confirmed) runtime::commit_bulk(STM::FILE);
  if (!confirmed || runtime::errorcode() != 0) {
    if (runtime::in_bulk(STM::FILE)) runtime::rollback_bulk(STM::FILE);
    std::fprintf(io.err,
                 "expense-tool: STMTIDS.DAT: %s; the transactions are imported, and the next "
                 "import of a statement finishes remembering their ids\n",
                 file_error().c_str());
  }
  return true;
}

}  // namespace

bool needs_type_column(const ImportOptions& options) {
  return options.type == kNone && options.rules.empty() && options.default_type == kNone;
}

bool needs_account_column(const ImportOptions& options) {
  return options.account == kNone && options.rules.empty() && options.default_account == kNone;
}

std::unique_ptr<StatementRules> load_rules(const ImportOptions& options, Io io, bool* ok) {
  *ok = true;
  if (options.rules.empty()) return nullptr;
  auto rules = std::make_unique<StatementRules>();
  std::vector<std::string> errors;
  if (!rules->load(options.rules, &errors)) {
    for (const std::string& e : errors) std::fprintf(io.err, "%s\n", e.c_str());
    std::fprintf(io.err, "expense-tool: the rules are not sound; nothing imported\n");
    *ok = false;
    return nullptr;
  }
  return rules;
}

int import_transactions(const TransactionSource& source, const ImportOptions& options,
                        const StatementRules* rules, const EntryReader& read, Io io) {
  std::string why;
  TextDecoder decoder(options.dialect.encoding, options.dialect.translit, &why);
  if (!decoder.ready()) {
    std::fprintf(io.err, "expense-tool: %s\n", why.c_str());
    return 1;
  }
  // From here on every return without the commit undoes the import.
  ImportTarget transactions(
      TRA::FILE,
      runtime::WorkName{source.statement ? data::kStatementWork : data::kImportWork, source.name});
  std::string error;
  if (!transactions.open(&error)) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return 1;
  }
  // STMTIDS.DAT is none of the books' files, which the command line closes: it is closed here,
  // after its target has done its work.
  struct Closer {
    ~Closer() { runtime::close(STM::FILE); }
  } const closer;
  std::unique_ptr<ImportTarget> ids;
  if (source.statement) {
    ids = std::make_unique<ImportTarget>(STM::FILE);
    if (!open_ids(*ids, io)) return 1;
  }
  bool types_present = true;
  bool accounts_present = true;
  if (!source.lookups_open && (!open_lookup(TYP::FILE, &types_present, &error) ||
                               !open_lookup(ACC::FILE, &accounts_present, &error))) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return 1;
  }
  CodeLookup types(&data::type_exists, types_present);
  CodeLookup accounts(&data::account_exists, accounts_present);
  if (!transactions.begin()) {
    std::fprintf(io.err, "expense-tool: TRANSACT.DAT: %s; nothing imported\n",
                 file_error().c_str());
    return 1;
  }
  // First with the unique key deferred where that may be; an entry that run would refuse, or a
  // key the commit finds taken twice, undoes it, and the file is read again row by row.
  if (source.again && !source.statement && !options.dry_run && !options.assign_references &&
      !options.as_stored && !options.explain && !options.learn && !options.suggest_rules) {
    runtime::defer_unique_keys(TRA::FILE);
    EntryWriter fast(source, options, rules, decoder, types, accounts, io);
    fast.defer();
    const bool read_all = read_beside(read, [&](Entry& e) { return fast.write(e); });
    if (!read_all && !fast.rerun()) return 1;
    fast.finish_progress();
    if (!fast.rerun()) {
      if (transactions.commit()) {
        const ImportCounts& counts = fast.counts();
        std::fprintf(io.out, "%lld %s imported into TRANSACT.DAT%s\n",
                     static_cast<long long>(counts.good),
                     counts.good == 1 ? "transaction" : "transactions", besides(counts).c_str());
        return 0;
      }
      if (runtime::errorcode() != runtime::kDuplicateKey) {
        std::fprintf(io.err, "expense-tool: TRANSACT.DAT: %s; nothing imported\n",
                     file_error().c_str());
        return 1;
      }
    }
    if (runtime::in_bulk(TRA::FILE)) runtime::rollback_bulk(TRA::FILE);
    if (!source.again()) {
      std::fprintf(io.err, "expense-tool: %s: cannot be read again; nothing imported\n",
                   source.name.c_str());
      return 1;
    }
    if (!transactions.begin()) {
      std::fprintf(io.err, "expense-tool: TRANSACT.DAT: %s; nothing imported\n",
                   file_error().c_str());
      return 1;
    }
  }
  EntryWriter writer(source, options, rules, decoder, types, accounts, io);
  // A file of transactions is parsed beside the adding; a statement's reader (libofx's among
  // them) reads on the caller's thread.
  const auto sink = [&](Entry& e) { return writer.write(e); };
  if (!(source.statement ? read(sink) : read_beside(read, sink))) return 1;
  writer.finish_progress();
  const ImportCounts& counts = writer.counts();
  if (options.suggest_rules) {
    print_suggestions(writer.suggestions(), io);
    return counts.bad > 0 ? 1 : 0;
  }
  if (counts.bad > 0) {
    std::fprintf(io.err, "expense-tool: %lld bad %s in %s; nothing imported\n",
                 static_cast<long long>(counts.bad), counts.bad == 1 ? source.one : source.many,
                 source.name.c_str());
    return 1;
  }
  const char* noun = counts.good == 1 ? "transaction" : "transactions";
  if (options.dry_run) {
    std::fprintf(io.out,
                 "dry run: %lld %s would be imported into TRANSACT.DAT%s; "
                 "nothing was changed\n",
                 static_cast<long long>(counts.good), noun, besides(counts).c_str());
    return 0;
  }
  if (source.before_commit && !source.before_commit()) return 1;
  if (!commit(transactions, ids.get(), writer, io)) {
    if (source.commit_failed) source.commit_failed();
    return 1;
  }
  std::fprintf(io.out, "%lld %s imported into TRANSACT.DAT%s\n",
               static_cast<long long>(counts.good), noun, besides(counts).c_str());
  return 0;
}

}  // namespace tool
