// The archive's copies of transactions the books still hold while a move is recorded
// (held_copies.h): the archive's records of the move's period are read in the order of the key
// and each looked up in the books under it.
#include "tool/common/held_copies.h"

#include <algorithm>
#include <cstring>

#include "data/archive.h"
#include "data/records.h"
#include "runtime/files/record_move.h"
#include "runtime/record/packed.h"
#include "tool/common/data_files.h"
#include "tool/common/values.h"

namespace tool {
namespace {

// The move in words, its dates as the tool writes them.
std::string move_words(const runtime::PendingMove& move, bool restore) {
  if (restore) {
    return "a restore of the archived transactions dated " + iso_date(move.range.low) + " ... " +
           iso_date(move.range.high);
  }
  // The range includes its last day, so the wording takes the day after: a range ending on day 100
  // reads as before day 101.
  return "a purge of the transactions dated before " + iso_date(move.range.high + 1);
}

// Puts the smallest key of the move's period into the file's buffer (the date, then the least
// value of every other component).
void smallest_of_range(runtime::KeyedFile& file, const runtime::MoveRange& range) {
  runtime::clear(file);
  const runtime::KeyDef& key = file.definition().keys[static_cast<size_t>(range.key)];
  for (size_t i = 0; i < key.components.size(); ++i) {
    const runtime::KeyComponent& c = key.components[i];
    // The least value a packed decimal of that many digits can hold: 3 digits give 1 - 1000 =
    // -999.
    const int64_t least = 1 - runtime::power_of_ten(c.digits);
    // Only the first component takes the start of the range, and only when it lies above the least
    // value, so a start too low for the field is raised to what fits.
    runtime::pack_decimal(i == 0 && range.low > least ? range.low : least, c.digits,
                          file.buffer() + c.offset);
  }
}

}  // namespace

bool HeldCopies::find(runtime::KeyedFile& archive, std::string* error) {
  keys_.clear();
  move_.clear();
  if (!archive.is_open()) return true;
  data::place_archive();
  runtime::PendingMove move;
  // False has two meanings, told apart by the error code: 0 means no move is recorded, so nothing
  // is held; anything else is a failure to read.
  if (!runtime::pending_move(data::moves_file(), &move)) {
    if (runtime::errorcode() == 0) return true;
    *error = data::moves_file().file_name() + ": " + file_error();
    return false;
  }
  runtime::KeyedFile& books = TRA::FILE;
  // The direction is told by the file names. A move between any other pair of files has no bearing
  // on these two and leaves the list empty.
  const bool purge = move.from == books.file_name() && move.to == archive.file_name();
  const bool restore = move.from == archive.file_name() && move.to == books.file_name();
  if (!purge && !restore) return true;
  if (!books.is_open()) {
    // Books that do not exist cannot hold a copy.
    if (!runtime::file_exists(books)) return true;
    if (!open_file(books, Access::kRead, false, nullptr, error)) return false;
  }
  const runtime::KeyComponent& first =
      archive.definition().keys[static_cast<size_t>(move.range.key)].components.front();
  const auto length = static_cast<size_t>(archive.record_length());
  std::vector<uint8_t> record(length);
  runtime::Key archive_key(archive, move.range.key);
  runtime::Key books_key(books, move.range.key);
  // The buffer must hold the smallest key before set, which starts the reading in key order from
  // there.
  smallest_of_range(archive, move.range);
  runtime::set(archive_key, archive_key);
  for (;;) {
    runtime::next(archive);
    if (runtime::errorcode() == runtime::kRecordNotAvailable) break;
    if (runtime::errorcode() != 0) {
      *error = archive.file_name() + ": " + file_error();
      return false;
    }
    const int64_t value = runtime::unpack_decimal(archive.buffer() + first.offset, first.digits);
    // Below the period a record is skipped, but the first one above it ends the loop, as the key's
    // first component orders the records. For a range of 100 to 200, 99 is passed over and 201
    // stops the reading.
    if (value < move.range.low) continue;
    if (value > move.range.high) break;
    std::memcpy(record.data(), archive.buffer(), length);
    // The lookup takes its key from the books' buffer, so the archive's record is placed there
    // first. The separate copy still holds the archive's bytes after get, and the key kept below
    // is taken from it.
    std::memcpy(books.buffer(), record.data(), length);
    runtime::get(books, books_key);
    if (runtime::errorcode() == 0) {
      keys_.push_back(data::transaction_key_of(record.data()));
    } else if (runtime::errorcode() != runtime::kRecordNotFound) {
      *error = books.file_name() + ": " + file_error();
      return false;
    }
    runtime::set_error(0, "");
  }
  runtime::set_error(0, "");
  // held looks keys up by binary search, which needs them sorted.
  std::sort(keys_.begin(), keys_.end());
  // The wording is kept only when a copy was found, so a recorded move without copies in both
  // files yields no note.
  if (!keys_.empty()) move_ = move_words(move, restore);
  return true;
}

bool HeldCopies::held(const data::TransactionKey& key) const {
  return !keys_.empty() && std::binary_search(keys_.begin(), keys_.end(), key);
}

bool HeldCopies::held() const { return held(data::transaction_key()); }

std::string HeldCopies::note() const {
  if (keys_.empty()) return "";
  const int64_t n = count();
  return "expense-tool: note: " + move_ + " is unfinished: " + std::to_string(n) + " archived " +
         (n == 1 ? "transaction" : "transactions") + " the books still hold " +
         (n == 1 ? "is" : "are") +
         " counted once, from TRANSACT.DAT, and not from ARCHIVE.DAT (a command that writes the "
         "books finishes the move)\n";
}

}  // namespace tool
