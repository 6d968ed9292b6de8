// The history of the keyed files, on both engines: each add, change and delete of a file that
// keeps a history is one entry with the record before and after, named when the caller names it;
// a refused write keeps none; bulk work is one entry of runs and a check sum, or none when it
// changed nothing or was rolled back; an entry that cannot be written takes its change with it,
// and bulk work whole; a process killed in the middle of its writes leaves the records and the
// history agreeing; verify names an entry that is not sound. The runs of record numbers on their
// own, and a file of the format before the history on SQLite.
#include "runtime/files/history.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/pg/pg_store.h"
#include "tests/runtime/file_fixture.h"
#include "tests/support/pg_server.h"
#include "tests/support/store_makers.h"
#include "tests/support/tmpfs_disk.h"

namespace runtime {
namespace {

using store::HistoryEntry;
using testing_support::StoreKind;

int64_t g_now = 1000;
int64_t test_clock() { return g_now; }

FileDef kept_items() {
  FileDef def = testing::items_layout();
  def.history = true;
  return def;
}

std::string bytes_of(const KeyedFile& file) {
  return std::string(reinterpret_cast<const char*>(file.buffer()),
                     static_cast<size_t>(file.record_length()));
}

std::vector<HistoryEntry> entries_of(KeyedFile& file) {
  std::vector<HistoryEntry> got;
  EXPECT_TRUE(read_history(file, 0, INT64_MIN, INT64_MAX, [&](const HistoryEntry& e) {
    got.push_back(e);
    return true;
  })) << last_error_detail();
  return got;
}

class History : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    maker_ = GetParam().make();
    bool skip = false;
    const std::string why = maker_->prepare(&skip);
    if (skip) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    set_history_clock(test_clock);
    file_ = std::make_unique<KeyedFile>(kept_items());
    file_->set_location(maker_->location());
    create(*file_);
    ASSERT_EQ(errorcode(), 0) << last_error_detail();
  }
  void TearDown() override {
    set_history_clock(nullptr);
    close_all_files();
  }
  bool on_server() const { return std::string(GetParam().name) == "PostgreSQL"; }

