// The real program started on a disk that has filled up since the books were made: it ends
// before the title with status 1 and says that the disk is full, leaving the books as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace e2e
