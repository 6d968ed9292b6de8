// The error code and text every file operation leaves, and the end of the program on a file
// failure that no procedure can handle.
#include "runtime/core/program.h"
#include "runtime/files/internal/keyed_state.h"

namespace runtime {
namespace {

// Holds the latest result of the file operations, one code and one detail text shared by the whole
// process, and turns the store's Status values into the codes callers see. succeed and fail
// overwrite both fields, so a result must be read before another operation records its own.
// store_failed records a failure and returns, while fatal records it and then ends the program
// through end_program.
struct ErrorState {
  int code = 0;
  std::string detail;
};

// Never destroyed: files closed from static destructors still record their result.
ErrorState& errors() {
  static auto* state = new ErrorState;
  return *state;
}

}  // namespace

namespace internal {

void succeed() {
  errors().code = 0;
  errors().detail.clear();
}

void fail(int code, std::string detail) {
  errors().code = code;
  errors().detail = std::move(detail);
}

// kNotFound gives 0 because a lookup that finds nothing is no storage failure; the reading
// routines record their own code for it, such as kRecordNotFound in get.
int code_of(Status status) {
  switch (status) {
    case Status::kOk:
    case Status::kNotFound:
      return 0;
    case Status::kDuplicate:
      return kDuplicateKey;
    case Status::kGone:
      return kRecordNotAvailable;
    case Status::kChanged:
      return kRecordChanged;
    case Status::kBusy:
      return kFileInUse;
    case Status::kDenied:
      return kAccessDenied;
    case Status::kDamaged:
      return kInvalidDataFile;
    case Status::kLost:
    case Status::kFailed:
      return kDiskError;
    case Status::kBadName:
      return kInvalidFilename;
    case Status::kOtherLayout:
      return kLayoutDiffers;
  }
  // Reached only by a value that matches no case, which then counts as a failure rather than as
  // success.
  return kDiskError;
}

std::string store_cause(const FileState& s) {
  const std::string& told = s.store->message();
  const std::string named = s.store->where() + ": ";
  // Callers put the path in front themselves, so a leading location is cut off: with where()
  // "/d/A", "/d/A: no space" becomes "no space". A message that starts otherwise stays whole.
  return told.compare(0, named.size(), named) == 0 ? told.substr(named.size()) : told;
}

void store_failed(const FileState& s, Status status) {
  fail(code_of(status), s.path + ": " + store_cause(s));
}

void fatal(const char* operation, KeyedFile& file, Status status, const std::string& where) {
  int code = code_of(status);
  // kOk and kNotFound map to 0, which would read as no error in a message that ends the program.
  if (code == 0) code = kDiskError;
  std::unique_ptr<FileState>& state = Access::state(file);
  // The state is null for a file that is not open, and store_cause would dereference it.
  std::string cause = state ? store_cause(*state) : std::string("the file is not open");
  fail(code, file.path() + ": " + cause + (where.empty() ? "" : ", " + where));
  end_program(1, std::string(operation) + " " + file.file_name() + ": error " +
                     std::to_string(code) + " " + error_text(code) + " (" + cause + ")" +
                     (where.empty() ? "" : ", " + where));
}

}  // namespace internal

int file_code(store::Status status) {
  // Asked about a file as a whole, kNotFound means the file is missing, so it needs a code here
  // where code_of gives 0.
  return status == store::Status::kNotFound ? kFileNotFound : internal::code_of(status);
}

int errorcode() { return errors().code; }

std::string error() { return error_text(errors().code); }

std::string error_text(int code) {
  switch (code) {
    case 0: return "";
    case kFileNotFound: return "FILE NOT FOUND";
    case kAccessDenied: return "ACCESS DENIED";
    case kRecordNotAvailable: return "RECORD NOT AVAILABLE";
    case kRecordNotFound: return "RECORD NOT FOUND";
    case kDuplicateKey: return "CREATES DUPLICATE KEY";
    case kInvalidFilename: return "INVALID FILENAME";
    case kFileAlreadyOpen: return "FILE ALREADY OPEN";
    case kNoCreateAttribute: return "NO CREATE ATTRIBUTE";
    case kInvalidDataFile: return "INVALID DATA FILE";
    case kLayoutDiffers: return "FILE LAYOUT DIFFERS";
    case kRecordChanged: return "RECORD CHANGED BY ANOTHER USER";
    case kFileInUse: return "FILE IN USE BY ANOTHER PROGRAM";
    case kDiskError: return "DISK ERROR";
    default: return "ERROR " + std::to_string(code);
  }
}

std::string last_error_detail() { return errors().detail; }

}  // namespace runtime
