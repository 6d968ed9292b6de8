// Holding an export's text back until its heading is known.
#include "tool/export/internal/export_spool.h"

#include <algorithm>
#include <cstdio>

#include "tool/export/internal/export_writer.h"

namespace tool {

bool ExportSpool::open() {
  usable_ = file_.create();
  return usable_;
}

bool ExportSpool::flush_full() {
  if (!usable_) return false;
  if (chunk_.size() < kChunkBytes) return true;
  usable_ = file_.append(chunk_.data(), chunk_.size());
  // Cleared even when the append failed: that text is then gone, so the caller must read the
  // records again.
  chunk_.clear();
  if (!usable_) file_.close();  // its room goes back at once
  return usable_;
}

bool ExportSpool::write_after(const std::string& heading, Output& out, Io io) {
  ExportWriter writer(out, 0, heading);
  std::string piece(kChunkBytes, '\0');
  for (uint64_t at = 0; at < file_.size(); at += piece.size()) {
    // The last piece may be short: 2.5 MiB in the file is read as 1, 1 and 0.5 MiB.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size(), file_.size() - at));
    if (!file_.read(piece.data(), n, at)) {
      std::fprintf(io.err, "expense-tool: %s; nothing exported\n", file_.why().c_str());
      return false;
    }
    writer.chunk()->append(piece.data(), n);
    // No message here: commit() below reports the failed output.
    if (!writer.flush_full()) break;
  }
  // The tail that never reached flush_full()'s limit is still in memory and belongs after the
  // file's text.
  writer.chunk()->append(chunk_);
  file_.close();
  return writer.commit(io);
}

}  // namespace tool
