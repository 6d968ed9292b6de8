// expense-tool receipt add and receipt get: the transaction named by its key (the reference may
// be left out when the date, type and account name one transaction), then its receipts
// attached from files or written out into a directory. An add reads and checks every file
// before it writes anything, and attaches all of them in one bulk work or none; a get writes
// each receipt under its own name, never over a file that is there, and only bytes that are
// still those their hash names.
#include "data/receipts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include "data/books_files.h"
#include "runtime/files/kept_contents.h"
#include "tool/books/books.h"
#include "tool/books/internal/receipt_work.h"
#include "tool/common/data_files.h"
#include "tool/common/values.h"

namespace tool {
namespace {

// "2026-12-04 type 2 account 100".
std::string day_text(const ReceiptRequest& r) {
  return iso_date(r.date) + " type " + std::to_string(r.type) + " account " +
         std::to_string(r.account);
}

bool same_day_type_account(const data::TransactionKey& key, const ReceiptRequest& r) {
  return key.date == r.date && key.type == r.type && key.account == r.account;
}

// The key the request names, among the transactions (and, with receipts_too, the receipts) of
// its date, type and account: "" with it in *key, else why none or several.
std::string resolve_key(const ReceiptRequest& r, TransactionFinder& finder, bool receipts_too,
                        data::TransactionKey* key) {
  if (r.reference) {
    *key = {r.date, r.type, r.account, *r.reference};
    return "";
  }
  std::set<int64_t> references;
  std::string why;
  if (!finder.each_dated(
          r.date, r.date,
          [&](const FoundTransaction& t) {
            if (same_day_type_account(t.key, r)) references.insert(t.key.reference);
          },
          &why)) {
    return why;
  }
  if (receipts_too && references.empty() && RCP::FILE.is_open()) {
    runtime::clear(RCP::FILE);
    RCP::DATE.set_scaled(r.date);
    RCP::TYPE.set_scaled(r.type);
    RCP::ACCOUNT.set_scaled(r.account);
    RCP::REFERENCE.set_scaled(-99999);
    runtime::set(RCP::RECEIPT_KEY, RCP::RECEIPT_KEY);
    for (runtime::next(RCP::FILE); runtime::errorcode() == 0; runtime::next(RCP::FILE)) {
      const data::Receipt receipt = data::receipt_in_buffer();
      if (receipt.key.date != r.date || receipt.key.type != r.type ||
          receipt.key.account != r.account) {
        break;
      }
      references.insert(receipt.key.reference);
    }
  }
  if (references.empty()) {
    return "no transaction dated " + iso_date(r.date) + " of type " + std::to_string(r.type) +
           " and account " + std::to_string(r.account) + " in the books or the archive";
  }
  if (references.size() > 1) {
    std::string list;
    for (int64_t ref : references) list += (list.empty() ? "" : ", ") + std::to_string(ref);
    return std::to_string(references.size()) + " transactions of " + day_text(r) + " (references " +
           list + "): name one with --reference N";
  }
  *key = {r.date, r.type, r.account, *references.begin()};
  return "";
}

int refuse(Io io, const std::string& why) {
  std::fprintf(io.err, "expense-tool: receipt: %s\n", why.c_str());
  return 1;
}

// Writes the bytes into a new file at path, never over one that is there. "" or why not.
std::string write_new_file(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    return errno == EEXIST ? "is there already: nothing was written over it"
                           : std::string("cannot be made (") + std::strerror(errno) + ")";
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = errno;
      ::close(fd);
      ::unlink(path.c_str());
      return std::string("cannot be written (") + std::strerror(err) + ")";
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int err = errno;
    ::unlink(path.c_str());
    return std::string("cannot be written (") + std::strerror(err) + ")";
  }
  return "";
}

// Makes the directory when it is missing (its parent must be there). "" or why not.
std::string directory_for(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? "" : std::strerror(ENOTDIR);
  if (errno != ENOENT || ::mkdir(dir.c_str(), 0777) != 0) return std::strerror(errno);
  return "";
}

}  // namespace

