// The writing end of the CSV export and the journal export.
#include "tool/export/internal/export_writer.h"

#include <cstdio>
#include <utility>

namespace tool {

ExportWriter::ExportWriter(Output& out, int64_t steps, std::string heading)
    : out_(out), progress_("export", steps), chunk_(std::move(heading)) {}

bool ExportWriter::flush_full() {
  if (chunk_.size() < kChunkBytes) return true;
  if (!out_.write(chunk_)) return false;
  chunk_.clear();
  return true;
}

bool ExportWriter::commit(Io io) {
  progress_.finish();
  if (out_.write(chunk_) && out_.commit()) return true;
  std::fprintf(io.err, "expense-tool: %s\n", out_.error().c_str());
  return false;
}

}  // namespace tool
