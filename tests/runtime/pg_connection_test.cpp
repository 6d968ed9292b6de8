// The libpq layer against a real server: values travel beside the statement and come back
// exactly (bytes with zeros and quotes, numbers at their limits) in binary and in text; a
// statement text is prepared once; transactions; failures with their SQLSTATE and words that
// name the server; a server that cannot be reached named with libpq's reason, never with a
// password; the rows of a long query handed on in batches as a whole result gives them. And the
// URI helpers: a password is found wherever libpq would read one, and taken out of every text
// shown.
#include "runtime/pg/pg_connection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "runtime/pg/pg_uri.h"
#include "tests/support/pg_server.h"

namespace runtime::pg {
namespace {

class PgConnectionTest : public testing_support::PgTest {
 protected:
  void SetUp() override {
    PgTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string why;
    conn_ = Connection::connect(uri(), &why);
    ASSERT_NE(conn_, nullptr) << why;
  }
  std::unique_ptr<Connection> conn_;
};

TEST_F(PgConnectionTest, ValuesComeBackExactlyInBothFormats) {
  const std::string bytes("\0\x01'\";--\xff\\x00", 12);
  const int64_t kNumbers[] = {0, -1, std::numeric_limits<int64_t>::min(),
                              std::numeric_limits<int64_t>::max(), 999999999999999999};
  for (Format format : {Format::kBinary, Format::kText}) {
    SCOPED_TRACE(format == Format::kBinary ? "binary" : "text");
    for (int64_t n : kNumbers) {
      Result r = conn_->query("SELECT $1, $1 + 0", Params().add(n), format);
      ASSERT_TRUE(r.ok()) << r.message();
      EXPECT_EQ(r.number(0, 0), n);
      EXPECT_EQ(r.number(0, 1), n);
    }
    Result r = conn_->query(
        "SELECT $1::text, $2::bytea, $3::text IS NULL, length($2)",
        Params().add_text("O'Brien; DROP TABLE x").add_bytes(bytes.data(), bytes.size()).add_null(),
        format);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r.bytes(0, 0), "O'Brien; DROP TABLE x");
    if (format == Format::kBinary) {
      EXPECT_EQ(r.bytes(0, 1), bytes);
    }
    EXPECT_EQ(r.number(0, 3), 12);
  }
  // Values of the wrong kind are refused by the server, not read as statement text.
  Result bad = conn_->query("SELECT $1::bigint", Params().add_text("1; SELECT 2"));
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.sqlstate(), "22P02");
}

TEST_F(PgConnectionTest, AStatementIsPreparedOnceAndKept) {
  ASSERT_TRUE(conn_->run("CREATE TABLE t(n bigint PRIMARY KEY)").ok());
  const size_t before = conn_->prepared();  // the session's settings
  for (int64_t n = 1; n <= 5; ++n) {
    Result r = conn_->query("INSERT INTO t VALUES($1)", Params().add(n));
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r.affected(), 1);
  }
  EXPECT_EQ(conn_->prepared(), before + 1);
  Result kept = conn_->query("SELECT count(*) FROM pg_prepared_statements", Params());
  EXPECT_EQ(kept.number(0, 0), static_cast<int64_t>(before + 2));  // the insert and this count
  // A statement that cannot be prepared is not kept, and a later good one is.
  EXPECT_FALSE(conn_->query("SELECT nothing FROM nowhere", Params()).ok());
  EXPECT_TRUE(conn_->query("SELECT count(*) FROM t", Params()).ok());
  EXPECT_EQ(conn_->prepared(), before + 3);
}

