// The purge of old transactions: the form (count shown, confirmation, result, a blank date, the
// ways of leaving without a change), the files afterwards (exactly the later transactions left,
// the earlier ones in the archive, an archive added to), a purge refused as a whole, and a purge
// killed at each step and inside its commits, its directory moved, then opened again: the purge
// is then whole or it never began, and every transaction is in exactly one of the two files.
#include "maint/purge.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/books.h"
#include "data/records.h"
#include "model/calendar.h"
#include "runtime/files/record_move.h"
#include "screens/purge_screen.h"
#include "tests/support/program_test.h"

namespace {

int64_t day(int month, int day_of_month, int year = 1991) {
  return model::day_number(year, month, day_of_month);
}

// The record bytes of every record of a file, sorted; an absent file reads as none.
std::vector<std::string> records_of(runtime::KeyedFile& file) {
  std::vector<std::string> out;
  const bool was_open = file.is_open();
  if (!was_open) {
    runtime::open(file);
    if (runtime::errorcode() != 0) return out;
  }
  runtime::set(file);
  while (!runtime::eof(file)) {
    runtime::next(file);
    if (runtime::errorcode() != 0) break;
    out.emplace_back(reinterpret_cast<const char*>(file.buffer()),
                     static_cast<size_t>(file.record_length()));
  }
  if (!was_open) runtime::close(file);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class PurgeTest : public testing_support::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    runtime::create(TRA::FILE);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
  }

  // Adds a transaction; answers its record bytes.
  std::string add(int64_t date, int64_t reference, int64_t cents = 100) {
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(date);
    TRA::TYPE.set_scaled(1 + reference % 9);
    TRA::REFERENCE.set_scaled(reference);
    TRA::ACCOUNT.set_scaled(100 + reference % 7);
    TRA::AMOUNT.set_scaled(cents);
    TRA::DESC = "Purchase " + std::to_string(reference);
    runtime::add(TRA::FILE);
    EXPECT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    return std::string(reinterpret_cast<const char*>(TRA::FILE.buffer()), 46);
  }

  // Two transactions of February, three of March (the first on the 1st), one of April.
  void add_book() {
    earlier_ = {add(day(2, 1), 1), add(day(2, 28), 2)};
    later_ = {add(day(3, 1), 3), add(day(3, 15), 4), add(day(4, 2), 5), add(day(3, 1), 6)};
  }

  // The screen's message line, count and date as the user sees them.
  std::string message() const { return row_text(17, 26, 30); }
  std::string count() const { return row_text(15, 47, 5); }
  std::string date() const { return row_text(13, 43, 8); }

  std::vector<std::string> earlier_, later_;
};

// As every message line centres: an odd blank goes in front.
std::string centred(const std::string& text) {
  std::string s = std::string((30 - text.size() + 1) / 2, ' ') + text;
  s.resize(30, ' ');
  return s;
}

TEST_F(PurgeTest, ConfirmedPurgeMovesTheEarlierTransactionsToTheArchive) {
  add_book();
  std::string shown_count, prompt, result, result_count;
  terminal_.script({"030191", "Enter",
                    [&] {
                      shown_count = count();
                      prompt = message();
                    },
                    "Enter",
                    [&] {
                      result = message();
                      result_count = count();
                    },
                    "Esc"});
  PURGE();
  EXPECT_EQ(shown_count, "00002") << "two transactions are dated before March 1";
  EXPECT_EQ(prompt, centred("Press Enter to Purge"));
  EXPECT_EQ(result, centred("2 transactions purged"));
  EXPECT_EQ(result_count, "00000");
  EXPECT_EQ(records_of(TRA::FILE), sorted(later_)) << "a transaction of March 1 stays";
  EXPECT_EQ(records_of(data::archive_file()), sorted(earlier_));
  EXPECT_FALSE(data::archive_file().is_open());
  EXPECT_EQ(terminal_.pending(), 0u);
}

