// The update forms while another program writes to the same books, on every kind of store: a
// change or delete of a record the other program has changed or deleted since the form showed
// it is refused with its message in the program-stop box, writes nothing and leaves the form
// open with the user's values; an add of a key the other program took meanwhile is refused the
// same way; a lock the other program holds for a moment is waited for without a box, and one
// held too long is told as the books in use, the user's values kept for another try. A purge
// goes through while the other program has the books open, waits for a write of it under way,
// and when the books stay in use says so, moves nothing and lets the user try again; while it
// moves, the other program's writes to the transactions wait for it (and give up after their
// lock wait), so that no transaction changes, comes or goes between its copy and its deletion.
// The browse table shows what the other program wrote on its next page fill.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/archive.h"
#include "data/books.h"
#include "data/dates.h"
#include "data/records.h"
#include "runtime/files/keyed_file.h"
#include "runtime/files/record_move.h"
#include "runtime/record/fields.h"
#include "tests/support/form_fixture.h"
#include "tests/support/store_makers.h"

namespace form_test {
namespace {

using testing_support::StoreKind;
using Texts = std::vector<std::string>;
using namespace std::chrono_literals;

const Transaction kHotel{data::day_number(1995, 1, 15), 1, 10, 100, 1234, "Hotel"};
const Transaction kPaper{data::day_number(1995, 1, 15), 2, 20, 100, 5000, "Paper"};
const Transaction kOld{data::day_number(1994, 12, 1), 1, 10, 50, 800, "Taxi"};

// Called when a move has copied its records and not yet deleted them (a test's own work).
std::function<void()>& at_copied() {
  static std::function<void()> work;
  return work;
}
void observe_copied(runtime::MoveStep step) {
  if (step == runtime::MoveStep::kCopied && at_copied()) at_copied()();
}

class SharedForms : public FormTest, public ::testing::WithParamInterface<StoreKind> {
 protected:
  void SetUp() override {
    maker_ = GetParam().make();
    bool skip = false;
    const std::string why = maker_->prepare(&skip);
    if (skip) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    FormTest::SetUp();
  }
  void TearDown() override {
    runtime::observe_moves(nullptr);
    at_copied() = nullptr;
    data::close_archive();
    other_.reset();
    runtime::set_lock_wait(runtime::store::kDefaultLockWaitMs);
    FormTest::TearDown();
  }

  // The books in the kind's place, with two types, two accounts and two transactions.
  void reset_program_state() override {
    FormTest::reset_program_state();
    data::close_books();
    data::place_books(maker_->location());
    data::place_archive();
    for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE, &data::archive_file()}) {
      runtime::create(*f);
      ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    }
    data::close_archive();
    add_type(1, "Cash");
    add_type(2, "Check");
    add_account(10, "Travel");
    add_account(20, "Office");
    add_transaction(kHotel);
    add_transaction(kPaper);
    runtime::clear(TRA::FILE);
    other_ = std::make_unique<runtime::KeyedFile>(TRA::FILE.definition());
    other_->set_location(maker_->location());
  }

