// The archived transactions a reader of the books alone leaves out (archived_note.h).
#include "tool/common/archived_note.h"

#include "data/archive.h"
#include "data/records.h"
#include "tool/common/data_files.h"
#include "tool/common/held_copies.h"
#include "tool/common/period_reader.h"

namespace tool {

// Counts the archive's transactions of a period and words the count as one line of text. It opens
// the archive for reading, has HeldCopies find the copies the books still hold, then walks the
// period, passing over those copies before it asks counts. A failure on the way gives an empty
// string and a cleared error instead of a message.
std::string archived_note(int64_t from, int64_t to, const std::string& what,
                          const std::string& how, const std::function<bool()>& counts) {
  data::place_archive();
  runtime::KeyedFile& archive = data::archive_file();
  if (!archive.is_open() && !runtime::file_exists(archive)) {
    runtime::set_error(0, "");
    return "";
  }
  // Its destructor runs on every return below, so the archive is closed and the error cleared on
  // success and failure alike.
  struct Closer {
    ~Closer() {
      data::close_archive();
      runtime::set_error(0, "");
    }
  } const closer;
  std::string error;
  if (!open_file(archive, Access::kRead, false, nullptr, &error)) return "";
  const runtime::ReadMoment moment({&archive});
  HeldCopies held;
  if (!held.find(archive, &error)) return "";
  int64_t n = 0;
  const std::string problem = each_transaction_of(archive, from, to, [&] {
    if (held.count() > 0 && held.held()) return true;
    if (!counts || counts()) ++n;
    return true;
  });
  if (!problem.empty() || n == 0) return "";
  return "expense-tool: note: " + archive.file_name() + " holds " + std::to_string(n) +
         (n == 1 ? " archived transaction" : " archived transactions") + " of the period that " +
         what + " leaves out (" + how + ")\n";
}

}  // namespace tool