// A second purge adds to the archive; the position in the books is no obstacle.
TEST_F(PurgeTest, ALaterPurgeAddsToTheArchive) {
  add_book();
  EXPECT_EQ(data::purge_transactions(day(2, 15)), 1);
  EXPECT_EQ(maint::count_before(day(2, 15)), 0);
  EXPECT_EQ(data::purge_transactions(day(3, 2)), 3);
  EXPECT_EQ(records_of(data::archive_file()),
            sorted({earlier_[0], earlier_[1], later_[0], later_[3]}));
  EXPECT_EQ(records_of(TRA::FILE), sorted({later_[1], later_[2]}));
  EXPECT_EQ(data::purge_transactions(day(1, 1)), 0) << "nothing before it";
  add(day(1, 5), 7);
  EXPECT_EQ(data::purge_transactions(day(1, 6)), 1)
      << "the books take new transactions after a purge";
  EXPECT_EQ(records_of(data::archive_file()).size(), 5u);
}

// Every way of leaving the confirmation or the form leaves both files as they were.
TEST_F(PurgeTest, AbandonedPurgeChangesNothing) {
  struct {
    const char* name;
    std::vector<testing_support::Step> keys;
    size_t beeps;
  } const kCases[] = {
      {"Esc at the prompt", {"030191", "Enter", "Esc"}, 0},
      {"Ctrl-Esc at the prompt", {"030191", "Enter", "Ctrl-Esc"}, 0},
      {"Up, then Esc on the unchanged date", {"030191", "Enter", "Up", "Esc"}, 0},
      {"Esc in the changed date, then Esc", {"0301", "Esc", "Esc"}, 0},
      {"other keys beep at the prompt", {"030191", "Enter", "x", "Down", "Esc"}, 2},
  };
  add_book();
  const std::vector<std::string> before = records_of(TRA::FILE);
  for (const auto& c : kCases) {
    terminal_.clear_beeps();
    terminal_.clear_script();
    terminal_.script(c.keys);
    PURGE();
    EXPECT_EQ(terminal_.pending(), 0u) << c.name << ": the form left too early";
    EXPECT_EQ(records_of(TRA::FILE), before) << c.name;
    EXPECT_EQ(::access("ARCHIVE.DAT", F_OK), -1) << c.name << ": no archive made";
    EXPECT_EQ(terminal_.beeps().size(), c.beeps) << c.name;
  }
}

// The count shows in five digits with leading zeros, and in all its digits above 99,999.
TEST_F(PurgeTest, TheCountShowsInFullAboveFiveDigits) {
  runtime::begin_bulk(TRA::FILE);
  for (int i = 0; i < 100001; ++i) {
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(day(1, 1, 1990) + i % 300);
    TRA::TYPE.set_scaled(1);
    TRA::REFERENCE.set_scaled(i % 99999);
    TRA::ACCOUNT.set_scaled(i / 99999);
    runtime::add(TRA::FILE);
  }
  runtime::commit_bulk(TRA::FILE);
  ASSERT_EQ(runtime::errorcode(), 0);
  std::string many, few;
  terminal_.script({"010191", "Enter", [&] { many = row_text(15, 47, 10); }, "Up", "010290",
                    "Enter", [&] { few = row_text(15, 47, 10); }, "Esc"});
  PURGE();
  EXPECT_EQ(many, "100001    ") << "every transaction dated before 1/01/91";
  EXPECT_EQ(few, "00334     ") << "those of 1 January 1990";
}

// A blank date beeps and keeps the cursor there; a date with nothing before it asks nothing.
TEST_F(PurgeTest, BlankDateBeepsAndNothingBeforeAsksNothing) {
  add_book();
  std::string nothing;
  terminal_.script({"Enter", "Ctrl-Enter", "010191", "Enter", [&] { nothing = message(); }, "Esc"});
  PURGE();
  EXPECT_EQ(terminal_.beeps().size(), 2u) << "Enter and Ctrl-Enter on the blank date";
  EXPECT_EQ(nothing, centred("Nothing to purge"));
  EXPECT_EQ(terminal_.pending(), 0u) << "Esc on the unchanged date leaves the form";
  EXPECT_EQ(records_of(TRA::FILE).size(), 6u);
}