  // Another program's TRANSACT.DAT: a file of its own on a connection of its own.
  runtime::KeyedFile& other() { return *other_; }
  // The other program changes the amount of the transaction of that key, or deletes it.
  void other_changes(const Transaction& t, int64_t cents) { other_writes(t, cents, false); }
  void other_deletes(const Transaction& t) { other_writes(t, 0, true); }
  void other_writes(const Transaction& t, int64_t cents, bool erase) {
    const auto field_of = [&](const runtime::DecimalField& f) {
      return runtime::DecimalField(other().buffer(), f.offset(), f.integer_digits(), f.decimals());
    };
    field_of(TRA::DATE).set_scaled(t.date);
    field_of(TRA::TYPE).set_scaled(t.type);
    field_of(TRA::ACCOUNT).set_scaled(t.account);
    field_of(TRA::REFERENCE).set_scaled(t.reference);
    runtime::Key key(other(), 0);
    runtime::get(other(), key);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    if (erase) {
      runtime::erase(other());
    } else {
      field_of(TRA::AMOUNT).set_scaled(cents);
      runtime::put(other());
    }
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
  }
  // Another program reads the transaction of that key (its browse table's bar on it).
  void read_by(runtime::KeyedFile& file, const Transaction& t) {
    const std::vector<uint8_t> bytes = bytes_of(t);
    std::copy(bytes.begin(), bytes.end(), file.buffer());
    runtime::Key key(file, 0);
    runtime::get(file, key);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
  }
  void read_by_other(const Transaction& t) { read_by(other(), t); }
  // The record bytes of a transaction, as another program would add them.
  std::vector<uint8_t> bytes_of(const Transaction& t) {
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(t.date);
    TRA::TYPE.set_scaled(t.type);
    TRA::ACCOUNT.set_scaled(t.account);
    TRA::REFERENCE.set_scaled(t.reference);
    TRA::AMOUNT.set_scaled(t.cents);
    TRA::DESC = t.desc;
    std::vector<uint8_t> bytes(TRA::FILE.buffer(), TRA::FILE.buffer() + TRA::FILE.record_length());
    runtime::clear(TRA::FILE);
    return bytes;
  }
  // Another program adds `record` in bulk work and holds TRANSACT.DAT so for `held` before it
  // commits. The future answers whether all of that went as it should.
  std::future<bool> other_holds_the_file(std::vector<uint8_t> record,
                                         std::chrono::milliseconds held) {
    auto holding = std::make_shared<std::promise<void>>();
    std::future<void> ready = holding->get_future();
    std::future<bool> done = std::async(std::launch::async, [this, record, held, holding] {
      using runtime::store::Status;
      std::unique_ptr<runtime::store::Store> s;
      std::string detail;
      int64_t recno = 0;
      const bool began = maker_->open(TRA::FILE.definition(), false, &s, &detail) == 0 &&
                         s->begin() == Status::kOk &&
                         s->insert(record.data(), &recno) == Status::kOk;
      holding->set_value();
      if (!began) return false;
      std::this_thread::sleep_for(held);
      return s->commit() == Status::kOk;
    });
    ready.wait();
    return done;
  }

  // The record bytes of every transaction in the archive, in record number order.
  std::vector<std::vector<uint8_t>> archived() {
    std::vector<std::vector<uint8_t>> out;
    data::place_archive();
    runtime::KeyedFile& archive = data::archive_file();
    runtime::open(archive);
    if (runtime::errorcode() == runtime::kFileNotFound) return out;
    EXPECT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    runtime::set(archive);
    for (;;) {
      runtime::next(archive);
      if (runtime::errorcode() != 0) break;
      out.emplace_back(archive.buffer(), archive.buffer() + archive.record_length());
    }
    data::close_archive();
    return out;
  }

  // Another program's TRANSACT.DAT whose writes wait at most `lock_wait_ms` for a lock.
  std::unique_ptr<runtime::KeyedFile> hasty_other(int lock_wait_ms) {
    runtime::set_lock_wait(lock_wait_ms);
    auto file = std::make_unique<runtime::KeyedFile>(TRA::FILE.definition());
    file->set_location(maker_->location());
    runtime::open(*file);
    EXPECT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    runtime::set_lock_wait(runtime::store::kDefaultLockWaitMs);
    return file;
  }

  std::unique_ptr<testing_support::StoreMaker> maker_;
  std::unique_ptr<runtime::KeyedFile> other_;
};

// The keys of a purge of the transactions dated before 1/01/95, up to its outcome.
const std::vector<std::string> kPurgeOld = {"010195", "Enter", "Enter", "?"};

