// The parts the receipt commands share: the transactions found by key and by date in the books
// and the archive, a file read to be attached (never more than the largest receipt, never a
// FIFO or a device, which could keep the tool waiting), and the attaching itself: a receipt a
// transaction holds already (the same bytes) is not attached twice, a name it holds already
// gets a number ("scan (2).pdf"), and the bytes are kept once however often they are attached.
#include "tool/books/internal/receipt_work.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "data/archive.h"
#include "data/records.h"
#include "runtime/files/kept_contents.h"
#include "tool/common/data_files.h"
#include "tool/common/record_check.h"
#include "tool/common/values.h"

namespace tool {
namespace {

FoundTransaction in_buffer(bool archived) {
  FoundTransaction t;
  t.key = data::transaction_key();
  t.amount = TRA::AMOUNT.scaled();
  t.description = field_text(TRA::DESC.str());
  t.archived = archived;
  return t;
}

// Reads the transaction of the key from one file of TRANSACT.DAT's layout into TRA's buffer:
// 1 found, 0 not there, -1 failed (*why the file's error, or the record that does not decode,
// named).
int get_from(runtime::KeyedFile& file, const data::TransactionKey& key, std::string* why) {
  runtime::clear(TRA::FILE);
  data::put_transaction_key(key);
  const auto length = static_cast<size_t>(TRA::FILE.record_length());
  std::memcpy(file.buffer(), TRA::FILE.buffer(), length);
  runtime::Key by_key(file, TRA::TRANS_KEY.index());
  runtime::get(file, by_key);
  if (runtime::errorcode() == runtime::kRecordNotFound) return 0;
  if (runtime::errorcode() != 0) {
    *why = file.file_name() + ": " + file_error();
    return -1;
  }
  if (std::string bad = undecodable(file); !bad.empty()) {
    *why = record_named(file) + ": " + bad;
    return -1;
  }
  std::memcpy(TRA::FILE.buffer(), file.buffer(), length);
  return 1;
}

// Every transaction of one file dated from ... to, in key order. "" when read, else the file's
// error or the first record that does not decode, named (which stops the reading: a damaged
// record is never passed over as if it were none).
std::string each_in(runtime::KeyedFile& file, bool archived, int64_t from, int64_t to,
                    const HeldCopies& held,
                    const std::function<void(const FoundTransaction&)>& each) {
  runtime::clear(TRA::FILE);
  TRA::DATE.set_scaled(from);
  // Below every type, account and reference the files can hold.
  TRA::TYPE.set_scaled(-999);
  TRA::ACCOUNT.set_scaled(-99999);
  TRA::REFERENCE.set_scaled(-99999);
  const auto length = static_cast<size_t>(TRA::FILE.record_length());
  std::memcpy(file.buffer(), TRA::FILE.buffer(), length);
  runtime::Key by_key(file, TRA::TRANS_KEY.index());
  runtime::set(by_key, by_key);
  for (;;) {
    runtime::next(file);
    if (runtime::errorcode() == runtime::kRecordNotAvailable) return "";
    if (runtime::errorcode() != 0) return file.file_name() + ": " + file_error();
    if (std::string bad = undecodable(file); !bad.empty()) return record_named(file) + ": " + bad;
    std::memcpy(TRA::FILE.buffer(), file.buffer(), length);
    const int64_t day = TRA::DATE.scaled();
    if (day > to) return "";
    if (day >= from && !(archived && held.count() > 0 && held.held())) each(in_buffer(archived));
  }
}

std::string with_thousands(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<size_t>(at), ",");
  }
  return (n < 0 ? "-" : "") + digits;
}

}  // namespace

TransactionFinder::~TransactionFinder() {
  if (archive_) data::close_archive();
}

std::string TransactionFinder::open() {
  std::string error;
  if (!open_file(TRA::FILE, Access::kRead, false, nullptr, &error)) return error;
  data::place_archive();
  if (runtime::file_exists(data::archive_file())) {
    if (!open_file(data::archive_file(), Access::kRead, false, nullptr, &error)) return error;
    archive_ = true;
    if (!held_.find(data::archive_file(), &error)) return error;
  }
  return "";
}

bool TransactionFinder::find(const data::TransactionKey& key,
                             std::optional<FoundTransaction>* found, std::string* why) {
  found->reset();
  for (runtime::KeyedFile* file : {&TRA::FILE, archive_ ? &data::archive_file() : nullptr}) {
    if (file == nullptr) continue;
    const int got = get_from(*file, key, why);
    if (got < 0) return false;
    if (got == 1) {
      *found = in_buffer(file != &TRA::FILE);
      return true;
    }
  }
  return true;
}

bool TransactionFinder::each_dated(int64_t from, int64_t to,
                                   const std::function<void(const FoundTransaction&)>& each,
                                   std::string* why) {
  for (runtime::KeyedFile* file : {&TRA::FILE, archive_ ? &data::archive_file() : nullptr}) {
    if (file == nullptr) continue;
    if (std::string failure = each_in(*file, file != &TRA::FILE, from, to, held_, each);
        !failure.empty()) {
      *why = failure;
      return false;
    }
  }
  return true;
}

bool OwnReceipts::of_another(const data::Receipt& receipt, const FoundTransaction& t) {
  if (receipt.amount == t.amount) return false;
  if (!changes_) {
    // A history that cannot be read tells no change: the receipt is named, never deleted unasked.
    changes_.emplace();
    changes_->read();
  }
  return !changes_->changed_to(receipt.key, receipt.added);
}