// A transaction whose key value is in the archive already refuses the purge as a whole: the
// error shows in the program-stop box and neither file changes.
TEST_F(PurgeTest, APurgeThatCannotFinishPurgesNothing) {
  add_book();
  ASSERT_EQ(data::purge_transactions(day(2, 15)), 1);
  earlier_[0] = add(day(2, 1), 1, 555);  // the same key as the archived one
  const std::vector<std::string> books = records_of(TRA::FILE);
  const std::vector<std::string> archive = records_of(data::archive_file());
  std::string box, result;
  terminal_.script({"030191", "Enter", "Enter",
                    [&] {
                      for (int r = 1; r <= 25; ++r) box += row_text(r, 1, 80);
                    },
                    "Enter", [&] { result = message(); }, "Esc"});
  PURGE();
  EXPECT_NE(box.find("CREATES DUPLICATE KEY"), std::string::npos) << box;
  EXPECT_EQ(result, centred("Nothing was purged"));
  EXPECT_EQ(records_of(TRA::FILE), books);
  EXPECT_EQ(records_of(data::archive_file()), archive);
}

// A damaged archive is reported and left as it was; the books keep every transaction.
TEST_F(PurgeTest, ADamagedArchiveIsReportedNotRewritten) {
  add_book();
  const std::string garbage = "not a data file, whatever it is";
  {
    std::FILE* f = std::fopen("ARCHIVE.DAT", "wb");
    std::fputs(garbage.c_str(), f);
    std::fclose(f);
  }
  EXPECT_EQ(data::purge_transactions(day(3, 1)), -1);
  EXPECT_EQ(runtime::errorcode(), runtime::kInvalidDataFile);
  EXPECT_EQ(records_of(TRA::FILE).size(), 6u);
  std::FILE* f = std::fopen("ARCHIVE.DAT", "rb");
  char bytes[64] = {};
  const size_t got = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  EXPECT_EQ(std::string(bytes, got), garbage);
}

// An archive reached through a link to a disk that is not there is not made in the link's place:
// nothing is purged and the link stays.
TEST_F(PurgeTest, AnArchiveLinkedToAMissingDiskPurgesNothing) {
  add_book();
  ASSERT_EQ(::symlink("/nonexistent-archive-disk/ARCHIVE.DAT", "ARCHIVE.DAT"), 0);
  EXPECT_EQ(data::purge_transactions(day(3, 1)), -1);
  EXPECT_NE(runtime::errorcode(), 0);
  EXPECT_EQ(records_of(TRA::FILE).size(), 6u);
  char target[128] = {};
  EXPECT_GT(::readlink("ARCHIVE.DAT", target, sizeof target - 1), 0) << "the link stays";
  EXPECT_STREQ(target, "/nonexistent-archive-disk/ARCHIVE.DAT");
}

// Books opened in another directory keep their archive beside them, not in the working
// directory.
TEST_F(PurgeTest, TheArchiveLiesBesideTheBooks) {
  runtime::close(TRA::FILE);
  ASSERT_TRUE(std::filesystem::create_directory("acme"));
  ASSERT_EQ(data::open_books(runtime::BooksLocation::directory("acme")), "");
  add_book();
  EXPECT_EQ(data::purge_transactions(day(3, 1)), 2);
  EXPECT_TRUE(std::filesystem::exists("acme/ARCHIVE.DAT"));
  EXPECT_FALSE(std::filesystem::exists("ARCHIVE.DAT"));
  EXPECT_EQ(records_of(data::archive_file()), sorted(earlier_));
}

