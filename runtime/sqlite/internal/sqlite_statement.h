// A prepared SQLite statement owned by the code that prepared it: finalized when it goes, on
// every way out. The storage of the keyed files prepares every statement through it, those it
// keeps for the life of a connection and those it needs for one piece of work alike. Internal to
// the keyed file services.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace runtime::internal {

class Statement {
 public:
  // How long the statement lives: for one piece of work, or as long as the connection (SQLite
  // then keeps it out of its look-aside memory).
  enum class Life { kOnce, kKept };

  // No statement (ok() is false and prepare_rc() SQLITE_MISUSE).
  Statement() = default;
  // Prepares sql on the connection; ok() tells whether that worked (prepare_rc() gives the
  // code, sqlite3_errmsg the words).
  Statement(sqlite3* db, const std::string& sql, Life life = Life::kOnce);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  int prepare_rc() const { return rc_; }
  sqlite3_stmt* get() const { return stmt_; }

  // One step: SQLITE_ROW, SQLITE_DONE or a failure.
  int step() { return sqlite3_step(stmt_); }
  // Ends the current run, so that no read stays open; the bindings stay.
  void reset() { sqlite3_reset(stmt_); }
  void bind(int index, int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  // Binds text that the statement copies.
  void bind_text(int index, const std::string& value);
  // Binds bytes that the statement does not copy: they must stay until the step is done.
  void bind_blob(int index, const void* data, int size) {
    sqlite3_bind_blob(stmt_, index, data, size, SQLITE_STATIC);
  }
  int64_t column_int(int column) const { return sqlite3_column_int64(stmt_, column); }
  // A blob column: its bytes (nullptr for none) and their count.
  const void* column_blob(int column) const { return sqlite3_column_blob(stmt_, column); }
  int column_bytes(int column) const { return sqlite3_column_bytes(stmt_, column); }
  // A text column ("" for NULL).
  std::string column_text(int column) const;

  // Binds the numbers to ?1, ?2 ..., steps once, then resets and clears the bindings: the
  // step's code.
  int run(std::initializer_list<int64_t> numbers);
  // Steps a query of one integer and resets: SQLITE_ROW with *value, SQLITE_DONE (value
  // untouched) when there is no row or the value is NULL, else the failure.
  int number(int64_t* value);
  // Steps a query of one text and resets: SQLITE_ROW with *value ("" for NULL), SQLITE_DONE
  // (value untouched) when there is no row, else the failure.
  int text(std::string* value);

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_MISUSE;
};

// Resets a kept statement when the use of it ends, on every way out, so that no read of it
// stays open.
class ResetOnExit {
 public:
  explicit ResetOnExit(Statement& statement) : statement_(statement) {}
  ~ResetOnExit() { statement_.reset(); }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  Statement& statement_;
};

}  // namespace runtime::internal
