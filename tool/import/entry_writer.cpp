// Checking and adding the entries of an import one at a time: their codes decided, the forms'
// rules held, the record added (or the entry listed with its reasons), and what the user is
// told of each (a reference assigned, a guess, a match, a dry run's line, --explain's line).
#include "tool/import/internal/entry_writer.h"

#include "data/period_lock.h"
#include "data/records.h"
#include "data/rules.h"
#include "data/statement_ids.h"
#include "tool/common/data_files.h"
#include "tool/common/values.h"
#include "tool/import/internal/pattern.h"

namespace tool {

std::string one_line(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
}

size_t EntryWriter::KeyHash::operator()(const Key& k) const {
  uint64_t h = 1469598103934665603ull;
  for (int64_t v : {std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)}) {
    h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

namespace {

EntryWriter::Key key_of_record() {
  return {TRA::DATE.scaled(), TRA::TYPE.scaled(), TRA::ACCOUNT.scaled(), TRA::REFERENCE.scaled()};
}

}  // namespace

EntryWriter::EntryWriter(const TransactionSource& source, const ImportOptions& options,
                         const StatementRules* rules, const TextDecoder& decoder, CodeLookup& types,
                         CodeLookup& accounts, Io io)
    : source_(source),
      options_(options),
      rules_(rules),
      decoder_(decoder),
      types_(types),
      accounts_(accounts),
      io_(io),
      progress_("import", source.size),
      spelling_("utf-8", true, &spelling_why_),
      matcher_(options.match_days) {}

bool EntryWriter::failed(const char* what) {
  progress_.finish();
  std::fprintf(io_.err, "expense-tool: %s: %s; nothing imported\n", what, file_error().c_str());
  return false;
}

const PayeeHistory& EntryWriter::history() {
  if (!history_) {
    // Read once, before the first guess; the buffer is the entry's again afterwards.
    const size_t length = static_cast<size_t>(TRA::FILE.record_length());
    std::vector<uint8_t> saved(TRA::FILE.buffer(), TRA::FILE.buffer() + length);
    history_.emplace();
    history_->read_books();
    std::copy(saved.begin(), saved.end(), TRA::FILE.buffer());
  }
  return *history_;
}

RuleDecision EntryWriter::decide(const Entry& e) {
  if (e.decided) return *e.decided;
  if (rules_ == nullptr) return RuleDecision();
  // The length first: no text longer than a payee can be is given to the rules' patterns.
  if (e.payee.size() > kLongestMatched) {
    RuleDecision d;
    d.refused = "the payee is " + std::to_string(e.payee.size()) +
                " bytes long: no rule is matched against more than " +
                std::to_string(kLongestMatched);
    return d;
  }
  return rules_->decide(RuleEntry{e.payee, e.cents, &e.fields});
}

void EntryWriter::resolve_codes(const Entry& e, const RuleDecision& d, std::optional<int64_t>* type,
                                std::optional<int64_t>* account) {
  *type = e.type;
  *account = e.account;
  const bool defaults = options_.default_type != kNone;
  std::string how;
  if (options_.type != kNone) {
    *type = options_.type;
  } else if (d.type) {
    *type = d.type;
  } else if (defaults) {
    *type = options_.default_type;
  }
  if (options_.account != kNone) {
    *account = options_.account;
    how = "--type and --account";
  } else if (d.account) {
    *account = d.account;
    how = "rules " + d.why;
  } else if (defaults) {
    *account = options_.default_account;
    how = "--default-account and --default-type (no rule matches)";
  }
  // A guess from the books for an entry no rule gives its codes.
  const bool unmatched = rules_ != nullptr && !d.matched && options_.account == kNone;
  // With --default-type the statement's type is that one, whatever type the transaction the
  // guess comes from was paid with (a statement is of one way of paying); the defaults stand for
  // an entry like none of the books.
  if (unmatched && (options_.learn || (options_.suggest_rules && !defaults))) {
    const std::optional<BookTransaction> guess = history().most_like(e.payee);
    if (options_.suggest_rules && !defaults) {
      suggestions_.push_back(SuggestedRule{
          e.payee, guess,
          guess ? history().shared_words(e.payee, *guess) : std::vector<std::string>()});
    }
    if (guess) {
      if (!d.type && !defaults) *type = guess->type;  // the rules' bank (account1) stands
      *account = guess->account;
      learned_ = "learned account " + std::to_string(guess->account) +
                 (defaults ? std::string() : ", type " + std::to_string(guess->type)) + " from \"" +
                 guess->payee + "\" of " + iso_date(guess->day) +
                 (defaults && *type ? " (type " + std::to_string(**type) + " by --default-type)"
                                    : std::string());
      how = "a guess from the books: " + learned_.substr(8);
    }
  }
  if (how.empty() && !e.codes_from.empty()) how = e.codes_from;
  if (how.empty() && (e.type || e.account)) how = "the file's own columns";
  decided_by_ = how;
  // The rules may give the type by another line than the account's.
  if (options_.type == kNone && d.type && !d.type_why.empty() && how == "rules " + d.why) {
    type_decided_by_ = "rules " + d.type_why;
  }
  // A code the file's own column gives is read only when nothing else gives it.
  const bool type_of_file = options_.type == kNone && !d.type && !defaults && learned_.empty();
  const bool account_of_file =
      options_.account == kNone && !d.account && !defaults && learned_.empty();
  if (type_of_file && !e.type_refused.empty()) reasons_.add(e.type_refused);
  if (account_of_file && !e.account_refused.empty()) reasons_.add(e.account_refused);
  if ((type_of_file && !e.type_refused.empty()) ||
      (account_of_file && !e.account_refused.empty())) {
    return;
  }
  if (unmatched && !*account) {
    // With --suggest-rules such an entry is what a rule is printed for.
    if (!options_.suggest_rules) {
      reasons_.add("no rule matches " + (e.unmatched.empty()
                                             ? "the payee \"" + one_line(e.payee) + "\""
                                             : one_line(e.unmatched)));
    }
  } else if (!*type) {
    reasons_.add(rules_ != nullptr && d.matched ? "the rules give no type (account1)"
                                                : "no type (give it with --type N)");
  } else if (!*account) {
    reasons_.add("no account (give it with --account N)");
  }
}

void EntryWriter::fill_payee(const Entry& e, const RuleDecision& d) {
  const std::string& payee = d.payee ? *d.payee : e.payee;
  std::string bytes;
  if (std::string why = decoder_.to_cp437(payee, &bytes); !why.empty()) {
    // A statement's payee is the bank's text: a character the PC character set lacks is
    // spelled as its closest form (Ô as O), and said.
    if (!(source_.statement || source_.fit_payees) || !spelling_.ready() ||
        !spelling_.to_cp437(payee, &bytes).empty()) {
      reasons_.add("description " + why);
      return;
    }
    spelled_ = payee;
  }
  // A statement's payee is the bank's text: one longer than the field is cut to it, and said.
  const auto width = static_cast<size_t>(TRA::DESC.width());
  if ((source_.statement || source_.fit_payees) && bytes.size() > width) {
    cut_ = payee;
    bytes.resize(width);
    while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  }
  if (std::string fits = data::check_text(TRA::DESC, bytes, "description"); !fits.empty()) {
    reasons_.add(fits);
  } else {
    TRA::DESC = bytes;
    forms_rule(data::check_typed_text(bytes, "description"));
  }
}

void EntryWriter::fill(const Entry& e, const RuleDecision& d) {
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
      // The period lock holds for every row, as stored or not.
      if (std::string lock = data::check_period_lock(*e.day); !lock.empty()) reasons_.add(lock);
      TRA::DATE.set_scaled(*e.day);
    }
  }
  std::optional<int64_t> type;
  std::optional<int64_t> account;
  resolve_codes(e, d, &type, &account);
  // A code the rules give that the books lack names the rules' line.
  const bool by_rules = decided_by_.rfind("rules ", 0) == 0;
  const std::string account_by = by_rules ? " (" + decided_by_ + ")" : "";
  const std::string type_by =
      !type_decided_by_.empty() ? " (" + type_decided_by_ + ")"
                                : (by_rules && options_.type == kNone && d.type ? account_by : "");
  if (type) {
    if (std::string fits = data::check_fits(TRA::TYPE, *type, "type"); !fits.empty()) {
      reasons_.add(fits);
    } else {
      TRA::TYPE.set_scaled(*type);
      if (std::string code = data::check_type_code(*type); !code.empty()) {
        forms_rule(code);
      } else if (!types_.has(*type)) {
        forms_rule("no type " + std::to_string(*type) + " in TYPES.DAT" + type_by);
      }
    }
  }
  if (account) {
    if (std::string fits = data::check_fits(TRA::ACCOUNT, *account, "account"); !fits.empty()) {
      reasons_.add(fits);
    } else {
      TRA::ACCOUNT.set_scaled(*account);
      if (!accounts_.has(*account)) {
        forms_rule("no account " + std::to_string(*account) + " in ACCOUNTS.DAT" + account_by);
      }
    }
  }
  const int64_t reference = d.reference ? *d.reference : e.reference.value_or(0);
  if (std::string fits = data::check_fits(TRA::REFERENCE, reference, "reference"); !fits.empty()) {
    reasons_.add(fits);
  } else {
    if (reference < 0) forms_rule("the reference is negative");
    TRA::REFERENCE.set_scaled(reference);
  }
  if (e.cents) {
    std::string fits = data::check_fits(TRA::AMOUNT, *e.cents, "amount");
    if (!fits.empty()) fits += " (read as " + format_cents(*e.cents) + ")";
    reasons_.add(fits);
    if (fits.empty()) TRA::AMOUNT.set_scaled(*e.cents);
  }
  fill_payee(e, d);
}

