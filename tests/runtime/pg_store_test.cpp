// The PostgreSQL store with several programs on one file, each with a connection of its own:
// two adds of one key at the same moment give one record and one refusal; new record numbers
// are decided inside each write's transaction; a change made from a stale read is refused, never
// lost; a short lock is waited for and a long one reported as busy; a client killed in the
// middle of a write loses nothing that was committed. And what only a server shows: the
// database itself refuses duplicates, damage made behind the store's back is found, what is not
// a file of this program is never opened or replaced, and a lost connection is told as such.
#include "runtime/pg_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/keyed_file.h"
#include "tests/runtime/store_fixture.h"
#include "tests/support/pg_server.h"
#include "tests/support/store_makers.h"

namespace store_test {
namespace {

using runtime::FileDef;
using runtime::pg::PgStore;
using runtime::pg::StoreOptions;
using namespace std::chrono_literals;

constexpr int kNumKey = 0;

class PgStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bool skip = false;
    const std::string why = maker_.prepare(&skip);
    if (skip) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    std::string detail;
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
    EXPECT_EQ(PgStore::open(maker_.uri(), "ITEMS.DAT", def_, &s, &detail, options), 0) << detail;
    return s;
  }
  // Runs SQL in the file's database as the superuser, behind the store's back.
  void sql(const std::string& text) {
    runtime::pg::Result r = first_->connection().run(text);
    ASSERT_TRUE(r.ok()) << r.message();
  }
  std::vector<std::string> problems(Store& s) {
    std::vector<std::string> lines;
    EXPECT_EQ(s.verify([&](const std::string& l) { lines.push_back(l); }, {}, {}), Status::kOk)
        << s.message();
    return lines;
  }

  FileDef def_ = runtime::testing::items_layout();
  testing_support::PgStoreMaker maker_;
  std::unique_ptr<PgStore> first_, second_;
};

TEST_F(PgStoreTest, TwoAddsOfOneKeyAtOnceGiveOneRecordAndOneRefusal) {
  const struct {
    const char* name;
    bool first_commits;
    Status second_gets;
  } kCases[] = {{"the first commits", true, Status::kDuplicate},
                {"the first rolls back", false, Status::kOk}};
  int64_t key = 100;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ++key;
    ASSERT_EQ(first_->begin(), Status::kOk);
    add(*first_, item(key));
    // The second add waits for the first program's outcome, then follows it.
    auto second = std::async(std::launch::async, [&] {
      int64_t recno = 0;
      return second_->insert(item(key, 1).data(), &recno);
    });
    EXPECT_EQ(second.wait_for(300ms), std::future_status::timeout);
    ASSERT_EQ(c.first_commits ? first_->commit() : first_->rollback(), Status::kOk);
    EXPECT_EQ(second.get(), c.second_gets) << second_->message();
    Entry e;
    Bytes r(12);
    ASSERT_EQ(first_->find(kNumKey, Seek::kEqual, {key}, 0, &e, r.data()), Status::kOk);
    EXPECT_EQ(r, item(key, c.first_commits ? 0 : 1));
  }
  EXPECT_EQ(count(*first_), 2);
  EXPECT_EQ(problems(*first_), std::vector<std::string>{});
}

