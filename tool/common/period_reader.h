// The transactions of a period read strictly, for the commands that sum or match them (the tax
// summary, reconcile, the receipts): TRANSACT.DAT or ARCHIVE.DAT (the same layout) read in the
// order of TRA::TRANS_KEY from the first day of the period, each record into TRA's record
// buffer, a record whose bytes do not decode stopping the reading, named.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/files/keyed_file.h"

namespace tool {

// Reads every transaction of `file` (open, of TRANSACT.DAT's layout) dated from ... to (day
// numbers, both included) in key order into TRA's record buffer and calls each(); each answers
// false to stop. "" when the period was read (or each stopped it), else the message: the file's
// error, or the record that does not decode, named by record_named.
std::string each_transaction_of(runtime::KeyedFile& file, int64_t from, int64_t to,
                                const std::function<bool()>& each);

}  // namespace tool