  // Puts the record NUM n, PRICE p in the buffer.
  void record(KeyedFile& file, int64_t n, int64_t p = 0) {
    clear(file);
    DecimalField(file.buffer(), 0, 5, 0).set_scaled(n);
    DecimalField(file.buffer(), 5, 5, 2).set_scaled(p);
  }
  // Reads NUM n into the buffer.
  void read(KeyedFile& file, int64_t n) {
    record(file, n);
    Key key(file, 0);
    get(file, key);
    ASSERT_EQ(errorcode(), 0) << last_error_detail();
  }
  // Runs statements on the file as stored (as the engine's own user or superuser).
  void sql(const std::string& statements) {
    if (on_server()) {
      const auto& pg = dynamic_cast<testing_support::PgStoreMaker&>(*maker_);
      std::string why;
      bool installed = false;
      testing_support::PgServer* server = testing_support::PgServer::get(&why, &installed);
      ASSERT_NE(server, nullptr) << why;
      ASSERT_EQ(server->run(pg.uri().substr(pg.uri().rfind('/') + 1), statements), "");
      return;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(maker_->location().path_of("ITEMS.DAT").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  // Makes every entry that is written from now on fail in the storage itself.
  void refuse_entries() {
    if (on_server()) {
      sql("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS"
          " $$BEGIN RAISE EXCEPTION 'no room for the entry'; END$$;"
          " CREATE TRIGGER refuse BEFORE INSERT ON \"ITEMS.DAT\".history"
          " FOR EACH ROW EXECUTE FUNCTION refuse()");
    } else {
      sql("CREATE TRIGGER refuse BEFORE INSERT ON history BEGIN"
          " SELECT RAISE(ABORT, 'no room for the entry'); END");
    }
  }

  std::unique_ptr<testing_support::StoreMaker> maker_;
  std::unique_ptr<KeyedFile> file_;
};

TEST_P(History, EachChangeIsOneEntryWithTheRecordBeforeAndAfter) {
  KeyedFile& f = *file_;
  KeyedFile other(kept_items());  // another program on the same file
  other.set_location(maker_->location());
  struct Case {
    const char* name;
    std::function<int()> write;  // the error code of the write
    const char* action;          // nullptr: no entry
  };
  std::string before, after;
  const Case kCases[] = {
      {"an add",
       [&] {
         record(f, 1, 100);
         after = bytes_of(f);
         add(f);
         return errorcode();
       },
       "add"},
      {"a change",
       [&] {
         read(f, 1);
         before = bytes_of(f);
         DecimalField(f.buffer(), 5, 5, 2).set_scaled(250);
         after = bytes_of(f);
         put(f);
         return errorcode();
       },
       "change"},
      {"an add of a key there already",
       [&] {
         record(f, 1, 5);
         add(f);
         return errorcode() == kDuplicateKey ? 0 : errorcode();
       },
       nullptr},
      {"a change of a record another program changed since",
       [&] {
         read(f, 1);
         read(other, 1);
         DecimalField(other.buffer(), 5, 5, 2).set_scaled(300);
         put(other);  // its own entry
         DecimalField(f.buffer(), 5, 5, 2).set_scaled(400);
         put(f);
         return errorcode() == kRecordChanged ? 0 : errorcode();
       },
       "change"},
      {"a delete named by its caller",
       [&] {
         read(f, 1);
         before = bytes_of(f);
         after.clear();
         name_next_write(f, WorkName{"undo", "of the add", 1});
         erase(f);
         return errorcode();
       },
       "undo"},
  };
  size_t expected = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ++g_now;
    ASSERT_EQ(c.write(), 0) << last_error_detail();
    if (c.action == nullptr) continue;
    ++expected;
    const std::vector<HistoryEntry> got = entries_of(f);
    ASSERT_EQ(got.size(), expected);
    const HistoryEntry& e = got[0];
    EXPECT_EQ(e.action, c.action);
    EXPECT_EQ(e.at, g_now);
    EXPECT_EQ(e.recno, 1);
    EXPECT_EQ(e.person, on_server() ? "expense_test" : login_name());
    if (std::string(c.name).find("another program") == std::string::npos) {
      EXPECT_EQ(e.before, before);
      EXPECT_EQ(e.after, after);
    }
  }
  const std::vector<HistoryEntry> got = entries_of(f);
  EXPECT_EQ(got[0].undoes, 1);
  EXPECT_EQ(got[0].detail, "of the add");
  EXPECT_EQ(got[1].after.substr(5, 4), std::string("\x00\x00\x03\x00", 4)) << "300.00";
  EXPECT_EQ(verify(f, [](const std::string& line) { ADD_FAILURE() << line; }), 0);
}

TEST_P(History, BulkWorkIsOneEntryOfRunsAndACheckSum) {
  KeyedFile& f = *file_;
  // Changing nothing, and rolled back: no entry.
  begin_bulk(f);
  commit_bulk(f);
  begin_bulk(f);
  record(f, 1);
  add(f);
  rollback_bulk(f);
  EXPECT_EQ(entries_of(f).size(), 0u);

  name_bulk_work(f, WorkName{"import", "items.csv"});
  begin_bulk(f);
  uint64_t digest = 0;
  for (int n = 1; n <= 2000; ++n) {
    record(f, n, n);
    add(f);
    ASSERT_EQ(errorcode(), 0) << last_error_detail();
    digest += record_digest(pointer(f), f.buffer(), f.record_length());
  }
  for (int n : {7, 8, 9, 1500}) {
    read(f, n);
    erase(f);
  }
  commit_bulk(f);
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  forget_bulk_name(f);
  const std::vector<HistoryEntry> got = entries_of(f);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].action, "import");
  EXPECT_EQ(got[0].detail, "items.csv");
  EXPECT_EQ(got[0].added, "1-2000");
  EXPECT_EQ(got[0].removed, "7-9,1500");
  EXPECT_EQ(got[0].digest, static_cast<int64_t>(digest));
  EXPECT_EQ(got[0].before, "");
  EXPECT_EQ(records(f), 1996);

  // Without a name it is bulk work, and a record changed in place is counted.
  begin_bulk(f);
  read(f, 10);
  DecimalField(f.buffer(), 5, 5, 2).set_scaled(1);
  put(f);
  commit_bulk(f);
  EXPECT_EQ(entries_of(f)[0].action, "bulk");
  EXPECT_EQ(entries_of(f)[0].detail, "1 record changed");
}

TEST_P(History, AnEntryThatCannotBeWrittenTakesItsChangeWithIt) {
  KeyedFile& f = *file_;
  record(f, 1);
  add(f);
  ASSERT_EQ(errorcode(), 0);
  close(f);
  refuse_entries();
  open(f);
  record(f, 2);
  add(f);
  EXPECT_NE(errorcode(), 0) << "the add fails with its entry";
  read(f, 1);
  erase(f);
  EXPECT_NE(errorcode(), 0);
  begin_bulk(f);
  for (int n = 3; n <= 50; ++n) {
    record(f, n);
    add(f);
  }
  commit_bulk(f);
  EXPECT_EQ(errorcode(), kDiskError) << "the bulk work goes whole";
  EXPECT_EQ(records(f), 1);
  EXPECT_EQ(entries_of(f).size(), 1u);
}

TEST_P(History, AProcessKilledInTheMiddleLeavesTheRecordsAndTheHistoryAgreeing) {
  close(*file_);
  const pid_t child = ::fork();
  if (child == 0) {
    KeyedFile f(kept_items());
    f.set_location(maker_->location());
    open(f);
    DecimalField num(f.buffer(), 0, 5, 0), price(f.buffer(), 5, 5, 2);
    Key key(f, 0);
    for (int64_t i = 1;; ++i) {
      clear(f);
      num.set_scaled(i % 50);
      get(f, key);
      if (errorcode() == kRecordNotFound) {
        clear(f);
        num.set_scaled(i % 50);
        price.set_scaled(i);
        add(f);
      } else if (i % 3 == 0) {
        erase(f);
      } else {
        price.set_scaled(i);
        put(f);
      }
    }
  }
  ::usleep(700000);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  open(*file_);
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  // Each record is what the newest entry of its number says, and the history names no other.
  std::map<int64_t, std::string> told;  // record number -> bytes ("" deleted)
  for (const HistoryEntry& e : entries_of(*file_)) told.emplace(e.recno, e.after);
  ASSERT_GT(told.size(), 0u);
  std::map<int64_t, std::string> there;
  set(*file_);
  for (next(*file_); errorcode() == 0; next(*file_)) there[pointer(*file_)] = bytes_of(*file_);
  std::erase_if(told, [](const auto& t) { return t.second.empty(); });
  EXPECT_EQ(there, told);
}

