// The real program over a data file that is not a regular file: a FIFO named TRANSACT.DAT (or
// in the place of its log) is refused at start-up at once, with a non-zero status, instead of
// the program waiting in its open for a writer that never comes; the FIFO is left as it is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "data/records.h"
#include "runtime/files/keyed_file.h"
#include "tests/e2e/tmux_harness.h"

namespace e2e {
namespace {

TEST(DataFileE2e, AFifoInPlaceOfADataFileEndsTheProgramAtOnce) {
  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  for (const char* name : {"TRANSACT.DAT", "TYPES.DAT-wal"}) {
    SCOPED_TRACE(name);
    TmuxHarness tmux;
    if (std::string(name) == "TYPES.DAT-wal") {
      // A sound TYPES.DAT, and a FIFO where it keeps its log.
      runtime::KeyedFile types(data::types_layout());
      types.set_location(runtime::BooksLocation::directory(tmux.scratch_dir()));
      runtime::create(types);
      ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
      runtime::close(types);
    }
    const std::string fifo = tmux.scratch_dir() + "/" + name;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_TRUE(tmux.start({EXPENSE_BINARY}));
    const std::optional<int> status = tmux.wait_exit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the program waited on the FIFO: " << tmux.capture();
    EXPECT_NE(*status, 0);
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
  }
}

}  // namespace
}  // namespace e2e
