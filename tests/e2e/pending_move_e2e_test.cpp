// A purge killed between its copies and its deletions while the real program has the same books
// open, in a directory and on a server: the program then changes a transaction the purge holds
// (2.01 to 55.55), or deletes another, and the write is refused with RECORD NOT AVAILABLE, the
// purge finished first. The books opened again hold exactly the later transactions, the archive
// exactly the earlier ones as they were (2.01), each once, and expense-tool check finds them sound.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/books.h"
#include "data/dates.h"
#include "data/records.h"
#include "runtime/files/record_move.h"
#include "tests/e2e/tmux_harness.h"
#include "tests/support/pg_server.h"

namespace e2e {
namespace {

struct Row {
  int64_t day;
  int64_t reference;
  int64_t cents;
  const char* desc;
};

const int64_t kPurgeBefore = data::day_number(1995, 1, 1);
const Row kEarlier[] = {{data::day_number(1991, 3, 1), 1, 201, "Stale copy"},
                        {data::day_number(1991, 3, 2), 2, 300, "Deleted later"},
                        {data::day_number(1991, 4, 1), 3, 400, "Untouched"}};
const Row kLater[] = {{data::day_number(1996, 1, 5), 4, 1000, "After"},
                      {data::day_number(1996, 2, 6), 5, 1100, "After too"}};

std::string bytes_of(const Row& row) {
  runtime::clear(TRA::FILE);
  TRA::DATE.set_scaled(row.day);
  TRA::TYPE.set_scaled(1);
  TRA::ACCOUNT.set_scaled(100);
  TRA::REFERENCE.set_scaled(row.reference);
  TRA::AMOUNT.set_scaled(row.cents);
  TRA::DESC = row.desc;
  return std::string(reinterpret_cast<const char*>(TRA::FILE.buffer()), 46);
}

template <size_t N>
std::vector<std::string> sorted_bytes(const Row (&rows)[N]) {
  std::vector<std::string> out;
  for (const Row& r : rows) out.push_back(bytes_of(r));
  std::sort(out.begin(), out.end());
  return out;
}

// Every record of an open file, sorted.
std::vector<std::string> records_of(runtime::KeyedFile& file) {
  std::vector<std::string> out;
  runtime::set(file);
  for (runtime::next(file); runtime::errorcode() == 0; runtime::next(file)) {
    out.emplace_back(reinterpret_cast<const char*>(file.buffer()),
                     static_cast<size_t>(file.record_length()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

void make_books(const runtime::BooksLocation& at) {
  ASSERT_EQ(data::open_books(at), "");
  runtime::clear(TYP::FILE);
  TYP::KEY.set_scaled(1);
  TYP::DESCRIPTION = "Cash";
  runtime::add(TYP::FILE);
  runtime::clear(ACC::FILE);
  ACC::ACCT_NUMBER.set_scaled(100);
  ACC::ACCT_DESC = "Travel";
  runtime::add(ACC::FILE);
  for (const auto* rows : {&kEarlier[0], &kLater[0]}) {
    const size_t n = rows == kEarlier ? std::size(kEarlier) : std::size(kLater);
    for (size_t i = 0; i < n; ++i) {
      bytes_of(rows[i]);
      runtime::add(TRA::FILE);
      ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    }
  }
  data::close_books();
}

void kill_when_copied(runtime::MoveStep step) {
  if (step == runtime::MoveStep::kCopied) ::raise(SIGKILL);
}

// Another program purges the transactions before 1995 and is killed with the archive's copies
// committed and the books' deletions not.
void purge_cut_short(const runtime::BooksLocation& at) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    runtime::observe_moves(&kill_when_copied);
    if (!data::open_books(at).empty()) ::_exit(4);
    data::purge_transactions(kPurgeBefore);
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the purge ended with status " << WEXITSTATUS(status);
}

std::pair<int, std::string> tool_check(const std::string& dir_option) {
  const std::string command =
      std::string(EXPENSE_TOOL_BINARY) + " check --dir '" + dir_option + "' 2>&1";
  std::FILE* out = ::popen(command.c_str(), "r");
  std::string text;
  char chunk[512];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) text.append(chunk, n);
  const int status = ::pclose(out);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

enum class Write { kChange, kDelete };

// The whole story on books at `at`, the program started by `command` (a shell command line):
// the program shows the transactions, the purge is cut short, and the program changes the
// amount of the first one (2.01 to 55.55) or deletes the second.
void run_story(const runtime::BooksLocation& at, const std::string& command,
               const std::string& dir_option, Write write) {
  make_books(at);
  TmuxHarness tmux;
  ASSERT_TRUE(tmux.start({"/bin/sh", "-c", command}));
  ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for("2.01")) << tmux.capture();  // the table, the bar on the first

  purge_cut_short(at);

  if (write == Write::kChange) {
    // Enter on the bar, four fields on, the amount, the description, the commit.
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("Record will be Changed")) << tmux.capture();
    tmux.send_keys({"Enter", "Enter", "Enter", "Enter"});
    tmux.send_text("55.55");
    ASSERT_TRUE(tmux.wait_for("55.55")) << tmux.capture();
    tmux.send_keys({"Enter", "Enter"});
  } else {
    tmux.send_keys({"Down", "DC"});
    ASSERT_TRUE(tmux.wait_for("Press Enter to Delete")) << tmux.capture();
    tmux.send_keys({"Enter"});
  }
  ASSERT_TRUE(tmux.wait_for("'RECORD NOT AVAILABLE'")) << tmux.capture();
  tmux.send_keys({"Enter"});  // the box goes, the form stays
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for("DEL to Delete")) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for("M A I N    M E N U")) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for("Please press ENTER")) << tmux.capture();
  tmux.send_keys({"Escape"});
  EXPECT_EQ(tmux.wait_exit(), 0);

