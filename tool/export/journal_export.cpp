// Exporting the books as journals: the whole books as one journal that strict accounting tools
// accept on their own, a plain-text journal (hledger -s check, hledger check payees, ledger
// --strict) or a beancount file (bean-check), with the archive (--with-archive) or without it
// (a note then says how many archived transactions it leaves out), or the archive alone
// (--archive); and a single table as a journal of the same names (export transactions --format
// journal, of the books or of the archive), so that journals written apart can be read
// together. The whole books declare everything before use: the commodity, every expense
// account and every payment account (a type is a way of paying), those of the records and
// those that transactions name without a record (an account deleted while in use), and in a
// plain-text journal every payee. Then come the transactions in key order (date first), the
// archive's and the books' merged, each posting its amount to its expense account and the
// opposite to its payment account:
//   1991-01-05 (17) Office Depot
//       expenses:00100 Office Supplies  $12.38
//       liabilities:02 Credit Card  $-12.38
// The reference is the code only when it is not 0. Texts are UTF-8, accents kept; a text the
// journal cannot hold as it is is written as the closest one, and each change is said on
// standard error (tool/export/internal/journal_style.h).
//
// The whole books are read once, inside one moment of reading: the pass that finds what to
// declare and the first date (and decodes every record strictly) writes the transactions into
// a spool (internal/export_spool.h), which follows the declarations into the output at the end.
// Where no temporary file can be written the books are read twice instead: once to find what to
// declare, once to write the transactions.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "data/archive.h"
#include "data/date_window.h"
#include "data/records.h"
#include "data/rules.h"
#include "data/transaction_key.h"
#include "runtime/record/packed.h"
#include "tool/common/data_files.h"
#include "tool/common/held_copies.h"
#include "tool/common/output.h"
#include "tool/common/progress.h"
#include "tool/common/record_check.h"
#include "tool/common/values.h"
#include "tool/export/export.h"
#include "tool/export/internal/export_spool.h"
#include "tool/export/internal/export_writer.h"
#include "tool/export/internal/journal_style.h"
#include "tool/export/internal/text_set.h"

namespace tool {
namespace {

// One account of the journal: its name and its description as the books hold it.
struct JournalAccount {
  std::string name;
  std::string description;  // UTF-8, "" for a code without a record
};

// Everything the journal declares, by code, and the payees as written.
struct Declarations {
  std::map<int64_t, JournalAccount> accounts;
  std::map<int64_t, JournalAccount> payments;
  TextSet payees;         // declared in their sorted order
  int64_t first_day = 0;  // of the transactions, 0 without any
  int64_t transactions = 0;
};

void note(Io io, const std::string& what, const std::string& change) {
  std::fprintf(io.err, "expense-tool: note: %s: %s\n", what.c_str(), change.c_str());
}

// Reads the records of a look-up file into the names. False (the reason written to err) when a
// record does not decode.
bool read_names(runtime::KeyedFile& file, runtime::Key& key, const runtime::DecimalField& code,
                const runtime::StringField& desc, const JournalStyle& s, const std::string& root,
                int width, std::map<int64_t, JournalAccount>* names, Io io) {
  if (!file.is_open()) return true;
  runtime::set(key);
  while (!runtime::eof(file)) {
    runtime::next(file);
    if (runtime::errorcode() != 0) break;
    if (std::string bad = undecodable(file); !bad.empty()) {
      std::fprintf(io.err, "expense-tool: %s: %s; nothing exported\n", record_named(file).c_str(),
                   bad.c_str());
      return false;
    }
    std::string description = field_text(desc.str());
    while (!description.empty() && description.back() == ' ') description.pop_back();
    std::string change;
    const std::string name =
        journal_account_name(s, root, zero_filled(code.scaled(), width), description, &change);
    if (!change.empty()) note(io, record_named(file), change);
    (*names)[code.scaled()] = {name, description};
  }
  return true;
}

// The transactions of the books, of the archive or of both, in key order: the next one is
// put into TRA's record buffer, whichever file it comes from.
class Transactions {
 public:
  // The archive's records that `held` names are passed over (the books' copies count).
  Transactions(bool books, bool archive, const HeldCopies* held = nullptr) : held_(held) {
    if (books) streams_.push_back(Stream{&TRA::FILE, {}, 0, false});
    if (archive) streams_.push_back(Stream{&data::archive_file(), {}, 0, false});
  }
  // Starts at the first transaction of each file. The files are open (a missing archive is
  // passed over).
  void start() {
    for (Stream& s : streams_) {
      s.head_valid = false;
      if (!s.file->is_open()) continue;
      runtime::Key key(*s.file, TRA::TRANS_KEY.index());
      runtime::set(key);
      advance(s);
    }
  }
  // The next transaction into TRA's buffer; false at the end or when a file failed (failed()).
  bool next() {
    Stream* best = nullptr;
    for (Stream& s : streams_) {
      if (s.head_valid && (best == nullptr || key_of(s.head) < key_of(best->head))) best = &s;
    }
    if (best == nullptr) return false;
    current_.swap(best->head);
    from_ = best->file;
    recno_ = best->recno;
    advance(*best);
    std::memcpy(TRA::FILE.buffer(), current_.data(), current_.size());
    return !failed_;
  }
  bool failed() const { return failed_; }
  // The current transaction named for messages, with the file it is in.
  std::string named() const {
    const int64_t day = TRA::DATE.scaled();
    const std::string date = iso_date(day);
    return from_->file_name() + ": record " + std::to_string(recno_) + " (date " +
           (date.empty() ? std::to_string(day) : date) + ", type " +
           std::to_string(TRA::TYPE.scaled()) + ", account " +
           std::to_string(TRA::ACCOUNT.scaled()) + ", reference " +
           std::to_string(TRA::REFERENCE.scaled()) + ")";
  }
  int64_t records() {
    int64_t n = 0;
    for (Stream& s : streams_) {
      if (s.file->is_open()) n += runtime::records(*s.file);
    }
    return n;
  }

