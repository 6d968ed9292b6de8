// Connecting through libpq, running statements with their values beside them, and telling
// failures with the server and the reason.
#include "runtime/pg/pg_connection.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>

#include "runtime/pg/pg_uri.h"

namespace runtime::pg {
namespace {

// The type numbers of the server's catalogue for the values this program sends.
constexpr Oid kInt8 = 20;
constexpr Oid kBytea = 17;
constexpr Oid kText = 25;

// libpq's words on one line: its lines joined, tabs and the final newline gone.
std::string one_line(const char* text) {
  // A break only sets gap, and the blank is written when a further character comes. A run of
  // breaks thus gives one blank, and breaks at either end give none: "a\n\tb\n" becomes "a b".
  std::string out;
  bool gap = false;
  for (const char* c = text == nullptr ? "" : text; *c != '\0'; ++c) {
    if (*c == '\n' || *c == '\t' || *c == '\r') {
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out += *c;
  }
  return out;
}

// The server of an open (or failed) connection: "socket directory DIR port P" or "host H port P".
std::string server_name(PGconn* conn, const std::string& conninfo) {
  const char* host = conn != nullptr ? PQhost(conn) : nullptr;
  // Without a host from libpq, the name is worked out from the connection text instead.
  if (host == nullptr || *host == '\0') return server_of(conninfo);
  std::string where =
      host[0] == '/' ? std::string("socket directory ") + host : std::string("host ") + host;
  const char* port = PQport(conn);
  if (port != nullptr && *port != '\0') where += std::string(" port ") + port;
  return where;
}

// Takes the place of libpq's default notice processor, which prints to stderr.
void ignore_notice(void* /*arg*/, const char* /*message*/) {}

uint64_t big_endian(const char* p, int size) {
  uint64_t v = 0;
  // The cast to unsigned char matters: a plain char of 0xFF may be negative, and its sign
  // extension would set every higher bit of v.
  for (int i = 0; i < size; ++i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}

}  // namespace

// ---- Params ----

Params& Params::add(int64_t value) {
  // An int8 in binary form is 8 bytes, most significant first: 258 ends in the bytes 1 and 2. The
  // shifts work on the unsigned copy, so negative values keep their two's complement bits.
  Value v{kInt8, std::string(8, '\0')};
  const auto bits = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i)
    v.bytes[static_cast<size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i));
  values_.push_back(std::move(v));
  return *this;
}

Params& Params::add_bytes(const void* data, size_t size) {
  values_.push_back(Value{kBytea, std::string(static_cast<const char*>(data), size)});
  return *this;
}

Params& Params::add_text(std::string_view text) {
  values_.push_back(Value{kText, std::string(text)});
  return *this;
}

Params& Params::add_null() {
  // Only the null flag counts here: SentValues turns it into a null pointer, which libpq sends as
  // NULL.
  values_.push_back(Value{kText, {}, true});
  return *this;
}

// ---- Result ----

Result::Result(pg_result* result, Format format, std::string why)
    : result_(result), format_(format) {
  // A null result, which libpq gives when it could not send or ran out of memory, counts as a
  // fatal error. It has no SQLSTATE, so only the message tells what happened.
  const ExecStatusType status = result == nullptr ? PGRES_FATAL_ERROR : PQresultStatus(result);
  ok_ = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE;
  if (ok_) return;
  if (result != nullptr) {
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    sqlstate_ = state == nullptr ? "" : state;
  }
  message_ = std::move(why);
}

Result::Result(Result&& other) noexcept { *this = std::move(other); }

Result& Result::operator=(Result&& other) noexcept {
  if (this != &other) {
    if (result_ != nullptr) PQclear(result_);
    result_ = other.result_;
    // The source gives up its pointer, so that PQclear runs once for each libpq result.
    other.result_ = nullptr;
    format_ = other.format_;
    ok_ = other.ok_;
    sqlstate_ = std::move(other.sqlstate_);
    message_ = std::move(other.message_);
  }
  return *this;
}

Result::~Result() {
  if (result_ != nullptr) PQclear(result_);
}

int Result::rows() const { return result_ == nullptr ? 0 : PQntuples(result_); }

int Result::columns() const { return result_ == nullptr ? 0 : PQnfields(result_); }

bool Result::is_null(int row, int column) const {
  return result_ == nullptr || PQgetisnull(result_, row, column) != 0;
}

int64_t Result::number(int row, int column) const {
  if (is_null(row, column)) return 0;
  const char* value = PQgetvalue(result_, row, column);
  if (format_ == Format::kText) return std::strtoll(value, nullptr, 10);
  const int size = PQgetlength(result_, row, column);
  const uint64_t bits = big_endian(value, size);
  // The width decides the sign: an int2 of -1 arrives as 0xFFFF, which is 65535 in bits and turns
  // into -1 only through int16_t. Widths other than 2 and 4 are taken as they stand.
  switch (size) {
    case 2:
      return static_cast<int16_t>(bits);
    case 4:
      return static_cast<int32_t>(bits);
    default:
      return static_cast<int64_t>(bits);
  }
}

std::string_view Result::bytes(int row, int column) const {
  // The view points into libpq's result and is good only until that result is cleared; a caller
  // that keeps the bytes longer must copy them. NULL reads as an empty view, so is_null is needed
  // to tell the two apart.
  if (is_null(row, column)) return {};
  return std::string_view(PQgetvalue(result_, row, column),
                          static_cast<size_t>(PQgetlength(result_, row, column)));
}

int64_t Result::affected() const {
  // PQcmdTuples gives an empty string for commands that have no row count, which reads as 0.
  const char* n = result_ == nullptr ? "" : PQcmdTuples(result_);
  return *n == '\0' ? 0 : std::strtoll(n, nullptr, 10);
}

// ---- Connection ----

std::unique_ptr<Connection> Connection::connect(const std::string& conninfo, std::string* why,
                                                bool read_only, int lock_wait_ms) {
  // A connect_timeout of the connection text comes later and wins over this one.
  const char* keywords[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
  const char* values[] = {"10", "expense", conninfo.c_str(), nullptr};
  // With expand_dbname set, libpq takes the dbname value as a whole connection string, so conninfo
  // goes in unparsed.
  PGconn* conn = PQconnectdbParams(keywords, values, /*expand_dbname=*/1);
  const std::string shown = masked(conninfo);
  if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
    *why =
        "cannot connect to " + server_name(conn, conninfo) + " (" + shown + "): " +
        (conn == nullptr ? std::string("libpq is out of memory") : one_line(PQerrorMessage(conn)));
    // libpq wants PQfinish even after a failed connect. It comes after the message is built,
    // because PQerrorMessage points into conn.
    if (conn != nullptr) PQfinish(conn);
    return nullptr;
  }
  PQsetNoticeProcessor(conn, ignore_notice, nullptr);
  // From here the Connection owns conn, so the early return below closes it too.
  std::unique_ptr<Connection> connection(new Connection(conn, shown));
  Params settings;
  settings.add_text(std::to_string(lock_wait_ms) + "ms");
  settings.add_text(read_only ? "on" : "off");
  // set_config is used because SET takes no parameters; its false makes each setting last for the
  // session, not just the transaction. A lock_wait_ms of 5000 goes out as "5000ms", and 0 means
  // waiting without limit.
  Result set = connection->query(
      "SELECT set_config('synchronous_commit', 'on', false),"
      " set_config('lock_timeout', $1, false),"
      " set_config('default_transaction_read_only', $2, false),"
      " set_config('client_min_messages', 'warning', false)",
      settings, Format::kText);
  if (!set.ok()) {
    *why = set.message();
    return nullptr;
  }
  return connection;
}

Connection::Connection(pg_conn* conn, std::string shown) : conn_(conn), shown_(std::move(shown)) {}

Connection::~Connection() { PQfinish(conn_); }

Result Connection::take(pg_result* result, Format format) {
  // The result passes to the returned Result on every path, so callers never clear it. A
  // single-row result is no success here; stream wraps those itself.
  const ExecStatusType status = result == nullptr ? PGRES_FATAL_ERROR : PQresultStatus(result);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return Result(result, format, "");
  std::string words;
  if (result != nullptr) {
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL);
    words = one_line(primary != nullptr ? primary : PQresultErrorMessage(result));
    if (detail != nullptr) words += " (" + one_line(detail) + ")";
  }
  // With no result, or one without words, the connection's own message is the only account of the
  // failure.
  if (words.empty()) words = one_line(PQerrorMessage(conn_));
  if (broken()) words = "the connection was lost: " + words;
  return Result(result, format, where() + ": " + words);
}

