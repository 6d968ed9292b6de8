// Work beside a pass: every row copied in is worked on once, in the order it came, whether a
// thread of its own does the work or the reader does it, for passes shorter than a batch,
// ending on a batch's end and far longer than one.
#include "runtime/storage/batch_worker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace runtime::internal {
namespace {

TEST(BatchWorker, EveryRowIsWorkedOnOnceInItsOrder) {
  for (bool beside : {true, false}) {
    for (size_t rows : {size_t{0}, size_t{5}, size_t{64}, size_t{100000}}) {
      SCOPED_TRACE(std::string(beside ? "beside, " : "by the reader, ") + std::to_string(rows));
      std::vector<uint64_t> seen;
      {
        BatchWorker worker(sizeof(uint64_t) + 3, 64, beside, [&](const uint8_t* row) {
          uint64_t n = 0;
          std::memcpy(&n, row, sizeof n);
          // The bytes after the number came along too.
          EXPECT_EQ(row[sizeof n], static_cast<uint8_t>(n * 3)) << n;
          seen.push_back(n);
        });
        for (uint64_t n = 0; n < rows; ++n) {
          uint8_t* row = worker.next_row();
          std::memcpy(row, &n, sizeof n);
          row[sizeof n] = static_cast<uint8_t>(n * 3);
        }
        worker.finish();
        ASSERT_EQ(seen.size(), rows) << "all done once finish answers";
        worker.finish();  // a second finish does nothing more
      }
      ASSERT_EQ(seen.size(), rows);
      for (uint64_t n = 0; n < rows; ++n) ASSERT_EQ(seen[n], n);
    }
  }
}

}  // namespace
}  // namespace runtime::internal