 private:
  struct Stream {
    runtime::KeyedFile* file;
    std::vector<uint8_t> head;
    int64_t recno = 0;
    bool head_valid = false;
  };
  using Key = std::tuple<int64_t, int64_t, int64_t, int64_t>;
  static Key key_of(const std::vector<uint8_t>& r) {
    auto at = [&r](const runtime::DecimalField& f) {
      return runtime::unpack_decimal(r.data() + f.offset(), f.digits());
    };
    return {at(TRA::DATE), at(TRA::TYPE), at(TRA::ACCOUNT), at(TRA::REFERENCE)};
  }
  void advance(Stream& s) {
    s.head_valid = false;
    const bool skip_held = held_ != nullptr && held_->count() > 0 && s.file != &TRA::FILE;
    do {
      if (runtime::eof(*s.file)) return;
      runtime::next(*s.file);
      if (runtime::errorcode() != 0) {
        failed_ = true;
        return;
      }
    } while (skip_held && held_->held(data::transaction_key_of(s.file->buffer())));
    const uint8_t* b = s.file->buffer();
    s.head.assign(b, b + s.file->record_length());
    s.recno = runtime::pointer(*s.file);
    s.head_valid = true;
  }

  const HeldCopies* held_;
  std::vector<Stream> streams_;
  std::vector<uint8_t> current_;
  runtime::KeyedFile* from_ = nullptr;
  int64_t recno_ = 0;
  bool failed_ = false;
};

// The description of the transaction in TRA's buffer, UTF-8, without the field's padding.
void description_of(std::string* text) {
  text->clear();
  append_field_text(TRA::DESC.bytes(), text);
  while (!text->empty() && text->back() == ' ') text->pop_back();
}

// Writes the transaction in TRA's buffer, once its codes are declared, and leaves its payee as
// written and how its description was changed for that (for a plain-text journal); false when
// it writes nothing.
using WriteTransaction = std::function<bool(std::string* payee, std::string* change)>;

// The first reading of the transactions: every record decoded, its date one a journal can
// hold, the rules of the forms it breaks warned of, the codes without a record and the payees
// declared, each transaction written by `write` when it is given (the reading is then the whole
// work). False (the reason written to err) when a record cannot go into the journal.
bool survey(const JournalStyle& s, Transactions& all, Declarations* d, Io io,
            const WriteTransaction& write = nullptr) {
  CodeLookup types(&data::type_exists, TYP::FILE.is_open());
  CodeLookup accounts(&data::account_exists, ACC::FILE.is_open());
  Progress progress("export", all.records());
  std::string text, payee;
  all.start();
  while (all.next()) {
    ++d->transactions;
    progress.update(write ? d->transactions : d->transactions / 2);
    std::string bad = undecodable(TRA::FILE);
    if (bad.empty() && iso_date(TRA::DATE.scaled()).empty()) {
      bad = "a journal cannot hold a transaction without a date of the calendar";
    }
    if (!bad.empty()) {
      progress.finish();
      std::fprintf(io.err, "expense-tool: %s: %s; nothing exported\n", all.named().c_str(),
                   bad.c_str());
      return false;
    }
    if (std::string refused = transaction_refusals(types, accounts); !refused.empty()) {
      progress.finish();
      std::fprintf(io.err, "expense-tool: warning: %s: %s; exported as it is\n",
                   all.named().c_str(), refused.c_str());
    }
    if (d->first_day == 0 || TRA::DATE.scaled() < d->first_day) d->first_day = TRA::DATE.scaled();
    const int64_t account = TRA::ACCOUNT.scaled();
    const int64_t type = TRA::TYPE.scaled();
    std::string change;
    if (d->accounts.count(account) == 0) {
      d->accounts[account] = {
          journal_account_name(s, s.expense_root, zero_filled(account, 5), "", &change), ""};
    }
    if (d->payments.count(type) == 0) {
      d->payments[type] = {
          journal_account_name(s, s.payment_root, zero_filled(type, 2), "", &change), ""};
    }
    const bool written = write && write(&payee, &change);
    if (!s.beancount) {
      if (!written) {
        description_of(&text);
        payee = journal_payee(text, &change);
      }
      d->payees.insert(payee);
      if (!change.empty()) {
        progress.finish();
        note(io, all.named(), change);
      }
    }
  }
  progress.finish();
  if (all.failed()) {
    std::fprintf(io.err, "expense-tool: %s; nothing exported\n", file_error().c_str());
    return false;
  }
  return true;
}

std::string journal_declarations(const JournalStyle& s, const Declarations& d) {
  std::string text = "; The books of the VNX Expense Reporting System as one journal\n\n";
  text += "commodity " + s.commodity + "\n    format " + s.amount(100000) + "\n\n";
  for (const auto* names : {&d.accounts, &d.payments}) {
    for (const auto& [code, a] : *names) text += "account " + a.name + "\n";
    text += "\n";
  }
  for (const std::string_view payee : d.payees.sorted()) {
    text += "payee ";
    text += payee;
    text += '\n';
  }
  if (!d.payees.empty()) text += "\n";
  return text;
}

std::string beancount_declarations(const JournalStyle& s, const Declarations& d) {
  const int64_t window = data::date_window().first_day();
  const int64_t first = d.first_day == 0 || d.first_day > window ? window : d.first_day;
  const std::string opened = iso_date(first);
  std::string text = "; The books of the VNX Expense Reporting System as one beancount file\n";
  text += "option \"title\" \"VNX Expense Reporting System\"\n";
  text += "option \"operating_currency\" \"" + s.commodity + "\"\n\n";
  text += opened + " commodity " + s.commodity + "\n\n";
  for (const auto* names : {&d.accounts, &d.payments}) {
    for (const auto& [code, a] : *names) {
      text += opened + " open " + a.name + " " + s.commodity + "\n";
      if (!a.description.empty()) {
        text += "  name: ";
        append_quoted(a.description, &text);
        text += "\n";
      }
    }
    text += "\n";
  }
  return text;
}

// What the writing keeps from transaction to transaction: the date of the last one and the
// places its description is spelled in.
struct Writing {
  DayTexts days;
  std::string text;
  std::string payee;
  std::string change;

