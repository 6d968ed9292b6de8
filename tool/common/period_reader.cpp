// Reading the transactions of a period in key order: the key's first component is the date, so
// the reading starts at the period's first day (below every type, account and reference a
// record can hold) and ends at the first record after its last.
#include "tool/common/period_reader.h"

#include <cstring>

#include "data/records.h"
#include "tool/common/data_files.h"
#include "tool/common/record_check.h"

namespace tool {

std::string each_transaction_of(runtime::KeyedFile& file, int64_t from, int64_t to,
                                const std::function<bool()>& each) {
  const auto length = static_cast<size_t>(TRA::FILE.record_length());
  runtime::clear(TRA::FILE);
  TRA::DATE.set_scaled(from);
  TRA::TYPE.set_scaled(-999);
  TRA::ACCOUNT.set_scaled(-99999);
  TRA::REFERENCE.set_scaled(-99999);
  if (&file != &TRA::FILE) std::memcpy(file.buffer(), TRA::FILE.buffer(), length);
  runtime::Key by_key(file, TRA::TRANS_KEY.index());
  runtime::set(by_key, by_key);
  runtime::read_only_up_to(by_key, to);  // the storage reads the period, not the rest of the file
  for (;;) {
    runtime::next(file);
    if (runtime::errorcode() == runtime::kRecordNotAvailable) return "";
    if (runtime::errorcode() != 0) return file.file_name() + ": " + file_error();
    if (std::string bad = undecodable(file); !bad.empty()) return record_named(file) + ": " + bad;
    if (&file != &TRA::FILE) std::memcpy(TRA::FILE.buffer(), file.buffer(), length);
    const int64_t day = TRA::DATE.scaled();
    if (day > to) return "";
    if (day < from) continue;  // the last record, when every one lies before the period
    if (!each()) return "";
  }
}

}  // namespace tool
