// Two processes adding, changing and deleting the same records of one file through the keyed
// files, on every kind of store. Each write either goes through or is refused with its code
// (CREATES DUPLICATE KEY for an add of a key there already, RECORD CHANGED BY ANOTHER USER or
// RECORD NOT AVAILABLE for a change or delete from a read the other process overtook); none
// waits so long that it fails, and no update is lost: the writes that went through form one
// history per key, each change and delete made from the value the write before it left.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/files/keyed_file.h"
#include "runtime/record/fields.h"
#include "tests/runtime/file_fixture.h"
#include "tests/support/store_makers.h"

namespace {

using testing_support::StoreKind;

constexpr int kKeys = 6;
constexpr int kOperations = 300;

// One write of a process as its log line tells it: "A key value code" (an add of that value),
// "P key read value code" (a change of the value read to another), "D key read code" (a delete
// of the value read). Values are unique to their write: the process's number times a million
// plus the write's.
struct Write {
  char kind = 0;
  int64_t key = 0;
  int64_t read = 0;   // the value a change or delete was made from
  int64_t value = 0;  // the value an add or change wrote
  int code = 0;
};

// The work of one process: random writes of the keys, each logged with its outcome.
void work(const runtime::FileDef& def, const runtime::BooksLocation& location, int process,
          const std::string& log_path) {
  std::ofstream log(log_path);
  runtime::KeyedFile file(def);
  file.set_location(location);
  runtime::open(file);
  if (runtime::errorcode() != 0) {
    log << "open failed " << runtime::last_error_detail() << "\n";
    return;
  }
  runtime::DecimalField num(file.buffer(), 0, 5, 0);
  runtime::DecimalField price(file.buffer(), 5, 5, 2);
  runtime::Key num_key(file, 0);
  std::mt19937 random(static_cast<unsigned>(process) * 7919u);
  for (int n = 1; n <= kOperations; ++n) {
    const int64_t key = 1 + static_cast<int64_t>(random() % kKeys);
    const int64_t value = process * 1000000 + n;
    const int what = static_cast<int>(random() % 3);
    runtime::clear(file);
    num.set_scaled(key);
    if (what == 0) {
      price.set_scaled(value);
      runtime::add(file);
      log << "A " << key << " 0 " << value << " " << runtime::errorcode() << "\n";
      continue;
    }
    runtime::get(file, num_key);
    if (runtime::errorcode() == runtime::kRecordNotFound) continue;
    if (runtime::errorcode() != 0) {
      log << "get failed " << runtime::errorcode() << " " << runtime::last_error_detail() << "\n";
      return;
    }
    const int64_t read = price.scaled();
    // A moment between the read and the write, as a user takes, for the other to overtake it.
    ::usleep(static_cast<useconds_t>(random() % 1500));
    if (what == 1) {
      price.set_scaled(value);
      runtime::put(file);
      log << "P " << key << " " << read << " " << value << " " << runtime::errorcode() << "\n";
    } else {
      runtime::erase(file);
      log << "D " << key << " " << read << " 0 " << runtime::errorcode() << "\n";
    }
  }
  log << "done\n";
}

class SharedFiles : public ::testing::TestWithParam<StoreKind> {};

TEST_P(SharedFiles, TwoProcessesWritingTheSameRecordsLoseNoUpdate) {
  std::unique_ptr<testing_support::StoreMaker> maker = GetParam().make();
  bool skip = false;
  const std::string why = maker->prepare(&skip);
  if (skip) GTEST_SKIP() << why;
  ASSERT_EQ(why, "");
  const runtime::FileDef def = runtime::testing::items_layout();
  std::string detail;
  ASSERT_EQ(maker->create(def, &detail), 0) << detail;

  const std::string dir = ::testing::TempDir() + "shared_files_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  std::vector<pid_t> children;
  for (int process = 1; process <= 2; ++process) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      work(def, maker->location(), process, dir + "/" + std::to_string(process) + ".log");
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  // Every outcome is one a write may have with another program at work.
  std::vector<Write> writes;
  int refused = 0;
  for (int process = 1; process <= 2; ++process) {
    std::ifstream log(dir + "/" + std::to_string(process) + ".log");
    std::string line, last;
    while (std::getline(log, line)) {
      last = line;
      if (line == "done") break;
      std::istringstream words(line);
      Write w;
      ASSERT_TRUE(words >> w.kind >> w.key >> w.read >> w.value >> w.code) << line;
      const std::set<int> allowed =
          w.kind == 'A' ? std::set<int>{0, runtime::kDuplicateKey}
                        : std::set<int>{0, runtime::kRecordChanged, runtime::kRecordNotAvailable};
      EXPECT_EQ(allowed.count(w.code), 1u) << "process " << process << ": " << line;
      if (w.code != 0) ++refused;
      writes.push_back(w);
    }
    EXPECT_EQ(last, "done") << "process " << process;
  }
  EXPECT_GT(refused, 0) << "the processes never met: the test shows nothing";

  // The records as they are now.
  runtime::KeyedFile file(def);
  file.set_location(maker->location());
  runtime::open(file);
  ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
  std::map<int64_t, int64_t> now;  // key -> value
  runtime::set(file);
  for (runtime::next(file); runtime::errorcode() == 0; runtime::next(file)) {
    now[runtime::DecimalField(file.buffer(), 0, 5, 0).scaled()] =
        runtime::DecimalField(file.buffer(), 5, 5, 2).scaled();
  }
  std::vector<std::string> problems;
  EXPECT_EQ(runtime::verify(file, [&](const std::string& p) { problems.push_back(p); }), 0);
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_EQ(runtime::records(file), static_cast<int64_t>(now.size()));
  runtime::close(file);

  // Per key, the writes that went through: each change or delete was made from a value an add
  // or change wrote, no value was the start of two of them (that would be an update lost), and
  // the value never changed since is the one the file holds.
  for (int64_t key = 1; key <= kKeys; ++key) {
    SCOPED_TRACE("key " + std::to_string(key));
    std::set<int64_t> written, used;
    int adds = 0, deletes = 0;
    for (const Write& w : writes) {
      if (w.key != key || w.code != 0) continue;
      if (w.kind == 'A') ++adds;
      if (w.kind == 'D') ++deletes;
      if (w.kind != 'D') written.insert(w.value);
      if (w.kind != 'A') {
        EXPECT_TRUE(used.insert(w.read).second) << "two writes made from " << w.read;
      }
    }
    for (int64_t r : used) EXPECT_EQ(written.count(r), 1u) << "made from " << r;
    std::vector<int64_t> standing;
    for (int64_t v : written) {
      if (used.count(v) == 0) standing.push_back(v);
    }
    if (now.count(key) != 0) {
      EXPECT_EQ(standing, std::vector<int64_t>{now[key]});
      EXPECT_EQ(adds, deletes + 1);
    } else {
      EXPECT_EQ(standing, std::vector<int64_t>{});
      EXPECT_EQ(adds, deletes);
    }
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Stores, SharedFiles, ::testing::ValuesIn(testing_support::store_kinds()),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
