// The list of the sets of books and the changes between them. COMPANY.DAT is opened once in
// the home directory, by its path, and kept open; the books are closed and opened again in the
// chosen directory through data::open_books, the routine start-up uses. The process's working
// directory never moves: a set of books is a location handed to the opening routine.
#include "maint/companies.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "data/books.h"
#include "data/companies.h"
#include "data/rules.h"
#include "model/cp437.h"
#include "runtime/core/program.h"
#include "runtime/files/keyed_file.h"
#include "runtime/pg/pg_uri.h"

namespace maint {
namespace fs = std::filesystem;

namespace {

std::string& home() {
  static std::string* dir = new std::string;
  return *dir;
}

std::string trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// The file, the code and its text and what exactly went wrong ("cannot open COMPANY.DAT: error
// 80 INVALID DATA FILE; ..."), as the books' own failures read.
std::string failure(const char* verb) {
  std::string why = std::string("cannot ") + verb + " " + CMP::FILE.file_name() + ": error " +
                    std::to_string(runtime::errorcode()) + " " + runtime::error();
  const std::string detail = runtime::last_error_detail();
  if (!detail.empty()) why += "; " + detail;
  return why;
}

// A new list holds the books of the home directory, under the directory's own name.
std::string add_home_entry() {
  runtime::clear(CMP::FILE);
  CMP::CODE.set_scaled(1);
  // The list holds screen characters; a home the screen cannot write is listed as ".".
  const std::string dir = data::exact_cp437(home()).value_or(".");
  const std::string name = model::cp437_plain(fs::path(home()).filename().string());
  CMP::NAME = name.empty() ? dir : name;
  CMP::DIRECTORY = dir.size() <= static_cast<size_t>(CMP::DIRECTORY.width()) ? dir : ".";
  runtime::add(CMP::FILE);
  return runtime::errorcode() == 0 ? "" : failure("add to");
}

// Opens or creates the list in the home directory.
std::string open_at_home() {
  CMP::FILE.set_location(runtime::BooksLocation::directory(home_directory()));
  runtime::open(CMP::FILE);
  if (runtime::errorcode() == 0) return "";
  if (runtime::errorcode() != runtime::kFileNotFound) return failure("open");
  runtime::create(CMP::FILE);
  if (runtime::errorcode() != 0) return failure("create");
  std::string why = add_home_entry();
  if (!why.empty()) runtime::close(CMP::FILE);
  return why;
}

}  // namespace

const std::string& home_directory() {
  if (home().empty()) {
    std::error_code ec;
    home() = fs::current_path(ec).string();
  }
  return home();
}

std::string open_company_list() {
  if (CMP::FILE.is_open()) return "";
  return open_at_home();
}

std::string resolve_directory(std::string_view written) {
  const std::string text = model::to_utf8(trimmed(written));
  if (text.empty()) return "";
  if (runtime::pg::is_uri(text)) return text;
  fs::path p(text);
  if (p.is_relative()) p = fs::path(home_directory()) / p;
  std::string out = p.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

DirectoryCheck check_directory(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {DirectoryCheck::kMissing, "DIRECTORY DOES NOT EXIST", ""};
    return {DirectoryCheck::kUnusable, "DIRECTORY CANNOT BE ENTERED", std::strerror(errno)};
  }
  if (!S_ISDIR(st.st_mode)) {
    return {DirectoryCheck::kUnusable, "NOT A DIRECTORY", std::strerror(ENOTDIR)};
  }
  if (::access(path.c_str(), R_OK | W_OK | X_OK) != 0) {
    return {DirectoryCheck::kUnusable, "DIRECTORY CANNOT BE ENTERED", std::strerror(errno)};
  }
  return {};
}

std::string make_directory(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return ec ? ec.message() : "";
}

std::string open_books_directory() { return data::books_location().resolved().text(); }

bool is_open_books_directory(const std::string& path) {
  if (runtime::pg::is_uri(path)) {
    return data::books_location().is_server() && data::books_location().text() == path;
  }
  std::error_code ec;
  return fs::equivalent(path, open_books_directory(), ec) && !ec;
}

bool find_open_books_entry() {
  runtime::set(CMP::CODE_KEY);
  while (!runtime::eof(CMP::FILE)) {
    runtime::next(CMP::FILE);
    if (runtime::errorcode() != 0) break;
    if (is_open_books_directory(resolve_directory(CMP::DIRECTORY.str()))) return true;
  }
  runtime::clear(CMP::FILE);
  return false;
}

namespace {

// The location of books a directory or URI names, checked before the books open now are closed:
// "" with *location, or why it cannot be used.
std::string usable_location(const std::string& directory, runtime::BooksLocation* location) {
  if (runtime::pg::is_uri(directory)) {
    std::string why;
    if (!runtime::BooksLocation::parse(directory, location, &why)) {
      return runtime::pg::masked(directory) + ": " + why;
    }
    return data::reach_books(*location);
  }
  const DirectoryCheck check = check_directory(directory);
  if (check.state != DirectoryCheck::kUsable) {
    return directory + ": " + check.message + (check.cause.empty() ? "" : " (" + check.cause + ")");
  }
  *location = runtime::BooksLocation::directory(directory);
  return "";
}

}  // namespace

std::string switch_books(const std::string& directory) {
  const runtime::BooksLocation before = data::books_location();
  runtime::BooksLocation location;
  if (std::string why = usable_location(directory, &location); !why.empty()) return why;
  data::close_books();
  const std::string why = data::open_books(location);
  if (why.empty()) return "";
  const std::string again = data::open_books(before);
  if (!again.empty()) runtime::end_program(1, why + "; and the books open before: " + again);
  return why;
}

void reset_company_state() {
  runtime::close(CMP::FILE);
  runtime::clear(CMP::FILE);
  home().clear();
}

}  // namespace maint
