// Checking the books: the three files are opened for reading only and read whole. Each file's
// storage is verified by the keyed file services (structure, record lengths, packed numbers,
// keys in order and unique); on top of that every record is held to the rules the forms keep
// (a type code 1 ... 9, a transaction dated 1989 ... 1999). Codes of deleted accounts and types
// in transactions are no damage: the program allows them. Nor is a file the user may not read,
// or one that a crash left for the program to mend first: it is named, and the books are said
// not to be checked whole.
#include "data/records.h"
#include "data/rules.h"
#include "runtime/packed.h"
#include "tool/books.h"
#include "tool/commands.h"
#include "tool/progress.h"

namespace tool {
namespace {

struct FileCheck {
  runtime::KeyedFile* file;
  runtime::RecordCheck rules;  // the rules of the forms, given the record bytes
};

int64_t decimal_at(const uint8_t* record, const runtime::DecimalField& field) {
  return runtime::unpack_decimal(record + field.offset(), field.digits());
}

}  // namespace

int check_books(Io io) {
  int64_t problems = 0;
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
         std::string why = data::check_transaction_date(decimal_at(r, TRA::DATE));
         std::string type = data::check_type_code(decimal_at(r, TRA::TYPE));
         if (!type.empty()) why += (why.empty() ? "" : "; ") + type;
         if (!why.empty()) report(TRA::FILE, "record " + std::to_string(recno) + ": " + why);
       }},
  };
  int64_t unreadable = 0;  // files the user may not read (or that need the program first)
  for (FileCheck& c : checks) {
    std::string error;
    if (!open_file(*c.file, Access::kRead, false, nullptr, &error)) {
      ++(runtime::errorcode() == runtime::kAccessDenied ? unreadable : problems);
      std::fprintf(io.out, "%s\n", error.c_str());
      continue;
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
  if (unreadable > 0) {
    std::fprintf(io.out, "the books were not checked whole: %lld %s could not be read\n",
                 static_cast<long long>(unreadable), unreadable == 1 ? "file" : "files");
    return 1;
  }
  std::fprintf(io.out, "the books are sound\n");
  return 0;
}

}  // namespace tool