bool Connection::before_statement(Result* failure) {
  ++statements_;
  // Statements that the hook itself runs on this connection come through here again; in_before_
  // lets them pass without calling the hook a second time. They are still counted.
  if (!before_ || in_before_) return true;
  in_before_ = true;
  const bool done = before_(failure);
  in_before_ = false;
  return done;
}

Result Connection::run(const std::string& sql, Format format) {
  if (Result failure; !before_statement(&failure)) return failure;
  return take(PQexec(conn_, sql.c_str()), format);
}

// The values of a statement as libpq takes them.
struct SentValues {
  // Every value goes in binary form (format 1); for text and bytea that is just their bytes. The
  // pointers lead into params, which must outlive this object and stay unchanged until the
  // statement is sent.
  explicit SentValues(const Params& params)
      : values(params.values_.size()),
        lengths(params.values_.size()),
        formats(params.values_.size(), 1),
        types(params.values_.size()) {
    for (size_t i = 0; i < params.values_.size(); ++i) {
      const Params::Value& v = params.values_[i];
      values[i] = v.null ? nullptr : v.bytes.data();
      lengths[i] = static_cast<int>(v.bytes.size());
      types[i] = v.type;
    }
  }
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  std::vector<Oid> types;
};

std::string Connection::prepared_name(const std::string& sql, const Params& params,
                                      Result* failure) {
  // A statement is prepared once for each SQL text and found again by that text alone, so the
  // parameter types of the first call hold for later ones. With two held, the next is "s3". A
  // failed prepare stores nothing and is told by an empty name.
  auto it = prepared_.find(sql);
  if (it != prepared_.end()) return it->second;
  const SentValues sent(params);
  std::string name = "s" + std::to_string(prepared_.size() + 1);
  Result made = take(PQprepare(conn_, name.c_str(), sql.c_str(), params.size(), sent.types.data()),
                     Format::kText);
  if (!made.ok()) {
    *failure = std::move(made);
    return "";
  }
  return prepared_.emplace(sql, std::move(name)).first->second;
}

