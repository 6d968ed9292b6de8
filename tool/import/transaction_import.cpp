// The import of transactions: one bulk transaction over TRANSACT.DAT (and STMTIDS.DAT for a
// statement), every entry checked and added as it is read, so that the file's unique key finds
// a duplicate of a stored transaction and of an earlier entry alike and memory stays flat.
// Refused entries are listed as they are found; the bulk work commits only when there was none
// (and never in a dry run), and the ImportTargets undo everything on every other way out.
#include "tool/import/internal/transaction_import.h"

#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/records.h"
#include "data/rules.h"
#include "data/statement_ids.h"
#include "tool/common/data_files.h"
#include "tool/common/progress.h"
#include "tool/common/record_check.h"
#include "tool/common/text_decode.h"
#include "tool/common/values.h"
#include "tool/import/internal/import_target.h"
#include "tool/import/internal/pattern.h"
#include "tool/import/internal/rules_file.h"

namespace tool {
namespace {

// A text as one line of a message: line breaks and other control characters as blanks.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
}

struct Counts {
  int64_t good = 0;
  int64_t bad = 0;
  int64_t assigned = 0;
  int64_t passed_over = 0;  // imported before
  int64_t repeated = 0;     // the id of an earlier entry of the same file
};

// Checks and adds the entries, one at a time.
class Writer {
 public:
  Writer(const TransactionSource& source, const ImportOptions& options, const Rules* rules,
         const TextDecoder& decoder, CodeLookup& types, CodeLookup& accounts, Io io)
      : source_(source),
        options_(options),
        rules_(rules),
        decoder_(decoder),
        types_(types),
        accounts_(accounts),
        io_(io),
        progress_("import", source.size) {}

  // Checks one entry and adds it when it is good; false when a file failed (reported).
  bool write(Entry& e);
  void finish_progress() { progress_.finish(); }
  const Counts& counts() const { return counts_; }
  const std::vector<int64_t>& id_records() const { return id_records_; }

 private:
  // A rule of the forms: a refusal, or a warning in an import as stored.
  void forms_rule(const std::string& why) { (options_.as_stored ? warnings_ : reasons_).add(why); }
  void resolve_codes(const Entry& e, std::optional<int64_t>* type, std::optional<int64_t>* account);
  void fill(const Entry& e);
  // Adds the record, giving it the next free reference when that is asked for. False when the
  // file failed.
  bool add(const Entry& e);
  bool failed(const char* what);
  void list(const Entry& e);

  const TransactionSource& source_;
  const ImportOptions& options_;
  const Rules* rules_;
  const TextDecoder& decoder_;
  CodeLookup& types_;
  CodeLookup& accounts_;
  Io io_;
  Progress progress_;
  Counts counts_;
  Reasons reasons_;
  Reasons warnings_;
  std::string assigned_;
  std::vector<int64_t> id_records_;
  std::unordered_set<int64_t> own_ids_;  // the same records, to know an id given twice
  // The next reference to try for a date, type and account that collided.
  std::map<std::tuple<int64_t, int64_t, int64_t>, int64_t> next_reference_;
  // Where in the file each row added stands, by its key, for a later row that collides with
  // it: for the first kRowsRemembered rows (past those a clash names its own row alone).
  using Key = std::tuple<int64_t, int64_t, int64_t, int64_t>;
  struct KeyHash {
    size_t operator()(const Key& k) const {
      uint64_t h = 1469598103934665603ull;
      for (int64_t v : {std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)}) {
        h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull;
      }
      return static_cast<size_t>(h);
    }
  };
  static constexpr size_t kRowsRemembered = 1000000;
  static Key key_of_record() {
    return {TRA::DATE.scaled(), TRA::TYPE.scaled(), TRA::ACCOUNT.scaled(), TRA::REFERENCE.scaled()};
  }
  std::unordered_map<Key, std::string, KeyHash> added_;
};

bool Writer::failed(const char* what) {
  progress_.finish();
  std::fprintf(io_.err, "expense-tool: %s: %s; nothing imported\n", what, file_error().c_str());
  return false;
}