int add_receipts(const ReceiptRequest& r, Io io) {
  // Every file is read and checked first: nothing is attached unless all of them can be.
  std::vector<ReceiptFile> files(r.paths.size());
  bool readable = true;
  for (size_t i = 0; i < r.paths.size(); ++i) {
    if (std::string why = read_receipt_file(r.paths[i], &files[i]); !why.empty()) {
      std::fprintf(io.err, "expense-tool: receipt: %s: %s\n", r.paths[i].c_str(), why.c_str());
      readable = false;
    }
  }
  if (!readable) return refuse(io, "nothing attached");
  TransactionFinder finder;
  if (std::string why = finder.open(); !why.empty()) return refuse(io, why);
  data::TransactionKey key;
  if (std::string why = resolve_key(r, finder, false, &key); !why.empty()) {
    return refuse(io, why + "; nothing attached");
  }
  std::optional<FoundTransaction> found;
  std::string why;
  if (!finder.find(key, &found, &why)) return refuse(io, why);
  if (!found) {
    return refuse(
        io, "no transaction " + key_text(key) + " in the books or the archive; nothing attached");
  }
  ReceiptsWriting writing;
  if (std::string failed = writing.begin(); !failed.empty()) {
    return refuse(io, failed + "; nothing attached");
  }
  std::vector<std::string> notes;
  for (const ReceiptFile& file : files) {
    std::string note;
    if (!writing.attach(*found, file, &note, &why)) return refuse(io, why + "; nothing attached");
    notes.push_back(file.path + ": " + note);
  }
  if (std::string failed = writing.commit(); !failed.empty()) {
    return refuse(io, failed + "; nothing attached");
  }
  for (const std::string& note : notes) std::fprintf(io.out, "%s\n", note.c_str());
  return 0;
}

int get_receipts(const ReceiptRequest& r, Io io) {
  TransactionFinder finder;
  if (std::string why = finder.open(); !why.empty()) return refuse(io, why);
  data::place_receipts();
  if (runtime::file_exists(RCP::FILE)) {
    std::string error;
    if (!open_file(RCP::FILE, Access::kRead, false, nullptr, &error)) return refuse(io, error);
  }
  struct Closer {
    ~Closer() { runtime::close(RCP::FILE); }
  } const closer;
  data::TransactionKey key;
  if (std::string why = resolve_key(r, finder, true, &key); !why.empty()) return refuse(io, why);
  std::vector<data::Receipt> receipts;
  if (!data::receipts_of(key, &receipts)) return refuse(io, "RECEIPTS.DAT: " + file_error());
  std::vector<const data::Receipt*> wanted;
  for (const data::Receipt& receipt : receipts) {
    bool named = r.paths.empty();
    for (const std::string& name : r.paths) named = named || name == receipt.name;
    if (named) wanted.push_back(&receipt);
  }
  for (const std::string& name : r.paths) {
    bool held = false;
    for (const data::Receipt& receipt : receipts) held = held || receipt.name == name;
    if (!held) return refuse(io, key_text(key) + " holds no receipt named " + name);
  }
  if (wanted.empty()) return refuse(io, key_text(key) + " holds no receipt");
  if (std::string why = directory_for(r.directory); !why.empty()) {
    return refuse(io, r.directory + ": " + why);
  }
  int status = 0;
  std::string bytes;
  for (const data::Receipt* receipt : wanted) {
    // The name comes from the file: it must still be a name, never a way out of the directory.
    if (std::string why = data::receipt_name_problem(receipt->name); !why.empty()) {
      std::fprintf(io.err, "expense-tool: receipt: RECEIPTS.DAT: receipt %lld of %s: %s\n",
                   static_cast<long long>(receipt->serial), key_text(key).c_str(), why.c_str());
      status = 1;
      continue;
    }
    const std::string path = r.directory + "/" + receipt->name;
    // A receipt named as one of the books' files (MOVES.DAT before any purge) would take its
    // place beside them.
    if (std::string why = data::refuse_books_file(path); !why.empty()) {
      std::fprintf(io.err, "expense-tool: receipt: %s: %s; not written\n", path.c_str(),
                   why.c_str());
      status = 1;
      continue;
    }
    if (!data::receipt_bytes(*receipt, &bytes)) {
      std::fprintf(io.err, "expense-tool: receipt: %s: %s; not written\n", receipt->name.c_str(),
                   file_error().c_str());
      status = 1;
      continue;
    }
    if (std::string why = write_new_file(path, bytes); !why.empty()) {
      std::fprintf(io.err, "expense-tool: receipt: %s %s\n", path.c_str(), why.c_str());
      status = 1;
      continue;
    }
    std::fprintf(io.out, "%s: %s\n", path.c_str(),
                 bytes_text(static_cast<int64_t>(bytes.size())).c_str());
  }
  return status;
}

int receipt_command(const ReceiptRequest& request, Io io) {
  switch (request.action) {
    case ReceiptAction::kAdd:
      return add_receipts(request, io);
    case ReceiptAction::kGet:
      return get_receipts(request, io);
    case ReceiptAction::kList:
      return list_receipts(request, io);
    case ReceiptAction::kInbox:
      return inbox_receipts(request, io);
    case ReceiptAction::kPrune:
      return prune_receipts(request, io);
  }
  return 1;
}

}  // namespace tool