  // Opened again (which finishes any move left): each transaction once, as it was written.
  ASSERT_EQ(data::open_books(at), "");
  data::place_archive();
  runtime::open(data::archive_file());
  ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
  EXPECT_EQ(records_of(TRA::FILE), sorted_bytes(kLater));
  EXPECT_EQ(records_of(data::archive_file()), sorted_bytes(kEarlier))
      << "the archive holds the purged transactions as they were purged";
  data::close_books();
  const auto [status, output] = tool_check(dir_option);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("the books are sound"), std::string::npos) << output;
}

TEST(PendingMoveE2e, AProgramWithTheBooksOpenFinishesAKilledPurgeBeforeItWrites) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  char pattern[] = "/tmp/vnx_move_e2e_XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  for (Write write : {Write::kChange, Write::kDelete}) {
    SCOPED_TRACE(write == Write::kChange ? "a change" : "a delete");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    run_story(runtime::BooksLocation::directory(dir), "cd '" + dir + "' && exec " EXPENSE_BINARY,
              dir, write);
  }
  std::filesystem::remove_all(dir);
}

TEST(PendingMoveE2e, OnAServerToo) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  std::string why;
  bool installed = false;
  testing_support::PgServer* server = testing_support::PgServer::get(&why, &installed);
  if (server == nullptr) {
    if (!installed) GTEST_SKIP() << why;
    FAIL() << why;
  }
  ASSERT_EQ(server->fresh_database("pending_move_e2e"), "");
  const std::string uri = server->uri("pending_move_e2e");
  runtime::BooksLocation at;
  ASSERT_TRUE(runtime::BooksLocation::parse(uri, &at, &why)) << why;
  char pattern[] = "/tmp/vnx_move_e2e_XXXXXX";
  const std::string start = ::mkdtemp(pattern);  // where COMPANY.DAT goes
  run_story(at, "cd '" + start + "' && exec " EXPENSE_BINARY " --books '" + uri + "'", uri,
            Write::kChange);
  std::filesystem::remove_all(start);
}

}  // namespace
}  // namespace e2e