void Writer::resolve_codes(const Entry& e, std::optional<int64_t>* type,
                           std::optional<int64_t>* account) {
  // The length first: no text longer than a payee can be is given to the rules' patterns.
  if (rules_ != nullptr && e.payee.size() > kLongestMatched) {
    reasons_.add("the payee is " + std::to_string(e.payee.size()) +
                 " bytes long: no rule is matched against more than " +
                 std::to_string(kLongestMatched));
    return;
  }
  const Rule* rule = rules_ != nullptr ? rules_->match(e.payee) : nullptr;
  *type = e.type;
  *account = e.account;
  if (options_.type != kNone) {
    *type = options_.type;
  } else if (rule != nullptr) {
    *type = rule->type;
  } else if (options_.default_type != kNone) {
    *type = options_.default_type;
  }
  if (options_.account != kNone) {
    *account = options_.account;
  } else if (rule != nullptr) {
    *account = rule->account;
  } else if (options_.default_account != kNone) {
    *account = options_.default_account;
  }
  // A code the file's own column gives is read only when nothing else gives it.
  const bool type_of_file =
      options_.type == kNone && rule == nullptr && options_.default_type == kNone;
  const bool account_of_file =
      options_.account == kNone && rule == nullptr && options_.default_account == kNone;
  if (type_of_file && !e.type_refused.empty()) reasons_.add(e.type_refused);
  if (account_of_file && !e.account_refused.empty()) reasons_.add(e.account_refused);
  if ((type_of_file && !e.type_refused.empty()) ||
      (account_of_file && !e.account_refused.empty())) {
    return;
  }
  if (rules_ != nullptr && rule == nullptr && (!*type || !*account)) {
    reasons_.add("no rule matches the payee \"" + one_line(e.payee) + "\"");
  } else if (!*type) {
    reasons_.add("no type (give it with --type N)");
  } else if (!*account) {
    reasons_.add("no account (give it with --account N)");
  }
}

void Writer::fill(const Entry& e) {
  runtime::clear(TRA::FILE);
  if (e.day) {
    if (std::string fits = data::check_fits(TRA::DATE, *e.day, "date"); !fits.empty()) {
      reasons_.add(fits);
    } else {
      std::string date = data::check_transaction_date(*e.day);
      // A refused date names the day it was read as (a two-digit year may mean another
      // century) and how the books take it, on the row's own line.
      if (!date.empty() && *e.day != 0 && !options_.as_stored) {
        const std::string iso = iso_date(*e.day);
        if (e.date_text != iso) {
          date += ": " +
                  (e.date_text.empty() ? std::string() : "\"" + one_line(e.date_text) + "\" ") +
                  "read as " + iso;
        }
        date += std::string(" (the books' date window; ") + kDateWindowHint + ")";
      }
      forms_rule(date);
      TRA::DATE.set_scaled(*e.day);
    }
  }
  std::optional<int64_t> type;
  std::optional<int64_t> account;
  resolve_codes(e, &type, &account);
  if (type) {
    if (std::string fits = data::check_fits(TRA::TYPE, *type, "type"); !fits.empty()) {
      reasons_.add(fits);
    } else {
      TRA::TYPE.set_scaled(*type);
      if (std::string code = data::check_type_code(*type); !code.empty()) {
        forms_rule(code);
      } else if (!types_.has(*type)) {
        forms_rule("no type " + std::to_string(*type) + " in TYPES.DAT");
      }
    }
  }
  if (account) {
    if (std::string fits = data::check_fits(TRA::ACCOUNT, *account, "account"); !fits.empty()) {
      reasons_.add(fits);
    } else {
      TRA::ACCOUNT.set_scaled(*account);
      if (!accounts_.has(*account)) {
        forms_rule("no account " + std::to_string(*account) + " in ACCOUNTS.DAT");
      }
    }
  }
  const int64_t reference = e.reference.value_or(0);
  if (std::string fits = data::check_fits(TRA::REFERENCE, reference, "reference"); !fits.empty()) {
    reasons_.add(fits);
  } else {
    if (reference < 0) forms_rule("the reference is negative");
    TRA::REFERENCE.set_scaled(reference);
  }
  if (e.cents) {
    std::string fits = data::check_fits(TRA::AMOUNT, *e.cents, "amount");
    reasons_.add(fits);
    if (fits.empty()) TRA::AMOUNT.set_scaled(*e.cents);
  }
  std::string bytes;
  if (std::string why = decoder_.to_cp437(e.payee, &bytes); !why.empty()) {
    reasons_.add("description " + why);
  } else if (std::string fits = data::check_text(TRA::DESC, bytes, "description"); !fits.empty()) {
    reasons_.add(fits);
  } else {
    TRA::DESC = bytes;
    forms_rule(data::check_typed_text(bytes, "description"));
  }
}

