// The error code and text every file operation leaves, and the end of the program on a file
// failure that no procedure can handle.
#include <sqlite3.h>

#include "runtime/keyed_state.h"
#include "runtime/program.h"
#include "runtime/sqlite_errors.h"

namespace runtime {
namespace {

// Keeps one error code and one detail text for the whole process. Each succeed or fail overwrites
// both, so errorcode, error and last_error_detail tell only of the latest recorded result and must
// be read before another operation records its own. fatal records its failure the same way and
// then hands a fuller message to end_program.
struct ErrorState {
  int code = 0;
  std::string detail;
};

// Never destroyed: files closed from static destructors still record their result.
ErrorState& errors() {
  // Built on the first call, so code running in static constructors can record a result too.
  static auto* state = new ErrorState;
  return *state;
}

}  // namespace

namespace detail {

void succeed() {
  errors().code = 0;
  errors().detail.clear();
}

void fail(int code, std::string detail) {
  errors().code = code;
  errors().detail = std::move(detail);
}

int code_of_failure(int sqlite_rc) {
  // SQLite keeps the primary code in the low byte of an extended one: 267 (SQLITE_CORRUPT_VTAB) &
  // 0xFF is 11, SQLITE_CORRUPT. Whatever is neither damage nor a foreign file counts as a disk
  // error.
  int primary = sqlite_rc & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? kInvalidDataFile : kDiskError;
}

void fatal(const char* operation, KeyedFile& file, int sqlite_rc, const std::string& where) {
  int code = code_of_failure(sqlite_rc);
  std::unique_ptr<FileState>& state = Access::state(file);
  // A file without state has no store to ask, so the text then comes from the result code alone.
  std::string cause =
      state ? state->store->message(sqlite_rc) : sqlite_message(nullptr, sqlite_rc);
  // Recorded before end_program, so the code and detail are already set while the program ends.
  fail(code, file.path() + ": " + cause + (where.empty() ? "" : ", " + where));
  end_program(1, std::string(operation) + " " + file.file_name() + ": error " +
                     std::to_string(code) + " " + error_text(code) + " (" + cause + ")" +
                     (where.empty() ? "" : ", " + where));
}

}  // namespace detail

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
    case kDiskError: return "DISK ERROR";
    default: return "ERROR " + std::to_string(code);
  }
}

std::string last_error_detail() { return errors().detail; }

}  // namespace runtime
