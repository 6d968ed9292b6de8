// What the benchmarks of large books share: running a command in a process of its own (the
// real expense-tool or expense, a child of the benchmark, sqlite3) with its wall time and peak
// resident size, R (sqlite3 reading every column of every row of every table of TRANSACT.DAT),
// the least of several runs, the sizes and orders chosen by the environment, and a terminal
// that ends a screen at its first wait for a key.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "model/keys.h"
#include "runtime/core/platform.h"

extern char** environ;

namespace books_bench {

using Clock = std::chrono::steady_clock;

// One run of a process: its wall time, its peak resident size and whether it ended well.
struct Run {
  double seconds = 0;
  double rss_mb = 0;
  bool ok = false;
};

// A process starts with the peak resident size of the one it came from (the system carries the
// peak of the memory it leaves at exec over, and a spawned program leaves the benchmark's), so
// the benchmark's own peak is first brought down to what it holds now: a command's figure is
// then its own, or this process's present size where that is more (a few megabytes; the books
// made for ten million transactions held far more at their peak).
inline void reset_peak_size() { std::ofstream("/proc/self/clear_refs") << "5"; }

inline Run wait_for(pid_t pid, Clock::time_point start) {
  int status = 0;
  rusage usage{};
  Run run;
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.rss_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Runs the program with the arguments, its output thrown away.
inline Run spawn(const std::string& program, std::vector<std::string> args) {
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  reset_peak_size();
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return {};
  return wait_for(pid, start);
}

// expense-tool with the arguments and --dir.
inline Run tool(const std::string& dir, std::vector<std::string> args) {
  args.push_back("--dir");
  args.push_back(dir);
  return spawn(EXPENSE_TOOL, args);
}

// The program itself.
inline Run program(const std::vector<std::string>& args) { return spawn(EXPENSE_PROGRAM, args); }

// Work in a child process; it succeeds when work answers true.
inline Run child(const std::function<bool()>& work) {
  std::fflush(nullptr);
  reset_peak_size();
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(work() ? 0 : 1);
  return wait_for(pid, start);
}

// Whether the sqlite3 program is installed.
inline bool have_sqlite3() {
  static const bool found = std::system("command -v sqlite3 > /dev/null 2>&1") == 0;
  return found;
}

// R: every column of every row of every table of TRANSACT.DAT, through sqlite3 (or, without it,
// the same statements through the library in a child).
inline Run reference_scan(const std::string& dir) {
  static const char* kStatements =
      "select count(*), sum(length(data)), sum(c0), sum(c1), sum(c2), sum(c3) from records;"
      " select count(*) from meta; select count(*) from free_numbers;"
      " select n from record_count;";
  const std::string file = dir + "/TRANSACT.DAT";
  if (have_sqlite3()) return spawn("sqlite3", {"-readonly", file, kStatements});
  return child([&] {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      return false;
    }
    const bool ok = sqlite3_exec(db, kStatements, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
  });
}

// sqlite3's own .import of the CSV into a fresh table with the same unique key as TRANSACT.DAT;
// a failed run without the sqlite3 program.
inline Run sqlite_import(const std::string& csv, const std::string& db) {
  for (const char* side : {"", "-journal", "-wal"}) std::remove((db + side).c_str());
  if (!have_sqlite3()) return {};
  Run r = spawn("sqlite3", {db,
                            "create table t(date, type, account, reference, amount, description);"
                            " create unique index k on t(date, type, account, reference);",
                            ".import --csv --skip 1 " + csv + " t"});
  std::remove(db.c_str());
  return r;
}

// The least time and the largest peak of several runs; ok while every run was.
struct Least {
  double seconds = 1e300;
  double rss_mb = 0;
  bool ok = true;
  void add(const Run& r) {
    ok = ok && r.ok;
    seconds = std::min(seconds, r.seconds);
    rss_mb = std::max(rss_mb, r.rss_mb);
  }
};

inline int runs() {
  const char* chosen = std::getenv("VNX_BOOKS_BENCH_RUNS");
  return chosen != nullptr && std::atoi(chosen) > 0 ? std::atoi(chosen) : 3;
}

inline std::vector<int64_t> numbers_of(const char* variable, const char* otherwise) {
  const char* chosen = std::getenv(variable);
  const std::string list = chosen != nullptr && chosen[0] != '\0' ? chosen : otherwise;
  std::vector<int64_t> numbers;
  for (size_t at = 0; at < list.size();) {
    const size_t comma = std::min(list.find(',', at), list.size());
    numbers.push_back(std::stoll(list.substr(at, comma - at)));
    at = comma + 1;
  }
  return numbers;
}

inline std::vector<int64_t> sizes() { return numbers_of("VNX_BOOKS_BENCH_SIZES", "1000000"); }
inline std::vector<int64_t> orders() { return numbers_of("VNX_BOOKS_BENCH_ORDERS", "0,1"); }

inline double load_average() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

// A terminal that ends the screen at its first wait for a key, noting when that came.
class FirstKey : public runtime::Terminal {
 public:
  void present(const runtime::Frame& frame) override {
    benchmark::DoNotOptimize(frame.cells[0][0]);
  }
  void beep(int, int) override {}
  int read_key() override {
    if (!waited_) {
      waited_ = true;
      at_ = Clock::now();
    }
    return keys::kCtrlEsc;
  }
  void start() { waited_ = false; }
  Clock::time_point at() const { return at_; }

 private:
  bool waited_ = false;
  Clock::time_point at_;
};

}  // namespace books_bench
