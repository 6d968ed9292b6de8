// The history every store keeps with a file, run against each kind of store: an entry given to a
// write is kept in that write's transaction, with the record's number, only when the write is
// made; entries are numbered in order and read newest first, within a time and below a number;
// bulk work's entry goes with its commit or its rollback; an entry carried from another history
// keeps its number and person, and the numbers go on after it; on a server the person is the
// server's user; a file of the format before the history is brought up to date when it is opened
// for writing and read as it is when opened for reading only.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/pg/pg_store.h"
#include "tests/runtime/items_store_fixture.h"
#include "tests/support/pg_server.h"

namespace store_test {
namespace {

using runtime::store::HistoryEntry;
using testing_support::StoreKind;

class StoreHistory : public ItemsStoreTest {
 protected:
  bool on_server() const { return std::string(GetParam().name) == "PostgreSQL"; }

  // Every entry, newest first.
  std::vector<HistoryEntry> entries(int64_t below = 0, int64_t from = INT64_MIN,
                                    int64_t to = INT64_MAX) {
    std::vector<HistoryEntry> got;
    EXPECT_EQ(store_->history(below, from, to,
                              [&](const HistoryEntry& e) {
                                got.push_back(e);
                                return true;
                              }),
              Status::kOk)
        << store_->message();
    return got;
  }
  static HistoryEntry entry(const std::string& action, int64_t at, const Bytes& before,
                            const Bytes& after) {
    HistoryEntry e;
    e.at = at;
    e.person = "clerk";
    e.program = "expense";
    e.action = action;
    e.before.assign(before.begin(), before.end());
    e.after.assign(after.begin(), after.end());
    return e;
  }
};

TEST_P(StoreHistory, AWriteKeepsItsEntryOnlyWhenItIsMade) {
  HistoryEntry added = entry("add", 100, {}, item(1));
  store_->keep_next_in_history(&added);
  const int64_t one = add(*store_, item(1));
  add(*store_, item(2));  // no entry given: none kept
  HistoryEntry changed = entry("change", 200, item(2), item(2, 5));
  store_->keep_next_in_history(&changed);
  EXPECT_EQ(store_->update(2, item(2).data(), item(2, 5).data()), Status::kOk);
  // Refused writes keep nothing: a duplicate, a record changed since, one gone.
  HistoryEntry refused = entry("add", 300, {}, item(1));
  store_->keep_next_in_history(&refused);
  add(*store_, item(1), Status::kDuplicate);
  store_->keep_next_in_history(&refused);
  EXPECT_EQ(store_->update(2, item(2).data(), item(2, 6).data()), Status::kChanged);
  store_->keep_next_in_history(&refused);
  EXPECT_EQ(store_->remove(9, item(9).data()), Status::kGone);
  // An entry given holds for one write alone.
  EXPECT_EQ(store_->update(2, item(2, 5).data(), item(2, 7).data()), Status::kOk);
  HistoryEntry deleted = entry("delete", 400, item(1), {});
  store_->keep_next_in_history(&deleted);
  EXPECT_EQ(store_->remove(one, item(1).data()), Status::kOk);

  // A write made tells the entry's number and the record's; refused, neither.
  EXPECT_EQ(added.seq, 1);
  EXPECT_EQ(added.recno, one);
  EXPECT_EQ(deleted.seq, 3);
  EXPECT_EQ(refused.seq, 0);

  reopen(/*read_only=*/true);
  const std::vector<HistoryEntry> got = entries();
  ASSERT_EQ(got.size(), 3u);
  HistoryEntry expected = deleted;
  if (on_server()) expected.person = "expense_test";  // the server's user, whatever was given
  EXPECT_EQ(got[0], expected);
  EXPECT_EQ(got[1].seq, 2);
  EXPECT_EQ(got[1].action, "change");
  EXPECT_EQ(got[1].recno, 2);
  EXPECT_EQ(got[1].before, changed.before);
  EXPECT_EQ(got[1].after, changed.after);
  EXPECT_EQ(got[2].seq, 1);
  EXPECT_EQ(got[2].recno, one);
  EXPECT_EQ(got[2].before, "") << "an add has no record before";

  // Within a time, below a number, and stopped half way.
  EXPECT_EQ(entries(0, 150, 250).size(), 1u);
  EXPECT_EQ(entries(0, 150, 250)[0].seq, 2);
  EXPECT_EQ(entries(3).size(), 2u);
  int seen = 0;
  EXPECT_EQ(
      store_->history(0, INT64_MIN, INT64_MAX, [&](const HistoryEntry&) { return ++seen < 2; }),
      Status::kOk);
  EXPECT_EQ(seen, 2);
}

TEST_P(StoreHistory, BulkWorkKeepsItsOneEntryWithItsCommit) {
  HistoryEntry work = entry("import", 100, {}, {});
  work.detail = "items.csv";
  work.added = "1-3";
  work.digest = -42;
  ASSERT_EQ(store_->begin(), Status::kOk) << store_->message();
  for (int n = 1; n <= 3; ++n) add(*store_, item(n));
  ASSERT_EQ(store_->add_history(&work), Status::kOk) << store_->message();
  ASSERT_EQ(store_->rollback(), Status::kOk);
  store_->forget_cache();
  EXPECT_EQ(entries().size(), 0u) << "rolled back with the work";

  ASSERT_EQ(store_->begin(), Status::kOk);
  for (int n = 1; n <= 3; ++n) add(*store_, item(n));
  work.seq = 0;
  ASSERT_EQ(store_->add_history(&work), Status::kOk) << store_->message();
  EXPECT_EQ(work.seq, 1);
  ASSERT_EQ(store_->commit(), Status::kOk) << store_->message();
  reopen();
  const std::vector<HistoryEntry> got = entries();
  ASSERT_EQ(got.size(), 1u);
  HistoryEntry expected = work;
  if (on_server()) expected.person = "expense_test";
  EXPECT_EQ(got[0], expected);
  EXPECT_EQ(count(*store_), 3);
}

TEST_P(StoreHistory, ACarriedEntryKeepsItsNumberAndPerson) {
  HistoryEntry carried = entry("change", 100, item(1), item(1, 2));
  carried.seq = 7;
  carried.person = "bookkeeper";
  carried.recno = 4;
  ASSERT_EQ(store_->add_history(&carried), Status::kOk) << store_->message();
  HistoryEntry again = carried;
  EXPECT_EQ(store_->add_history(&again), Status::kDuplicate);
  HistoryEntry next = entry("note", 200, {}, {});
  ASSERT_EQ(store_->add_history(&next), Status::kOk) << store_->message();
  EXPECT_EQ(next.seq, 8) << "the numbers go on after the carried one";
  const std::vector<HistoryEntry> got = entries();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], carried);
}