TEST_F(PgConnectionTest, TransactionsAndTheirFailures) {
  ASSERT_TRUE(conn_->run("CREATE TABLE t(n bigint PRIMARY KEY)").ok());
  EXPECT_FALSE(conn_->in_transaction());
  ASSERT_TRUE(conn_->begin().ok());
  EXPECT_TRUE(conn_->in_transaction());
  ASSERT_TRUE(conn_->query("INSERT INTO t VALUES($1)", Params().add(1)).ok());
  Result dup = conn_->query("INSERT INTO t VALUES($1)", Params().add(1));
  EXPECT_FALSE(dup.ok());
  EXPECT_EQ(dup.sqlstate(), "23505");
  EXPECT_NE(dup.message().find("duplicate key"), std::string::npos) << dup.message();
  EXPECT_EQ(dup.message().find("socket directory " + server().directory()), 0u) << dup.message();
  EXPECT_TRUE(conn_->transaction_failed());
  ASSERT_TRUE(conn_->rollback().ok());
  EXPECT_FALSE(conn_->in_transaction());
  EXPECT_EQ(conn_->query("SELECT count(*) FROM t", Params()).number(0, 0), 0);
  EXPECT_FALSE(conn_->broken());
}

// Rows handed on in batches come exactly as a whole result gives them, through a cursor inside
// a transaction (more rows than one fetch takes, and a value travelling beside the statement)
// and a row at a time outside one; a query the server refuses fails, and no cursor or setting
// of one outlives a good one.
TEST_F(PgConnectionTest, RowsInBatchesComeAsAWholeResultGivesThem) {
  const std::string sql =
      "SELECT n, decode(lpad(to_hex(n), 8, '0'), 'hex') FROM generate_series(1, 40000) AS n"
      " WHERE n % $1 <> 0 ORDER BY n";
  const Params divisor = Params().add(7);
  Result whole = conn_->query(sql, divisor);
  ASSERT_TRUE(whole.ok()) << whole.message();
  ASSERT_EQ(whole.rows(), 40000 - 40000 / 7);
  for (bool in_transaction : {false, true}) {
    SCOPED_TRACE(in_transaction ? "inside a transaction" : "outside one");
    if (in_transaction) {
      ASSERT_TRUE(conn_->begin().ok());
    }
    int seen = 0;
    bool same = true;
    Result r = conn_->stream_batches(sql, divisor, [&](const Result& rows, int row) {
      same = same && rows.number(row, 0) == whole.number(seen, 0) &&
             rows.bytes(row, 1) == whole.bytes(seen, 1);
      ++seen;
    });
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(seen, whole.rows());
    EXPECT_TRUE(same);
    if (!in_transaction) continue;
    Result cursors =
        conn_->query("SELECT count(*) FROM pg_cursors WHERE is_holdable OR name <> ''", Params());
    EXPECT_EQ(cursors.number(0, 0), 0);
    // Planned as a query read to its end, the setting that told the server so put back.
    Result fraction = conn_->query("SELECT current_setting('cursor_tuple_fraction')", Params());
    EXPECT_EQ(fraction.bytes(0, 0), "0.1");
    Result bad = conn_->stream_batches("SELECT nothing FROM nowhere", Params(),
                                       [&](const Result&, int) { ++seen; });
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.sqlstate(), "42P01");
    ASSERT_TRUE(conn_->rollback().ok());
  }
}

TEST_F(PgConnectionTest, TheSessionCommitsDurablyWhateverTheServersDefault) {
  const std::string db = uri().substr(uri().rfind('/') + 1);
  ASSERT_EQ(server().run(db, "ALTER DATABASE " + db + " SET synchronous_commit = off"), "");
  for (bool read_only : {false, true}) {
    std::string why;
    auto conn = Connection::connect(uri(), &why, read_only, 1500);
    ASSERT_NE(conn, nullptr) << why;
    struct {
      const char* setting;
      const char* value;
    } const kCases[] = {{"synchronous_commit", "on"},
                        {"lock_timeout", "1500ms"},
                        {"default_transaction_read_only", read_only ? "on" : "off"}};
    for (const auto& c : kCases) {
      Result r = conn->query("SELECT current_setting($1)", Params().add_text(c.setting));
      EXPECT_EQ(r.bytes(0, 0), c.value) << c.setting;
    }
    Result write = conn->run("CREATE TABLE w(n bigint)");
    EXPECT_EQ(write.ok(), !read_only) << write.message();
    if (read_only) {
      EXPECT_EQ(write.sqlstate(), "25006");
    }
  }
}

