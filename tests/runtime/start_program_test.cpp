// Starting a program beside this one: it gets the one argument as it is (blanks, quotes and a
// semicolon are no shell's business), runs in a session of its own with its output going
// nowhere, and is not waited for; a program that cannot be run is named with the reason.
#include "runtime/core/start_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/runtime/file_fixture.h"

namespace runtime::testing {
namespace {

TEST(StartProgram, RunsTheProgramWithItsOneArgumentAndNoShell) {
  TempDir dir;
  // The viewer writes its argument and its session into a file, then waits a little.
  write_bytes("viewer", "#!/bin/sh\nprintf '%s\\n' \"$1\" > " + dir.path() +
                            "/seen.tmp\nps -o sid= -p $$ >> " + dir.path() + "/seen.tmp\nmv " +
                            dir.path() + "/seen.tmp " + dir.path() +
                            "/seen\necho on stdout\nsleep 1\n");
  ::chmod("viewer", 0755);
  const std::string argument = dir.path() + "/a receipt; rm -rf 'x' $(true).pdf";
  std::string why;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(start_program(dir.path() + "/viewer", argument, &why)) << why;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900))
      << "the program is not waited for";
  for (int i = 0; i < 200 && !std::filesystem::exists(dir.path() + "/seen"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::istringstream seen(read_bytes(dir.path() + "/seen"));
  std::string line;
  std::getline(seen, line);
  EXPECT_EQ(line, argument);
  std::getline(seen, line);
  EXPECT_NE(std::stol(line), static_cast<long>(::getsid(0))) << "a session of its own";
}

TEST(StartProgram, AProgramThatCannotRunIsNamedWithTheReason) {
  TempDir dir;
  std::string why;
  EXPECT_FALSE(start_program(dir.path() + "/no-such-viewer", "x", &why));
  EXPECT_EQ(why, "No such file or directory");
  write_bytes("not-runnable", "#!/bin/sh\n");
  ::chmod("not-runnable", 0644);
  EXPECT_FALSE(start_program(dir.path() + "/not-runnable", "x", &why));
  EXPECT_EQ(why, "Permission denied");
}

}  // namespace
}  // namespace runtime::testing
