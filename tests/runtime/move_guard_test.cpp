// A program that has a file open while another program's move of its records is cut short
// (killed between its copies and its deletions), on every store the books may live in: each
// write of the guarded file first finishes the move, so that a change or delete of a record the
// move took answers RECORD NOT AVAILABLE and leaves the archive's copy as the move made it, and
// any other write lands on the books as the whole move left them. The program's own moves write
// unasked; a journal that cannot be read refuses the write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/files/keyed_file.h"
#include "runtime/files/record_move.h"
#include "tests/runtime/file_fixture.h"
#include "tests/support/store_makers.h"

namespace runtime {
namespace {

using testing::Items;
using testing::items_layout;
using testing_support::StoreKind;

FileDef archive_layout() {
  FileDef def = items_layout();
  def.name = "ARCHIVE";
  return def;
}

const FileDef kJournal = move_journal_layout("MOVES");
const MoveRange kTwoToFour{0, 2, 4};

void kill_when_copied(MoveStep step) {
  if (step == MoveStep::kCopied) ::raise(SIGKILL);
}

// NUM and PRICE of each record of a file, in key order.
std::vector<std::pair<int64_t, int64_t>> contents(const FileDef& def, const BooksLocation& at) {
  KeyedFile file(def);
  file.set_location(at);
  DecimalField num(file.buffer(), 0, 5, 0);
  DecimalField price(file.buffer(), 5, 5, 2);
  Key key(file, 0);
  std::vector<std::pair<int64_t, int64_t>> out;
  open_read_only(file);
  set(key);
  for (next(file); errorcode() == 0; next(file)) out.emplace_back(num.scaled(), price.scaled());
  close(file);
  return out;
}

class MoveGuard : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    maker_ = GetParam().make();
    bool skip = false;
    const std::string why = maker_->prepare(&skip);
    if (skip) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    at_ = maker_->location();
  }

  // Fresh books: ITEMS.DAT with NUM 1 ... 6 (PRICE NUM * 1.01) and an empty archive (the
  // journal is made by the first move); the program's own ITEMS.DAT (guarded) open on them, its
  // current record NUM 3.
  void fresh_books(Items& mine) {
    for (const FileDef& def : {items_layout(), archive_layout()}) {
      KeyedFile f(def);
      f.set_location(at_);
      create(f);
      ASSERT_EQ(errorcode(), 0) << last_error_detail();
    }
    mine.file.set_location(at_);
    guard_moves(mine.file, archive_layout(), kJournal);
    open(mine.file);
    ASSERT_EQ(errorcode(), 0) << last_error_detail();
    for (int n = 1; n <= 6; ++n) {
      clear(mine.file);
      mine.num.set_scaled(n);
      mine.price.set_scaled(101 * n);
      add(mine.file);
      ASSERT_EQ(errorcode(), 0) << last_error_detail();
    }
    mine.num.set_scaled(3);
    get(mine.file, mine.num_key);
    ASSERT_EQ(errorcode(), 0);
  }

  // Another program moves NUM 2 ... 4 into the archive and is killed with its copies committed.
  void move_cut_short() {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      KeyedFile items(items_layout()), archive(archive_layout()), journal(kJournal);
      for (KeyedFile* f : {&items, &archive, &journal}) f->set_location(at_);
      observe_moves(&kill_when_copied);
      move_records(items, archive, kTwoToFour, journal);
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status))
        << "the move was not cut short: status " << WEXITSTATUS(status);
    KeyedFile journal(kJournal);
    journal.set_location(at_);
    PendingMove pending;
    ASSERT_TRUE(pending_move(journal, &pending));
    ASSERT_TRUE(pending.recorded.has_value()) << "the journal keeps the move's fingerprint";
    EXPECT_EQ(pending.recorded->records, 3);
  }

  bool move_pending() {
    KeyedFile journal(kJournal);
    journal.set_location(at_);
    PendingMove pending;
    return pending_move(journal, &pending);
  }

  std::unique_ptr<testing_support::StoreMaker> maker_;
  BooksLocation at_;
};

