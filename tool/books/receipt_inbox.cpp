// expense-tool receipt inbox DIR: the files a scanner or a person left in a directory, each
// attached to its transaction by what its name says (receipt_names.h): the one transaction of
// that amount (spent or refunded) within three days of that date, in the books or the archive.
// A file whose name says no date or amount, that matches no transaction or several, or that
// cannot be a receipt, is listed with the reason and left where it is. Every match is attached
// in one bulk work, whole or not at all; only with --move, and only once that is durable, do the
// matched files leave the directory (a file already attached to its transaction leaves too, so
// that a run cut short between the two is finished by the next). Files whose names begin with a
// dot and everything that is no regular file are passed over.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "data/receipts.h"
#include "tool/books/books.h"
#include "tool/books/internal/receipt_names.h"
#include "tool/books/internal/receipt_work.h"
#include "tool/common/values.h"

namespace tool {
namespace {

// How far the date of a transaction may lie from the date in a file's name.
constexpr int64_t kDaysApart = 3;

int failed(Io io, const std::string& why) {
  std::fprintf(io.err, "expense-tool: receipt inbox: %s\n", why.c_str());
  return 1;
}

// The names in the directory that may be receipts, sorted. "" or why it cannot be read.
std::string names_in(const std::string& dir, std::vector<std::string>* names) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return dir + ": " + std::strerror(errno);
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    struct stat st {};
    const std::string path = dir + "/" + e->d_name;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names->push_back(e->d_name);
  }
  const int err = errno;
  ::closedir(d);
  if (err != 0) return dir + ": " + std::strerror(err);
  std::sort(names->begin(), names->end());
  return "";
}

// A file of the inbox on its way: where it is, what became of it, and whether it leaves.
struct InboxFile {
  std::string path;
  std::string line;
  bool leaves = false;
};

// What attaching the file would do, in a dry run.
std::string would_attach(const FoundTransaction& t, const ReceiptFile& file) {
  std::vector<data::Receipt> held;
  if (data::receipts_of(t.key, &held)) {
    for (const data::Receipt& receipt : held) {
      if (receipt.content == file.content) {
        return "already attached to " + transaction_text(t) + " as " + receipt.name;
      }
    }
  }
  return "would be attached to " + transaction_text(t);
}

}  // namespace

int inbox_receipts(const ReceiptRequest& r, Io io) {
  std::vector<std::string> names;
  if (std::string why = names_in(r.directory, &names); !why.empty()) return failed(io, why);
  TransactionFinder finder;
  if (std::string why = finder.open(); !why.empty()) return failed(io, why);
  // RECEIPTS.DAT is held for writing from the first match on (never in a dry run).
  ReceiptsWriting writing;
  bool writing_begun = false;

  std::vector<InboxFile> files;
  int64_t attached = 0;
  int64_t left = 0;
  for (const std::string& name : names) {
    InboxFile f{r.directory + "/" + name, "", false};
    auto leave = [&](const std::string& why) {
      f.line = f.path + ": " + why + "; left where it is";
      ++left;
    };
    const NameReading reading = read_receipt_name(name);
    if (!reading.why.empty()) {
      leave(reading.why);
      files.push_back(std::move(f));
      continue;
    }
    std::vector<FoundTransaction> matches;
    std::string why;
    if (!finder.each_dated(
            reading.day - kDaysApart, reading.day + kDaysApart,
            [&](const FoundTransaction& t) {
              if (t.amount == reading.cents || t.amount == -reading.cents) matches.push_back(t);
            },
            &why)) {
      return failed(io, why + "; nothing attached");
    }
    const std::string what =
        format_cents(reading.cents) + " within three days of " + iso_date(reading.day);
    if (matches.empty()) {
      leave("no transaction of " + what);
    } else if (matches.size() > 1) {
      std::string list;
      for (const FoundTransaction& t : matches) list += "; " + transaction_text(t);
      leave(std::to_string(matches.size()) + " transactions of " + what + list);
    } else {
      ReceiptFile file;
      if (std::string unreadable = read_receipt_file(f.path, &file); !unreadable.empty()) {
        leave(unreadable);
      } else if (r.dry_run) {
        f.line = f.path + ": " + would_attach(matches[0], file);
        ++attached;
      } else {
        if (!writing_begun) {
          if (std::string begun = writing.begin(); !begun.empty()) {
            return failed(io, begun + "; nothing attached");
          }
          writing_begun = true;
        }
        std::string note;
        if (!writing.attach(matches[0], file, &note, &why)) {
          return failed(io, why + "; nothing attached");
        }
        f.line = f.path + ": " + note;
        f.leaves = r.move;
        ++attached;
      }
    }
    files.push_back(std::move(f));
  }

  if (r.dry_run) {
    for (const InboxFile& f : files) std::fprintf(io.out, "%s\n", f.line.c_str());
    std::fprintf(io.out, "dry run: %lld would be attached, %lld left; nothing was changed\n",
                 static_cast<long long>(attached), static_cast<long long>(left));
    return 0;
  }
  if (writing_begun) {
    if (std::string why = writing.commit(); !why.empty()) {
      return failed(io, why + "; nothing attached");
    }
  }
  int status = 0;
  for (InboxFile& f : files) {
    if (f.leaves) {
      if (::unlink(f.path.c_str()) == 0) {
        f.line += "; moved into the books";
      } else {
        f.line += std::string("; it could not be removed (") + std::strerror(errno) + ")";
        status = 1;
      }
    }
    std::fprintf(io.out, "%s\n", f.line.c_str());
  }
  std::fprintf(io.out, "%lld attached, %lld left\n", static_cast<long long>(attached),
               static_cast<long long>(left));
  return status;
}

}  // namespace tool
