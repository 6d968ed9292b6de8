// What only the PostgreSQL store shows (the behaviour every store shares, several programs on
// one file among it, is in store_suite_test.cpp and store_sharing_test.cpp): the database itself
// refuses duplicates, damage made behind the store's back is found, what is not a file of this
// program is never opened or replaced, a user's privileges are kept, and a server that cannot be
// reached or a lost connection is told as such.
#include "runtime/pg/pg_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/files/keyed_file.h"
#include "tests/runtime/store_fixture.h"
#include "tests/support/pg_server.h"
#include "tests/support/store_makers.h"

namespace store_test {
namespace {

using runtime::FileDef;
using runtime::pg::PgStore;
using runtime::pg::StoreOptions;

// Index into the definition's keys, passed to walk to say which key the records are read by.
constexpr int kNumKey = 0;

// Two stores stand open on one file, as two programs would have it. Raw SQL goes through first_
// and the effect is mostly looked for through second_, so a result can't rest on what one
// connection remembers of its own work.
class PgStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bool skip = false;
    const std::string why = maker_.prepare(&skip);
    // Skip comes before the assertion because why carries the reason in both cases: with skip set
    // it explains the skip, otherwise any text is a failure.
    if (skip) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    std::string detail;
    // The file has to exist before either store opens it; open() expects kOk.
    ASSERT_EQ(maker_.create(def_, &detail), 0) << detail;
    first_ = open();
    second_ = open();
    ASSERT_NE(first_, nullptr);
    ASSERT_NE(second_, nullptr);
  }

  // Another program's connection to the file.
  std::unique_ptr<PgStore> open(StoreOptions options = {}) {
    std::unique_ptr<PgStore> s;
    std::string detail;
    // An EXPECT, since gtest's ASSERT macros can't be used in a function that returns a value.
    // After a failure s may be null, which SetUp catches with its own assertions.
    EXPECT_EQ(PgStore::open(maker_.uri(), "ITEMS.DAT", def_, &s, &detail, options), Status::kOk)
        << detail;
    return s;
  }
  // Runs SQL in the file's database as the superuser, behind the store's back.
  void sql(const std::string& text) {
    // Takes several statements in one text, separated by semicolons. The ASSERT below leaves only
    // this helper, so a calling test carries on after a failure.
    runtime::pg::Result r = first_->connection().run(text);
    ASSERT_TRUE(r.ok()) << r.message();
  }
  std::vector<std::string> problems(Store& s) {
    std::vector<std::string> lines;
    // The status tells whether the check could run, not whether the file is sound: it is kOk even
    // when problems were handed to the callback.
    EXPECT_EQ(s.verify([&](const std::string& l) { lines.push_back(l); }, {}, {}), Status::kOk)
        << s.message();
    return lines;
  }

  FileDef def_ = runtime::testing::items_layout();
  // Declared before the stores, so it is destroyed after them and their connections are closed
  // first.
  testing_support::PgStoreMaker maker_;
  std::unique_ptr<PgStore> first_, second_;
};

TEST_F(PgStoreTest, TheDatabaseItselfRefusesASecondRecordOfAUniqueValue) {
  add(*first_, item(7));
  // The copy gets the unused number 99, so the record number can't clash; only the repeated key
  // values can. SQLSTATE 23505 is PostgreSQL's unique violation.
  runtime::pg::Result r = first_->connection().run(
      "INSERT INTO \"ITEMS.DAT\".records(recno, data, c0, c1) SELECT 99, data, c0, c1 FROM"
      " \"ITEMS.DAT\".records WHERE recno = 1");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.sqlstate(), "23505") << r.message();
  EXPECT_EQ(count(*first_), 1);
}