  const std::string& date(int64_t day) {
    return days.of(day, [](int64_t d, std::string* out) { append_iso_date(d, out); });
  }
};

// The transaction in TRA's buffer as the journal writes it, appended to out; its description
// spelled (and its payee as written left) in w.
void append_transaction(const JournalStyle& s, const std::string& account,
                        const std::string& payment, Writing& w, std::string* out) {
  const std::string& date = w.date(TRA::DATE.scaled());
  const int64_t reference = TRA::REFERENCE.scaled();
  const int64_t cents = TRA::AMOUNT.scaled();
  description_of(&w.text);
  *out += date;
  if (s.beancount) {
    *out += " * ";
    append_quoted(w.text, out);  // a quoted text keeps its leading blanks
    *out += '\n';
    if (reference != 0) {
      *out += "  reference: \"";
      append_whole(reference, out);
      *out += "\"\n";
    }
    *out += "  ";
  } else {
    if (reference != 0) {
      *out += " (";
      append_whole(reference, out);
      *out += ')';
    }
    w.payee = journal_payee(w.text, &w.change);
    // A leading '*' or '!' would be read as the transaction's mark and a leading '(' as its
    // code: an empty code says that what follows is the payee.
    const char first = w.payee[0];
    if (reference == 0 && (first == '*' || first == '!' || first == '(')) *out += " ()";
    *out += ' ';
    *out += w.payee;
    *out += "\n    ";
  }
  *out += account;
  *out += "  ";
  s.append_amount(cents, out);
  *out += s.beancount ? "\n  " : "\n    ";
  *out += payment;
  *out += "  ";
  s.append_amount(-cents, out);
  *out += "\n\n";
}

// Writes the declarations and the transactions and commits the output. False (the reason
// written to err) when the books changed since the first reading or the output cannot be
// written.
bool write_journal(const JournalStyle& s, Declarations& d, Transactions& all, Output& out, Io io) {
  ExportWriter writer(out, d.transactions,
                      s.beancount ? beancount_declarations(s, d) : journal_declarations(s, d));
  Writing writing;
  int64_t done = 0;
  all.start();
  while (all.next()) {
    ++done;
    writer.progress((d.transactions + done) / 2);
    // The books are shared: a transaction written since the first reading may name a code the
    // journal has not declared, or not decode.
    const auto account = d.accounts.find(TRA::ACCOUNT.scaled());
    const auto payment = d.payments.find(TRA::TYPE.scaled());
    const bool declared = account != d.accounts.end() && payment != d.payments.end();
    if (done > d.transactions || !declared || !undecodable(TRA::FILE).empty() ||
        writing.date(TRA::DATE.scaled()).empty()) {
      writer.stop_progress();
      std::fprintf(io.err,
                   "expense-tool: TRANSACT.DAT changed while it was exported; nothing exported "
                   "(run the export again)\n");
      return false;
    }
    append_transaction(s, account->second.name, payment->second.name, writing, writer.chunk());
    if (!s.beancount && !d.payees.contains(writing.payee)) {
      writer.stop_progress();
      std::fprintf(io.err,
                   "expense-tool: TRANSACT.DAT changed while it was exported; nothing exported "
                   "(run the export again)\n");
      return false;
    }
    if (!writer.flush_full()) break;
  }
  if (all.failed()) {
    writer.stop_progress();
    std::fprintf(io.err, "expense-tool: %s; nothing exported\n", file_error().c_str());
    return false;
  }
  return writer.commit(io);
}

// Opens the files a journal reads: the transactions of the books, the archive beside them (a
// missing one holds none) and the two look-up files. False with the reason written to err.
bool open_sources(Io io) {
  std::string error;
  bool present = false;
  data::place_archive();
  if (!open_file(TRA::FILE, Access::kRead, false, nullptr, &error) ||
      !open_lookup(ACC::FILE, &present, &error) || !open_lookup(TYP::FILE, &present, &error) ||
      !open_lookup(data::archive_file(), &present, &error)) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return false;
  }
  return true;
}

// The note of an export of the books alone on what the archive holds besides (the copies the
// books still hold while a move is cut short are in the journal already).
void note_archive_left_out(const HeldCopies& held, Io io) {
  runtime::KeyedFile& file = data::archive_file();
  if (!file.is_open()) return;
  const int64_t n = runtime::records(file) - held.count();
  if (n <= 0) return;
  std::fprintf(io.err,
               "expense-tool: note: ARCHIVE.DAT holds %lld archived %s that this journal leaves "
               "out (export all --with-archive writes the books and the archive as one)\n",
               static_cast<long long>(n), n == 1 ? "transaction" : "transactions");
}

}  // namespace

