// The real program on a disk that has filled up since the books were made: started there, it ends
// before the title with status 1 and says that the disk is full, leaving the books as they are;
// a purge that fills the disk and cannot be undone either says so and what becomes of it (it is
// finished when the books are next opened), where it said "Nothing was purged" of a purge that
// was then finished at the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "data/archive.h"
#include "data/books.h"
#include "data/dates.h"
#include "data/records.h"
#include "tests/e2e/tmux_harness.h"
#include "tests/support/tmpfs_disk.h"

namespace e2e {
namespace {

// The pane as one line: a message longer than the terminal is wide reads whole.
std::string joined(const TmuxHarness& tmux) {
  std::string text;
  for (char c : tmux.capture()) {
    if (c != '\n') text += c;
  }
  return text;
}

// Starts the program in dir.
bool start_in(TmuxHarness& tmux, const std::string& dir) {
  return tmux.start({"/bin/sh", "-c", "cd " + shell_quote(dir) + " && exec " EXPENSE_BINARY});
}

TEST(DiskFullE2e, StartOnAFullDiskSaysSo) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  testing_support::TmpfsDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  {
    TmuxHarness tmux;  // the first start makes the books
    ASSERT_TRUE(start_in(tmux, disk.path()));
    ASSERT_TRUE(tmux.wait_for("Please press ENTER to continue")) << tmux.capture();
    tmux.send_keys({"Escape"});
    ASSERT_EQ(tmux.wait_exit(), 0);
  }
  ASSERT_TRUE(std::filesystem::exists(disk.path() + "/TRANSACT.DAT"));
  const auto size = std::filesystem::file_size(disk.path() + "/ACCOUNTS.DAT");
  ASSERT_TRUE(disk.fill());

  TmuxHarness tmux;
  ASSERT_TRUE(start_in(tmux, disk.path()));
  EXPECT_EQ(tmux.wait_exit(), 1);
  ASSERT_TRUE(tmux.wait_for("left as it is")) << tmux.capture();
  const std::string screen = joined(tmux);
  EXPECT_NE(screen.find("cannot open ACCOUNTS.DAT: error 89 DISK ERROR"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("ACCOUNTS.DAT: the disk is full."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("I/O error"), std::string::npos) << screen;
  EXPECT_EQ(std::filesystem::file_size(disk.path() + "/ACCOUNTS.DAT"), size);
}

// Fills the disk but for `kib` KiB.
bool fill_but(const testing_support::TmpfsDisk& disk, off_t kib) {
  if (!disk.fill()) return false;
  const std::string fill = disk.path() + "/FILL";
  struct stat st {};
  return ::stat(fill.c_str(), &st) == 0 && ::truncate(fill.c_str(), st.st_size - kib * 1024) == 0;
}

// The move recorded in the books of the directory, read without opening them for writing.
std::string recorded(const std::string& dir) {
  data::place_books(runtime::BooksLocation::directory(dir));
  return data::unfinished_move();
}

// The transactions of the books in the directory and of the archive, the books opened as the
// program opens them (which finishes a move left recorded).
std::pair<int64_t, int64_t> held(const std::string& dir) {
  EXPECT_EQ(data::open_books(runtime::BooksLocation::directory(dir)), "");
  const int64_t books = runtime::records(TRA::FILE);
  data::place_archive();
  runtime::open_read_only(data::archive_file());
  const int64_t archive = runtime::records(data::archive_file());
  data::close_books();
  return {books, archive};
}

TEST(DiskFullE2e, APurgeThatFillsTheDiskSaysWhatBecomesOfIt) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  testing_support::TmpfsDisk disk(8192);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  constexpr int kTransactions = 9320;
  ASSERT_EQ(data::open_books(runtime::BooksLocation::directory(disk.path())), "");
  runtime::begin_bulk(TRA::FILE);
  for (int i = 0; i < kTransactions; ++i) {
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(data::day_number(1990, 1, 1) + i % 1500);
    TRA::TYPE.set_scaled(1);
    TRA::ACCOUNT.set_scaled(100);
    TRA::REFERENCE.set_scaled(i);
    TRA::AMOUNT.set_scaled(100 + i);
    TRA::DESC = "Purchase number " + std::to_string(i);
    runtime::add(TRA::FILE);
  }
  runtime::commit_bulk(TRA::FILE);
  ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
  data::close_books();
  // Room for the archive's copies, not for the books' deletions after them.
  ASSERT_TRUE(fill_but(disk, 1200));

  TmuxHarness tmux;
  ASSERT_TRUE(start_in(tmux, disk.path()));
  ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
  tmux.send_keys({"u", "Enter"});
  ASSERT_TRUE(tmux.wait_for("UTILITY MENU")) << tmux.capture();
  tmux.send_keys({"p", "Enter"});
  ASSERT_TRUE(tmux.wait_for("Before Date:")) << tmux.capture();
  tmux.send_text("010199");
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("Press Enter to Purge")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("'DISK ERROR: the disk is full'", std::chrono::seconds(20)))
      << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("Purged when the books reopen")) << tmux.capture();
  EXPECT_EQ(tmux.capture().find("Nothing was purged"), std::string::npos);
  tmux.send_keys({"Escape", "Escape", "Escape", "Escape"});
  ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
  tmux.send_keys({"Escape"});
  EXPECT_EQ(tmux.wait_exit(), 0);

  // As the message says: recorded, and finished whole when the books are next opened.
  EXPECT_EQ(recorded(disk.path()), "a purge of the transactions dated before 1/01/99");
  std::filesystem::remove(disk.path() + "/FILL");
  EXPECT_EQ(held(disk.path()), std::make_pair(int64_t{0}, int64_t{kTransactions}));
  EXPECT_EQ(recorded(disk.path()), "");
}

}  // namespace
}  // namespace e2e