TEST_F(PgStoreTest, VerifyFindsDamageMadeBehindTheStoresBack) {
  // In a fresh file these get the record numbers 1 to 6, which the damages and the expected lines
  // below rely on.
  for (int n = 1; n <= 6; ++n) add(*first_, item(n, n));
  const std::string t = "\"ITEMS.DAT\".";
  const struct {
    const char* name;
    std::string damage;
    // The exact line verify must report, compared whole and not as a part.
    std::string problem;
  } kCases[] = {
      {"a record cut short",
       "UPDATE " + t + "records SET data = substr(data, 1, 5) WHERE recno = 1",
       "record 1: 5 bytes, 12 expected"},
      {"a key column unlike the bytes", "UPDATE " + t + "records SET c1 = 77 WHERE recno = 2",
       "record 2: a stored key value differs from the record"},
      {"a number that is no number",
       "UPDATE " + t +
           "records SET data = overlay(data placing '\\xfa'::bytea from 1) WHERE recno = 3",
       "record 3: field NUM holds no valid number"},
      {"a number both used and free", "INSERT INTO " + t + "free_numbers VALUES (4)",
       "record 4: its number is also listed as free"},
      {"a wrong count", "UPDATE " + t + "counts SET n = 9 WHERE name = 'records'",
       "the file counts 9 records and holds 6"},
      {"a next number in use", "UPDATE " + t + "counts SET n = 2 WHERE name = 'next'",
       "the next new record number 2 is in use already"},
      {"the unique index dropped and a value twice",
       "DROP INDEX " + t + "key_0; UPDATE " + t + "records SET data = (SELECT data FROM " + t +
           "records WHERE recno = 5), c0 = 5, c1 = 5 WHERE recno = 6",
       "NUM_KEY: its index key_0 is missing"},
  };
  // Damages are not undone between rounds, so each round also demands every earlier line: the
  // third expects three. Other lines may appear as well, which is why each is searched for and the
  // lists are not compared.
  std::vector<std::string> expected;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    sql(c.damage);
    expected.push_back(c.problem);
    const std::vector<std::string> found = problems(*second_);
    for (const std::string& line : expected) {
      EXPECT_NE(std::find(found.begin(), found.end(), line), found.end()) << line;
    }
  }
  // The last damage causes two problems and the table holds only the missing index. The index must
  // be dropped before the update, or the database would refuse record 6 the value of record 5.
  const std::vector<std::string> found = problems(*second_);
  EXPECT_NE(
      std::find(found.begin(), found.end(), "record 5 and record 6 share one value of NUM_KEY"),
      found.end());
}

