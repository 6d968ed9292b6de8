// Checking the books: the three files are opened for reading only and read whole. Each file's
// storage is verified by the keyed file services (structure, record lengths, packed numbers,
// keys in order and unique); on top of that every record is held to the rules the forms keep
// (a type code 1 ... 9, a transaction dated). Codes of deleted accounts and types in
// transactions are no damage: the program allows them. Nor is a transaction dated outside the
// books' date window (data/date_window.h): the window may have been changed since it was
// written, which changes no record, so it is listed as a warning and the books stay sound. A
// date that is no day at all (0, or outside 1801 ... 2099) is damage, and so is a kept window
// that cannot be read.
#include "data/date_window.h"
#include "data/dates.h"
#include "data/records.h"
#include "data/rules.h"
#include "runtime/packed.h"
#include "tool/books.h"
#include "tool/commands.h"
#include "tool/progress.h"
#include "tool/values.h"

namespace tool {
namespace {

struct FileCheck {
  runtime::KeyedFile* file;
  runtime::RecordCheck rules;  // the rules of the forms, given the record bytes
};

int64_t decimal_at(const uint8_t* record, const runtime::DecimalField& field) {
  return runtime::unpack_decimal(record + field.offset(), field.digits());
}

// What is wrong with a stored transaction date as damage: "" for a day of 1801 ... 2099.
std::string stored_date_problem(int64_t day) {
  if (day == 0) return "no date";
  if (day < data::first_day_number() || day > data::last_day_number()) {
    return "date " + std::to_string(day) + " is no day of 1801 ... 2099";
  }
  return "";
}

// A transaction dated outside the window in force: "dated 2026-12-22, outside ...".
std::string outside_window(int64_t day) {
  const data::DateWindow& w = data::date_window();
  if (w.contains(day)) return "";
  return "dated " + iso_date(day) + ", outside the date window " + w.text() + " (" +
         w.range_text() + ")";
}

}  // namespace

int check_books(Io io) {
  int64_t problems = 0;
  int64_t warnings = 0;
  auto report = [&](const runtime::KeyedFile& file, const std::string& line) {
    ++problems;
    std::fprintf(io.out, "%s: %s\n", file.file_name().c_str(), line.c_str());
  };
  FileCheck checks[] = {
      {&ACC::FILE, {}},
      {&TYP::FILE,
       [&](int64_t recno, const uint8_t* r) {
         std::string why = data::check_type_code(decimal_at(r, TYP::KEY));
         if (!why.empty()) report(TYP::FILE, "record " + std::to_string(recno) + ": " + why);
       }},
      {&TRA::FILE,
       [&](int64_t recno, const uint8_t* r) {
         const int64_t day = decimal_at(r, TRA::DATE);
         std::string why = stored_date_problem(day);
         std::string type = data::check_type_code(decimal_at(r, TRA::TYPE));
         if (!type.empty()) why += (why.empty() ? "" : "; ") + type;
         const std::string record = "record " + std::to_string(recno) + ": ";
         if (!why.empty()) {
           report(TRA::FILE, record + why);
         } else if (const std::string outside = outside_window(day); !outside.empty()) {
           ++warnings;
           std::fprintf(io.out, "%s: %swarning: %s\n", TRA::FILE.file_name().c_str(),
                        record.c_str(), outside.c_str());
         }
       }},
  };
  for (FileCheck& c : checks) {
    std::string error;
    if (!open_file(*c.file, Access::kRead, false, nullptr, &error)) {
      ++problems;
      std::fprintf(io.out, "%s\n", error.c_str());
      continue;
    }
    if (c.file == &TRA::FILE) {
      // The window the dates are held to is the one the file keeps.
      data::DateWindow window;
      if (const std::string why = data::read_date_window(&window); !why.empty()) {
        ++problems;
        std::fprintf(io.out, "%s\n", why.c_str());
      }
      data::use_date_window(window);
    }
    Progress progress("check " + c.file->file_name(), runtime::records(*c.file));
    int64_t found = runtime::verify(
        *c.file, [&](const std::string& line) { report(*c.file, line); }, c.rules,
        [&](int64_t done, int64_t total) {
          progress.update(total > 0 ? done * runtime::records(*c.file) / total : 0);
        });
    progress.finish();
    if (found < 0) {
      ++problems;
      std::fprintf(io.out, "%s: cannot be read to its end: %s\n", c.file->file_name().c_str(),
                   file_error().c_str());
    }
    runtime::close(*c.file);
  }
  if (problems > 0) {
    std::fprintf(io.out, "%lld %s found: the books are damaged\n", static_cast<long long>(problems),
                 problems == 1 ? "problem" : "problems");
    return 1;
  }
  if (warnings > 0) {
    std::fprintf(io.out, "the books are sound; %lld %s dated outside the date window\n",
                 static_cast<long long>(warnings),
                 warnings == 1 ? "transaction is" : "transactions are");
    return 0;
  }
  std::fprintf(io.out, "the books are sound\n");
  return 0;
}

}  // namespace tool
