// Whether a path names one of the books' own files (books_files.h).
#include "data/books_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "data/archive.h"
#include "data/cleared.h"
#include "data/companies.h"
#include "data/receipts.h"
#include "data/records.h"
#include "data/recur.h"
#include "data/statement_ids.h"
#include "data/tax_lines.h"

namespace data {
namespace {

// The log files SQLite keeps beside a data file, and the file itself ("").
constexpr const char* kSuffixes[] = {"", "-wal", "-shm", "-journal"};

struct BooksFile {
  std::string directory;  // absolute; "" where the books have no files (a server)
  std::string name;       // "TRANSACT.DAT-wal"
};

std::string directory_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every file of the books, each beside its data file.
std::vector<BooksFile> books_files(const runtime::BooksLocation& books) {
  std::vector<BooksFile> files;
  const std::string books_dir =
      books.is_server() ? "" : directory_of(books.path_of(TRA::FILE.file_name()));
  const runtime::KeyedFile* beside[] = {&ACC::FILE,    &TYP::FILE, &TRA::FILE, &archive_file(),
                                        &moves_file(), &STM::FILE, &RCP::FILE, &CLR::FILE,
                                        &TAX::FILE,    &REC::FILE};
  for (const runtime::KeyedFile* file : beside) {
    for (const char* suffix : kSuffixes) files.push_back({books_dir, file->file_name() + suffix});
  }
  // The list of the books lies in the directory the program starts in.
  const std::string home = directory_of(runtime::BooksLocation().path_of(CMP::FILE.file_name()));
  for (const char* suffix : kSuffixes) files.push_back({home, CMP::FILE.file_name() + suffix});
  return files;
}

// The file a path leads to, its links followed (a relative link counts from the link's own
// directory); the path itself when it is no link.
std::string through_links(const std::string& path) {
  std::string file = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(file.c_str(), target.data(), target.size());
    if (n <= 0) break;
    target.resize(static_cast<size_t>(n));
    const size_t slash = file.find_last_of('/');
    file = target[0] == '/' || slash == std::string::npos ? target
                                                          : file.substr(0, slash + 1) + target;
  }
  return file;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string books_file_at(const std::string& path, const runtime::BooksLocation& books) {
  if (path.empty()) return "";
  const std::string target = through_links(path);
  const std::vector<BooksFile> files = books_files(books);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    for (const BooksFile& f : files) {
      struct stat of {};
      if (!f.directory.empty() && ::stat((f.directory + "/" + f.name).c_str(), &of) == 0 &&
          same_file(st, of)) {
        return f.name;
      }
    }
    return "";
  }
  // Not there yet: the file it would become, by the directory it would be made in.
  struct stat dir {};
  if (::stat(directory_of(target).c_str(), &dir) != 0) return "";
  const std::string name = name_of(target);
  for (const BooksFile& f : files) {
    struct stat of {};
    if (!f.directory.empty() && f.name == name && ::stat(f.directory.c_str(), &of) == 0 &&
        same_file(dir, of)) {
      return f.name;
    }
  }
  return "";
}

std::string refuse_books_file(const std::string& path, const runtime::BooksLocation& books) {
  const std::string file = books_file_at(path, books);
  if (file.empty()) return "";
  return "it is the books' " + file + ", and writing there would destroy them";
}

}  // namespace data
