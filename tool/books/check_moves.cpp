// The move MOVES.DAT records, held against the books and the archive (check_moves.h). The
// records of the move's range are read in the order of the key from the file that gives them,
// each looked up in the file that takes them: a copy committed by the move is the giving file's
// record byte for byte. Once the copies are committed (a key of the range is in both files), the
// archive's side is the transaction as the move took it, as no program writes the archive but a
// move: the journal's fingerprint of the range (its count of records and the sum of their
// fingerprints) then tells how many of a purge's transactions the books lost since, and which one
// when it is one.
#include "tool/books/internal/check_moves.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/records.h"
#include "runtime/files/record_move.h"
#include "runtime/record/packed.h"
#include "tool/books/internal/check_fields.h"
#include "tool/common/data_files.h"
#include "tool/common/values.h"
#include "tool/common/visible_text.h"

namespace tool {
namespace {

using Problem = std::function<void(const runtime::KeyedFile&, const std::string&)>;

// A record read, as the check names it.
struct Held {
  int64_t recno = 0;
  std::string bytes;
};

// The transaction's amount and text in words: "amount 2.01, \"Stale copy\"".
std::string amount_and_text(const std::string& bytes) {
  const auto* r = reinterpret_cast<const uint8_t*>(bytes.data());
  const int64_t cents = runtime::unpack_decimal(r + TRA::AMOUNT.offset(), TRA::AMOUNT.digits());
  return "amount " + format_cents(cents) + ", \"" +
         visible(field_text(bytes.substr(static_cast<size_t>(TRA::DESC.offset()),
                                         static_cast<size_t>(TRA::DESC.width())))) +
         "\"";
}

// Puts the smallest key value of the range into the file's buffer, as the move looks for it.
void smallest_of_range(runtime::KeyedFile& file, const runtime::MoveRange& range) {
  runtime::clear(file);
  const runtime::KeyDef& key = file.definition().keys[static_cast<size_t>(range.key)];
  for (size_t i = 0; i < key.components.size(); ++i) {
    const runtime::KeyComponent& c = key.components[i];
    const int64_t least = 1 - runtime::power_of_ten(c.digits);
    runtime::pack_decimal(i == 0 && range.low > least ? range.low : least, c.digits,
                          file.buffer() + c.offset);
  }
}

// Each record of the range in the file, in the order of the key. False with the error left when
// the file could not be read on.
bool read_range(runtime::KeyedFile& file, const runtime::MoveRange& range, std::vector<Held>* out) {
  runtime::Key key(file, range.key);
  const runtime::KeyComponent& first =
      file.definition().keys[static_cast<size_t>(range.key)].components.front();
  smallest_of_range(file, range);
  runtime::set(key, key);
  if (runtime::errorcode() != 0) return false;
  for (runtime::next(file); runtime::errorcode() == 0; runtime::next(file)) {
    const int64_t value = runtime::unpack_decimal(file.buffer() + first.offset, first.digits);
    if (value < range.low) continue;
    if (value > range.high) break;
    out->push_back(
        {runtime::pointer(file), std::string(reinterpret_cast<const char*>(file.buffer()),
                                             static_cast<size_t>(file.record_length()))});
  }
  runtime::set_error(0, "");
  return true;
}

// The record of `other` under the key of `bytes`, when it holds one. The error left when the
// look-up failed otherwise than by finding none.
std::optional<Held> under_key(runtime::KeyedFile& other, int key_index, const std::string& bytes) {
  std::memcpy(other.buffer(), bytes.data(), bytes.size());
  runtime::Key key(other, key_index);
  runtime::get(other, key);
  if (runtime::errorcode() != 0) {
    if (runtime::errorcode() == runtime::kRecordNotFound) runtime::set_error(0, "");
    return std::nullopt;
  }
  return Held{runtime::pointer(other),
              std::string(reinterpret_cast<const char*>(other.buffer()), bytes.size())};
}

uint64_t fingerprint(const std::string& bytes) {
  return runtime::record_fingerprint(reinterpret_cast<const uint8_t*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
}

// The comparison itself, both files open.
bool compare(const runtime::PendingMove& move, runtime::KeyedFile& from, runtime::KeyedFile& to,
             const Problem& problem) {
  runtime::KeyedFile& books = TRA::FILE;
  runtime::KeyedFile& archive = data::archive_file();
  const bool purge = &from == &books;
  const std::string what = std::string(purge ? "the purge" : "the restore") + " recorded in " +
                           data::moves_file().file_name();
  const FieldCheck names(from, [](const std::string&) {});
  auto named = [&](const Held& r) {
    return "record " + std::to_string(r.recno) + " (" +
           names.key_text(reinterpret_cast<const uint8_t*>(r.bytes.data())) + ")";
  };
  std::vector<Held> given;
  if (!read_range(from, move.range, &given)) return false;
  int64_t copied = 0;
  uint64_t copied_sum = 0;  // the archive's side of each transaction in both files
  std::vector<Held> uncopied;
  for (const Held& r : given) {
    const std::optional<Held> copy = under_key(to, move.range.key, r.bytes);
    if (runtime::errorcode() != 0) return false;
    if (!copy) {
      uncopied.push_back(r);
      continue;
    }
    ++copied;
    const Held& in_books = purge ? r : *copy;
    const Held& in_archive = purge ? *copy : r;
    copied_sum += fingerprint(in_archive.bytes);
    if (copy->bytes != r.bytes) {
      problem(books, named(in_books) + ": " + what + " holds it, and " + archive.file_name() +
                         " holds another copy (" + amount_and_text(in_archive.bytes) + ", not " +
                         amount_and_text(in_books.bytes) +
                         "): it was changed in the books after the move was recorded");
    }
  }
  if (copied == 0) return true;  // nothing copied yet: finishing copies what the range holds
  if (!purge) {
    for (const Held& r : uncopied) {
      problem(archive, named(r) + ": restored into " + books.file_name() + " by " + what +
                           " and deleted from the books since: finishing the restore would "
                           "bring it back");
    }
    if (move.recorded && (move.recorded->records != static_cast<int64_t>(given.size()))) {
      problem(archive, "holds " + std::to_string(given.size()) + " transactions of " + what +
                           ", which recorded " + std::to_string(move.recorded->records));
    }
    return true;
  }
  if (!move.recorded) return true;  // an older program's journal: no count to hold them to
  const int64_t lost = move.recorded->records - copied;
  const uint64_t lost_sum = move.recorded->sum - copied_sum;
  if (lost <= 0) return true;
  // The archive's transactions of the range that the books do not hold: those of earlier purges
  // and those the books lost; one lost is named by its fingerprint.
  std::vector<Held> kept;
  if (!read_range(to, move.range, &kept)) return false;
  std::optional<Held> named_lost;
  for (const Held& r : kept) {
    const std::optional<Held> in_books = under_key(from, move.range.key, r.bytes);
    if (runtime::errorcode() != 0) return false;
    if (!in_books && lost == 1 && fingerprint(r.bytes) == lost_sum) named_lost = r;
  }
  if (named_lost) {
    problem(archive, named(*named_lost) + ": deleted from " + books.file_name() + " after " + what +
                         " was recorded, and still in the archive: finishing the purge "
                         "would keep it there");
  } else {
    problem(archive, std::to_string(lost) + (lost == 1 ? " transaction" : " transactions") +
                         " of " + what + " left " + books.file_name() +
                         " after the move was recorded, and the archive still holds " +
                         (lost == 1 ? "it" : "them") + ": finishing the purge would keep " +
                         (lost == 1 ? "it" : "them") + " there");
  }
  return true;
}

}  // namespace

bool compare_recorded_move(const Problem& problem) {
  runtime::PendingMove move;
  data::place_archive();
  if (!runtime::pending_move(data::moves_file(), &move)) return runtime::errorcode() == 0;
  runtime::KeyedFile& books = TRA::FILE;
  runtime::KeyedFile& archive = data::archive_file();
  const bool purge = move.from == books.file_name() && move.to == archive.file_name();
  const bool restore = move.from == archive.file_name() && move.to == books.file_name();
  if (!purge && !restore) return true;  // the note on the move names what it is
  if (!runtime::file_exists(books) || !runtime::file_exists(archive)) return true;
  std::string error;
  bool done = open_file(books, Access::kRead, false, nullptr, &error) &&
              open_file(archive, Access::kRead, false, nullptr, &error);
  if (done) {
    runtime::ReadMoment moment({&books, &archive});
    done = purge ? compare(move, books, archive, problem) : compare(move, archive, books, problem);
  }
  const int code = runtime::errorcode();
  const std::string why = runtime::last_error_detail();
  runtime::close(books);
  runtime::close(archive);
  runtime::set_error(code, why);
  return done;
}

}  // namespace tool
