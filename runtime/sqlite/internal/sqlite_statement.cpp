// Preparing, stepping and finalizing the statements of the keyed file storage.
#include "runtime/sqlite/internal/sqlite_statement.h"

#include <utility>

namespace runtime::internal {

// Wraps the SQLite statement calls so that a handle has one owner and failures come back as result
// codes. A caller prepares, checks ok(), binds from ?1, steps, and reads the columns before the
// reset. The helpers run, number and text take one step and leave the statement reset, ready for
// its next use.
Statement::Statement(sqlite3* db, const std::string& sql, Life life) {
  rc_ = sqlite3_prepare_v3(db, sql.c_str(), -1, life == Life::kKept ? SQLITE_PREPARE_PERSISTENT : 0,
                           &stmt_, nullptr);
  if (rc_ != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  } else if (stmt_ == nullptr) {
    rc_ = SQLITE_MISUSE;  // no statement in the text
  }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), rc_(std::exchange(other.rc_, SQLITE_MISUSE)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The handle held so far must go first, or overwriting it would leak the statement.
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    rc_ = std::exchange(other.rc_, SQLITE_MISUSE);
  }
  return *this;
}

void Statement::bind_text(int index, const std::string& value) {
  sqlite3_bind_text(stmt_, index, value.c_str(), -1, SQLITE_TRANSIENT);
}

std::string Statement::column_text(int column) const {
  const unsigned char* t = sqlite3_column_text(stmt_, column);
  return t != nullptr ? reinterpret_cast<const char*>(t) : "";
}

int Statement::run(std::initializer_list<int64_t> numbers) {
  int i = 1;
  for (int64_t n : numbers) bind(i++, n);
  const int rc = step();
  reset();
  // A reset keeps the bindings; once cleared, a parameter left unbound next time is NULL, not an
  // old number.
  sqlite3_clear_bindings(stmt_);
  return rc;
}

int Statement::number(int64_t* value) {
  ResetOnExit reset(*this);
  int rc = step();
  if (rc != SQLITE_ROW) return rc;
  // A max() over an empty table gives one row holding NULL, which column_int would read as 0.
  if (sqlite3_column_type(stmt_, 0) == SQLITE_NULL) return SQLITE_DONE;
  *value = column_int(0);
  return SQLITE_ROW;
}

int Statement::text(std::string* value) {
  ResetOnExit reset(*this);
  int rc = step();
  if (rc == SQLITE_ROW) *value = column_text(0);
  return rc;
}

}  // namespace runtime::internal