TEST_F(PgStoreTest, NewNumbersAreDecidedInsideEachWrite) {
  // Adds from two programs in turn: neither remembers a number, none is given twice.
  std::set<int64_t> numbers;
  for (int i = 1; i <= 10; ++i) numbers.insert(add(i % 2 ? *first_ : *second_, item(i)));
  EXPECT_EQ(numbers, (std::set<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  for (int64_t r : {3, 5}) ASSERT_EQ(second_->remove(r, item(r).data()), Status::kOk);

  // An add while another program's transaction has taken the lowest free number waits for
  // that transaction, then takes the lowest number free after it: the same one when it was
  // rolled back, another one when it was committed (free are 3 and 5, then 5 alone).
  const struct {
    const char* name;
    bool commit;
    int64_t first_gets, second_gets;
  } kCases[] = {{"rolled back", false, 3, 3}, {"committed", true, 5, 11}};
  int64_t key = 10;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(first_->begin(), Status::kOk);
    EXPECT_EQ(add(*first_, item(++key)), c.first_gets);
    const int64_t other_key = ++key;
    auto other = std::async(std::launch::async, [&] { return add(*second_, item(other_key)); });
    EXPECT_EQ(other.wait_for(300ms), std::future_status::timeout);
    ASSERT_EQ(c.commit ? first_->commit() : first_->rollback(), Status::kOk);
    EXPECT_EQ(other.get(), c.second_gets);
  }
  EXPECT_EQ(add(*first_, item(20)), 12);
  EXPECT_EQ(count(*first_), 12);
  EXPECT_EQ(problems(*second_), std::vector<std::string>{});
}

TEST_F(PgStoreTest, AChangeFromAStaleReadIsRefusedNeverLost) {
  const Bytes read_by_both = item(1, 0, "abc");
  add(*first_, read_by_both);
  add(*first_, item(2));
  ASSERT_EQ(first_->update(1, read_by_both.data(), item(1, 0, "one").data()), Status::kOk);
  EXPECT_EQ(second_->update(1, read_by_both.data(), item(1, 0, "two").data()), Status::kChanged);
  EXPECT_NE(second_->message().find("changed by another user"), std::string::npos)
      << second_->message();
  EXPECT_EQ(second_->remove(1, read_by_both.data()), Status::kChanged);
  EXPECT_EQ(read(*second_, 1), item(1, 0, "one"));  // the first program's change stands
  // Read again, the second program's change goes through.
  ASSERT_EQ(second_->update(1, item(1, 0, "one").data(), item(1, 0, "two").data()), Status::kOk);
  ASSERT_EQ(first_->remove(2, item(2).data()), Status::kOk);
  EXPECT_EQ(second_->update(2, item(2).data(), item(2, 1).data()), Status::kGone);
  EXPECT_NE(second_->message().find("no longer there"), std::string::npos) << second_->message();
  EXPECT_EQ(read(*first_, 1), item(1, 0, "two"));
  EXPECT_EQ(count(*second_), 1);
  // The code and text of the refusal of a stale change, and of a change of a record gone.
  EXPECT_EQ(runtime::error_text(runtime::kRecordChanged), "RECORD CHANGED BY ANOTHER USER");
  EXPECT_EQ(runtime::error_text(runtime::kRecordNotAvailable), "RECORD NOT AVAILABLE");
}

TEST_F(PgStoreTest, AShortLockIsWaitedForALongOneIsBusy) {
  StoreOptions patient;
  patient.lock_wait_ms = 5000;
  StoreOptions hasty;
  hasty.lock_wait_ms = 200;
  const struct {
    const char* name;
    StoreOptions options;
    Status outcome;
  } kCases[] = {{"a lock shorter than the wait", patient, Status::kOk},
                {"a lock longer than the wait", hasty, Status::kBusy}};
  int64_t key = 10;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<PgStore> other = open(c.options);
    ASSERT_EQ(first_->begin(), Status::kOk);  // bulk work holding the file's counts
    add(*first_, item(++key));
    auto write = std::async(std::launch::async, [&] {
      int64_t recno = 0;
      return other->insert(item(key + 100).data(), &recno);
    });
    std::this_thread::sleep_for(600ms);
    ASSERT_EQ(first_->commit(), Status::kOk);
    const Status st = write.get();
    EXPECT_EQ(st, c.outcome) << other->message();
    if (st == Status::kBusy) {
      EXPECT_NE(other->message().find("lock"), std::string::npos) << other->message();
      Entry e;
      EXPECT_EQ(first_->find(kNumKey, Seek::kEqual, {key + 100}, 0, &e, nullptr),
                Status::kNotFound);
    }
  }
  EXPECT_EQ(problems(*first_), std::vector<std::string>{});
}

