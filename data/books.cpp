// Opening and closing the three data files of a set of books.
#include "data/books.h"

#include <array>
#include <functional>

#include "data/records.h"
#include "runtime/keyed_file.h"

namespace data {
namespace {

std::array<std::reference_wrapper<runtime::KeyedFile>, 3> books() {
  return {ACC::FILE, TYP::FILE, TRA::FILE};
}

// The operation, the file and the last error, with the runtime's detail when it has one.
std::string failure(const char* operation, const runtime::KeyedFile& file) {
  std::string why = std::string(operation) + " " + file.file_name() + ": error " +
                    std::to_string(runtime::errorcode()) + " " + runtime::error();
  const std::string detail = runtime::last_error_detail();
  if (!detail.empty()) why += " (" + detail + ")";
  return why;
}

}  // namespace

std::string open_books() {
  std::array<bool, 3> missing{};
  for (size_t i = 0; i < books().size(); ++i) {
    runtime::KeyedFile& file = books()[i];
    if (file.is_open()) continue;
    runtime::open(file);
    if (runtime::errorcode() == runtime::kFileNotFound) {
      missing[i] = true;
    } else if (runtime::errorcode() != 0) {
      std::string why = failure("OPEN", file) + "; the file was left as it is";
      close_books();
      return why;
    }
  }
  for (size_t i = 0; i < books().size(); ++i) {
    if (!missing[i]) continue;
    runtime::KeyedFile& file = books()[i];
    runtime::create(file);
    if (runtime::errorcode() != 0) {
      std::string why = failure("CREATE", file);
      close_books();
      return why;
    }
  }
  return "";
}

void close_books() {
  for (runtime::KeyedFile& file : books()) {
    runtime::close(file);
    runtime::clear(file);
  }
}

}  // namespace data