TEST_F(PgStoreTest, WhatIsNotAFileOfThisProgramIsNeitherOpenedNorReplaced) {
  const struct {
    const char* name;
    std::string setup;  // SQL run first
    Status status;
    const char* detail;
  } kCases[] = {
      {"a schema of someone else",
       "CREATE SCHEMA \"OTHER.DAT\"; CREATE TABLE \"OTHER.DAT\".t(x int)", Status::kDamaged,
       "not a data file of this program"},
      {"another mark",
       "CREATE SCHEMA \"OTHER.DAT\"; CREATE TABLE \"OTHER.DAT\".meta(name text, value text);"
       " INSERT INTO \"OTHER.DAT\".meta VALUES ('application', 'ledger')",
       Status::kDamaged, "not a data file of this program"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Both cases use the same schema name, so what the round before set up has to go first.
    sql("DROP SCHEMA IF EXISTS \"OTHER.DAT\" CASCADE");
    sql(c.setup);
    FileDef other = def_;
    other.name = "OTHER";
    std::unique_ptr<PgStore> s;
    std::string detail;
    EXPECT_EQ(PgStore::open(maker_.uri(), "OTHER.DAT", other, &s, &detail), c.status);
    EXPECT_NE(detail.find(c.detail), std::string::npos) << detail;
    // Cleared so that the words found next are those of create and not left over from open.
    detail.clear();
    EXPECT_EQ(PgStore::create(maker_.uri(), "OTHER.DAT", other, &detail), Status::kDamaged);
    EXPECT_NE(detail.find("left as it is"), std::string::npos) << detail;
    // pg_class lists indexes as well as tables; each setup makes one table without a key, so the
    // count is 1 unless create added or dropped something.
    runtime::pg::Result left = first_->connection().run(
        "SELECT count(*) FROM pg_class AS c JOIN pg_namespace AS n ON n.oid = c.relnamespace"
        " WHERE n.nspname = 'OTHER.DAT'");
    EXPECT_EQ(left.bytes(0, 0), "1");  // its one table, as it was
  }
  // Files of this program whose format or tables are not as this program makes them.
  const struct {
    const char* name;
    std::string damage;
    Status status;
    const char* detail;
  } kDamage[] = {
      {"a later format", "UPDATE \"ITEMS.DAT\".meta SET value = '4' WHERE name = 'format_version'",
       Status::kOtherLayout, "format version 4, this program reads version 3"},
      {"the format that kept indexes as tables",
       "UPDATE \"ITEMS.DAT\".meta SET value = '1' WHERE name = 'format_version'",
       Status::kOtherLayout, "format version 1, this program reads version 3"},
      {"a table missing", "DROP TABLE \"ITEMS.DAT\".free_numbers", Status::kDamaged,
       "its table free_numbers is missing"},
  };
  for (const auto& c : kDamage) {
    SCOPED_TRACE(c.name);
    std::string detail;
    // Makes the file anew, so that each round carries one damage only. This must also succeed over
    // the file the round before marked as version 4 or 1.
    ASSERT_EQ(maker_.create(def_, &detail), 0) << detail;
    sql(c.damage);
    std::unique_ptr<PgStore> s;
    EXPECT_EQ(PgStore::open(maker_.uri(), "ITEMS.DAT", def_, &s, &detail), c.status);
    EXPECT_NE(detail.find(c.detail), std::string::npos) << detail;
    EXPECT_NE(detail.find("ITEMS.DAT on socket directory"), std::string::npos) << detail;
  }
  std::unique_ptr<PgStore> s;
  std::string detail;
  // PostgreSQL's usual limit for a name is 63 bytes and it cuts longer ones, so a name of 64 is
  // refused rather than shortened.
  EXPECT_EQ(PgStore::open(maker_.uri(), std::string(64, 'N'), def_, &s, &detail), Status::kBadName);
}

// A user of the server who may only read the file opens it for reading only; one who may not
// even read it opens it not at all.
TEST_F(PgStoreTest, AUserWhoMayNotWriteOrReadIsDenied) {
  add(*first_, item(1));
  // Roles belong to the whole server, not to one database; the database's name in theirs keeps
  // them apart from roles made for another.
  const std::string db = maker_.uri().substr(maker_.uri().rfind('/') + 1);
  const std::string reader = "reader_" + db, stranger = "stranger_" + db;
  sql("CREATE ROLE " + reader + " LOGIN; CREATE ROLE " + stranger +
      " LOGIN;"
      " GRANT USAGE ON SCHEMA \"ITEMS.DAT\" TO " +
      reader +
      ";"
      " GRANT SELECT ON ALL TABLES IN SCHEMA \"ITEMS.DAT\" TO " +
      reader);
  // Everything from the @ on, host and database, so that a case only has to put its own user in
  // front.
  const std::string base = maker_.uri().substr(maker_.uri().find('@'));
  const struct {
    const char* name;
    std::string user;
    bool read_only;
    Status status;
    const char* detail;
  } kCases[] = {
      {"reading, by a reader", reader, true, Status::kOk, ""},
      {"writing, by a reader", reader, false, Status::kDenied, "may not be read and written"},
      {"reading, by a stranger", stranger, true, Status::kDenied, "permission denied"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<PgStore> s;
    std::string detail;
    StoreOptions options;
    options.read_only = c.read_only;
    EXPECT_EQ(
        PgStore::open("postgresql://" + c.user + base, "ITEMS.DAT", def_, &s, &detail, options),
        c.status)
        << detail;
    // An empty detail is found in any text, so the case that succeeds checks nothing here.
    EXPECT_NE(detail.find(c.detail), std::string::npos) << detail;
    if (c.status == Status::kOk && s != nullptr) {
      EXPECT_EQ(walk(*s, kNumKey), std::vector<int64_t>{1});
    }
  }
  // A role that still holds privileges can't be dropped, so DROP OWNED takes back the grants
  // first.
  sql("DROP OWNED BY " + reader + ", " + stranger + "; DROP ROLE " + reader + ", " + stranger);
}

TEST_F(PgStoreTest, AServerThatCannotBeReachedOrGoesAwayIsToldAsSuch) {
  std::unique_ptr<PgStore> s;
  std::string detail;
  // The host is a socket directory with its slashes written as %2F, and the message is expected to
  // show it decoded.
  const std::string nowhere = "postgresql://clerk@%2Fnonexistent%2Fsocket:5499/books";
  EXPECT_EQ(PgStore::open(nowhere, "ITEMS.DAT", def_, &s, &detail), Status::kFailed);
  EXPECT_EQ(detail.find("cannot connect to socket directory /nonexistent/socket port 5499"), 0u)
      << detail;

  add(*second_, item(1));
  // Ends every other session on this database but spares its own, so first_ lives on to look at
  // the file afterwards.
  sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid()"
      " AND datname = current_database()");
  int64_t recno = 0;
  EXPECT_EQ(second_->insert(item(2).data(), &recno), Status::kLost);
  EXPECT_NE(second_->message().find("the connection was lost"), std::string::npos)
      << second_->message();
  EXPECT_FALSE(second_->in_transaction());
  // Record 1 exists, so kLost can't stand for a missing record: the store stays lost after the
  // failed insert.
  EXPECT_EQ(second_->read(1, Bytes(12).data()), Status::kLost);
  // Seen from the surviving connection, the record added before the loss is there and the one
  // refused left nothing.
  EXPECT_EQ(walk(*first_, kNumKey), std::vector<int64_t>{1});
}

}  // namespace
}  // namespace store_test
