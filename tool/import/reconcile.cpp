// expense-tool reconcile: a bank or card statement against the transactions of its type. The
// statement is read as import statement reads it (read_statement); the period is --from ...
// --to, else the one the statement gives (an OFX file's start and end), else its first to its
// last entry; the transactions of the type dated within three days of the period come from the
// books and the archive. An entry
// imported from this statement finds its transaction by its id (STMTIDS.DAT); every other entry
// the transaction of its amount within three days, the entries with the fewest such first so
// that one that could go either way does not take another's only match, and among several the
// one of the account the rules give, then the nearest day. Three lists follow: the matched, the
// entries the books lack, the transactions of the period the statement lacks. --mark records
// the matched transactions (those whose amount the statement confirms) as cleared by the
// statement in CLEARED.DAT, in one bulk work; a transaction's record is never touched.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "data/archive.h"
#include "data/cleared.h"
#include "data/records.h"
#include "data/rules.h"
#include "data/statement_ids.h"
#include "tool/common/data_files.h"
#include "tool/common/period_reader.h"
#include "tool/common/record_check.h"
#include "tool/common/values.h"
#include "tool/import/import.h"

namespace tool {
namespace {

constexpr int64_t kDaysApart = 3;

struct Candidate {
  data::TransactionKey key;
  int64_t amount = 0;
  std::string description;  // UTF-8
  bool archived = false;
  const StatementEntry* entry = nullptr;  // the entry it was matched to
  bool by_id = false;
};

std::string transaction_text(const Candidate& t) {
  std::string text = iso_date(t.key.date) + " type " + std::to_string(t.key.type) + " account " +
                     std::to_string(t.key.account) + " reference " +
                     std::to_string(t.key.reference) + " (" + format_cents(t.amount);
  if (!t.description.empty()) text += " " + t.description;
  return text + (t.archived ? ", archived)" : ")");
}

std::string entry_text(const StatementEntry& e) {
  return e.where + ": " + iso_date(e.day) + " " + format_cents(e.cents) +
         (e.payee.empty() ? "" : " " + e.payee);
}

int failed(Io io, const std::string& why) {
  std::fprintf(io.err, "expense-tool: reconcile: %s\n", why.c_str());
  return 1;
}

// The statement's name as a mark keeps it: the file's own name, at most 60 bytes of UTF-8.
std::string statement_name(const std::string& path) {
  std::string name = path == "-" ? "standard input" : path.substr(path.rfind('/') + 1);
  if (name.size() > 60) {
    size_t cut = 60;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name;
}

// The transactions of the type dated from ... to in one file, into *all.
std::string gather(runtime::KeyedFile& file, int64_t type, int64_t from, int64_t to,
                   std::vector<Candidate>* all) {
  return each_transaction_of(file, from, to, [&] {
    if (TRA::TYPE.scaled() == type) {
      all->push_back(Candidate{data::transaction_key(), TRA::AMOUNT.scaled(),
                               field_text(TRA::DESC.str()), &file != &TRA::FILE});
    }
    return true;
  });
}

// The transactions an entry may be matched to by its amount, the best first.
std::vector<Candidate*> candidates_of(const StatementEntry& e, std::vector<Candidate>& all) {
  std::vector<Candidate*> found;
  for (Candidate& t : all) {
    if (t.entry == nullptr && t.amount == e.cents && std::llabs(t.key.date - e.day) <= kDaysApart) {
      found.push_back(&t);
    }
  }
  std::stable_sort(found.begin(), found.end(), [&](const Candidate* a, const Candidate* b) {
    const bool a_account = e.account && a->key.account == *e.account;
    const bool b_account = e.account && b->key.account == *e.account;
    if (a_account != b_account) return a_account;
    const int64_t da = std::llabs(a->key.date - e.day), db = std::llabs(b->key.date - e.day);
    if (da != db) return da < db;
    return a->archived < b->archived;
  });
  return found;
}

// Writes the marks of the matched transactions whose amount the statement confirms. "" or the
// message; *marked and *already count them.
std::string write_marks(const std::vector<Candidate>& all, const std::string& name, int64_t* marked,
                        int64_t* already) {
  data::place_cleared();
  std::string error;
  if (!open_file(CLR::FILE, Access::kWrite, true, nullptr, &error)) return error;
  struct Closer {
    ~Closer() {
      if (runtime::in_bulk(CLR::FILE)) runtime::rollback_bulk(CLR::FILE);
      runtime::close(CLR::FILE);
    }
  } const closer;
  runtime::begin_bulk(CLR::FILE);
  if (runtime::errorcode() != 0) return "CLEARED.DAT: " + file_error();
  for (const Candidate& t : all) {
    if (t.entry == nullptr || t.entry->cents != t.amount) continue;
    runtime::clear(CLR::FILE);
    CLR::DATE.set_scaled(t.key.date);
    CLR::TYPE.set_scaled(t.key.type);
    CLR::ACCOUNT.set_scaled(t.key.account);
    CLR::REFERENCE.set_scaled(t.key.reference);
    runtime::get(CLR::FILE, CLR::CLEARED_KEY);
    const bool there = runtime::errorcode() == 0;
    if (!there && runtime::errorcode() != runtime::kRecordNotFound) {
      return "CLEARED.DAT: " + file_error();
    }
    if (there && CLR::AMOUNT.scaled() == t.amount) {
      ++*already;
      continue;
    }
    if (!there) {
      runtime::clear(CLR::FILE);
      CLR::DATE.set_scaled(t.key.date);
      CLR::TYPE.set_scaled(t.key.type);
      CLR::ACCOUNT.set_scaled(t.key.account);
      CLR::REFERENCE.set_scaled(t.key.reference);
    }
    CLR::AMOUNT.set_scaled(t.amount);
    CLR::ENTRY_DATE.set_scaled(t.entry->day);
    CLR::MARKED.set_scaled(today());
    CLR::STATEMENT = name;
    if (there) {
      runtime::put(CLR::FILE);
    } else {
      runtime::add(CLR::FILE);
    }
    if (runtime::errorcode() != 0) return "CLEARED.DAT: " + file_error();
    ++*marked;
  }
  runtime::commit_bulk(CLR::FILE);
  if (runtime::errorcode() != 0) return "CLEARED.DAT: " + file_error();
  return "";
}

}  // namespace

int reconcile_statement(const std::string& path, const ReconcileOptions& options, Io io) {
  {
    // A statement is of a type the books have: another matches nothing, and says so.
    bool present = false;
    std::string error;
    if (!open_lookup(TYP::FILE, &present, &error)) return failed(io, error);
    const bool known = present && data::type_exists(options.type);
    runtime::close(TYP::FILE);
    if (!known) {
      return failed(
          io, "no type " + std::to_string(options.type) + " in TYPES.DAT; nothing reconciled");
    }
  }
  ImportOptions reading = options.statement;
  reading.type = options.type;  // no type column is asked for
  if (reading.rules.empty() && reading.account == kNone) reading.account = 0;  // nor an account
  std::vector<StatementEntry> entries;
  if (read_statement(
          path, reading, [&](const StatementEntry& e) { entries.push_back(e); }, io) != 0) {
    return failed(io, "nothing reconciled");
  }
  // The period: as given, else the one the statement says it covers (an OFX file's), else its
  // first to its last entry; the heading says which.
  int64_t from = options.from.value_or(0), to = options.to.value_or(0);
  std::string period_from = "--from", period_to = "--to";
  if (!options.from || !options.to) {
    int64_t first = 0, last = 0;
    for (const StatementEntry& e : entries) {
      first = first == 0 ? e.day : std::min(first, e.day);
      last = std::max(last, e.day);
    }
    if (first == 0) return failed(io, "the statement holds no entries and no period is given");
    const auto& own = entries.front().period;
    if (!options.from) {
      from = own ? own->first : first;
      period_from = own ? "the statement's start" : "its first entry";
    }
    if (!options.to) {
      to = own ? own->second : last;
      period_to = own ? "the statement's end" : "its last entry";
    }
  }
  std::string period_why;
  if (options.from && options.to) {
    period_why = "as given";
  } else if (!options.from && !options.to) {
    period_why = entries.front().period ? "the statement's own period"
                                        : "the statement's first to last entry";
  } else {
    period_why = "from " + period_from + " to " + period_to;
  }
  int64_t outside = 0;
  std::erase_if(entries, [&](const StatementEntry& e) {
    const bool out = e.day < from || e.day > to;
    outside += out ? 1 : 0;
    return out;
  });

  std::string error;
  if (!open_file(TRA::FILE, Access::kRead, false, nullptr, &error)) return failed(io, error);
  data::place_archive();
  struct Closer {
    ~Closer() {
      data::close_archive();
      runtime::close(STM::FILE);
    }
  } const closer;
  std::vector<Candidate> all;
  if (std::string why = gather(TRA::FILE, options.type, from - kDaysApart, to + kDaysApart, &all);
      !why.empty()) {
    return failed(io, why);
  }
  if (runtime::file_exists(data::archive_file())) {
    if (!open_file(data::archive_file(), Access::kRead, false, nullptr, &error)) {
      return failed(io, error);
    }
    if (std::string why =
            gather(data::archive_file(), options.type, from - kDaysApart, to + kDaysApart, &all);
        !why.empty()) {
      return failed(io, why);
    }
  }
  data::ClearedMarks marks;
  if (!data::cleared_marks(from - kDaysApart, to + kDaysApart, &marks)) {
    return failed(io, "CLEARED.DAT: " + file_error());
  }

  // An entry imported from this statement names its transaction.
  STM::FILE.set_location(TRA::FILE.location());
  std::vector<const StatementEntry*> open_entries;
  const bool ids = runtime::file_exists(STM::FILE) &&
                   open_file(STM::FILE, Access::kRead, false, nullptr, &error);
  for (const StatementEntry& e : entries) {
    data::TransactionKey key;
    int64_t amount = 0;
    Candidate* by_id = nullptr;
    if (ids && !e.id.empty() && data::statement_id_transaction(e.id, &key, &amount)) {
      for (Candidate& t : all) {
        if (t.key == key && t.entry == nullptr) by_id = &t;
      }
    }
    if (by_id != nullptr) {
      by_id->entry = &e;
      by_id->by_id = true;
    } else {
      open_entries.push_back(&e);
    }
  }
  // The rest by amount, the entries with the fewest transactions to choose from first.
  std::vector<std::pair<size_t, const StatementEntry*>> by_choice;
  for (const StatementEntry* e : open_entries)
    by_choice.emplace_back(candidates_of(*e, all).size(), e);
  std::stable_sort(by_choice.begin(), by_choice.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < by_choice.size(); ++i) open_entries[i] = by_choice[i].second;
  std::vector<const StatementEntry*> unmatched;
  for (const StatementEntry* e : open_entries) {
    const std::vector<Candidate*> found = candidates_of(*e, all);
    if (found.empty()) {
      unmatched.push_back(e);
    } else {
      found.front()->entry = e;
    }
  }
  std::sort(unmatched.begin(), unmatched.end());  // back into the order of the file

  const std::string name = statement_name(path);
  std::fprintf(io.out, "reconcile of %s with type %lld, %s to %s (%s)\n", name.c_str(),
               static_cast<long long>(options.type), iso_date(from).c_str(), iso_date(to).c_str(),
               period_why.c_str());
  std::vector<const Candidate*> matched;
  for (const Candidate& t : all) {
    if (t.entry != nullptr) matched.push_back(&t);
  }
  std::sort(matched.begin(), matched.end(),
            [](const Candidate* a, const Candidate* b) { return a->entry < b->entry; });
  int64_t matched_sum = 0, statement_sum = 0, books_sum = 0, books_only = 0;
  std::fprintf(io.out, "matched: %zu\n", matched.size());
  for (const Candidate* t : matched) {
    std::string line = "  " + entry_text(*t->entry) + " = " + transaction_text(*t);
    if (t->by_id) line += ", by its statement id";
    if (t->entry->cents != t->amount) line += "; the amounts differ: not cleared";
    std::fprintf(io.out, "%s\n", line.c_str());
    matched_sum += t->entry->cents;
  }
  std::fprintf(io.out, "on the statement, not in the books: %zu\n", unmatched.size());
  for (const StatementEntry* e : unmatched) {
    std::fprintf(io.out, "  %s\n", entry_text(*e).c_str());
    statement_sum += e->cents;
  }
  std::string books;
  for (const Candidate& t : all) {
    if (t.entry != nullptr || t.key.date < from || t.key.date > to) continue;
    std::string line = "  " + transaction_text(t);
    const auto mark = marks.find(t.key);
    if (mark != marks.end() && mark->second.amount == t.amount) {
      line += ", cleared by " + mark->second.statement;
    }
    books += line + "\n";
    books_sum += t.amount;
    ++books_only;
  }
  std::fprintf(io.out, "in the books, not on the statement: %lld\n%s",
               static_cast<long long>(books_only), books.c_str());
  std::fprintf(io.out,
               "%zu matched (%s), %zu on the statement only (%s), %lld in the books only (%s)",
               matched.size(), format_cents(matched_sum).c_str(), unmatched.size(),
               format_cents(statement_sum).c_str(), static_cast<long long>(books_only),
               format_cents(books_sum).c_str());
  if (outside > 0) {
    std::fprintf(io.out, "; %lld %s outside the period left out", static_cast<long long>(outside),
                 outside == 1 ? "entry" : "entries");
  }
  std::fprintf(io.out, "\n");
  if (!options.mark) return 0;
  int64_t marked = 0, already = 0;
  if (std::string why = write_marks(all, name, &marked, &already); !why.empty()) {
    return failed(io, why + "; nothing marked");
  }
  std::fprintf(io.out, "%lld %s marked cleared by %s", static_cast<long long>(marked),
               marked == 1 ? "transaction" : "transactions", name.c_str());
  if (already > 0) {
    std::fprintf(io.out, " (%lld cleared already)", static_cast<long long>(already));
  }
  std::fprintf(io.out, "\n");
  return 0;
}

}  // namespace tool
