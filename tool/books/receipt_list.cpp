// expense-tool receipt list: the receipts of a period (of any date without --from and --to), one
// line each with its transaction (or, for a receipt whose transaction is in neither the books nor
// the archive, the amount it had; for one attached when its key's transaction had another amount,
// that amount), in the order of the transactions' keys; or with --missing the transactions of the
// period that hold none of their own, those above an amount only with --over. Only reads.
#include <map>
#include <set>
#include <vector>

#include "data/dates.h"
#include "data/receipts.h"
#include "tool/books/books.h"
#include "tool/books/internal/receipt_work.h"
#include "tool/common/data_files.h"
#include "tool/common/values.h"

namespace tool {
namespace {

int failed(Io io, const std::string& why) {
  std::fprintf(io.err, "expense-tool: receipt: %s\n", why.c_str());
  return 1;
}

// Every receipt dated from ... to, in key order, to each; "" or the message.
std::string each_receipt(int64_t from, int64_t to,
                         const std::function<void(const data::Receipt&)>& each) {
  if (!RCP::FILE.is_open()) return "";
  runtime::clear(RCP::FILE);
  RCP::DATE.set_scaled(from);
  RCP::TYPE.set_scaled(-999);
  RCP::ACCOUNT.set_scaled(-99999);
  RCP::REFERENCE.set_scaled(-99999);
  runtime::set(RCP::RECEIPT_KEY, RCP::RECEIPT_KEY);
  for (;;) {
    runtime::next(RCP::FILE);
    if (runtime::errorcode() == runtime::kRecordNotAvailable) return "";
    if (runtime::errorcode() != 0) return "RECEIPTS.DAT: " + file_error();
    const data::Receipt receipt = data::receipt_in_buffer();
    if (receipt.key.date > to) return "";
    if (receipt.key.date >= from) each(receipt);
  }
}

}  // namespace

int list_receipts(const ReceiptRequest& r, Io io) {
  const int64_t from = r.from.value_or(data::first_day_number());
  const int64_t to = r.to.value_or(data::last_day_number());
  TransactionFinder finder;
  if (std::string why = finder.open(); !why.empty()) return failed(io, why);
  data::place_receipts();
  if (runtime::file_exists(RCP::FILE)) {
    std::string error;
    if (!open_file(RCP::FILE, Access::kRead, false, nullptr, &error)) return failed(io, error);
  }
  struct Closer {
    ~Closer() { runtime::close(RCP::FILE); }
  } const closer;
  // A moment of each file, so that the list agrees with itself while others write.
  struct Moment {
    Moment() {
      runtime::begin_read(TRA::FILE);
      if (RCP::FILE.is_open()) runtime::begin_read(RCP::FILE);
    }
    ~Moment() {
      runtime::end_read(TRA::FILE);
      runtime::end_read(RCP::FILE);
    }
  } const moment;

  OwnReceipts own;
  if (r.missing) {
    // A receipt of another transaction under the key (OwnReceipts) covers none.
    std::map<data::TransactionKey, std::vector<data::Receipt>> held;
    if (std::string why = each_receipt(
            from, to, [&](const data::Receipt& receipt) { held[receipt.key].push_back(receipt); });
        !why.empty()) {
      return failed(io, why);
    }
    const auto covered = [&](const FoundTransaction& t) {
      const auto it = held.find(t.key);
      if (it == held.end()) return false;
      for (const data::Receipt& receipt : it->second) {
        if (!own.of_another(receipt, t)) return true;
      }
      return false;
    };
    int64_t count = 0;
    int64_t sum = 0;
    std::string why;
    if (!finder.each_dated(
            from, to,
            [&](const FoundTransaction& t) {
              if (covered(t) || (r.over && t.amount <= *r.over)) return;
              std::fprintf(io.out, "%s\n", transaction_text(t).c_str());
              ++count;
              sum += t.amount;
            },
            &why)) {
      return failed(io, why);
    }
    std::fprintf(io.out, "%lld %s without a receipt%s, %s in all\n", static_cast<long long>(count),
                 count == 1 ? "transaction" : "transactions",
                 r.over ? (" above " + format_cents(*r.over)).c_str() : "",
                 format_cents(sum).c_str());
    return 0;
  }

  int64_t count = 0;
  int64_t bytes = 0;
  std::set<data::TransactionKey> transactions;
  std::set<std::string> contents;
  int64_t stored = 0;
  std::string why;
  const std::string failure = each_receipt(from, to, [&](const data::Receipt& receipt) {
    if (!why.empty()) return;
    std::optional<FoundTransaction> found;
    if (!finder.find(receipt.key, &found, &why)) return;
    const std::string held = found ? transaction_text(*found)
                                   : key_text(receipt.key) + " (no such transaction; " +
                                         format_cents(receipt.amount) + " when attached)";
    const std::string other =
        found && own.of_another(receipt, *found) ? "; " + other_amount_words(receipt) : "";
    std::fprintf(io.out, "%s: %s (%s%s)\n", held.c_str(), receipt.name.c_str(),
                 bytes_text(receipt.size).c_str(), other.c_str());
    ++count;
    bytes += receipt.size;
    transactions.insert(receipt.key);
    if (contents.insert(receipt.content).second) stored += receipt.size;
  });
  if (!failure.empty()) return failed(io, failure);
  if (!why.empty()) return failed(io, why);
  std::fprintf(io.out, "%lld %s of %lld %s, %s (%s kept)\n", static_cast<long long>(count),
               count == 1 ? "receipt" : "receipts", static_cast<long long>(transactions.size()),
               transactions.size() == 1 ? "transaction" : "transactions", bytes_text(bytes).c_str(),
               bytes_text(stored).c_str());
  return 0;
}

}  // namespace tool
