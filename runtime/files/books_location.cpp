// Naming a books location and the files in it, and reading one as a user writes it.
#include "runtime/files/books_location.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "runtime/pg/pg_uri.h"

namespace runtime {
namespace fs = std::filesystem;

BooksLocation BooksLocation::directory(std::string path) {
  return BooksLocation(Kind::kDirectory, std::move(path));
}

bool BooksLocation::parse(const std::string& text, BooksLocation* location, std::string* why) {
  if (!pg::is_uri(text)) {
    *location = directory(text);
    return true;
  }
  const std::string problem = pg::uri_problem(text);
  if (!problem.empty()) {
    *why = problem;
    return false;
  }
  *location = BooksLocation(Kind::kServer, text);
  return true;
}

BooksLocation BooksLocation::resolved() const {
  if (text_.empty() || kind_ == Kind::kServer) return *this;
  std::error_code ec;
  // The name the system gives a directory it is in: the path a file opened there is shown by.
  const fs::path real = fs::canonical(text_, ec);
  if (!ec) return directory(real.string());
  const fs::path spelled = fs::absolute(text_, ec);
  if (ec) return *this;
  std::string normal = spelled.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return directory(std::move(normal));
}

std::string BooksLocation::path_of(const std::string& file_name) const {
  if (kind_ == Kind::kServer) return "";
  if (!file_name.empty() && file_name[0] == '/') return file_name;
  const BooksLocation where = resolved();
  if (where.text_.empty() || where.text_[0] != '/') return "";
  return where.text_ + "/" + file_name;
}

}  // namespace runtime