bool Writer::add(const Entry& e) {
  runtime::add(TRA::FILE);
  if (runtime::errorcode() == runtime::kDuplicateKey &&
      (options_.assign_references || source_.statement)) {
    const auto key = std::make_tuple(TRA::DATE.scaled(), TRA::TYPE.scaled(), TRA::ACCOUNT.scaled());
    const int64_t taken = TRA::REFERENCE.scaled();
    auto next = next_reference_.find(key);
    int64_t reference =
        next == next_reference_.end() ? taken + 1 : std::max(taken + 1, next->second);
    while (runtime::errorcode() == runtime::kDuplicateKey && TRA::REFERENCE.set_scaled(reference)) {
      runtime::add(TRA::FILE);
      ++reference;
    }
    if (runtime::errorcode() == runtime::kDuplicateKey || runtime::errorcode() == 0) {
      next_reference_[key] = reference;
    }
    if (runtime::errorcode() == runtime::kDuplicateKey) {
      reasons_.add("no free reference is left for this date, type and account");
      return true;
    }
    if (runtime::errorcode() == 0) {
      ++counts_.assigned;
      assigned_ = "reference " + std::to_string(taken) + " is taken on " +
                  iso_date(TRA::DATE.scaled()) + " for type " + std::to_string(TRA::TYPE.scaled()) +
                  ", account " + std::to_string(TRA::ACCOUNT.scaled()) + ": assigned reference " +
                  std::to_string(TRA::REFERENCE.scaled());
    }
  }
  if (runtime::errorcode() == runtime::kDuplicateKey) {
    // The other one named: an earlier row of this file, or one the books hold.
    const auto earlier = added_.find(key_of_record());
    std::string other;
    if (earlier != added_.end()) {
      other = ": the one of " + earlier->second + " of this file";
    } else if (added_.size() < kRowsRemembered) {
      other = ": one the books hold";
    }
    reasons_.add("another transaction has this date, type, account and reference" + other +
                 (options_.assign_references ? std::string()
                                             : " (--assign-references gives a row the next free "
                                               "reference)"));
    return true;
  }
  if (runtime::errorcode() != 0) return failed("TRANSACT.DAT");
  if (!options_.assign_references && !source_.statement && added_.size() < kRowsRemembered) {
    added_.emplace(key_of_record(), e.where);
  }
  if (source_.statement && !e.id.empty()) {
    const int64_t record = data::remember_statement_id(e.id);
    if (record == 0) return failed("STMTIDS.DAT");
    id_records_.push_back(record);
    own_ids_.insert(record);
  }
  return true;
}

// The messages of an entry that went in: the reference assigned, the warnings of an import as
// stored, and in a dry run the transaction itself.
void Writer::list(const Entry& e) {
  const char* name = source_.name.c_str();
  if (!assigned_.empty()) {
    std::fprintf(io_.out, "%s: %s: %s\n", name, e.where.c_str(), assigned_.c_str());
  }
  if (!warnings_.empty()) {
    std::fprintf(io_.err, "%s: %s: warning: %s; imported as it is\n", name, e.where.c_str(),
                 warnings_.text.c_str());
  }
  if (options_.dry_run) {
    // A statement's entry says which way the money went, so that a file signed the other way
    // (one for --negate) shows at once.
    const int64_t cents = TRA::AMOUNT.scaled();
    const char* way = !source_.statement || cents == 0 ? ""
                      : cents < 0                      ? " (money in: a refund)"
                                                       : " (money out: an expense)";
    std::fprintf(io_.out, "%s: %s: would import %s,%lld,%lld,%lld,%s,%s%s\n", name, e.where.c_str(),
                 iso_date(TRA::DATE.scaled()).c_str(), static_cast<long long>(TRA::TYPE.scaled()),
                 static_cast<long long>(TRA::ACCOUNT.scaled()),
                 static_cast<long long>(TRA::REFERENCE.scaled()),
                 format_cents(TRA::AMOUNT.scaled()).c_str(), field_text(TRA::DESC.str()).c_str(),
                 way);
  }
}