TEST_P(SharedForms, AChangeOrDeleteOfARecordAnotherProgramWroteIsRefused) {
  const std::string changed = "1/15/95 t1 a10 r100 99.99 Hotel, 1/15/95 t2 a20 r100 50.00 Paper";
  const std::string deleted = "1/15/95 t2 a20 r100 50.00 Paper";
  const std::function<void()> kChange = [this] { other_changes(kHotel, 9999); };
  const std::function<void()> kDelete = [this] { other_deletes(kHotel); };
  struct {
    const char* what;
    int request;
    std::vector<testing_support::Step> keys;  // "?" looks at the form
    std::string file_after;
    Texts looks;
  } const kCases[] = {
      // clang-format off
      {"a change, the other program's change made before the key was passed",
       2, {kChange, "Enter", "Enter", "Enter", "Enter", "7", "Ctrl-Enter", "?", "Enter", "?",
           "Ctrl-Esc"},
       changed, {"STOP 'RECORD CHANGED BY ANOTHER USER'", "RECORD CHANGED BY ANOTHER USER @2 [Cash|Travel]"}},
      {"a change, the other program's change made after the key was passed",
       2, {"Enter", "Enter", "Enter", "Enter", kChange, "7", "Ctrl-Enter", "?", "Enter", "?",
           "Ctrl-Esc"},
       changed, {"STOP 'RECORD CHANGED BY ANOTHER USER'", "RECORD CHANGED BY ANOTHER USER @2 [Cash|Travel]"}},
      {"a change of a record the other program deleted",
       2, {"Enter", "Enter", "Enter", "Enter", kDelete, "7", "Ctrl-Enter", "?", "Enter", "?",
           "Ctrl-Esc"},
       deleted, {"STOP 'RECORD NOT AVAILABLE'", "RECORD NOT AVAILABLE @2 [Cash|Travel]"}},
      {"a delete of a record the other program changed",
       3, {kChange, "Enter", "?", "Enter", "?", "Esc"},
       changed, {"STOP 'RECORD CHANGED BY ANOTHER USER'", "RECORD CHANGED BY ANOTHER USER @- [Cash|Travel]"}},
      {"a delete of a record the other program deleted",
       3, {kDelete, "Enter", "?", "Enter", "?", "Esc"},
       deleted, {"STOP 'RECORD NOT AVAILABLE'", "RECORD NOT AVAILABLE @- [Cash|Travel]"}},
      // clang-format on
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    terminal_.clear_script();
    read_transaction(kHotel);  // as the browse table reads the record under its bar
    EXPECT_TRUE(play_steps("TRANS_UPD", c.request, c.keys)) << "the form still waits";
    EXPECT_EQ(terminal_.pending(), 0u) << "the form returned before the last key";
    EXPECT_EQ(WRK::REQUEST, c.request) << "nothing was written";
    EXPECT_EQ(transactions(), c.file_after);
    EXPECT_EQ(looks_, c.looks);
  }
  // Read afresh (as the table does on its next page), the other program's record is changed.
  reset_program_state();
  other_changes(kHotel, 9999);
  read_transaction(kHotel);
  ASSERT_TRUE(play("TRANS_UPD", 2, {"Enter", "Enter", "Enter", "Enter", "7", "Ctrl-Enter"}));
  EXPECT_EQ(WRK::REQUEST, 0);
  EXPECT_EQ(transactions(), "1/15/95 t1 a10 r100 7.00 Hotel, 1/15/95 t2 a20 r100 50.00 Paper");
}

TEST_P(SharedForms, AnAddOfAKeyAnotherProgramTookIsRefused) {
  const std::vector<uint8_t> taxi =
      bytes_of({data::day_number(1995, 1, 15), 1, 10, 200, 700, "Taxi"});
  const std::function<void()> other_adds = [&] {
    std::unique_ptr<runtime::store::Store> s;
    std::string detail;
    ASSERT_EQ(maker_->open(TRA::FILE.definition(), false, &s, &detail), 0) << detail;
    int64_t recno = 0;
    ASSERT_EQ(s->insert(taxi.data(), &recno), runtime::store::Status::kOk) << s->message();
  };
  runtime::clear(TRA::FILE);
  // The reference is passed (no other transaction has the key yet), then the other program adds
  // one with that key before the form is saved.
  ASSERT_TRUE(play_steps("TRANS_UPD", 1,
                         {"01/15/95", "1", "Enter", "10", "Enter", "200", "Enter", other_adds, "5",
                          "Ctrl-Enter", "?", "Enter", "?", "Ctrl-Esc"}));
  EXPECT_EQ(WRK::REQUEST, 1);
  EXPECT_EQ(looks_,
            (Texts{"STOP 'CREATES DUPLICATE KEY'", "CREATES DUPLICATE KEY @2 [Cash|Travel]"}));
  EXPECT_EQ(transactions(),
            "1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t1 a10 r200 7.00 Taxi, "
            "1/15/95 t2 a20 r100 50.00 Paper");
}