TEST_P(StoreHistory, ReadingOnlyReadsTheHistoryAndKeepsNothing) {
  HistoryEntry e = entry("note", 100, {}, {});
  ASSERT_EQ(store_->add_history(&e), Status::kOk);
  reopen(/*read_only=*/true);
  HistoryEntry refused = entry("note", 200, {}, {});
  EXPECT_EQ(store_->add_history(&refused), Status::kDenied);
  EXPECT_EQ(entries().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreHistory,
                         ::testing::ValuesIn(testing_support::every_store_kind()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param.name);
                         });

// ---- Books on a server of the format before the history ----

class PgFormerFormat : public testing_support::PgTest {};

TEST_F(PgFormerFormat, IsReadAsItIsAndBroughtUpToDateWhenOpenedForWriting) {
  using runtime::pg::PgStore;
  const runtime::FileDef def = runtime::testing::items_layout();
  std::string detail;
  ASSERT_EQ(PgStore::create(uri(), "ITEMS.DAT", def, &detail), Status::kOk) << detail;
  {
    std::unique_ptr<PgStore> s;
    ASSERT_EQ(PgStore::open(uri(), "ITEMS.DAT", def, &s, &detail), Status::kOk) << detail;
    add(*s, item(1));
  }
  // The file as format 2 made it: no history table and no count of its entries.
  const std::string database = uri().substr(uri().rfind('/') + 1);
  ASSERT_EQ(server().run(database,
                         "DROP TABLE \"ITEMS.DAT\".history;"
                         " DELETE FROM \"ITEMS.DAT\".counts WHERE name = 'history';"
                         " UPDATE \"ITEMS.DAT\".meta SET value = '2' WHERE name = 'format_version';"
                         " GRANT ALL ON ALL TABLES IN SCHEMA \"ITEMS.DAT\" TO expense_test"),
            "");
  std::unique_ptr<PgStore> reader;
  ASSERT_EQ(PgStore::open(uri(), "ITEMS.DAT", def, &reader, &detail, {true}), Status::kOk)
      << detail;
  int seen = 0;
  EXPECT_EQ(reader->history(0, INT64_MIN, INT64_MAX, [&](const HistoryEntry&) { return ++seen; }),
            Status::kOk);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(read(*reader, 1), item(1));

  std::unique_ptr<PgStore> writer;
  ASSERT_EQ(PgStore::open(uri(), "ITEMS.DAT", def, &writer, &detail), Status::kOk) << detail;
  runtime::pg::Result version = writer->connection().run(
      "SELECT value FROM \"ITEMS.DAT\".meta WHERE name = 'format_version'");
  EXPECT_EQ(version.bytes(0, 0), "3");
  HistoryEntry e;
  e.action = "note";
  EXPECT_EQ(writer->add_history(&e), Status::kOk) << writer->message();
  EXPECT_EQ(e.seq, 1);
  // The reader opened before finds it too.
  EXPECT_EQ(reader->history(0, INT64_MIN, INT64_MAX, [&](const HistoryEntry&) { return ++seen; }),
            Status::kOk);
  EXPECT_EQ(seen, 1);
  std::vector<std::string> problems;
  EXPECT_EQ(writer->verify([&](const std::string& p) { problems.push_back(p); }, {}, {}),
            Status::kOk);
  EXPECT_EQ(problems, std::vector<std::string>{});
}

}  // namespace
}  // namespace store_test