bool EntryWriter::add(const Entry& e) {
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
  if (runtime::errorcode() == runtime::kDuplicateKey && deferred_) {
    rerun_ = true;
    return false;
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
                 (options_.assign_references
                      ? std::string()
                      : " (--assign-references gives a row the next free reference)"));
    return true;
  }
  if (runtime::errorcode() != 0) return failed("TRANSACT.DAT");
  if (!deferred_ && !options_.assign_references && !source_.statement &&
      added_.size() < kRowsRemembered) {
    added_.emplace(key_of_record(), e.where);
  }
  if (source_.statement) taken_.insert(data::transaction_key());
  if (source_.statement && !e.id.empty()) {
    const int64_t record = data::remember_statement_id(e.id);
    if (record == 0) return failed("STMTIDS.DAT");
    id_records_.push_back(record);
    own_ids_.insert(record);
  }
  return true;
}

void EntryWriter::explain(const Entry& e, const std::string& how) {
  if (!options_.explain || options_.suggest_rules) return;
  std::fprintf(io_.out, "%s: %s: explain: %s\n", source_.name.c_str(), e.where.c_str(),
               how.c_str());
}

// The messages of an entry that went in: the reference assigned, a payee cut, a guess, the
// warnings of an import as stored, and in a dry run the transaction itself.
void EntryWriter::list(const Entry& e) {
  // With --suggest-rules nothing is imported and standard output holds the rules alone.
  if (options_.suggest_rules) return;
  const char* name = source_.name.c_str();
  if (!assigned_.empty()) {
    std::fprintf(io_.out, "%s: %s: %s\n", name, e.where.c_str(), assigned_.c_str());
  }
  if (!learned_.empty()) {
    std::fprintf(io_.out, "%s: %s: %s\n", name, e.where.c_str(), learned_.c_str());
  }
  if (!spelled_.empty()) {
    std::fprintf(io_.err,
                 "%s: %s: note: the payee \"%s\" is spelled \"%s\" in the PC character "
                 "set\n",
                 name, e.where.c_str(), one_line(spelled_).c_str(),
                 field_text(TRA::DESC.str()).c_str());
  }
  if (!cut_.empty()) {
    std::fprintf(io_.err,
                 "%s: %s: note: the payee \"%s\" is cut to the %d characters of the "
                 "field\n",
                 name, e.where.c_str(), one_line(cut_).c_str(), TRA::DESC.width());
  }
  if (!warnings_.empty()) {
    std::fprintf(io_.err, "%s: %s: warning: %s; imported as it is\n", name, e.where.c_str(),
                 warnings_.text.c_str());
  }
  if (options_.dry_run) {
    // Each entry says which way the money went, so that a file signed the other way (one for
    // --negate) shows at once.
    const int64_t cents = TRA::AMOUNT.scaled();
    const char* way = cents == 0 ? ""
                      : source_.statement
                          ? (cents < 0 ? " (money in: a refund)" : " (money out: an expense)")
                      : cents < 0 ? " (a refund)"
                                  : " (an expense)";
    std::fprintf(io_.out, "%s: %s: would import %s,%lld,%lld,%lld,%s,%s%s\n", name, e.where.c_str(),
                 iso_date(TRA::DATE.scaled()).c_str(), static_cast<long long>(TRA::TYPE.scaled()),
                 static_cast<long long>(TRA::ACCOUNT.scaled()),
                 static_cast<long long>(TRA::REFERENCE.scaled()), format_cents(cents).c_str(),
                 field_text(TRA::DESC.str()).c_str(), way);
  }
  // "account 100, type 6 by rules line 2", or each by its own: "account 100 by rules line 11,
  // type 6 by rules line 4".
  const std::string account = "account " + std::to_string(TRA::ACCOUNT.scaled());
  const std::string type = "type " + std::to_string(TRA::TYPE.scaled());
  explain(e, type_decided_by_.empty()
                 ? account + ", " + type + " by " + decided_by_
                 : account + " by " + decided_by_ + ", " + type + " by " + type_decided_by_);
}