TEST_P(SharedForms, AShortLockIsWaitedForALongOneIsToldAsTheBooksInUse) {
  const std::vector<uint8_t> lunch =
      bytes_of({data::day_number(1995, 2, 1), 1, 10, 300, 500, "Lunch"});
  const std::vector<std::string> kAddTaxi = {"01/15/95", "1",     "Enter", "10",        "Enter",
                                             "200",      "Enter", "7",     "Ctrl-Enter"};
  // Held for a moment: the add waits and is written, no box shown.
  {
    std::future<bool> held = other_holds_the_file(lunch, 700ms);
    runtime::clear(TRA::FILE);
    ASSERT_TRUE(play("TRANS_UPD", 1, kAddTaxi)) << "a box stopped the form";
    EXPECT_TRUE(held.get());
    EXPECT_EQ(WRK::REQUEST, 0);
    EXPECT_EQ(looks_, Texts{});
    EXPECT_EQ(transactions(),
              "1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t1 a10 r200 7.00 , "
              "1/15/95 t2 a20 r100 50.00 Paper, 2/01/95 t1 a10 r300 5.00 Lunch");
  }
  // Held longer than the books wait: the box says so, nothing is written, and the form keeps the
  // user's values for the next try, which goes through once the other program is done.
  reset_program_state();
  runtime::set_lock_wait(300);
  data::close_books();
  ASSERT_EQ(data::open_books(maker_->location()), "");
  std::future<bool> held = other_holds_the_file(lunch, 1500ms);
  runtime::clear(TRA::FILE);
  std::vector<testing_support::Step> keys(kAddTaxi.begin(), kAddTaxi.end());
  keys.insert(keys.end(), {"?", "Enter", "?", [&] { EXPECT_TRUE(held.get()); }, "Ctrl-Enter"});
  ASSERT_TRUE(play_steps("TRANS_UPD", 1, keys));
  EXPECT_EQ(looks_, (Texts{"STOP 'FILE IN USE BY ANOTHER PROGRAM'",
                           "FILE IN USE BY ANOTHER PROGRAM @2 [Cash|Travel]"}));
  EXPECT_EQ(WRK::REQUEST, 0);
  EXPECT_EQ(transactions(),
            "1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t1 a10 r200 7.00 , "
            "1/15/95 t2 a20 r100 50.00 Paper, 2/01/95 t1 a10 r300 5.00 Lunch");
}