// The form is a box over the utility menu's: the title on its yellow band, the fields in order.
TEST_F(PurgeTest, TheFormsLook) {
  const model::ScreenDef& def = screens::purge_screen();
  EXPECT_EQ(model::validate(def), "");
  const std::vector<int> fields = model::field_elements(def);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(def.elements[static_cast<size_t>(fields[0])].kind, model::ElementKind::kPlaceHolder);
  EXPECT_EQ(def.elements[static_cast<size_t>(fields[1])].kind, model::ElementKind::kEntryField);
  EXPECT_EQ(def.elements[static_cast<size_t>(fields[2])].kind, model::ElementKind::kPauseField);
  std::string title, legend, label;
  uint8_t title_colour = 0, body_colour = 0, legend_colour = 0;
  terminal_.script({[&] {
                      title = row_text(8, 30, 22);
                      title_colour = attr_at(8, 30);
                      label = row_text(13, 30, 12);
                      body_colour = attr_at(13, 30);
                      legend = row_text(20, 27, 27);
                      legend_colour = attr_at(20, 27);
                    },
                    "Esc"});
  PURGE();
  EXPECT_EQ(title, "PURGE OLD TRANSACTIONS");
  EXPECT_EQ(title_colour, 0x1E);
  EXPECT_EQ(label, "Before Date:");
  EXPECT_EQ(body_colour, 0x31);
  EXPECT_EQ(legend, "Enter: Accept    Esc: Leave");
  EXPECT_EQ(legend_colour, 0x1E);
}

// ---- A purge killed in the middle, its directory moved ----

constexpr int kEarlier = 3000;
constexpr int kLater = 500;

// The child's end of the pipe on which it tells the steps of the move as it reaches them, and
// the step at which it stops to be killed (none: it goes on).
int g_step_pipe = -1;
std::optional<runtime::MoveStep> g_stop_at;

void tell_step(runtime::MoveStep step) {
  const char c = static_cast<char>('0' + static_cast<int>(step));
  if (::write(g_step_pipe, &c, 1) != 1) ::_exit(5);
  if (g_stop_at == step) ::pause();
}

// The signs the child writes on the pipe, in the order it writes them: 's' when the books are
// open, then each step of the move ('0' + MoveStep), then 'd' when the purge was whole.
constexpr char kSigns[] = "s012345";

// How a round kills the purge: stopped at a step (the child waits there), or at a random moment
// between two signs of the child (as long after the first as the unkilled round took to the
// second: inside a commit, say).
struct KillPlan {
  const char* name;
  char after;  // 0: not killed
  char until;  // 0: stopped at `after`
  int rounds;
};

// The purge in a process of its own on the books of `dir`; it tells its steps on the pipe.
[[noreturn]] void purging_child(int fd, const std::string& dir, int64_t before,
                                std::optional<runtime::MoveStep> stop_at) {
  g_step_pipe = fd;
  g_stop_at = stop_at;
  runtime::observe_moves(&tell_step);
  if (!data::open_books(runtime::BooksLocation::directory(dir)).empty()) ::_exit(4);
  const char start = 's';
  if (::write(fd, &start, 1) != 1) ::_exit(5);
  const char done = data::purge_transactions(before) == kEarlier ? 'd' : 'f';
  if (::write(fd, &done, 1) != 1) ::_exit(5);
  ::_exit(0);
}

// Runs the purge in a child and kills it as the plan says. `took` holds, for each sign, how long
// the unkilled round took from the sign before it to that one (the unkilled round fills it).
// Answers what the child wrote.
std::string purge_killed(const KillPlan& plan, const std::string& dir, int64_t before,
                         std::map<char, int64_t>* took, std::mt19937* random) {
  int fds[2];
  if (::pipe(fds) != 0) return "";
  const bool stop = plan.after != 0 && plan.until == 0;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    purging_child(
        fds[1], dir, before,
        stop ? std::optional(static_cast<runtime::MoveStep>(plan.after - '0')) : std::nullopt);
  }
  ::close(fds[1]);
  std::string told;
  auto last = std::chrono::steady_clock::now();
  for (char c; ::read(fds[0], &c, 1) == 1;) {
    const auto now = std::chrono::steady_clock::now();
    if (plan.after == 0) {
      (*took)[c] = std::chrono::duration_cast<std::chrono::microseconds>(now - last).count();
    }
    last = now;
    told += c;
    if (c != plan.after) continue;
    if (!stop) {
      int64_t span = 1;
      for (const char* sign = std::strchr(kSigns, plan.after) + 1; *sign != '\0'; ++sign) {
        span += (*took)[*sign];
        if (*sign == plan.until) break;
      }
      ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int64_t>(0, span)(*random)));
    }
    ::kill(pid, SIGKILL);
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return told;
}

