// A connection to a PostgreSQL server through libpq, and the results of its statements.
//
// Values never enter the text of a statement: a statement names them $1, $2, ... and they travel
// beside it (Params), each statement text being prepared once per connection and kept, so that
// running it again sends only its values. Statements without values (BEGIN, COMMIT, the making
// of the program's own tables) run as they are. Results come in libpq's binary form by default
// (a bigint as 8 bytes, bytea as its bytes) or as text.
//
// Every failure is told with the server it happened on and libpq's or the server's reason; no
// message ever holds a password (the connection text is shown with it masked). A connection that
// is lost (the server went away, the network broke) answers broken() from then on.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace runtime::pg {

enum class Format { kText = 0, kBinary = 1 };

struct SentValues;

// The values of one statement, in the order of $1, $2, ...; each is sent in binary with its
// type, so the server never reads a value as part of the statement.
class Params {
 public:
  Params& add(int64_t value);                        // bigint
  Params& add_bytes(const void* data, size_t size);  // bytea
  Params& add_text(std::string_view text);           // text
  Params& add_null();                                // NULL (text)
  int size() const { return static_cast<int>(values_.size()); }

 private:
  friend class Connection;
  friend struct SentValues;
  struct Value {
    unsigned int type = 0;
    std::string bytes;
    bool null = false;
  };
  std::vector<Value> values_;
};

// The outcome of one statement: its rows, or the failure (SQLSTATE and the words).
class Result {
 public:
  Result() = default;
  // Takes over libpq's result (nullptr: the statement could not even be sent; `why` tells why).
  Result(pg_result* result, Format format, std::string why);
  Result(Result&&) noexcept;
  Result& operator=(Result&&) noexcept;
  ~Result();

  // The statement ran (a command done or rows returned).
  bool ok() const { return ok_; }
  int rows() const;
  int columns() const;
  bool is_null(int row, int column) const;
  // A bigint (also integer, smallint) column in either format.
  int64_t number(int row, int column) const;
  // The bytes of a column as sent: bytea's bytes in binary, the value's text in text form.
  std::string_view bytes(int row, int column) const;
  // Rows changed by an INSERT, UPDATE or DELETE (0 for other statements).
  int64_t affected() const;
  // The five-character SQLSTATE of a failure ("" when ok or when nothing reached the server).
  const std::string& sqlstate() const { return sqlstate_; }
  // The words of a failure on one line ("" when ok).
  const std::string& message() const { return message_; }

 private:
  pg_result* result_ = nullptr;
  Format format_ = Format::kBinary;
  bool ok_ = false;
  std::string sqlstate_;
  std::string message_;
};

class Connection {
 public:
  // Connects to the server the connection text (normally a postgresql:// URI) names, waiting at
  // most 10 seconds unless the text sets connect_timeout. The session then commits durably
  // (synchronous_commit on, whatever the server's default), waits at most lock_wait_ms for a
  // row another program holds, and shows no notices. read_only: every transaction of the
  // session is read only, so the server itself refuses any write. nullptr when it fails, with
  // the reason in *why: the server (host or socket directory) and libpq's words.
  static std::unique_ptr<Connection> connect(const std::string& conninfo, std::string* why,
                                             bool read_only = false, int lock_wait_ms = 10000);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs statements without values, as they are (several may be separated by ';'). Only for
  // texts of the program's own making: transaction control and its own table names. The
  // results are text, except the rows of a cursor declared BINARY (format says which to read).
  Result run(const std::string& sql, Format format = Format::kText);
  // Runs a statement with its values ($1 ... in the text); the text is prepared on its first
  // use and kept for the life of the connection.
  Result query(const std::string& sql, const Params& params, Format format = Format::kBinary);
  // Runs a query as query does, handing its rows to each_row one at a time as they arrive (a
  // Result of one row), so that a query of a million rows never holds them all. each_row must
  // not use the connection. The answer is the statement's outcome (ok without rows, or the
  // failure).
  Result stream(const std::string& sql, const Params& params,
                const std::function<void(const Result& row)>& each_row,
                Format format = Format::kBinary);
  // Runs a query as stream does, handing its rows to each_row(rows, i) in batches of many rows
  // (row i of the Result rows). Inside a transaction the rows come through a cursor, fetched a
  // batch a statement, so that a query of a million rows costs the client a result a batch, not
  // a result a row, and never holds more than a batch; outside one they come a row at a time as
  // stream sends them. each_row must not use the connection. The answer is the statement's
  // outcome (ok without rows, or the failure).
  Result stream_batches(const std::string& sql, const Params& params,
                        const std::function<void(const Result& rows, int row)>& each_row,
                        Format format = Format::kBinary);

  // Transaction control. The state is libpq's: in a transaction (also one that failed and can
  // only be rolled back), or not.
  Result begin() { return run("BEGIN"); }
  Result commit() { return run("COMMIT"); }
  Result rollback() { return run("ROLLBACK"); }
  bool in_transaction() const;
  // The transaction failed: only a rollback (to a savepoint) is possible.
  bool transaction_failed() const;

  // The connection was lost; nothing more can be done on it.
  bool broken() const;
  // The server and the database, for messages: "host db.example.com port 5432, database books"
  // or "socket directory /run/postgresql port 5432, database books".
  std::string where() const;
  // The connection text as it may be shown: any password masked.
  const std::string& shown() const { return shown_; }
  // The name quoted as an SQL identifier ("TRANSACT.DAT" -> "\"TRANSACT.DAT\"").
  std::string identifier(std::string_view name) const;
  // The number of statements kept prepared.
  size_t prepared() const { return prepared_.size(); }
  // The statements run on the connection so far (whatever reads ahead knows by it that nothing
  // ran in between).
  int64_t statements() const { return statements_; }
  pg_conn* handle() { return conn_; }

  // Work done before every statement that runs on the connection from now on (rows a store
  // holds back to send together go first, so that every statement sees them). It answers false
  // with its failure in *failure, which is then the statement's outcome, and the statement is
  // not sent. Statements that the work itself runs do not run it again. An empty function ends
  // it.
  using BeforeStatement = std::function<bool(Result* failure)>;
  void set_before_statement(BeforeStatement before) { before_ = std::move(before); }

 private:
  Connection(pg_conn* conn, std::string shown);
  // The result of a call that returned one; the failure's words begin with where().
  Result take(pg_result* result, Format format);
  // The name of the statement prepared for sql (prepared now on its first use); "" with the
  // failure in *failure.
  std::string prepared_name(const std::string& sql, const Params& params, Result* failure);
  // Runs the work of set_before_statement; false with its failure in *failure.
  bool before_statement(Result* failure);

  pg_conn* conn_;
  std::string shown_;                            // the connection text, any password masked
  std::map<std::string, std::string> prepared_;  // statement text -> its name on the server
  BeforeStatement before_;
  bool in_before_ = false;
  int64_t statements_ = 0;
};

}  // namespace runtime::pg
