// Durability: a writer killed (SIGKILL) at any moment of a burst of writes leaves a file that
// opens and holds every record whose write had returned; bulk work is there whole or not at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <vector>

#include "runtime/files/keyed_file.h"
#include "tests/runtime/file_fixture.h"

namespace runtime {
namespace {

using testing::Items;
using testing::TempDir;

// Reads one number from the pipe; false when the writer has gone.
bool read_number(int fd, int64_t* n) {
  size_t got = 0;
  char* p = reinterpret_cast<char*>(n);
  while (got < sizeof *n) {
    ssize_t r = ::read(fd, p + got, sizeof *n - got);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

// The writer: adds records numbered from `first` on, reporting each number on the pipe once its
// add has returned; with batch > 0 it adds in bulk work committed every batch records and
// reports the batch's last number after the commit. Runs until killed.
[[noreturn]] void writer(int fd, int64_t first, int batch) {
  Items items(true, false);
  open(items.file);
  if (errorcode() != 0) ::_exit(2);
  for (int64_t n = first;; ++n) {
    if (batch > 0 && (n - first) % batch == 0) begin_bulk(items.file);
    if (items.add_item(n, n % 9, "abc") != 0) ::_exit(3);
    if (batch > 0 && (n - first) % batch != batch - 1) continue;
    if (batch > 0) {
      commit_bulk(items.file);
      if (errorcode() != 0) ::_exit(4);
    }
    if (::write(fd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) ::_exit(5);
  }
}

// Starts a writer, kills it after `wait_for` reports and a random moment more, and returns the
// highest number it reported.
int64_t kill_a_writer(int64_t first, int batch, int wait_for, std::mt19937& random) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    writer(fds[1], first, batch);
  }
  ::close(fds[1]);
  int64_t n = 0, highest = first - 1;
  for (int i = 0; i < wait_for && read_number(fds[0], &n); ++i) highest = n;
  ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
  ::kill(pid, SIGKILL);
  while (read_number(fds[0], &n)) highest = n;  // reports written before the kill
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the writer ended by itself with status " << status;
  return highest;
}

// Opens the file and checks it: every number up to `committed` present, and the numbers above
// it only as whole batches. Returns the next number to write.
int64_t check_file(int64_t committed, int batch) {
  Items items(true, false);
  open(items.file);
  EXPECT_EQ(errorcode(), 0) << last_error_detail();
  if (errorcode() != 0) return committed + 1;
  for (int64_t n = 1; n <= committed; ++n) {
    items.num.set_scaled(n);
    get(items.file, items.num_key);
    EXPECT_EQ(errorcode(), 0) << "committed record " << n << " is missing";
    if (errorcode() != 0) break;
    EXPECT_EQ(items.group.scaled(), n % 9);
    EXPECT_EQ(items.name.str(), "abc");
  }
  const int64_t present = records(items.file);
  EXPECT_GE(present, committed);
  if (batch > 0) {
    EXPECT_EQ((present - committed) % batch, 0) << "half a batch survived";
  }
  // Numbers are dense: the file holds exactly 1 ... present.
  set(items.num_key);
  previous(items.file);
  EXPECT_EQ(present == 0 ? 0 : items.num.scaled(), present);
  close(items.file);
  return present + 1;
}

TEST(Durability, KilledWritersLoseNothingCommitted) {
  TempDir dir;
  { Items made; }
  std::mt19937 random(7);
  int64_t next_number = 1;
  for (int round = 0; round < 8; ++round) {
    const int batch = round % 3 == 2 ? 50 : 0;  // every third writer works in bulk
    const int64_t committed = kill_a_writer(next_number, batch, 40 + 60 * round, random);
    if (batch > 0) {
      EXPECT_EQ((committed - next_number + 1) % batch, 0);
    }
    next_number = check_file(committed, batch);
    ASSERT_FALSE(HasFailure()) << "round " << round;
  }
  EXPECT_GT(next_number, 1000);
  std::printf("%lld records written by killed writers\n", static_cast<long long>(next_number - 1));
}

}  // namespace
}  // namespace runtime
