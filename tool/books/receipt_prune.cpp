// expense-tool receipt prune: the one way receipts leave the books. In one bulk work of
// RECEIPTS.DAT (which holds it against every other program's attaching) it deletes each receipt
// whose transaction is in neither the books nor the archive, then forgets the bytes no receipt
// left names; each receipt deleted is listed. A receipt that stayed under the old key of its
// transaction when the key changed (a crash or a failure between the transaction's commit and
// the receipts', data/follow_key.h) is not deleted but given to that transaction, as the history
// of TRANSACT.DAT tells where it went. One attached when its key's transaction had another amount
// (that of a transaction deleted since, most often) is counted and kept, and deleted with
// --amount-changed. A dry run lists the same and changes nothing.
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "data/follow_key.h"
#include "data/receipts.h"
#include "runtime/files/kept_contents.h"
#include "tool/books/books.h"
#include "tool/books/internal/receipt_work.h"
#include "tool/common/data_files.h"
#include "tool/common/values.h"

namespace tool {
namespace {

int failed(Io io, const std::string& why) {
  std::fprintf(io.err, "expense-tool: receipt prune: %s; nothing deleted\n", why.c_str());
  return 1;
}

}  // namespace

int prune_receipts(const ReceiptRequest& r, Io io) {
  TransactionFinder finder;
  if (std::string why = finder.open(); !why.empty()) return failed(io, why);
  data::place_receipts();
  if (!runtime::file_exists(RCP::FILE)) {
    std::fprintf(io.out, "no receipts are kept with the books: nothing to delete\n");
    return 0;
  }
  ReceiptsWriting writing;
  if (std::string why = writing.begin(); !why.empty()) return failed(io, why);

  int64_t deleted = 0;
  std::set<std::string> named;  // the contents the receipts left name
  std::string why;
  std::optional<data::KeyChanges> changes;  // read at the first receipt without a transaction
  std::map<data::TransactionKey, data::TransactionKey> follows;  // the keys to give on
  int64_t given = 0;
  int64_t other_amount = 0;  // kept, attached when their key's transaction had another amount
  OwnReceipts own;
  runtime::set(RCP::RECEIPT_KEY);
  for (;;) {
    runtime::next(RCP::FILE);
    if (runtime::errorcode() == runtime::kRecordNotAvailable) break;
    if (runtime::errorcode() != 0) return failed(io, "RECEIPTS.DAT: " + file_error());
    const data::Receipt receipt = data::receipt_in_buffer();
    std::optional<FoundTransaction> found;
    if (!finder.find(receipt.key, &found, &why)) return failed(io, why);
    if (found && own.of_another(receipt, *found)) {
      if (!r.amount_changed) {
        ++other_amount;
        named.insert(receipt.content);
        continue;
      }
      runtime::erase(RCP::FILE);
      if (runtime::errorcode() != 0) return failed(io, "RECEIPTS.DAT: " + file_error());
      ++deleted;
      std::fprintf(io.out, "%s %s of %s (%s)\n", r.dry_run ? "would delete" : "deleted",
                   receipt.name.c_str(), transaction_text(*found).c_str(),
                   other_amount_words(receipt).c_str());
      continue;
    }
    if (found) {
      named.insert(receipt.content);
      continue;
    }
    if (!changes) {
      changes.emplace();
      if (std::string failure = changes->read(); !failure.empty()) return failed(io, failure);
    }
    if (const auto went = changes->went(receipt.key, receipt.added)) {
      std::optional<FoundTransaction> there;
      if (!finder.find(went->to, &there, &why)) return failed(io, why);
      if (there) {
        named.insert(receipt.content);
        follows[receipt.key] = went->to;
        ++given;
        std::fprintf(io.out, "%s %s of %s to %s: its transaction was %s\n",
                     r.dry_run ? "would give" : "gave", receipt.name.c_str(),
                     key_text(receipt.key).c_str(), transaction_text(*there).c_str(),
                     went->how.c_str());
        continue;
      }
    }
    runtime::erase(RCP::FILE);
    if (runtime::errorcode() != 0) return failed(io, "RECEIPTS.DAT: " + file_error());
    ++deleted;
    std::fprintf(io.out, "%s %s of %s (no such transaction; %s when attached)\n",
                 r.dry_run ? "would delete" : "deleted", receipt.name.c_str(),
                 key_text(receipt.key).c_str(), format_cents(receipt.amount).c_str());
  }
  // Given after the reading through, which the moves would disturb: what is left under each old
  // key is what goes on (the rest was deleted above).
  for (const auto& [from, to] : follows) {
    int64_t moved = 0;
    if (std::string failure = data::move_receipts(RCP::FILE, from, to, &moved); !failure.empty()) {
      return failed(io, failure);
    }
  }
  const std::vector<runtime::KeptContent> kept = runtime::kept_contents(RCP::FILE);
  if (runtime::errorcode() != 0) return failed(io, "RECEIPTS.DAT: " + file_error());
  int64_t forgotten = 0;
  int64_t freed = 0;
  for (const runtime::KeptContent& c : kept) {
    if (named.count(c.name) != 0) continue;
    runtime::forget_content(RCP::FILE, c.name);
    if (runtime::errorcode() != 0) return failed(io, "RECEIPTS.DAT: " + file_error());
    ++forgotten;
    freed += c.size;
  }
  std::string done = std::to_string(deleted) + (deleted == 1 ? " receipt" : " receipts");
  done += r.dry_run ? " would be deleted, " : " deleted, ";
  done += bytes_text(freed) + (r.dry_run ? " would be freed" : " freed");
  if (forgotten > 0) {
    done += " (" + std::to_string(forgotten) + (forgotten == 1 ? " file" : " files") +
            " no receipt names any more)";
  }
  if (given > 0) {
    done += ", " + std::to_string(given) + (given == 1 ? " receipt" : " receipts") +
            (r.dry_run ? " would be given" : " given") + " to the transaction" +
            (given == 1 ? " it belongs" : "s they belong") + " to";
  }
  if (other_amount > 0) {
    done += "; " + std::to_string(other_amount) +
            (other_amount == 1 ? " receipt was" : " receipts were") +
            " attached when the transaction of " + (other_amount == 1 ? "its" : "their") +
            " key had another amount, kept (--amount-changed deletes " +
            (other_amount == 1 ? "it" : "them") + ")";
  }
  if (r.dry_run) {
    writing.rollback();
    std::fprintf(io.out, "dry run: %s; nothing was changed\n", done.c_str());
    return 0;
  }
  if (std::string failure = writing.commit(); !failure.empty()) return failed(io, failure);
  std::fprintf(io.out, "%s\n", done.c_str());
  return 0;
}

}  // namespace tool