bool EntryWriter::write(Entry& e) {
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
  decided_by_.clear();
  type_decided_by_.clear();
  learned_.clear();
  cut_.clear();
  spelled_.clear();
  if (ended_) {
    ++counts_.skipped;
    explain(e, "passed over: the rules end the file at " + end_why_);
    return true;
  }
  if (reasons_.empty() && source_.statement && !e.id.empty()) {
    switch (data::statement_id_imported(e.id, own_ids_)) {
      case data::IdFound::kImported: {
        // The transaction the entry became answers for it: no other entry matches it.
        data::TransactionKey key;
        int64_t amount = 0;
        if (!data::statement_id_transaction(e.id, &key, &amount)) key = {};
        if (key != data::TransactionKey{}) taken_.insert(key);
        ++counts_.passed_over;
        explain(e, "passed over: imported before");
        // An earlier entry of the file that matched that transaction repeats none: it is
        // looked at again, that transaction taken.
        if (const auto it = matched_entries_.find(key); it != matched_entries_.end()) {
          Entry earlier = std::move(it->second);
          matched_entries_.erase(it);
          --counts_.matched;
          if (!options_.suggest_rules) {
            std::fprintf(io_.out,
                         "%s: %s: the transaction it matched is the one %s was imported as "
                         "before: it matches no other\n",
                         source_.name.c_str(), earlier.where.c_str(), e.where.c_str());
          }
          return write(earlier);
        }
        return true;
      }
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
  const RuleDecision d = decide(e);
  if (d.end || d.skip) {
    ended_ = d.end;
    end_why_ = "rules " + d.why;
    ++counts_.skipped;
    explain(e, "passed over by rules " + d.why);
    return true;
  }
  reasons_.add(d.refused);
  if (!d.code_dropped.empty()) ++counts_.codes_dropped;
  if (reasons_.empty()) fill(e, d);
  // An entry that repeats a transaction of the books (typed by hand before the statement came)
  // is named with it and left out.
  if (reasons_.empty() && source_.statement && !options_.keep_matched) {
    std::optional<BookTransaction> twin;
    std::string failure;
    if (!matcher_.match([&](const data::TransactionKey& k) { return taken_.count(k) != 0; }, &twin,
                        &failure)) {
      progress_.finish();
      std::fprintf(io_.err, "expense-tool: %s; nothing imported\n", failure.c_str());
      return false;
    }
    if (twin) {
      // Each transaction of the books answers for one entry: a second purchase alike is new.
      const data::TransactionKey key{twin->day, twin->type, twin->account, twin->reference};
      taken_.insert(key);
      if (!e.id.empty()) matched_entries_.emplace(key, e);
      ++counts_.matched;
      if (!options_.suggest_rules) {
        std::fprintf(io_.out, "%s: %s: matches %s; not imported (--keep-matched imports it)\n",
                     source_.name.c_str(), e.where.c_str(), twin->named().c_str());
      }
      explain(e, "matches " + twin->named());
      return true;
    }
  }
  if (reasons_.empty() && !add(e)) return false;
  if (!reasons_.empty() && deferred_) {
    rerun_ = true;
    return false;
  }
  if (!reasons_.empty()) {
    ++counts_.bad;
    progress_.finish();
    std::fprintf(io_.err, "%s: %s: %s\n", source_.name.c_str(), e.where.c_str(),
                 reasons_.text.c_str());
    return true;
  }
  ++counts_.good;
  if (!learned_.empty()) ++counts_.learned;
  if (!cut_.empty()) ++counts_.cut;
  if (!spelled_.empty()) ++counts_.spelled;
  list(e);
  return true;
}

}  // namespace tool