TEST_F(PgStoreTest, AClientKilledInTheMiddleOfAWriteLosesNothingCommitted) {
  for (int n = 1; n <= 3; ++n) add(*first_, item(n));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Another program: commits two adds, then dies halfway through bulk work.
    std::unique_ptr<PgStore> s;
    std::string detail;
    if (PgStore::open(maker_.uri(), "ITEMS.DAT", def_, &s, &detail) != 0) ::_exit(1);
    int64_t recno = 0;
    bool ok = s->insert(item(4).data(), &recno) == Status::kOk &&
              s->insert(item(5).data(), &recno) == Status::kOk &&
              s->remove(2, item(2).data()) == Status::kOk && s->begin() == Status::kOk;
    for (int n = 6; ok && n <= 40; ++n) ok = s->insert(item(n).data(), &recno) == Status::kOk;
    ok = ok && s->remove(1, item(1).data()) == Status::kOk;
    const char answer = ok ? 'y' : 'n';
    if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  ::close(ready[1]);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(answer, 'y');
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The server ends the dead client's session (and its transaction) as soon as it sees the
  // connection closed.
  for (int i = 0; i < 200; ++i) {
    runtime::pg::Result open = first_->connection().run(
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
        " AND state LIKE 'idle in transaction%'");
    if (open.bytes(0, 0) == "0") break;
    std::this_thread::sleep_for(50ms);
  }

  // What was committed is there; nothing of the bulk work is; no lock of it is left.
  EXPECT_EQ(walk(*first_, kNumKey), (std::vector<int64_t>{1, 3, 4, 5}));
  EXPECT_EQ(count(*first_), 4);
  EXPECT_EQ(add(*second_, item(50)), 2);  // the free number the dead bulk work had taken
  EXPECT_EQ(add(*second_, item(51)), 6);  // and the numbers it had drawn
  ASSERT_EQ(first_->remove(1, item(1).data()), Status::kOk);
  EXPECT_EQ(problems(*first_), std::vector<std::string>{});
}

TEST_F(PgStoreTest, TheDatabaseItselfRefusesASecondRecordOfAUniqueValue) {
  add(*first_, item(7));
  runtime::pg::Result r = first_->connection().run(
      "INSERT INTO \"ITEMS.DAT\".records(recno, data, c0, c1) SELECT 99, data, c0, c1 FROM"
      " \"ITEMS.DAT\".records WHERE recno = 1");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.sqlstate(), "23505") << r.message();
  EXPECT_EQ(count(*first_), 1);
}