// expense-tool check on the books of a directory: its exit status, its output after it.
std::pair<int, std::string> tool_check(const std::string& dir) {
  const std::string command = std::string(EXPENSE_TOOL_BINARY) + " check --dir '" + dir + "' 2>&1";
  std::FILE* out = ::popen(command.c_str(), "r");
  std::string text;
  char chunk[512];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) text.append(chunk, n);
  const int status = ::pclose(out);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

TEST_F(PurgeTest, AKilledPurgeIsWholeOrNothingWhereverTheBooksGo) {
  const KillPlan kPlans[] = {
      {"not killed", 0, 0, 1},
      {"stopped with the move recorded", '0', 0, 2},
      {"stopped before the archive commits", '1', 0, 2},
      {"stopped with the archive committed", '2', 0, 2},
      {"stopped before the books commit", '3', 0, 2},
      {"stopped with the books committed", '4', 0, 2},
      {"killed before the move is recorded", 's', '0', 4},
      {"killed inside the archive's commit", '1', '2', 6},
      {"killed inside the books' commit", '3', '4', 6},
      {"killed at any moment", 's', '5', 8},
  };
  const int64_t before = day(1, 1, 1995);
  std::mt19937 random(11);
  std::map<char, int64_t> took;
  int round = 0, whole = 0, untouched = 0;
  const std::string books_dir = work_dir() + "/books";
  runtime::close(TRA::FILE);
  for (const KillPlan& plan : kPlans) {
    for (int r = 0; r < plan.rounds; ++r, ++round) {
      const std::string where = std::string(plan.name) + ", round " + std::to_string(round);
      std::filesystem::remove_all(books_dir);
      std::filesystem::create_directory(books_dir);
      ASSERT_EQ(data::open_books(runtime::BooksLocation::directory(books_dir)), "");
      runtime::begin_bulk(TRA::FILE);
      std::vector<std::string> all, later;
      for (int i = 0; i < kEarlier; ++i) all.push_back(add(day(1, 1, 1990) + i % 1500, i + 1));
      for (int i = 0; i < kLater; ++i) later.push_back(add(before + i % 300, kEarlier + i + 1));
      runtime::commit_bulk(TRA::FILE);
      ASSERT_EQ(runtime::errorcode(), 0);
      data::close_books();
      all.insert(all.end(), later.begin(), later.end());
      std::sort(all.begin(), all.end());
      std::sort(later.begin(), later.end());

      const std::string told = purge_killed(plan, books_dir, before, &took, &random);
      if (plan.after == 0) {
        ASSERT_EQ(told.back(), 'd') << "the unkilled purge failed";
      }

      // The books move (renamed, or copied elsewhere and the original removed) and open there.
      const std::string moved = work_dir() + "/moved-" + std::to_string(round);
      if (round % 2 == 0) {
        std::filesystem::rename(books_dir, moved);
      } else {
        std::filesystem::copy(books_dir, moved, std::filesystem::copy_options::recursive);
        std::filesystem::remove_all(books_dir);
      }
      ASSERT_EQ(data::open_books(runtime::BooksLocation::directory(moved)), "") << where;
      data::place_archive();
      const std::vector<std::string> books = records_of(TRA::FILE);
      const std::vector<std::string> archive = records_of(data::archive_file());
      data::close_books();
      if (books == later) {
        ++whole;
        EXPECT_EQ(archive.size(), static_cast<size_t>(kEarlier)) << where;
      } else {
        ++untouched;
        EXPECT_EQ(books, all) << where;
        EXPECT_TRUE(archive.empty()) << where;
      }
      std::vector<std::string> both = books;
      both.insert(both.end(), archive.begin(), archive.end());
      std::sort(both.begin(), both.end());
      EXPECT_EQ(both, all) << where << ": each transaction once, in the books or the archive";
      const auto [status, output] = tool_check(moved);
      EXPECT_EQ(status, 0) << where << ":\n" << output;
      std::filesystem::remove_all(moved);
      ASSERT_FALSE(HasFailure()) << where;
    }
  }
  std::printf("purges of %d transactions killed and moved: %d whole, %d untouched on reopening\n",
              kEarlier, whole - 1, untouched);
}

}  // namespace
