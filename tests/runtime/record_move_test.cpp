// Moving records between two keyed files of one layout through a journal: what arrives and
// under which numbers, the moves refused as a whole, a move whose write fails (undone), and a
// move killed at every step, its directory moved, then finished (also when the finishing is
// killed in its turn): every record ends in exactly one of the two files.
#include "runtime/files/record_move.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/files/keyed_file.h"
#include "tests/runtime/file_fixture.h"

namespace runtime {
namespace {

using testing::Items;
using testing::TempDir;
using Contents = std::vector<std::pair<int64_t, int64_t>>;  // record number, NUM

FileDef archive_layout() {
  FileDef def = testing::items_layout();
  def.name = "ARCHIVE";
  return def;
}

// ITEMS.DAT with NUM 1 ... 6 (GROUP NUM % 2), its archive ARCHIVE.DAT of the same layout and the
// journal MOVES.DAT, all in the working directory.
struct Books {
  Books()
      : archive(archive_layout()),
        archive_num(archive.buffer(), 0, 5, 0),
        archive_key(archive, 0),
        journal(move_journal_layout("MOVES")) {
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(items.add_item(n, n % 2, "abc"), 0);
    create(archive);
    EXPECT_EQ(errorcode(), 0) << last_error_detail();
  }
  int add_to_archive(int64_t n) {
    clear(archive);
    archive_num.set_scaled(n);
    add(archive);
    return errorcode();
  }
  void close_all() {
    close(items.file);
    close(archive);
    close(journal);
  }
  // Every file opens where it now lies.
  void place(const std::string& dir) {
    close_all();
    for (KeyedFile* f : {&items.file, &archive, &journal}) {
      f->set_location(BooksLocation::directory(dir));
    }
  }
  // The numbers NUM of a file in record number order with their record numbers.
  static Contents contents(KeyedFile& file, DecimalField& num) {
    Contents out;
    if (!file.is_open()) open(file);
    set(file);
    for (next(file); errorcode() == 0; next(file)) out.emplace_back(pointer(file), num.scaled());
    return out;
  }
  // The NUM values of both files together, sorted.
  std::vector<int64_t> both() {
    std::vector<int64_t> all;
    for (const auto& [recno, n] : contents(items.file, items.num)) all.push_back(n);
    for (const auto& [recno, n] : contents(archive, archive_num)) all.push_back(n);
    std::sort(all.begin(), all.end());
    return all;
  }