Result Connection::query(const std::string& sql, const Params& params, Format format) {
  Result failure;
  if (!before_statement(&failure)) return failure;
  const std::string name = prepared_name(sql, params, &failure);
  if (name.empty()) return failure;
  const SentValues sent(params);
  return take(PQexecPrepared(conn_, name.c_str(), params.size(), sent.values.data(),
                             sent.lengths.data(), sent.formats.data(), static_cast<int>(format)),
              format);
}

Result Connection::stream(const std::string& sql, const Params& params,
                          const std::function<void(const Result& row)>& each_row, Format format) {
  Result failure;
  if (!before_statement(&failure)) return failure;
  const std::string name = prepared_name(sql, params, &failure);
  if (name.empty()) return failure;
  const SentValues sent(params);
  if (PQsendQueryPrepared(conn_, name.c_str(), params.size(), sent.values.data(),
                          sent.lengths.data(), sent.formats.data(),
                          static_cast<int>(format)) == 0) {
    return take(nullptr, format);
  }
  // libpq accepts single-row mode only right after the send, before the first PQgetResult.
  PQsetSingleRowMode(conn_);
  Result outcome;
  bool ended = false;
  // Reading on until PQgetResult gives null is required: libpq refuses the next command while
  // results are outstanding.
  while (PGresult* result = PQgetResult(conn_)) {
    if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
      // The temporary Result frees the row once each_row returns. Rows handed over before a
      // failure are not taken back, so the caller must look at the outcome before relying on them.
      each_row(Result(result, format, ""));
      continue;
    }
    // The last result: the statement's outcome (a failure keeps the first one told).
    if (!ended || outcome.ok()) outcome = take(result, format);
    else PQclear(result);
    ended = true;
  }
  return ended ? std::move(outcome) : take(nullptr, format);
}