TEST_P(History, VerifyNamesAnEntryThatIsNotSound) {
  record(*file_, 1);
  add(*file_);
  close(*file_);
  sql(on_server() ? "UPDATE \"ITEMS.DAT\".history SET after = '\\x0102'::bytea, added = 'x'"
                  : "UPDATE history SET after = x'0102', added = 'x'");
  open(*file_);
  std::vector<std::string> problems;
  EXPECT_EQ(verify(*file_, [&](const std::string& p) { problems.push_back(p); }), 2);
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "history entry 1: a record of 2 bytes, where ITEMS.DAT has records of 12",
                          "history entry 1: its record numbers are no runs of numbers"}));
}

INSTANTIATE_TEST_SUITE_P(Stores, History, ::testing::ValuesIn(testing_support::store_kinds()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param.name);
                         });

// ---- A full disk ----

TEST(HistoryOnAFullDisk, TheRecordsAndTheHistoryAgree) {
  testing_support::TmpfsDisk disk(1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  KeyedFile f(kept_items());
  f.set_location(BooksLocation::directory(disk.path()));
  create(f);
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  // Full but for a few pages, so that some changes go in before the disk is full.
  ASSERT_TRUE(disk.fill());
  const std::string fill = disk.path() + "/FILL";
  ASSERT_EQ(::truncate(fill.c_str(), std::filesystem::file_size(fill) - 48 * 1024), 0);
  DecimalField num(f.buffer(), 0, 5, 0);
  int made = 0, failed = 0;
  for (int n = 1; n <= 20000 && failed < 20; ++n) {
    clear(f);
    num.set_scaled(n);
    StringField(f.buffer(), 9, 3) = "xyz";
    add(f);
    errorcode() == 0 ? ++made : ++failed;
  }
  EXPECT_GT(made, 0);
  EXPECT_GT(failed, 0) << "the disk never filled";
  close(f);
  ::unlink(fill.c_str());
  open(f);
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  EXPECT_EQ(records(f), made);
  EXPECT_EQ(entries_of(f).size(), static_cast<size_t>(made));
  EXPECT_EQ(verify(f, [](const std::string& line) { ADD_FAILURE() << line; }), 0);
  close(f);
}

// ---- Runs ----

TEST(RecordRuns, AreWrittenLowestFirstAndReadBack) {
  RecordSet set;
  EXPECT_EQ(set.runs(), "");
  for (int64_t n : {9, 3, 1, 2, 64, 63, 65, 200, 3}) set.add(n);
  EXPECT_EQ(set.count(), 8);
  EXPECT_EQ(set.runs(), "1-3,9,63-65,200");
  std::vector<std::pair<int64_t, int64_t>> runs;
  ASSERT_TRUE(parse_runs(set.runs(), &runs));
  EXPECT_EQ(runs, (std::vector<std::pair<int64_t, int64_t>>{{1, 3}, {9, 9}, {63, 65}, {200, 200}}));
  EXPECT_EQ(runs_count(runs), 8);
  for (const char* bad : {"3-1", "1,1", "a", "1-", ",", "2,1", "0", "1,,2"}) {
    EXPECT_FALSE(parse_runs(bad, &runs)) << bad;
  }
}

// ---- SQLite books of the format before the history ----

TEST(HistoryFormat, AFileOfFormat2IsReadAsItIsAndUpgradedWhenWritten) {
  testing::TempDir dir;
  KeyedFile f(kept_items());
  create(f);
  DecimalField num(f.buffer(), 0, 5, 0);
  num.set_scaled(1);
  add(f);
  close(f);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("ITEMS.DAT", &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "DROP TABLE history; PRAGMA user_version = 2", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  const std::string before = testing::read_bytes("ITEMS.DAT");
  open_read_only(f);
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  EXPECT_EQ(entries_of(f).size(), 0u);
  EXPECT_EQ(verify(f, [](const std::string& line) { ADD_FAILURE() << line; }), 0);
  close(f);
  EXPECT_EQ(testing::read_bytes("ITEMS.DAT"), before) << "read as it is";
  open(f);
  clear(f);
  num.set_scaled(2);
  add(f);
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  ASSERT_EQ(entries_of(f).size(), 1u);
  EXPECT_EQ(entries_of(f)[0].action, "add");
  EXPECT_EQ(verify(f, [](const std::string& line) { ADD_FAILURE() << line; }), 0);
}

}  // namespace
}  // namespace runtime
