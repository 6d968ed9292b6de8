// Opening the files beside the books for reading while the program shows them.
#include "data/beside_books.h"

#include <chrono>
#include <map>

#include "data/cleared.h"
#include "data/receipts.h"
#include "data/records.h"
#include "data/tax_lines.h"

namespace data {
namespace {

// How long a file found missing is taken for missing before it is looked for again.
constexpr auto kLookAgain = std::chrono::seconds(3);

using Clock = std::chrono::steady_clock;

std::map<const runtime::KeyedFile*, Clock::time_point>& missing_since() {
  static auto* missing = new std::map<const runtime::KeyedFile*, Clock::time_point>;
  return *missing;
}

}  // namespace

bool read_beside_books(runtime::KeyedFile& file) {
  if (file.is_open()) return true;
  const auto it = missing_since().find(&file);
  if (it != missing_since().end() && Clock::now() - it->second < kLookAgain) return false;
  const int code = runtime::errorcode();
  const std::string detail = runtime::last_error_detail();
  file.set_location(TRA::FILE.location());
  bool open = false;
  if (runtime::file_exists(file)) {
    runtime::open_read_only(file);
    open = runtime::errorcode() == 0;
  }
  if (open) {
    missing_since().erase(&file);
  } else {
    missing_since()[&file] = Clock::now();
  }
  runtime::set_error(code, detail);
  return open;
}

void close_beside_books() {
  for (runtime::KeyedFile* file : {&RCP::FILE, &CLR::FILE, &TAX::FILE}) runtime::close(*file);
  missing_since().clear();
}

}  // namespace data
