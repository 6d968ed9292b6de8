// A purge or restore cut short for the tests of the tool: the work runs in a child process on
// the books of the current directory and is killed once the move's copies are committed, as a
// crash at that moment leaves the books and the archive.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "data/books.h"
#include "runtime/files/record_move.h"

namespace tool_test {

inline void kill_when_copied(runtime::MoveStep step) {
  if (step == runtime::MoveStep::kCopied) ::raise(SIGKILL);
}

// The work in a child process, killed once the move's copies are committed.
inline void cut_short(const std::function<void()>& work) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    runtime::observe_moves(&kill_when_copied);
    if (data::open_books(runtime::BooksLocation()).empty()) work();
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the move ended with status " << WEXITSTATUS(status);
}

}  // namespace tool_test