TEST_P(SharedForms, APurgeGoesThroughWhileAnotherProgramHasTheBooksOpen) {
  const std::vector<uint8_t> lunch =
      bytes_of({data::day_number(1995, 2, 1), 1, 10, 300, 500, "Lunch"});
  std::future<bool> held;
  struct {
    const char* what;
    std::function<void()> before;  // what the other program does before the purge
    std::function<void()> after;   // and after it
    std::string books_after;
  } const kCases[] = {
      {"its table's bar on the transaction purged", [&] { read_by_other(kOld); },
       [&] {
         runtime::erase(other());  // the record it shows is gone now
         EXPECT_EQ(runtime::errorcode(), runtime::kRecordNotAvailable);
       },
       "1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t2 a20 r100 50.00 Paper"},
      {"in the middle of a report",
       [&] {
         runtime::begin_read(other());
         ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
         read_by_other(kOld);
       },
       [&] { runtime::end_read(other()); },
       "1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t2 a20 r100 50.00 Paper"},
      {"a write of it under way for a moment", [&] { held = other_holds_the_file(lunch, 700ms); },
       [&] { EXPECT_TRUE(held.get()); },
       "1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t2 a20 r100 50.00 Paper, "
       "2/01/95 t1 a10 r300 5.00 Lunch"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    add_transaction(kOld);
    c.before();
    std::vector<std::string> keys = kPurgeOld;
    keys.push_back("Esc");
    ASSERT_TRUE(play("PURGE", 0, keys));
    c.after();
    EXPECT_EQ(looks_, Texts{"1 transaction purged @2"});
    EXPECT_EQ(transactions(), c.books_after);
    EXPECT_EQ(archived(), std::vector<std::vector<uint8_t>>{bytes_of(kOld)});
  }
}

TEST_P(SharedForms, APurgeWhileTheBooksStayInUseMovesNothingAndMayBeTriedAgain) {
  reset_program_state();
  add_transaction(kOld);
  runtime::set_lock_wait(300);
  data::close_books();
  ASSERT_EQ(data::open_books(maker_->location()), "");
  const std::string books = transactions();
  std::future<bool> held = other_holds_the_file(
      bytes_of({data::day_number(1995, 2, 1), 1, 10, 300, 500, "Lunch"}), 1500ms);
  std::vector<testing_support::Step> keys(kPurgeOld.begin(), kPurgeOld.end());
  keys.insert(keys.end(), {"Enter", "?",
                           [&] {
                             EXPECT_EQ(transactions(), books) << "nothing was purged";
                             EXPECT_EQ(archived(), std::vector<std::vector<uint8_t>>{});
                             EXPECT_TRUE(held.get());
                           },
                           "Enter", "Enter", "?", "Esc"});
  ASSERT_TRUE(play_steps("PURGE", 0, keys));
  EXPECT_EQ(looks_, (Texts{"STOP 'FILE IN USE BY ANOTHER PROGRAM'", "Nothing was purged @2",
                           "1 transaction purged @2"}));
  EXPECT_EQ(transactions(),
            "1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t2 a20 r100 50.00 Paper, "
            "2/01/95 t1 a10 r300 5.00 Lunch");
  EXPECT_EQ(archived(), std::vector<std::vector<uint8_t>>{bytes_of(kOld)});
}

TEST_P(SharedForms, WhileAPurgeMovesAnotherProgramsWritesToTheTransactionsWait) {
  const Transaction kEarlier{data::day_number(1994, 12, 15), 2, 20, 60, 900, "Stamps"};
  struct {
    const char* what;
    std::function<void(runtime::KeyedFile&)> write;
  } const kCases[] = {
      {"a change of the transaction purged",
       [](runtime::KeyedFile& f) {
         runtime::DecimalField(f.buffer(), TRA::AMOUNT.offset(), TRA::AMOUNT.integer_digits(),
                               TRA::AMOUNT.decimals())
             .set_scaled(1);
         runtime::put(f);
       }},
      {"a delete of it", [](runtime::KeyedFile& f) { runtime::erase(f); }},
      {"an add of another one dated before the day",
       [&](runtime::KeyedFile& f) {
         const std::vector<uint8_t> earlier = bytes_of(kEarlier);
         std::copy(earlier.begin(), earlier.end(), f.buffer());
         runtime::add(f);
       }},
  };
  runtime::observe_moves(observe_copied);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    add_transaction(kOld);
    std::unique_ptr<runtime::KeyedFile> hasty = hasty_other(200);
    read_by(*hasty, kOld);
    int code = -1;
    at_copied() = [&] {
      c.write(*hasty);
      code = runtime::errorcode();
    };
    ASSERT_TRUE(play("PURGE", 0, {"010195", "Enter", "Enter", "?", "Esc"}));
    EXPECT_EQ(code, runtime::kFileInUse) << "the other program's write waited and gave up";
    EXPECT_EQ(looks_, Texts{"1 transaction purged @2"});
    EXPECT_EQ(transactions(), "1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t2 a20 r100 50.00 Paper");
    EXPECT_EQ(archived(), std::vector<std::vector<uint8_t>>{bytes_of(kOld)});
    at_copied() = nullptr;
  }
}

// A restore copies the archived transactions into the books, then deletes them from the
// archive. Another program that changes or deletes a restored transaction in between has the
// last word: the archive keeps no stale twin of it.
TEST_P(SharedForms, ARestoreLeavesNoStaleTwinOfATransactionAnotherProgramWritesMeanwhile) {
  const struct {
    const char* what;
    bool erase;
    std::string books_after;
  } kCases[] = {
      {"a change", false,
       "12/01/94 t1 a10 r50 1.00 Taxi, 1/15/95 t1 a10 r100 12.34 Hotel, "
       "1/15/95 t2 a20 r100 50.00 Paper"},
      {"a delete", true, "1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t2 a20 r100 50.00 Paper"},
  };
  runtime::observe_moves(observe_copied);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    reset_program_state();
    add_transaction(kOld);
    ASSERT_EQ(data::purge_transactions(data::day_number(1995, 1, 1)), 1);
    int code = -1;
    at_copied() = [&] {
      other_writes(kOld, 100, c.erase);
      code = runtime::errorcode();
    };
    EXPECT_EQ(
        data::restore_transactions(data::day_number(1994, 12, 1), data::day_number(1994, 12, 31)),
        1)
        << runtime::last_error_detail();
    at_copied() = nullptr;
    EXPECT_EQ(code, 0) << "the other program's write went through";
    EXPECT_EQ(transactions(), c.books_after);
    EXPECT_EQ(archived(), std::vector<std::vector<uint8_t>>{});
  }
}