  Items items;
  KeyedFile archive;
  DecimalField archive_num;
  Key archive_key;
  KeyedFile journal;
};

const MoveRange kTwoToFour{0, 2, 4};  // NUM_KEY from 2 to 4

TEST(RecordMove, MovesTheRangeUnderTheNumbersAnAddWouldGive) {
  TempDir dir;
  Books b;
  ASSERT_EQ(b.add_to_archive(100), 0);
  ASSERT_EQ(b.add_to_archive(101), 0);
  b.archive_num.set_scaled(100);
  get(b.archive, b.archive_key);
  erase(b.archive);  // record number 1 of the archive is free
  EXPECT_EQ(move_records(b.items.file, b.archive, kTwoToFour, b.journal), 3);
  ASSERT_EQ(errorcode(), 0) << last_error_detail();
  EXPECT_EQ(pointer(b.items.file), 0) << "no current record";
  EXPECT_EQ(Books::contents(b.archive, b.archive_num),
            (Contents{{1, 2}, {2, 101}, {3, 3}, {4, 4}}));
  EXPECT_EQ(Books::contents(b.items.file, b.items.num), (Contents{{1, 1}, {5, 5}, {6, 6}}));
  EXPECT_EQ(records(b.items.file), 3);
  PendingMove pending;
  EXPECT_FALSE(pending_move(b.journal, &pending)) << "the journal holds no move afterwards";
  EXPECT_EQ(errorcode(), 0);
  b.items.num.set_scaled(4);
  get(b.items.file, b.items.num_key);
  EXPECT_EQ(errorcode(), kRecordNotFound) << "the key no longer finds a moved record";
  EXPECT_EQ(b.items.add_item(4), 0) << "its key value is free again";
  EXPECT_EQ(pointer(b.items.file), 2) << "the lowest free number is reused";
  b.archive_num.set_scaled(3);
  get(b.archive, b.archive_key);
  EXPECT_EQ(errorcode(), 0) << "the archive's keys hold the moved records";
}

TEST(RecordMove, ARefusedMoveLeavesBothFilesAsTheyWere) {
  struct {
    const char* name;
    MoveRange range;
    int64_t answer;
    int code;
    int archived;  // a value already in the archive (0: none)
    bool same_file, other_layout, bulk;
  } const kCases[] = {
      {"nothing in the range", {0, 7, 99}, 0, 0, 0, false, false, false},
      {"a key value in the archive", {0, 1, 5}, -1, kDuplicateKey, 4, false, false, false},
      {"the books into themselves", kTwoToFour, -1, kInvalidFilename, 0, true, false, false},
      {"another layout", kTwoToFour, -1, kLayoutDiffers, 0, false, true, false},
      {"bulk work", kTwoToFour, -1, kRecordNotAvailable, 0, false, false, true},
      {"a key with duplicates", {1, 0, 1}, -1, kRecordNotAvailable, 0, false, false, false},
      {"an index", {2, 0, 1}, -1, kRecordNotAvailable, 0, false, false, false},
      {"no such key", {7, 0, 1}, -1, kRecordNotAvailable, 0, false, false, false},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    Books b;
    if (c.archived != 0) {
      ASSERT_EQ(b.add_to_archive(c.archived), 0);
    }
    const Contents books = Books::contents(b.items.file, b.items.num);
    const Contents archive = Books::contents(b.archive, b.archive_num);
    FileDef other = archive_layout();
    other.name = "OTHER";
    other.keys.pop_back();
    KeyedFile other_file(other);
    create(other_file);
    KeyedFile* to = c.same_file ? &b.items.file : c.other_layout ? &other_file : &b.archive;
    if (c.bulk) begin_bulk(b.items.file);
    EXPECT_EQ(move_records(b.items.file, *to, c.range, b.journal), c.answer) << c.name;
    EXPECT_EQ(errorcode(), c.code) << c.name << ": " << last_error_detail();
    if (c.code == kDuplicateKey) {
      EXPECT_EQ(b.items.num.scaled(), c.archived) << c.name << ": the record refused is named";
    }
    if (c.bulk) rollback_bulk(b.items.file);
    EXPECT_EQ(Books::contents(b.items.file, b.items.num), books) << c.name;
    EXPECT_EQ(Books::contents(b.archive, b.archive_num), archive) << c.name;
    PendingMove pending;
    EXPECT_FALSE(pending_move(b.journal, &pending)) << c.name << ": no move is left recorded";
  }
}

// A write that fails while copying or while deleting undoes the move: both files as they were
// and no move recorded.
TEST(RecordMove, AMoveWhoseWriteFailsIsUndone) {
  for (bool deleting : {false, true}) {
    TempDir dir;
    Books b;
    const Contents books = Books::contents(b.items.file, b.items.num);
    fail_next_writes(deleting ? b.items.file : b.archive, 1);
    EXPECT_EQ(move_records(b.items.file, b.archive, kTwoToFour, b.journal), -1);
    EXPECT_EQ(errorcode(), kDiskError) << "the failure is the one answered";
    EXPECT_EQ(Books::contents(b.items.file, b.items.num), books) << deleting;
    EXPECT_EQ(Books::contents(b.archive, b.archive_num), Contents{}) << deleting;
    PendingMove pending;
    EXPECT_FALSE(pending_move(b.journal, &pending)) << deleting;
  }
}

// ---- A move killed at each step ----

MoveStep g_kill_at = MoveStep::kRecorded;

void kill_at_step(MoveStep step) {
  if (step == g_kill_at) ::raise(SIGKILL);
}

// Runs the work in a child process that is killed at the step (the files are closed first:
// the child opens its own connections). True when the child was killed there.
template <typename Work>
bool killed_at(Books& b, MoveStep step, Work work) {
  b.close_all();
  const pid_t pid = ::fork();
  if (pid == 0) {
    g_kill_at = step;
    observe_moves(&kill_at_step);
    work();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

constexpr MoveStep kSteps[] = {MoveStep::kRecorded, MoveStep::kCopyCommit, MoveStep::kCopied,
                               MoveStep::kDeleteCommit, MoveStep::kDeleted};

TEST(RecordMove, AMoveKilledAtAnyStepIsFinishedWhereverTheFilesWent) {
  for (MoveStep step : kSteps) {
    for (MoveStep second : kSteps) {
      const std::string where = "killed at step " + std::to_string(static_cast<int>(step)) +
                                ", finishing at " + std::to_string(static_cast<int>(second));
      TempDir dir;
      std::filesystem::create_directory("books");
      Books b;
      b.place(dir.path() + "/books");
      for (const char* name : {"ITEMS.DAT", "ARCHIVE.DAT"}) {
        std::filesystem::rename(name, std::string("books/") + name);
      }
      ASSERT_TRUE(killed_at(b, step, [&] {
        move_records(b.items.file, b.archive, kTwoToFour, b.journal);
      })) << where;
      // The directory moves; the finishing, killed in its turn when it reaches the step, happens
      // there; then the directory moves again and the finishing ends.
      std::filesystem::rename("books", "moved");
      b.place(dir.path() + "/moved");
      PendingMove pending;
      EXPECT_TRUE(pending_move(b.journal, &pending)) << where << ": the move is recorded";
      EXPECT_EQ(pending.from, "ITEMS.DAT");
      EXPECT_EQ(pending.to, "ARCHIVE.DAT");
      const bool killed_again =
          killed_at(b, second, [&] { finish_move(b.items.file, b.archive, b.journal); });
      std::filesystem::rename("moved", "again");
      b.place(dir.path() + "/again");
      EXPECT_EQ(pending_move(b.journal, &pending), killed_again) << where;
      EXPECT_GE(finish_move(b.items.file, b.archive, b.journal), 0) << last_error_detail();
      EXPECT_EQ(Books::contents(b.items.file, b.items.num), (Contents{{1, 1}, {5, 5}, {6, 6}}))
          << where;
      EXPECT_EQ(b.both(), (std::vector<int64_t>{1, 2, 3, 4, 5, 6})) << where << ": each once";
      EXPECT_FALSE(pending_move(b.journal, &pending)) << "finished";
      for (KeyedFile* f : {&b.items.file, &b.archive}) {
        EXPECT_EQ(verify(*f, [&](const std::string& line) { ADD_FAILURE() << line; }), 0);
      }
      b.close_all();
      ASSERT_FALSE(::testing::Test::HasFailure());
    }
  }
}

// The journal names the files: finishing works in whichever direction the move went, and a
// journal of other files is refused.
TEST(RecordMove, FinishingFollowsTheJournalsDirection) {
  TempDir dir;
  Books b;
  ASSERT_TRUE(killed_at(b, MoveStep::kCopied,
                        [&] { move_records(b.items.file, b.archive, kTwoToFour, b.journal); }));
  EXPECT_EQ(finish_move(b.archive, b.items.file, b.journal), 3) << "the arguments either way";
  EXPECT_EQ(b.both(), (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(killed_at(b, MoveStep::kCopied, [&] {
    move_records(b.archive, b.items.file, MoveRange{0, 3, 3}, b.journal);
  }));
  EXPECT_EQ(finish_move(b.items.file, b.archive, b.journal), 1) << "back into the books";
  EXPECT_EQ(Books::contents(b.items.file, b.items.num), (Contents{{1, 1}, {2, 3}, {5, 5}, {6, 6}}));
  ASSERT_TRUE(killed_at(b, MoveStep::kRecorded,
                        [&] { move_records(b.items.file, b.archive, kTwoToFour, b.journal); }));
  FileDef other = archive_layout();
  other.name = "OTHER";
  KeyedFile other_file(other);
  create(other_file);
  EXPECT_EQ(finish_move(b.items.file, other_file, b.journal), -1);
  EXPECT_EQ(errorcode(), kInvalidFilename);
  EXPECT_EQ(move_records(b.items.file, other_file, kTwoToFour, b.journal), -1)
      << "no new move while another is unfinished";
}

// A recorded move that meets another record under the key of one it moves can never be
// finished: finishing undoes it, and both files keep their records.
TEST(RecordMove, AMoveThatCanNeverBeFinishedIsUndone) {
  TempDir dir;
  Books b;
  ASSERT_TRUE(killed_at(b, MoveStep::kCopied,
                        [&] { move_records(b.items.file, b.archive, kTwoToFour, b.journal); }));
  // The copy of 3 in the archive is changed behind the move's back.
  b.archive_num.set_scaled(3);
  get(b.archive, b.archive_key);
  ASSERT_EQ(errorcode(), 0);
  StringField(b.archive.buffer(), 9, 3) = "xyz";
  put(b.archive);
  ASSERT_EQ(errorcode(), 0);
  EXPECT_EQ(finish_move(b.items.file, b.archive, b.journal), 0) << last_error_detail();
  EXPECT_EQ(errorcode(), 0);
  EXPECT_EQ(Books::contents(b.items.file, b.items.num),
            (Contents{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}));
  EXPECT_EQ(Books::contents(b.archive, b.archive_num), (Contents{{2, 3}}))
      << "the copies went; the changed record is another one";
  PendingMove pending;
  EXPECT_FALSE(pending_move(b.journal, &pending));
}

}  // namespace
}  // namespace runtime
