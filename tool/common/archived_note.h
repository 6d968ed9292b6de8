// What a reader of the books alone leaves out of its period: the transactions a purge moved into
// the archive. A report, a tax summary or a find over the books says so on standard error, with
// the way to read them, so that a period a purge emptied never looks like one without expenses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tool {

// The archived transactions dated from ... to (day numbers, both included) for which `counts`
// (given the transaction in TRA's record buffer; none given: every one) answers true, the copies
// the books still hold while a move is cut short left out. When there are any, the note
// "expense-tool: note: ARCHIVE.DAT holds N archived transactions of the period that this report
// leaves out (" + how + ")\n" with `what` for "this report"; "" when there are none, the books
// have no archive, or it cannot be read (the reader's own work is done: its result stands).
// ARCHIVE.DAT is closed afterwards; TRA's record buffer changes.
std::string archived_note(int64_t from, int64_t to, const std::string& what,
                          const std::string& how, const std::function<bool()>& counts = nullptr);

}  // namespace tool
