// Restoring archived transactions: the transactions of a period that a purge moved to the
// archive (ARCHIVE.DAT beside the books) move back into TRANSACT.DAT, whole or not at all and
// safe against a crash at any moment, exactly as the purge moved them out (data/archive.h). A
// transaction of the period whose key the books hold already refuses the whole restore and is
// named.
#include <algorithm>

#include "data/archive.h"
#include "data/records.h"
#include "tool/books/books.h"
#include "tool/common/data_files.h"
#include "tool/common/values.h"

namespace tool {
namespace {

// The archived transaction in the archive's record buffer, named by its key.
std::string archived_key() {
  runtime::KeyedFile& archive = data::archive_file();
  std::copy_n(archive.buffer(), archive.record_length(), TRA::FILE.buffer());
  return "the transaction of " + iso_date(TRA::DATE.scaled()) + ", type " +
         std::to_string(TRA::TYPE.scaled()) + ", account " + std::to_string(TRA::ACCOUNT.scaled()) +
         ", reference " + std::to_string(TRA::REFERENCE.scaled());
}

std::string period(int64_t from, int64_t to) { return iso_date(from) + " ... " + iso_date(to); }

}  // namespace

int restore_archived(int64_t from, int64_t to, Io io) {
  std::string error;
  if (from > to) {
    std::fprintf(io.err, "expense-tool: restore: the period %s ends before it begins\n",
                 period(from, to).c_str());
    return 1;
  }
  // The archive first: without one nothing is made, not even an empty TRANSACT.DAT.
  data::place_archive();
  if (!open_file(data::archive_file(), Access::kWrite, false, nullptr, &error) ||
      !open_file(TRA::FILE, Access::kWrite, true, nullptr, &error)) {
    std::fprintf(io.err, "expense-tool: restore: %s; nothing was restored\n", error.c_str());
    data::close_archive();
    return 1;
  }
  const int64_t moved = data::restore_transactions(from, to);
  if (moved < 0) {
    // The error's detail names the file that failed (the archive, the books or MOVES.DAT).
    const std::string why = runtime::errorcode() == runtime::kDuplicateKey
                                ? archived_key() + " is in the books already (TRANSACT.DAT)"
                                : file_error();
    // A restore that could not be undone either (the disk is full) stays recorded: the next
    // command that writes the books finishes it.
    const data::MoveFailure failure = data::move_failure();
    if (!failure.recorded.empty()) {
      std::fprintf(io.err,
                   "expense-tool: restore: %s; it could not be undone either: %s stays recorded "
                   "in %s and is finished when the books are next opened for writing\n",
                   why.c_str(), failure.recorded.c_str(), data::moves_file().file_name().c_str());
      return 1;
    }
    std::fprintf(io.err, "expense-tool: restore: %s; nothing was restored\n", why.c_str());
    return 1;
  }
  std::fprintf(io.out, "%lld %s dated %s restored from the archive\n",
               static_cast<long long>(moved), moved == 1 ? "transaction" : "transactions",
               period(from, to).c_str());
  return 0;
}

}  // namespace tool
