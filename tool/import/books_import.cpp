// Importing books kept with another tool (tool/import/internal/foreign_books.h reads them): the
// accounts of the file mapped to the books' accounts and types (a --map file, our own names as
// the journal export writes them, or the next free numbers, committed just before the
// transactions and taken out again when those do not commit), each posting to an expense
// account a transaction, and what cannot become one listed with its line.
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "data/records.h"
#include "data/rules.h"
#include "model/cp437.h"
#include "tool/common/data_files.h"
#include "tool/common/text_decode.h"
#include "tool/common/values.h"
#include "tool/import/import.h"
#include "tool/import/internal/foreign_books.h"
#include "tool/import/internal/import_target.h"
#include "tool/import/internal/statement_rules.h"
#include "tool/import/internal/transaction_import.h"

namespace tool {
namespace {

bool expense_name(const std::string& account) {
  return lowered(account).rfind("expenses:", 0) == 0;
}

// The description a made account or type takes from its name: the part after the root and
// our code ("expenses:00100 Office Supplies" gives "Office Supplies", "Expenses:Office:Supplies"
// "Office:Supplies"), beancount's dashes as blanks.
std::string description_of(const std::string& account, bool beancount) {
  std::string rest =
      account.substr(account.find(':') == std::string::npos ? 0 : account.find(':') + 1);
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits > 0 && (digits == rest.size() || rest[digits] == ' ' || rest[digits] == '-')) {
    rest = rest.substr(std::min(rest.size(), digits + 1));
  }
  if (beancount) std::replace(rest.begin(), rest.end(), '-', ' ');
  return std::string(trim(rest));
}

// The codes of the books and those the import makes.
struct Codes {
  std::map<int64_t, std::string> accounts;  // number: description (UTF-8)
  std::map<int64_t, std::string> types;
  std::map<std::string, int64_t> account_of;  // a name of the file: our number
  std::map<std::string, int64_t> type_of;
  std::vector<std::string> made;  // "account 100 \"Office Supplies\" for expenses:..."
  std::vector<int64_t> made_accounts;
  std::vector<int64_t> made_types;
};

// The --map file: a name of the file and our number a line (the number the last word).
bool read_map(const std::string& path, std::map<std::string, int64_t>* map, Io io) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(io.err, "expense-tool: %s: cannot be read\n", path.c_str());
    return false;
  }
  int64_t line = 0;
  bool good = true;
  for (std::string text; std::getline(in, text);) {
    ++line;
    const std::string_view t = trim(text);
    if (t.empty() || t[0] == '#') continue;
    const size_t blank = t.find_last_of(" \t");
    const std::optional<int64_t> n =
        blank == std::string_view::npos ? std::nullopt : parse_whole(t.substr(blank + 1));
    if (!n) {
      std::fprintf(io.err, "%s: line %lld: a line is an account name and our number\n",
                   path.c_str(), static_cast<long long>(line));
      good = false;
      continue;
    }
    (*map)[lowered(trim(t.substr(0, blank)))] = *n;
  }
  return good;
}

// Reads the codes the books hold.
void read_codes(Codes* c) {
  for (auto [file, key, code, desc, into] :
       {std::tuple{&ACC::FILE, &ACC::ACCT_KEY, &ACC::ACCT_NUMBER, &ACC::ACCT_DESC, &c->accounts},
        std::tuple{&TYP::FILE, &TYP::TYPE_KEY, &TYP::KEY, &TYP::DESCRIPTION, &c->types}}) {
    runtime::set(*key);
    while (!runtime::eof(*file)) {
      runtime::next(*file);
      if (runtime::errorcode() != 0) break;
      (*into)[code->scaled()] = std::string(trim(field_text(desc->str())));
    }
  }
}