using Contents = std::vector<std::pair<int64_t, int64_t>>;
const Contents kArchived{{2, 202}, {3, 303}, {4, 404}};

TEST_P(MoveGuard, EachWriteFinishesTheMoveFirst) {
  const struct {
    const char* name;
    void (*write)(Items&);
    int code;
    Contents books;
  } kCases[] = {
      {"a change of a moved record",
       [](Items& b) {
         b.price.set_scaled(5555);
         put(b.file);
       },
       kRecordNotAvailable,
       {{1, 101}, {5, 505}, {6, 606}}},
      {"a delete of a moved record",
       [](Items& b) { erase(b.file); },
       kRecordNotAvailable,
       {{1, 101}, {5, 505}, {6, 606}}},
      {"an add outside the range",
       [](Items& b) { b.add_item(9); },
       0,
       {{1, 101}, {5, 505}, {6, 606}, {9, 0}}},
      {"an add in the range, after the move",
       [](Items& b) { b.add_item(3); },
       0,
       {{1, 101}, {3, 0}, {5, 505}, {6, 606}}},
      {"bulk work",
       [](Items& b) {
         begin_bulk(b.file);
         if (errorcode() == 0) b.add_item(8);
         if (errorcode() == 0) commit_bulk(b.file);
       },
       0,
       {{1, 101}, {5, 505}, {6, 606}, {8, 0}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Items mine(true, false);
    fresh_books(mine);
    move_cut_short();
    c.write(mine);
    EXPECT_EQ(errorcode(), c.code) << last_error_detail();
    EXPECT_FALSE(move_pending()) << "the write finished the move";
    EXPECT_EQ(contents(items_layout(), at_), c.books);
    EXPECT_EQ(contents(archive_layout(), at_), kArchived) << "the archive's copies as moved";
    close(mine.file);
  }
}

// The program's own move writes the guarded file unasked, and finishes a move left recorded.
TEST_P(MoveGuard, TheProgramsOwnMovesWriteUnasked) {
  Items mine(true, false);
  fresh_books(mine);
  move_cut_short();
  KeyedFile archive(archive_layout()), journal(kJournal);
  for (KeyedFile* f : {&archive, &journal}) f->set_location(at_);
  EXPECT_EQ(move_records(mine.file, archive, MoveRange{0, 5, 5}, journal), 1)
      << last_error_detail();
  EXPECT_EQ(contents(items_layout(), at_), (Contents{{1, 101}, {6, 606}}));
  EXPECT_EQ(contents(archive_layout(), at_), (Contents{{2, 202}, {3, 303}, {4, 404}, {5, 505}}));
  EXPECT_FALSE(move_pending());
  close(mine.file);
}

INSTANTIATE_TEST_SUITE_P(Stores, MoveGuard, ::testing::ValuesIn(testing_support::store_kinds()),
                         [](const auto& info) {
                           return testing_support::store_kind_name(info.param);
                         });

// A journal that cannot be read refuses every write of the guarded file, naming the journal.
TEST(MoveGuardJournal, AJournalThatCannotBeReadRefusesTheWrite) {
  testing::TempDir dir;
  Items mine;
  guard_moves(mine.file, archive_layout(), kJournal);
  testing::write_bytes("MOVES.DAT", "not a data file at all, whatever it is");
  EXPECT_EQ(mine.add_item(1), kInvalidDataFile);
  EXPECT_NE(last_error_detail().find("MOVES.DAT"), std::string::npos) << last_error_detail();
  EXPECT_EQ(records(mine.file), 0) << "nothing was written";
  std::remove("MOVES.DAT");
  EXPECT_EQ(mine.add_item(1), 0) << "without a journal the write goes ahead";
}

}  // namespace
}  // namespace runtime
