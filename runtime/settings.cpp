// Settings in the metadata table of a keyed file's database: one row per setting, its name
// prefixed "setting:" so that it can never meet the rows of the layout (record_length, layout).
// Every statement is parameterised; a write is BEGIN IMMEDIATE ... COMMIT on the file's own
// connection.
#include "runtime/settings.h"

#include <sqlite3.h>

#include "runtime/keyed_state.h"

namespace runtime {
namespace {

using detail::fail;
using detail::FileState;
using detail::succeed;

std::string row_name(const std::string& name) { return "setting:" + name; }

// Leaves the error of a failed statement on the file.
void failed(const FileState& s, sqlite3* db, int rc) {
  fail(detail::code_of_failure(rc), s.path + ": " + sqlite3_errmsg(db));
}

// One statement with the row's name bound to ?1 and, when given, a value to ?2. The step's code
// (SQLITE_DONE or SQLITE_ROW on success); *value receives the first column of a row.
int run(sqlite3* db, const char* sql, const std::string& name, const std::string* bind_value,
        std::optional<std::string>* value) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  const std::string key = row_name(name);
  sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  if (bind_value != nullptr) sqlite3_bind_text(stmt, 2, bind_value->c_str(), -1, SQLITE_TRANSIENT);
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW && value != nullptr) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    *value = text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
  }
  sqlite3_finalize(stmt);
  return rc;
}

// The file's state when a write may go ahead; nullptr with the error left otherwise.
FileState* writable(KeyedFile& file) {
  FileState* s = detail::open_or_33(file);
  if (s == nullptr) return nullptr;
  if (s->read_only) {
    fail(kAccessDenied, s->path + ": opened for reading only");
    return nullptr;
  }
  if (s->bulk_depth > 0) {
    fail(kRecordNotAvailable, s->path + ": a setting is not written in the middle of bulk work");
    return nullptr;
  }
  return s;
}

// The statement in a transaction of its own: committed when it succeeds, else rolled back.
void write(KeyedFile& file, const char* sql, const std::string& name, const std::string* value) {
  FileState* s = writable(file);
  if (s == nullptr) return;
  sqlite3* db = file.database();
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    rc = run(db, sql, name, value, nullptr);
    if (rc == SQLITE_DONE) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  if (rc == SQLITE_OK) {
    succeed();
    return;
  }
  failed(*s, db, rc);
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace

std::optional<std::string> read_setting(KeyedFile& file, const std::string& name) {
  FileState* s = detail::open_or_33(file);
  if (s == nullptr) return std::nullopt;
  sqlite3* db = file.database();
  std::optional<std::string> value;
  const int rc = run(db, "SELECT value FROM meta WHERE name = ?1", name, nullptr, &value);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    failed(*s, db, rc);
    return std::nullopt;
  }
  succeed();
  return value;
}

void write_setting(KeyedFile& file, const std::string& name, const std::string& value) {
  write(file,
        "INSERT INTO meta(name, value) VALUES(?1, ?2)"
        " ON CONFLICT(name) DO UPDATE SET value = excluded.value",
        name, &value);
}

void remove_setting(KeyedFile& file, const std::string& name) {
  write(file, "DELETE FROM meta WHERE name = ?1", name, nullptr);
}

}  // namespace runtime
