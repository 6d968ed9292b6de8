// The reports' view of the data files: TRANSACT.DAT read in the order of one of its indexes
// (rebuilt before the reading from the records of the period only, so that a report costs the
// records it prints), with the group descriptions looked up in ACCOUNTS.DAT or TYPES.DAT, and
// the transaction record and working variables every report of a period reads.
// The report procedures and the command-line tool print through these, so the reports read
// the books one way only.
#pragma once

#include <cstdint>
#include <string>

#include "reports/expense_reports.h"
#include "runtime/files/keyed_file.h"
#include "runtime/record/fields.h"

namespace reports {

// TRANSACT.DAT in the order of `index`, with the descriptions of the codes the report groups by
// from `lookup_file` under `lookup_key`. The file services end the program on a failure they
// cannot handle; the one error handled here is a look-up that finds no record: the record
// buffer is cleared and the description reads as blanks.
class KeyedSource : public ReportSource {
 public:
  KeyedSource(runtime::Key& index, runtime::KeyedFile& lookup_file, runtime::Key& lookup_key,
              runtime::DecimalField& lookup_code, runtime::StringField& lookup_description);

  void build() override;
  void start() override;
  bool eof() override;
  void next() override;
  std::string lookup_description(int64_t code) override;

 private:
  runtime::Key& index_;
  runtime::KeyedFile& lookup_file_;
  runtime::Key& lookup_key_;
  runtime::DecimalField& lookup_code_;
  runtime::StringField& lookup_description_;
};

// Builds an index of a file of the transaction layout (TRANSACT.DAT, ARCHIVE.DAT) from the
// records of the period in WRK::FROM_DATE ... WRK::TO_DATE only.
void build_for_period(runtime::Key& index);

// The transactions by expense account, with the account descriptions.
KeyedSource transactions_by_account();
// The transactions by transaction type, with the type descriptions.
KeyedSource transactions_by_type();

// The transaction fields and the period, page and line variables of the working storage.
ExpenseVariables transaction_variables();

}  // namespace reports