int export_all(const ExportOptions& options, const std::string& output, Io io) {
  JournalStyle style;
  if (std::string wrong = journal_style_of(options, &style); !wrong.empty()) {
    std::fprintf(io.err, "expense-tool: %s\n", wrong.c_str());
    return 1;
  }
  // ARCHIVE.DAT is none of the books' files, which the command line closes: it is closed here.
  struct Closer {
    ~Closer() { runtime::close(data::archive_file()); }
  } const closer;
  const bool books = !options.archive;
  const bool archive = options.archive || options.with_archive;
  if (!open_sources(io)) return 1;
  // One moment of the transactions, whatever other programs write meanwhile.
  std::optional<runtime::ReadMoment> moment;
  if (data::archive_file().is_open()) {
    moment.emplace(std::initializer_list<runtime::KeyedFile*>{&TRA::FILE, &data::archive_file()});
  } else {
    moment.emplace(std::initializer_list<runtime::KeyedFile*>{&TRA::FILE});
  }
  Declarations d;
  if (!read_names(ACC::FILE, ACC::ACCT_KEY, ACC::ACCT_NUMBER, ACC::ACCT_DESC, style,
                  style.expense_root, 5, &d.accounts, io) ||
      !read_names(TYP::FILE, TYP::TYPE_KEY, TYP::KEY, TYP::DESCRIPTION, style, style.payment_root,
                  2, &d.payments, io)) {
    return 1;
  }
  // The archive's copies of a move cut short that the books still hold are theirs.
  HeldCopies held;
  if (std::string error; !held.find(data::archive_file(), &error)) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return 1;
  }
  if (archive) std::fputs(held.note().c_str(), io.err);
  Transactions all(books, archive, &held);
  // The transactions are written in the reading that finds what to declare, held back in a
  // spool; one that cannot be written (a full disk) is given up, and they are read again.
  ExportSpool spool;
  Writing writing;
  const WriteTransaction write = [&](std::string* payee, std::string* change) {
    if (!spool.usable()) return false;
    append_transaction(style, d.accounts[TRA::ACCOUNT.scaled()].name,
                       d.payments[TRA::TYPE.scaled()].name, writing, spool.chunk());
    spool.flush_full();
    payee->swap(writing.payee);
    change->swap(writing.change);
    return !style.beancount;
  };
  if (!survey(style, all, &d, io, spool.open() ? write : nullptr)) return 1;
  if (!archive) note_archive_left_out(held, io);
  Output out(output, io.out);
  if (!out.open()) {
    std::fprintf(io.err, "expense-tool: %s\n", out.error().c_str());
    return 1;
  }
  if (spool.usable()) {
    const std::string declarations =
        style.beancount ? beancount_declarations(style, d) : journal_declarations(style, d);
    return spool.write_after(declarations, out, io) ? 0 : 1;
  }
  return write_journal(style, d, all, out, io) ? 0 : 1;
}

}  // namespace tool

