// The checks of RECEIPTS.DAT, CLEARED.DAT and TAXLINES.DAT beyond their storage: each record to
// the rules its writers keep (a transaction's key the forms would take, a receipt's serial, size,
// hash and name, a VAT rate of 0 ... 99.99 %), and the receipts' bytes: every content each
// receipt names is kept, of its size, its bytes still those of its hash (runtime/files/
// kept_contents.h reads every byte of every content once).
#include "tool/books/internal/check_beside.h"

#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "data/archive.h"
#include "data/cleared.h"
#include "data/dates.h"
#include "data/follow_key.h"
#include "data/receipts.h"
#include "data/records.h"
#include "data/rules.h"
#include "data/tax_lines.h"
#include "runtime/files/kept_contents.h"
#include "runtime/record/packed.h"
#include "tool/common/data_files.h"
#include "tool/common/values.h"

namespace tool {
namespace {

// The value of a field when its bytes are a packed decimal (the storage reports those that
// are not).
std::optional<int64_t> valid_at(const uint8_t* record, const runtime::DecimalField& field) {
  if (!runtime::packed_valid(record + field.offset(), field.digits())) return std::nullopt;
  return runtime::unpack_decimal(record + field.offset(), field.digits());
}

struct Why {
  std::string text;
  void add(const std::string& problem) {
    if (!problem.empty()) text += (text.empty() ? "" : "; ") + problem;
  }
};

// A transaction's date and type as the forms take them (the account and the reference are held
// to their digits by the field rules).
void key_rules(const uint8_t* r, const runtime::DecimalField& date,
               const runtime::DecimalField& type, Why* why) {
  if (const std::optional<int64_t> day = valid_at(r, date)) {
    if (*day < data::first_day_number() || *day > data::last_day_number()) {
      why->add("date " + std::to_string(*day) + " is no day of 1801 ... 2099");
    }
  }
  if (const std::optional<int64_t> code = valid_at(r, type)) why->add(data::check_type_code(*code));
}

// A day the mark or receipt was made: none (0) or a day of 1801 ... 2099.
void day_rule(const uint8_t* r, const runtime::DecimalField& field, const char* name, Why* why) {
  const std::optional<int64_t> day = valid_at(r, field);
  if (day && *day != 0 && (*day < data::first_day_number() || *day > data::last_day_number())) {
    why->add(std::string("field ") + name + " holds " + std::to_string(*day) +
             ", no day of 1801 ... 2099");
  }
}

bool lower_hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string_view text_at(const uint8_t* record, const runtime::StringField& field) {
  std::string_view text(reinterpret_cast<const char*>(record + field.offset()),
                        static_cast<size_t>(field.width()));
  const size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace

std::string receipt_rules(const uint8_t* r, std::string*) {
  Why why;
  key_rules(r, RCP::DATE, RCP::TYPE, &why);
  if (const std::optional<int64_t> serial = valid_at(r, RCP::SERIAL)) {
    if (*serial < 1 || *serial > data::kMostReceipts) {
      why.add("receipt number " + std::to_string(*serial) + " is not 1 ... " +
              std::to_string(data::kMostReceipts));
    }
  }
  if (const std::optional<int64_t> size = valid_at(r, RCP::SIZE)) {
    if (*size < 0 || *size > data::kMaxReceiptBytes) {
      why.add("size " + std::to_string(*size) + " is not 0 ... " +
              std::to_string(data::kMaxReceiptBytes) + " bytes");
    }
  }
  day_rule(r, RCP::ADDED, "ADDED", &why);
  if (!lower_hex(text_at(r, RCP::CONTENT))) why.add("field CONTENT holds no SHA-256 in hex");
  if (const std::string name_problem = data::receipt_name_problem(text_at(r, RCP::NAME));
      !name_problem.empty()) {
    why.add("field NAME: " + name_problem);
  }
  return why.text;
}

std::string cleared_rules(const uint8_t* r, std::string*) {
  Why why;
  key_rules(r, CLR::DATE, CLR::TYPE, &why);
  day_rule(r, CLR::ENTRY_DATE, "ENTRY_DATE", &why);
  day_rule(r, CLR::MARKED, "MARKED", &why);
  return why.text;
}

std::string tax_line_rules(const uint8_t* r, std::string*) {
  Why why;
  const std::optional<int64_t> has = valid_at(r, TAX::HAS_VAT);
  if (has && *has != 0 && *has != 1) {
    why.add("field HAS_VAT holds " + std::to_string(*has) + ", neither 0 nor 1");
  }
  const std::optional<int64_t> rate = valid_at(r, TAX::VAT);
  if (rate && (*rate < 0 || *rate > data::kHighestVatRate)) {
    why.add("VAT rate " + format_cents(*rate) + " % is not 0 ... 99.99 %");
  }
  if (has && *has == 0 && text_at(r, TAX::TAX_LINE).empty()) {
    why.add("neither a tax line nor a VAT rate");
  }
  return why.text;
}

bool check_receipt_contents(const std::function<void(const std::string&)>& problem,
                            const std::function<void(const std::string&)>& note) {
  data::place_receipts();
  if (!runtime::file_exists(RCP::FILE)) return true;
  std::string error;
  if (!open_file(RCP::FILE, Access::kRead, false, nullptr, &error)) {
    problem(error);
    return false;
  }
  struct Closer {
    ~Closer() { runtime::close(RCP::FILE); }
  } const closer;
  const runtime::ReadMoment moment({&RCP::FILE});
  const std::vector<runtime::KeptContent> kept = runtime::kept_contents(RCP::FILE);
  if (runtime::errorcode() != 0) {
    problem("its receipts' bytes cannot be listed: " + file_error());
    return false;
  }
  std::map<std::string, int64_t> sizes;
  for (const runtime::KeptContent& c : kept) sizes[c.name] = c.size;
  // Every receipt's bytes are kept, of its size.
  std::set<std::string> named;
  std::vector<data::Receipt> receipts;
  runtime::set(RCP::RECEIPT_KEY);
  for (;;) {
    runtime::next(RCP::FILE);
    if (runtime::errorcode() == runtime::kRecordNotAvailable) break;
    if (runtime::errorcode() != 0) {
      problem("cannot be read to its end: " + file_error());
      return false;
    }
    data::Receipt receipt = data::receipt_in_buffer();
    const std::string which = "receipt " + std::to_string(receipt.serial) + " of " +
                              iso_date(receipt.key.date) + ", type " +
                              std::to_string(receipt.key.type) + ", account " +
                              std::to_string(receipt.key.account) + ", reference " +
                              std::to_string(receipt.key.reference) + " (" + receipt.name + ")";
    const auto it = sizes.find(receipt.content);
    if (it == sizes.end()) {
      problem(which + ": its bytes (" + receipt.content + ") are not kept");
    } else if (it->second != receipt.size) {
      problem(which + ": its bytes are " + std::to_string(it->second) + " long where it says " +
              std::to_string(receipt.size));
    }
    named.insert(receipt.content);
    receipts.push_back(std::move(receipt));
  }
  // Every content's bytes against its hash; a damaged one is named with the receipts that hold
  // it, and so their transactions.
  const auto named_with_receipts = [&](const std::string& line) {
    std::string holders;
    for (const data::Receipt& r : receipts) {
      if (r.content.empty() || line.find(r.content) == std::string::npos) continue;
      holders += (holders.empty() ? "" : ", ") + ("receipt " + std::to_string(r.serial) + " of " +
                                                  data::transaction_key_words(r.key) + " (" +
                                                  r.name + ")");
    }
    problem(holders.empty() ? line : line + "; it is the bytes of " + holders);
  };
  if (runtime::verify_contents(RCP::FILE, named_with_receipts) < 0) {
    problem("its receipts' bytes cannot be read: " + file_error());
    return false;
  }
  int64_t unnamed = 0;
  for (const runtime::KeptContent& c : kept) unnamed += named.count(c.name) == 0 ? 1 : 0;
  if (unnamed > 0) {
    note("note: RECEIPTS.DAT keeps the bytes of " + std::to_string(unnamed) +
         (unnamed == 1 ? " file" : " files") + " no receipt names; receipt prune frees them");
  }
  // Receipts of transactions gone from the books and the archive (deleted in the program).
  if (!open_file(TRA::FILE, Access::kRead, false, nullptr, &error)) return true;
  data::place_archive();
  const bool archive = runtime::file_exists(data::archive_file()) &&
                       open_file(data::archive_file(), Access::kRead, false, nullptr, &error);
  // The amount of the transaction of the key, when the books or the archive hold it.
  const auto amount_of = [&](const data::TransactionKey& key) -> std::optional<int64_t> {
    for (runtime::KeyedFile* file : {&TRA::FILE, archive ? &data::archive_file() : nullptr}) {
      if (file == nullptr) continue;
      runtime::clear(TRA::FILE);
      data::put_transaction_key(key);
      std::memcpy(file->buffer(), TRA::FILE.buffer(), static_cast<size_t>(file->record_length()));
      runtime::Key by_key(*file, TRA::TRANS_KEY.index());
      runtime::get(*file, by_key);
      if (runtime::errorcode() == 0) {
        return runtime::unpack_decimal(file->buffer() + TRA::AMOUNT.offset(), TRA::AMOUNT.digits());
      }
    }
    return std::nullopt;
  };
  const auto held = [&](const data::TransactionKey& key) { return amount_of(key).has_value(); };
  // A receipt left behind when its transaction's key changed (a crash or a failure between the
  // two commits) is named with the change the history tells.
  std::optional<data::KeyChanges> changes;
  int64_t orphans = 0;
  int64_t other_amount = 0;
  // A receipt of another amount is still its transaction's when the history shows that
  // transaction changed since it was attached (its amount corrected, its key changed to this).
  std::optional<data::KeyChanges> history;
  const auto changes_explain = [&](const data::Receipt& receipt) {
    if (!history) {
      history.emplace();
      history->read();
    }
    return history->changed_to(receipt.key, receipt.added);
  };
  for (const data::Receipt& receipt : receipts) {
    if (const std::optional<int64_t> amount = amount_of(receipt.key)) {
      // Attached to a transaction of another amount under this key: most often one deleted
      // since, whose key a new transaction took.
      if (*amount != receipt.amount && !changes_explain(receipt)) {
        ++other_amount;
        note("note: receipt " + std::to_string(receipt.serial) + " of " +
             data::transaction_key_words(receipt.key) + " (" + receipt.name +
             ") was attached when the transaction of its key was " + format_cents(receipt.amount) +
             ", and that transaction is " + format_cents(*amount) +
             " now: perhaps the receipt of one deleted since");
      }
      continue;
    }
    if (!changes) {
      // A history that cannot be read tells no change (the check of the file names its damage).
      changes.emplace();
      changes->read();
    }
    const std::optional<data::KeyChanges::Went> went = changes->went(receipt.key, receipt.added);
    if (went && held(went->to)) {
      note("note: receipt " + std::to_string(receipt.serial) + " of " +
           data::transaction_key_words(receipt.key) + " (" + receipt.name +
           ") stayed under that key when its transaction was " + went->how +
           "; receipt prune gives it to the transaction of " +
           data::transaction_key_words(went->to));
      continue;
    }
    ++orphans;
  }
  if (archive) data::close_archive();
  runtime::close(TRA::FILE);
  if (other_amount > 0) {
    note("note: receipt list marks " + std::string(other_amount == 1 ? "it" : "them") +
         "; receipt prune --amount-changed deletes " + (other_amount == 1 ? "it" : "them"));
  }
  if (orphans > 0) {
    note("note: " + std::to_string(orphans) +
         (orphans == 1 ? " receipt names a transaction" : " receipts name transactions") +
         " in neither the books nor the archive; receipt prune deletes them");
  }
  return true;
}

}  // namespace tool