TEST(PgConnection, AServerThatCannotBeReachedIsNamedWithLibpqsReason) {
  char pattern[] = "/tmp/vnx_nothing_XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  std::string encoded;
  for (char c : dir) encoded += c == '/' ? std::string("%2F") : std::string(1, c);
  struct {
    std::string uri;
    std::string names;
  } const kCases[] = {
      {"postgresql://clerk@" + encoded + ":5499/books", "socket directory " + dir + " port 5499"},
      {"postgresql://clerk:s3cret@" + encoded + ":5499/books?password=s3cret",
       "socket directory " + dir + " port 5499"},
      {"postgresql://clerk@127.0.0.1:1/books?password=s3cret&connect_timeout=2",
       "host 127.0.0.1 port 1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.uri);
    std::string why;
    EXPECT_EQ(Connection::connect(c.uri, &why), nullptr);
    EXPECT_EQ(why.find("cannot connect to " + c.names), 0u) << why;
    EXPECT_NE(why.find("failed"), std::string::npos) << why;  // libpq's words
    EXPECT_EQ(why.find("s3cret"), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  }
  ::rmdir(dir.c_str());
}

TEST(PgUri, PasswordsAreFoundAndTakenOut) {
  struct {
    const char* text;
    const char* refusal;  // a part of uri_problem's reason, "" when it takes the URI
    const char* shown;    // without_password
    const char* masked;   // masked
  } const kCases[] = {
      {"postgresql://clerk@db.example.com:5433/books", "",
       "postgresql://clerk@db.example.com:5433/books",
       "postgresql://clerk@db.example.com:5433/books"},
      {"postgres://db/books?sslmode=require", "", "postgres://db/books?sslmode=require",
       "postgres://db/books?sslmode=require"},
      {"postgresql://clerk:s3cret@db/books", "~/.pgpass", "postgresql://clerk@db/books",
       "postgresql://clerk:***@db/books"},
      {"postgresql://clerk:@db/books", "", "postgresql://clerk@db/books",  // libpq: none
       "postgresql://clerk:@db/books"},
      {"postgresql://db/books?password=s3cret&sslmode=require", "~/.pgpass",
       "postgresql://db/books?sslmode=require",
       "postgresql://db/books?password=***&sslmode=require"},
      {"postgresql://db/books?pass%77ord=s3cret", "~/.pgpass", "postgresql://db/books",
       "postgresql://db/books?pass%77ord=***"},
      {"postgresql://a:s3cret@db?password=s3cret", "~/.pgpass", "postgresql://a@db",
       "postgresql://a:***@db?password=***"},
      {"postgresql://%2Fvar%2Frun%2Fpostgresql/books", "",
       "postgresql://%2Fvar%2Frun%2Fpostgresql/books",
       "postgresql://%2Fvar%2Frun%2Fpostgresql/books"},
      {"host=db password='s3 cret' dbname=books", "~/.pgpass", "dbname='books' host='db'",
       "password='***' dbname='books' host='db'"},
      // libpq cannot read these, and its words would quote the password: refused for the
      // rest of the URI, or for the password when that is all that is wrong.
      {"postgresql://clerk:s3cret@[::1/books", "libpq cannot read the URI: ",
       "postgresql://clerk@[::1/books", "postgresql://clerk:***@[::1/books"},
      {"postgresql://clerk:s3cret%zz@db/books", "~/.pgpass", "postgresql://clerk@db/books",
       "postgresql://clerk:***@db/books"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const std::string problem = uri_problem(c.text);
    if (is_uri(c.text)) {
      EXPECT_EQ(problem.empty(), *c.refusal == '\0') << problem;
      EXPECT_NE(problem.find(c.refusal), std::string::npos) << problem;
    }
    EXPECT_EQ(problem.find("s3"), std::string::npos) << problem;
    const std::string shown = without_password(c.text);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(shown.find("s3"), std::string::npos);
    EXPECT_EQ(masked(c.text), c.masked);
  }
  EXPECT_NE(uri_problem("postgresql://db/books?nosuch=1").find("libpq cannot read"),
            std::string::npos);
  EXPECT_EQ(without_password("host='unclosed"), "(a connection text that cannot be read)");
  EXPECT_FALSE(is_uri("/home/books"));
  EXPECT_FALSE(is_uri("POSTGRESQL://db/books"));
}

}  // namespace
}  // namespace runtime::pg