// Books with a purge a crash left unfinished open while another program holds them for longer
// than the wait (it may be the program making that very purge): the move stays recorded, and
// the next opening once they are free finishes it.
TEST_P(SharedForms, BooksOpenWhileAnotherProgramHoldsTheirUnfinishedMove) {
  reset_program_state();
  add_transaction(kOld);
  struct Crash {};
  runtime::observe_moves(observe_copied);
  at_copied() = [] { throw Crash{}; };
  EXPECT_THROW(data::purge_transactions(data::day_number(1995, 1, 1)), Crash);
  at_copied() = nullptr;
  data::close_books();  // what the crash left: the copy made, the books not yet purged
  ASSERT_NE(data::unfinished_move(), "");

  runtime::set_lock_wait(300);
  std::future<bool> held = other_holds_the_file(
      bytes_of({data::day_number(1995, 2, 1), 1, 10, 300, 500, "Lunch"}), 1500ms);
  EXPECT_EQ(data::open_books(maker_->location()), "");
  EXPECT_TRUE(TRA::FILE.is_open());
  EXPECT_EQ(data::unfinished_move(), "a purge of the transactions dated before 1/01/95");
  EXPECT_TRUE(held.get());
  data::close_books();
  EXPECT_EQ(data::open_books(maker_->location()), "");
  EXPECT_EQ(data::unfinished_move(), "");
  EXPECT_EQ(transactions(),
            "1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t2 a20 r100 50.00 Paper, "
            "2/01/95 t1 a10 r300 5.00 Lunch");
  EXPECT_EQ(archived(), std::vector<std::vector<uint8_t>>{bytes_of(kOld)});
}

TEST_P(SharedForms, TheBrowseShowsWhatAnotherProgramWroteOnItsNextPageFill) {
  const auto table = [this] {
    std::string rows;
    for (int r = 11; r <= 20; ++r) {
      // The row's words, without the frame's lines.
      std::string words;
      for (const char c : row_text(r, 1, 80)) {
        if (c == ' ' || (c & 0x80) != 0) {
          if (!words.empty() && words.back() != ' ') words += ' ';
        } else {
          words += c;
        }
      }
      if (!words.empty() && words.back() == ' ') words.pop_back();
      if (!words.empty()) rows += (rows.empty() ? "" : " | ") + words;
    }
    return rows;
  };
  std::vector<std::string> seen;
  const std::function<void()> look = [&] { seen.push_back(table()); };
  const std::vector<uint8_t> lunch =
      bytes_of({data::day_number(1995, 2, 1), 1, 10, 300, 500, "Lunch"});
  ASSERT_TRUE(play_steps("SHOW_TRANS", 0,
                         {look,
                          [&] {
                            other_changes(kHotel, 9999);
                            other_deletes(kPaper);
                            std::copy(lunch.begin(), lunch.end(), other().buffer());
                            runtime::add(other());
                            ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
                          },
                          look, "Ctrl-PgUp", look, "Esc"}));
  // The page stays as it was filled until the next fill, which shows the books as they are.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "1/15/95 01 00100 12.34 | 1/15/95 02 00100 50.00",
                      "1/15/95 01 00100 12.34 | 1/15/95 02 00100 50.00",
                      "1/15/95 01 00100 99.99 | 2/01/95 01 00300 5.00",
                  }));
}

INSTANTIATE_TEST_SUITE_P(Stores, SharedForms, ::testing::ValuesIn(testing_support::store_kinds()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace form_test