bool Writer::write(Entry& e) {
  if (!e.stop.empty()) {
    progress_.finish();
    const std::string where = e.where.empty() ? "" : e.where + ": ";
    std::fprintf(io_.err, "expense-tool: %s: %s%s; nothing imported\n", source_.name.c_str(),
                 where.c_str(), e.stop.c_str());
    return false;
  }
  progress_.update(e.progress);
  reasons_ = e.refused;
  warnings_ = Reasons();
  assigned_.clear();
  if (reasons_.empty() && source_.statement && !e.id.empty()) {
    switch (data::statement_id_imported(e.id, own_ids_)) {
      case data::IdFound::kImported:
        ++counts_.passed_over;
        return true;
      case data::IdFound::kRepeated:
        // The bank gave two entries one id: the second cannot be told from the first when the
        // statement comes again, so it is passed over, but not without a word.
        ++counts_.repeated;
        std::fprintf(io_.err,
                     "%s: %s: warning: an earlier entry of this file has the same id; passed "
                     "over\n",
                     source_.name.c_str(), e.where.c_str());
        return true;
      case data::IdFound::kFailed:
        return failed("STMTIDS.DAT");
      case data::IdFound::kNew:
        break;
    }
  }
  if (reasons_.empty()) fill(e);
  if (reasons_.empty() && !add(e)) return false;
  if (!reasons_.empty()) {
    ++counts_.bad;
    progress_.finish();
    std::fprintf(io_.err, "%s: %s: %s\n", source_.name.c_str(), e.where.c_str(),
                 reasons_.text.c_str());
    return true;
  }
  ++counts_.good;
  list(e);
  return true;
}

// What the import did besides adding, for its last line: " (2 references assigned, ...)".
std::string besides(const Counts& c) {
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
  return text.empty() ? text : text + ")";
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
bool commit(ImportTarget& transactions, ImportTarget* ids, const Writer& writer, Io io) {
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

int import_transactions(const TransactionSource& source, const ImportOptions& options,
                        const EntryReader& read, Io io) {
  std::unique_ptr<Rules> rules;
  if (!options.rules.empty()) {
    rules = std::make_unique<Rules>();
    std::vector<std::string> errors;
    if (!rules->load(options.rules, &errors)) {
      for (const std::string& e : errors) std::fprintf(io.err, "%s\n", e.c_str());
      std::fprintf(io.err, "expense-tool: the rules are not sound; nothing imported\n");
      return 1;
    }
  }
  std::string why;
  TextDecoder decoder(options.dialect.encoding, options.dialect.translit, &why);
  if (!decoder.ready()) {
    std::fprintf(io.err, "expense-tool: %s\n", why.c_str());
    return 1;
  }
  // From here on every return without the commit undoes the import.
  ImportTarget transactions(TRA::FILE);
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
  if (!open_lookup(TYP::FILE, &types_present, &error) ||
      !open_lookup(ACC::FILE, &accounts_present, &error)) {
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
  Writer writer(source, options, rules.get(), decoder, types, accounts, io);
  if (!read([&](Entry& e) { return writer.write(e); })) return 1;
  writer.finish_progress();
  const Counts& counts = writer.counts();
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
  if (!commit(transactions, ids.get(), writer, io)) return 1;
  std::fprintf(io.out, "%lld %s imported into TRANSACT.DAT%s\n",
               static_cast<long long>(counts.good), noun, besides(counts).c_str());
  return 0;
}

}  // namespace tool