std::string other_amount_words(const data::Receipt& receipt) {
  return "attached when the transaction of its key was " + format_cents(receipt.amount) +
         ": perhaps that of one deleted since";
}

std::string key_text(const data::TransactionKey& key) {
  return iso_date(key.date) + " type " + std::to_string(key.type) + " account " +
         std::to_string(key.account) + " reference " + std::to_string(key.reference);
}

std::string transaction_text(const FoundTransaction& t) {
  std::string text = key_text(t.key) + " (" + format_cents(t.amount);
  if (!t.description.empty()) text += " " + t.description;
  return text + (t.archived ? ", archived)" : ")");
}

std::string bytes_text(int64_t n) { return with_thousands(n) + (n == 1 ? " byte" : " bytes"); }

std::string read_receipt_file(const std::string& path, ReceiptFile* file) {
  file->path = path;
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  file->name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return std::string("cannot be read (") + std::strerror(errno) + ")";
  }
  if (S_ISDIR(st.st_mode)) return "is a directory, not a receipt";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  const std::string too_large =
      "is larger than a receipt may be (" + bytes_text(data::kMaxReceiptBytes) + ", 25 MB)";
  if (st.st_size > data::kMaxReceiptBytes) return too_large;
  if (std::string why = data::receipt_name_problem(file->name); !why.empty()) {
    return "cannot be kept under its name: " + why;
  }
  // Not blocking: should the file have become a FIFO since it was looked at, the open would
  // otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::string("cannot be read (") + std::strerror(errno) + ")";
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return "is not a regular file";
  }
  file->bytes.clear();
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return std::string("cannot be read (") + std::strerror(err) + ")";
    }
    file->bytes.append(buffer, static_cast<size_t>(n));
    if (static_cast<int64_t>(file->bytes.size()) > data::kMaxReceiptBytes) {
      ::close(fd);
      return too_large;
    }
  }
  ::close(fd);
  // An empty file (a scan that failed, a name made by hand) shows no receipt.
  if (file->bytes.empty()) return "is empty: no receipt is in it";
  file->content = runtime::content_name(file->bytes);
  return "";
}

ReceiptsWriting::~ReceiptsWriting() {
  if (open_ && runtime::in_bulk(RCP::FILE)) runtime::rollback_bulk(RCP::FILE);
  runtime::close(RCP::FILE);
}

std::string ReceiptsWriting::begin() {
  data::place_receipts();
  std::string error;
  if (!open_file(RCP::FILE, Access::kWrite, true, nullptr, &error)) return error;
  open_ = true;
  runtime::begin_bulk(RCP::FILE);
  if (runtime::errorcode() != 0) return "RECEIPTS.DAT: " + file_error();
  return "";
}

bool ReceiptsWriting::attach(const FoundTransaction& t, const ReceiptFile& file, std::string* note,
                             std::string* failure) {
  std::vector<data::Receipt> held;
  if (!data::receipts_of(t.key, &held)) {
    *failure = "RECEIPTS.DAT: " + file_error();
    return false;
  }
  int64_t serial = 0;
  for (const data::Receipt& r : held) {
    if (r.content == file.content) {
      *note = "already attached to " + transaction_text(t) + " as " + r.name;
      return true;
    }
    serial = std::max(serial, r.serial);
  }
  if (serial >= data::kMostReceipts) {
    *failure = transaction_text(t) + " holds " + std::to_string(data::kMostReceipts) +
               " receipts, the most a transaction may";
    return false;
  }
  const std::string name = data::free_receipt_name(file.name, held);
  if (std::string why = data::receipt_name_problem(name); !why.empty()) {
    *failure = file.name + " cannot be kept under a name of its own (" + why + ")";
    return false;
  }
  const bool kept_before = runtime::content_size(RCP::FILE, file.content) >= 0;
  if (runtime::errorcode() != 0 && runtime::errorcode() != runtime::kRecordNotFound) {
    *failure = "RECEIPTS.DAT: " + file_error();
    return false;
  }
  if (runtime::keep_content(RCP::FILE, file.bytes).empty()) {
    *failure = "RECEIPTS.DAT: " + file_error();
    return false;
  }
  runtime::clear(RCP::FILE);
  RCP::DATE.set_scaled(t.key.date);
  RCP::TYPE.set_scaled(t.key.type);
  RCP::ACCOUNT.set_scaled(t.key.account);
  RCP::REFERENCE.set_scaled(t.key.reference);
  RCP::SERIAL.set_scaled(serial + 1);
  RCP::SIZE.set_scaled(static_cast<int64_t>(file.bytes.size()));
  RCP::ADDED.set_scaled(today());
  RCP::AMOUNT.set_scaled(t.amount);
  RCP::CONTENT = file.content;
  RCP::NAME = name;
  runtime::add(RCP::FILE);
  if (runtime::errorcode() != 0) {
    *failure = "RECEIPTS.DAT: " + file_error();
    return false;
  }
  *note = "attached to " + transaction_text(t);
  if (name != file.name) *note += " as " + name;
  *note += ", " + bytes_text(static_cast<int64_t>(file.bytes.size()));
  if (kept_before) *note += " (the same bytes are kept already: stored once)";
  return true;
}

std::string ReceiptsWriting::commit() {
  runtime::commit_bulk(RCP::FILE);
  if (runtime::errorcode() != 0) return "RECEIPTS.DAT: " + file_error();
  return "";
}

void ReceiptsWriting::rollback() {
  if (runtime::in_bulk(RCP::FILE)) runtime::rollback_bulk(RCP::FILE);
}

}  // namespace tool