namespace {

// Rows a fetch of stream_batches asks for: a few megabytes of the widest records.
constexpr int kRowsAFetch = 16384;
constexpr char kCursor[] = "vnx_stream";

}  // namespace

Result Connection::stream_batches(const std::string& sql, const Params& params,
                                  const std::function<void(const Result& rows, int row)>& each_row,
                                  Format format) {
  // A cursor without HOLD lives only inside a transaction block, so in other states the rows come
  // one by one from stream, each as row 0 of its own Result. This stands before before_statement
  // because stream calls that itself.
  if (PQtransactionStatus(conn_) != PQTRANS_INTRANS) {
    return stream(
        sql, params, [&](const Result& row) { each_row(row, 0); }, format);
  }
  Result failure;
  if (!before_statement(&failure)) return failure;
  // The server plans a cursor for its first rows unless told that every row will be read: the
  // plan is then the one the query has without a cursor.
  Result planned = take(PQexec(conn_, "SET LOCAL cursor_tuple_fraction = 1"), Format::kText);
  if (!planned.ok()) return planned;
  const SentValues sent(params);
  // The cursor's name is fixed, so each_row must not start another stream_batches on this
  // connection: its DECLARE would fail on the name in use.
  const std::string declare = std::string("DECLARE ") + kCursor + " NO SCROLL CURSOR FOR " + sql;
  Result declared = take(
      PQexecParams(conn_, declare.c_str(), params.size(), sent.types.data(), sent.values.data(),
                   sent.lengths.data(), sent.formats.data(), static_cast<int>(Format::kText)),
      Format::kText);
  if (!declared.ok()) return declared;
  const std::string fetch =
      "FETCH FORWARD " + std::to_string(kRowsAFetch) + " FROM " + std::string(kCursor);
  for (;;) {
    // The rows' form is that the fetch asks for, whatever the cursor was declared with.
    Result rows = take(PQexecParams(conn_, fetch.c_str(), 0, nullptr, nullptr, nullptr, nullptr,
                                    static_cast<int>(format)),
                       format);
    // After a failure the server refuses further commands until the rollback, which also drops the
    // cursor and the local setting, so nothing is closed here.
    if (!rows.ok()) return rows;
    const int n = rows.rows();
    for (int i = 0; i < n; ++i) each_row(rows, i);
    // A short batch is the last. 40000 rows take three fetches (16384, 16384, 7232); exactly 32768
    // also take three, the last one empty.
    if (n < kRowsAFetch) break;
  }
  // The RESET keeps the planner setting from reaching later cursors of the same transaction, as
  // SET LOCAL would otherwise last to its end.
  const std::string close = std::string("CLOSE ") + kCursor + "; RESET cursor_tuple_fraction";
  return take(PQexec(conn_, close.c_str()), Format::kText);
}

bool Connection::in_transaction() const {
  const PGTransactionStatusType s = PQtransactionStatus(conn_);
  // A failed transaction counts as open because it still needs its rollback. A statement in
  // progress counts too; a lost connection has an unknown status and gives false.
  return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

bool Connection::transaction_failed() const {
  return PQtransactionStatus(conn_) == PQTRANS_INERROR;
}

bool Connection::broken() const { return PQstatus(conn_) != CONNECTION_OK; }

std::string Connection::where() const {
  // shown_ is the masked connection text, so messages built from this never draw on the full one.
  std::string where = server_name(conn_, shown_);
  const char* db = PQdb(conn_);
  if (db != nullptr && *db != '\0') where += std::string(", database ") + db;
  return where;
}

std::string Connection::identifier(std::string_view name) const {
  // The result includes the surrounding double quotes, with inner ones doubled, ready to be joined
  // into SQL. If libpq cannot quote the name, the answer is empty.
  char* quoted = PQescapeIdentifier(conn_, name.data(), name.size());
  if (quoted == nullptr) return "";
  std::string out = quoted;
  // libpq allocated the quoted text, so PQfreemem must release it, after the copy is made.
  PQfreemem(quoted);
  return out;
}

}  // namespace runtime::pg