namespace tool {
namespace {

// The transactions (of the books, or of the archive) as a journal without declarations, in
// the names export_all gives. False (the reason written to err) when a record cannot be read or
// written in a journal, or the output cannot be written.
bool write_transactions(const JournalStyle& s, Declarations& d, bool archive, Output& out, Io io) {
  CodeLookup types(&data::type_exists, TYP::FILE.is_open());
  CodeLookup accounts(&data::account_exists, ACC::FILE.is_open());
  HeldCopies held;
  if (archive) {
    if (std::string error; !held.find(data::archive_file(), &error)) {
      std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
      return false;
    }
    std::fputs(held.note().c_str(), io.err);
  }
  Transactions all(!archive, archive, &held);
  runtime::KeyedFile& file = archive ? data::archive_file() : TRA::FILE;
  ExportWriter writer(out, all.records(),
                      "; The transactions of " + file.file_name() +
                          " as a journal, in the names of expense-tool export all\n\n");
  Writing writing;
  int64_t done = 0;
  all.start();
  while (all.next()) {
    writer.progress(++done);
    std::string bad = undecodable(TRA::FILE);
    if (bad.empty() && writing.date(TRA::DATE.scaled()).empty()) {
      bad = "a journal cannot hold a transaction without a date of the calendar (export it as CSV)";
    }
    if (!bad.empty()) {
      writer.stop_progress();
      std::fprintf(io.err, "expense-tool: %s: %s; nothing exported\n", all.named().c_str(),
                   bad.c_str());
      return false;
    }
    if (std::string refused = transaction_refusals(types, accounts); !refused.empty()) {
      writer.stop_progress();
      std::fprintf(io.err, "expense-tool: warning: %s: %s; exported as it is\n",
                   all.named().c_str(), refused.c_str());
    }
    std::string change;
    auto account = d.accounts.find(TRA::ACCOUNT.scaled());
    if (account == d.accounts.end()) {
      const std::string code = zero_filled(TRA::ACCOUNT.scaled(), 5);
      account = d.accounts
                    .emplace(TRA::ACCOUNT.scaled(),
                             JournalAccount{
                                 journal_account_name(s, s.expense_root, code, "", &change), ""})
                    .first;
    }
    auto payment = d.payments.find(TRA::TYPE.scaled());
    if (payment == d.payments.end()) {
      const std::string code = zero_filled(TRA::TYPE.scaled(), 2);
      payment = d.payments
                    .emplace(TRA::TYPE.scaled(),
                             JournalAccount{
                                 journal_account_name(s, s.payment_root, code, "", &change), ""})
                    .first;
    }
    append_transaction(s, account->second.name, payment->second.name, writing, writer.chunk());
    if (!writing.change.empty()) {
      writer.stop_progress();
      note(io, all.named(), writing.change);
    }
    if (!writer.flush_full()) break;
  }
  if (all.failed()) {
    writer.stop_progress();
    std::fprintf(io.err, "expense-tool: %s; nothing exported\n", file_error().c_str());
    return false;
  }
  return writer.commit(io);
}

}  // namespace

int export_journal_table(Table table, const ExportOptions& options, const std::string& output,
                         Io io) {
  ExportOptions plain = options;
  plain.format = Format::kJournal;
  JournalStyle style;
  if (std::string wrong = journal_style_of(plain, &style); !wrong.empty()) {
    std::fprintf(io.err, "expense-tool: %s\n", wrong.c_str());
    return 1;
  }
  struct Closer {
    ~Closer() { runtime::close(data::archive_file()); }
  } const closer;
  if (!open_sources(io)) return 1;
  std::string error;
  if (options.archive && !data::archive_file().is_open() &&
      !open_file(data::archive_file(), Access::kRead, false, nullptr, &error)) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return 1;
  }
  Declarations d;
  if (!read_names(ACC::FILE, ACC::ACCT_KEY, ACC::ACCT_NUMBER, ACC::ACCT_DESC, style,
                  style.expense_root, 5, &d.accounts, io) ||
      !read_names(TYP::FILE, TYP::TYPE_KEY, TYP::KEY, TYP::DESCRIPTION, style, style.payment_root,
                  2, &d.payments, io)) {
    return 1;
  }
  Output out(output, io.out);
  if (!out.open()) {
    std::fprintf(io.err, "expense-tool: %s\n", out.error().c_str());
    return 1;
  }
  if (table == Table::kTransactions) {
    runtime::KeyedFile& file = options.archive ? data::archive_file() : TRA::FILE;
    const runtime::ReadMoment moment({&file});
    return write_transactions(style, d, options.archive, out, io) ? 0 : 1;
  }
  const bool accounts = table == Table::kAccounts;
  const std::string heading =
      std::string("; The ") + (accounts ? "accounts" : "types") + " of " +
      (accounts ? ACC::FILE : TYP::FILE).file_name() +
      " as journal declarations, in the names of expense-tool export all\n\n";
  ExportWriter writer(out, 0, heading);
  for (const auto& [code, a] : accounts ? d.accounts : d.payments) {
    *writer.chunk() += "account " + a.name + "\n";
  }
  return writer.commit(io) ? 0 : 1;
}

}  // namespace tool