// Gives every name of the file our code, making those the books lack. False (named on err) when
// no code is left to make one with, or a record cannot be written.
bool map_names(const std::vector<std::string>& names, const ForeignBooks& books,
               const std::map<std::string, int64_t>& map, bool beancount, Codes* c, Io io) {
  std::string why;
  const TextDecoder spelling("utf-8", true, &why);
  for (const std::string& name : names) {
    const bool expense = expense_name(name);
    auto& of = expense ? c->account_of : c->type_of;
    if (of.count(name) != 0) continue;
    auto& held = expense ? c->accounts : c->types;
    std::optional<int64_t> code;
    if (const auto m = map.find(lowered(name)); m != map.end()) {
      code = m->second;
    } else {
      code = expense ? expense_account_of(name) : payment_type_of(name);
    }
    if (!code) {
      // The next free number: accounts by hundreds, types from 1.
      for (int64_t n = expense ? 100 : 1; expense ? n <= 99900 : n <= 9; n += expense ? 100 : 1) {
        if (held.count(n) == 0) {
          code = n;
          break;
        }
      }
      if (!code) {
        std::fprintf(io.err, "expense-tool: no %s is free for %s\n",
                     expense ? "account number" : "type code", name.c_str());
        return false;
      }
    }
    of[name] = *code;
    if (held.count(*code) != 0) continue;
    if (!expense && !data::check_type_code(*code).empty()) {
      std::fprintf(io.err, "expense-tool: %s would be type %lld: %s\n", name.c_str(),
                   static_cast<long long>(*code), data::check_type_code(*code).c_str());
      return false;
    }
    const auto named = books.account_names.find(name);
    std::string description =
        named != books.account_names.end() ? named->second : description_of(name, beancount);
    std::string bytes;
    if (!spelling.to_cp437(description, &bytes).empty()) bytes = model::cp437_plain(description);
    runtime::StringField& desc = expense ? ACC::ACCT_DESC : TYP::DESCRIPTION;
    if (static_cast<int>(bytes.size()) > desc.width())
      bytes.resize(static_cast<size_t>(desc.width()));
    runtime::KeyedFile& file = expense ? ACC::FILE : TYP::FILE;
    runtime::clear(file);
    (expense ? ACC::ACCT_NUMBER : TYP::KEY).set_scaled(*code);
    desc = bytes;
    runtime::add(file);
    if (runtime::errorcode() != 0) {
      std::fprintf(io.err, "expense-tool: %s: %s; nothing imported\n", file.file_name().c_str(),
                   file_error().c_str());
      return false;
    }
    held[*code] = field_text(bytes);
    (expense ? c->made_accounts : c->made_types).push_back(*code);
    c->made.push_back(std::string(expense ? "account " : "type ") + std::to_string(*code) + " \"" +
                      std::string(trim(field_text(bytes))) + "\" for " + name);
  }
  return true;
}

// What keeps a transaction of the file from becoming transactions of the books; "" for nothing.
// The amount a posting leaves out is filled in as the transaction's balance.
std::string problem_of(ForeignTransaction& t) {
  if (!t.problem.empty()) return t.problem;
  std::set<std::string> commodities;
  int64_t sum = 0;
  ForeignPosting* open = nullptr;
  for (ForeignPosting& p : t.postings) {
    if (p.virtual_) return "it holds virtual postings (no money moved)";
    if (p.priced) return "it holds several commodities";
    if (!p.commodity.empty()) commodities.insert(p.commodity);
    if (p.cents) {
      sum += *p.cents;
    } else if (open != nullptr) {
      return "two of its postings leave their amount out";
    } else {
      open = &p;
    }
  }
  if (commodities.size() > 1) return "it holds several commodities";
  if (open != nullptr) open->cents = -sum;
  if (open == nullptr && sum != 0) return "its postings do not balance";
  size_t expenses = 0;
  for (const ForeignPosting& p : t.postings) expenses += expense_name(p.account) ? 1 : 0;
  if (expenses == 0) return "it has no posting to an expense account";
  const size_t others = t.postings.size() - expenses;
  if (others == 0) return "no posting of it pays for the expense";
  if (others > 1)
    return "it has " + std::to_string(others) +
           " postings outside expenses: which of "
           "them pays is not told";
  return "";
}

// Takes the codes an import made out of the file again (its bulk work committed, the
// transactions' not): "" when they are gone, else the file's error.
std::string take_out(runtime::KeyedFile& file, runtime::Key& key, runtime::DecimalField& code,
                     const std::vector<int64_t>& codes) {
  if (codes.empty()) return "";
  runtime::begin_bulk(file);
  for (size_t i = 0; runtime::errorcode() == 0 && i < codes.size(); ++i) {
    runtime::clear(file);
    code.set_scaled(codes[i]);
    runtime::get(file, key);
    if (runtime::errorcode() == 0) runtime::erase(file);
  }
  if (runtime::errorcode() == 0) runtime::commit_bulk(file);
  if (runtime::errorcode() == 0) return "";
  const std::string error = file.file_name() + ": " + file_error();
  if (runtime::in_bulk(file)) runtime::rollback_bulk(file);
  return error;
}

// After the accounts (and the types) went in and what came after did not: they go again, or the
// user is told that they stay.
void take_out_made(const Codes& codes, bool types_too, Io io) {
  std::string kept;
  auto undo = [&](runtime::KeyedFile& file, runtime::Key& key, runtime::DecimalField& code,
                  const std::vector<int64_t>& made, const char* what) {
    const std::string error = take_out(file, key, code, made);
    if (error.empty()) return;
    std::string list;
    for (int64_t c : made) list += (list.empty() ? "" : ", ") + std::to_string(c);
    kept += std::string(kept.empty() ? "" : "; ") + "the " + what + " it made (" + list +
            ") stay in the books, as " + error + " let none be taken out";
  };
  undo(ACC::FILE, ACC::ACCT_KEY, ACC::ACCT_NUMBER, codes.made_accounts, "accounts");
  if (types_too) undo(TYP::FILE, TYP::TYPE_KEY, TYP::KEY, codes.made_types, "types");
  if (codes.made_accounts.empty() && (!types_too || codes.made_types.empty())) return;
  if (kept.empty()) {
    std::fprintf(io.err,
                 "expense-tool: the accounts and types the import made are taken out "
                 "again\n");
  } else {
    std::fprintf(io.err, "expense-tool: %s\n", kept.c_str());
  }
}

}  // namespace