TEST_F(PgStoreTest, VerifyFindsDamageMadeBehindTheStoresBack) {
  for (int n = 1; n <= 6; ++n) add(*first_, item(n, n));
  const std::string t = "\"ITEMS.DAT\".";
  const struct {
    const char* name;
    std::string damage;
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
  const std::vector<std::string> found = problems(*second_);
  EXPECT_NE(
      std::find(found.begin(), found.end(), "record 5 and record 6 share one value of NUM_KEY"),
      found.end());
}

TEST_F(PgStoreTest, WhatIsNotAFileOfThisProgramIsNeitherOpenedNorReplaced) {
  const struct {
    const char* name;
    std::string setup;  // SQL run first
    int code;
    const char* detail;
  } kCases[] = {
      {"a schema of someone else",
       "CREATE SCHEMA \"OTHER.DAT\"; CREATE TABLE \"OTHER.DAT\".t(x int)",
       runtime::kInvalidDataFile, "not a data file of this program"},
      {"another mark",
       "CREATE SCHEMA \"OTHER.DAT\"; CREATE TABLE \"OTHER.DAT\".meta(name text, value text);"
       " INSERT INTO \"OTHER.DAT\".meta VALUES ('application', 'ledger')",
       runtime::kInvalidDataFile, "not a data file of this program"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    sql("DROP SCHEMA IF EXISTS \"OTHER.DAT\" CASCADE");
    sql(c.setup);
    FileDef other = def_;
    other.name = "OTHER";
    std::unique_ptr<PgStore> s;
    std::string detail;
    EXPECT_EQ(PgStore::open(maker_.uri(), "OTHER.DAT", other, &s, &detail), c.code);
    EXPECT_NE(detail.find(c.detail), std::string::npos) << detail;
    detail.clear();
    EXPECT_EQ(PgStore::create(maker_.uri(), "OTHER.DAT", other, &detail),
              runtime::kInvalidDataFile);
    EXPECT_NE(detail.find("left as it is"), std::string::npos) << detail;
    runtime::pg::Result left = first_->connection().run(
        "SELECT count(*) FROM pg_class AS c JOIN pg_namespace AS n ON n.oid = c.relnamespace"
        " WHERE n.nspname = 'OTHER.DAT'");
    EXPECT_EQ(left.bytes(0, 0), "1");  // its one table, as it was
  }
  // Files of this program whose format or tables are not as this program makes them.
  const struct {
    const char* name;
    std::string damage;
    int code;
    const char* detail;
  } kDamage[] = {
      {"a later format", "UPDATE \"ITEMS.DAT\".meta SET value = '2' WHERE name = 'format_version'",
       runtime::kLayoutDiffers, "format version 2, this program reads version 1"},
      {"a table missing", "DROP TABLE \"ITEMS.DAT\".index_2", runtime::kInvalidDataFile,
       "its table index_2 is missing"},
  };
  for (const auto& c : kDamage) {
    SCOPED_TRACE(c.name);
    std::string detail;
    ASSERT_EQ(maker_.create(def_, &detail), 0) << detail;
    sql(c.damage);
    std::unique_ptr<PgStore> s;
    EXPECT_EQ(PgStore::open(maker_.uri(), "ITEMS.DAT", def_, &s, &detail), c.code);
    EXPECT_NE(detail.find(c.detail), std::string::npos) << detail;
    EXPECT_NE(detail.find("ITEMS.DAT on socket directory"), std::string::npos) << detail;
  }
  std::unique_ptr<PgStore> s;
  std::string detail;
  EXPECT_EQ(PgStore::open(maker_.uri(), std::string(64, 'N'), def_, &s, &detail),
            runtime::kInvalidFilename);
}

// A user of the server who may only read the file opens it for reading only; one who may not
// even read it opens it not at all.
TEST_F(PgStoreTest, AUserWhoMayNotWriteOrReadIsDenied) {
  add(*first_, item(1));
  const std::string db = maker_.uri().substr(maker_.uri().rfind('/') + 1);
  const std::string reader = "reader_" + db, stranger = "stranger_" + db;
  sql("CREATE ROLE " + reader + " LOGIN; CREATE ROLE " + stranger +
      " LOGIN;"
      " GRANT USAGE ON SCHEMA \"ITEMS.DAT\" TO " +
      reader +
      ";"
      " GRANT SELECT ON ALL TABLES IN SCHEMA \"ITEMS.DAT\" TO " +
      reader);
  const std::string base = maker_.uri().substr(maker_.uri().find('@'));
  const struct {
    const char* name;
    std::string user;
    bool read_only;
    int code;
    const char* detail;
  } kCases[] = {
      {"reading, by a reader", reader, true, 0, ""},
      {"writing, by a reader", reader, false, runtime::kAccessDenied,
       "may not be read and written"},
      {"reading, by a stranger", stranger, true, runtime::kAccessDenied, "permission denied"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<PgStore> s;
    std::string detail;
    StoreOptions options;
    options.read_only = c.read_only;
    EXPECT_EQ(
        PgStore::open("postgresql://" + c.user + base, "ITEMS.DAT", def_, &s, &detail, options),
        c.code)
        << detail;
    EXPECT_NE(detail.find(c.detail), std::string::npos) << detail;
    if (c.code == 0 && s != nullptr) {
      EXPECT_EQ(walk(*s, kNumKey), std::vector<int64_t>{1});
    }
  }
  sql("DROP OWNED BY " + reader + ", " + stranger + "; DROP ROLE " + reader + ", " + stranger);
}

TEST_F(PgStoreTest, AServerThatCannotBeReachedOrGoesAwayIsToldAsSuch) {
  std::unique_ptr<PgStore> s;
  std::string detail;
  const std::string nowhere = "postgresql://clerk@%2Fnonexistent%2Fsocket:5499/books";
  EXPECT_EQ(PgStore::open(nowhere, "ITEMS.DAT", def_, &s, &detail), runtime::kDiskError);
  EXPECT_EQ(detail.find("cannot connect to socket directory /nonexistent/socket port 5499"), 0u)
      << detail;

  add(*second_, item(1));
  sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid()"
      " AND datname = current_database()");
  int64_t recno = 0;
  EXPECT_EQ(second_->insert(item(2).data(), &recno), Status::kLost);
  EXPECT_NE(second_->message().find("the connection was lost"), std::string::npos)
      << second_->message();
  EXPECT_FALSE(second_->in_transaction());
  EXPECT_EQ(second_->read(1, Bytes(12).data()), Status::kLost);
  EXPECT_EQ(walk(*first_, kNumKey), std::vector<int64_t>{1});
}

}  // namespace
}  // namespace store_test
