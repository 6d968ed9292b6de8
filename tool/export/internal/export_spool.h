// The text of an export held back in an unnamed temporary file (runtime/storage/spill_file.h,
// in $TMPDIR, else /tmp) until what must stand before it is known: the declarations of a journal
// name every code and payee its transactions use, so that the transactions are written in the
// same pass over the books that finds them, and follow the declarations at the end. Nothing
// reaches the output before then, so that a record that cannot be exported half way through
// leaves nothing behind, on standard output too. The file goes however the program ends.
#pragma once

#include <string>

#include "runtime/storage/spill_file.h"
#include "tool/common/common.h"
#include "tool/common/output.h"

namespace tool {

class ExportSpool {
 public:
  // Makes the temporary file: false when none can be made (the export is then written another
  // way).
  bool open();
  // What the next record's text is appended to.
  std::string* chunk() { return &chunk_; }
  // Hands the chunk to the file once it is large. False once a write of the file has failed
  // (a full disk): the spool is then given up, and the export is written another way.
  bool flush_full();
  bool usable() const { return usable_; }
  // Writes the heading, then everything held back, into out (open) and commits it. False with
  // the cause written to err; the output is then given up (a file stays as it was).
  bool write_after(const std::string& heading, Output& out, Io io);

 private:
  static constexpr size_t kChunkBytes = size_t{1} << 20;
  runtime::internal::SpillFile file_;
  std::string chunk_;
  bool usable_ = false;
};

}  // namespace tool