int import_books(BooksFormat format, const std::string& path, const ImportOptions& options, Io io) {
  const bool beancount = format == BooksFormat::kBeancount;
  ForeignBooks books;
  if (!(beancount ? read_beancount(path, &books) : read_journal(path, &books))) {
    for (const std::string& e : books.errors) std::fprintf(io.err, "expense-tool: %s\n", e.c_str());
    return 1;
  }
  std::map<std::string, int64_t> map;
  if (!options.map.empty() && !read_map(options.map, &map, io)) return 1;
  // The accounts and types the import makes go in with the transactions, or not at all.
  ImportTarget accounts(ACC::FILE);
  ImportTarget types(TYP::FILE);
  std::string error;
  for (ImportTarget* t : {&accounts, &types}) {
    if (!t->open(&error)) {
      std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
      return 1;
    }
  }
  if (!accounts.begin() || !types.begin()) {
    std::fprintf(io.err, "expense-tool: %s; nothing imported\n", file_error().c_str());
    return 1;
  }
  Codes codes;
  read_codes(&codes);
  // Every name the file declares or posts to, in its order.
  std::vector<Entry> entries;
  std::vector<std::string> names = books.declared_accounts;
  std::vector<std::string> passed_over;
  for (ForeignTransaction& t : books.transactions) {
    const std::string problem = problem_of(t);
    if (!problem.empty()) {
      if (options.skip_others) {
        passed_over.push_back(t.where + ": passed over: " + problem);
        continue;
      }
      Entry e;
      e.where = t.where;
      e.refused.add(problem);
      entries.push_back(std::move(e));
      continue;
    }
    for (const ForeignPosting& p : t.postings) names.push_back(p.account);
  }
  if (!map_names(names, books, map, beancount, &codes, io)) return 1;
  for (ForeignTransaction& t : books.transactions) {
    if (!entries.empty() && t.where == entries.back().where) continue;
    if (!problem_of(t).empty()) continue;
    const ForeignPosting* payer = nullptr;
    for (const ForeignPosting& p : t.postings) {
      if (!expense_name(p.account)) payer = &p;
    }
    int k = 0;
    for (const ForeignPosting& p : t.postings) {
      if (!expense_name(p.account)) continue;
      Entry e;
      e.where = t.where + (t.postings.size() > 2 ? " (posting " + std::to_string(++k) + ")" : "");
      e.day = t.day;
      e.cents = p.cents;
      e.payee = t.payee;
      e.account = codes.account_of[p.account];
      e.type = codes.type_of[payer->account];
      if (const std::optional<int64_t> n = parse_whole(t.code); n && *n <= 99999) e.reference = *n;
      e.codes_from = "the accounts " + p.account + " and " + payer->account;
      entries.push_back(std::move(e));
    }
  }
  // What the file holds besides, and what was made.
  for (const std::string& m : codes.made) {
    std::fprintf(io.out, "%s%s\n", options.dry_run ? "would make " : "made ", m.c_str());
  }
  for (const std::string& p : passed_over) std::fprintf(io.err, "%s\n", p.c_str());
  if (books.other_directives > 0) {
    std::string which;
    for (const auto& [name, n] : books.others_by_name) which += (which.empty() ? "" : ", ") + name;
    std::fprintf(io.err, "expense-tool: note: %lld other %s passed over (%s)\n",
                 static_cast<long long>(books.other_directives),
                 books.other_directives == 1 ? "directive" : "directives", which.c_str());
  }
  if (books.tags + books.links > 0) {
    std::fprintf(io.err, "expense-tool: note: %lld %s and %lld %s dropped\n",
                 static_cast<long long>(books.tags), books.tags == 1 ? "tag" : "tags",
                 static_cast<long long>(books.links), books.links == 1 ? "link" : "links");
  }
  TransactionSource source{path, "transaction", "transactions", false, 0};
  source.fit_payees = true;
  source.lookups_open = true;
  // The three files commit one after the other: the accounts and types first, so that no
  // transaction is ever without its codes, and taken out again when the transactions fail.
  source.before_commit = [&] {
    if (!accounts.commit()) {
      std::fprintf(io.err, "expense-tool: ACCOUNTS.DAT: %s; nothing imported\n",
                   file_error().c_str());
      return false;
    }
    if (!types.commit()) {
      std::fprintf(io.err, "expense-tool: TYPES.DAT: %s; nothing imported\n", file_error().c_str());
      take_out_made(codes, false, io);
      return false;
    }
    return true;
  };
  source.commit_failed = [&] { take_out_made(codes, true, io); };
  ImportOptions o = options;
  o.assign_references = true;  // two expenses of one day on one account are two
  return import_transactions(
      source, o, nullptr,
      [&](const EntrySink& sink) {
        for (Entry& e : entries) {
          if (!sink(e)) return false;
        }
        return true;
      },
      io);
}

}  // namespace tool
