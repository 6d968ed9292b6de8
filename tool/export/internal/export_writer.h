// The writing end the CSV export and the journal export share: the lines of the records are
// appended to a chunk, which goes to the output whenever it holds 64 KiB, the progress bar is
// drawn on the way, and at the end the bar is wiped, the rest of the chunk written and the
// output committed (tool/common/output.h: a file appears whole, or not at all).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tool/common/common.h"
#include "tool/common/output.h"
#include "tool/common/progress.h"

namespace tool {

class ExportWriter {
 public:
  // Writes into out (open) the heading, then whatever the records append to chunk(); the bar
  // (shown for long work only) counts `steps` steps.
  ExportWriter(Output& out, int64_t steps, std::string heading);
  ExportWriter(const ExportWriter&) = delete;
  ExportWriter& operator=(const ExportWriter&) = delete;

  // What the next record's lines are appended to.
  std::string* chunk() { return &chunk_; }
  // done of the steps are finished.
  void progress(int64_t done) { progress_.update(done); }
  // Wipes the bar for good, so that a line can be written to standard error (a warning, or why
  // the export gives up).
  void stop_progress() { progress_.finish(); }
  // Hands the chunk to the output once it holds 64 KiB or more. False when the output has
  // failed: the export reads no more, and commit() names the cause.
  bool flush_full();
  // Wipes the bar, writes what is left of the chunk and commits the output. False with the
  // cause written to err; the output is then given up (a file stays as it was).
  bool commit(Io io);

 private:
  static constexpr size_t kChunkBytes = 1 << 16;
  Output& out_;
  Progress progress_;
  std::string chunk_;
};

}  // namespace tool
