// The two expense reports bound to the data files: the transactions of TRANSACT.DAT read in the
// order of TRA::ACCT_KEY (detailed report) or TRA::TYPE_KEY (summary by type), each index
// rebuilt first, and the group descriptions looked up in ACCOUNTS.DAT or TYPES.DAT. The period
// is WRK::FROM_DATE ... WRK::TO_DATE; the bytes go to the print service.
//
// The report objects live as long as the program, so their totals and description slot keep
// their last values between runs, as the sections of a printed report do.
#pragma once

#include "reports/expense_reports.h"

namespace reports {

// The record fields of TRA::FILE and the working variables, as the reports print them.
ExpenseVariables record_variables();

// TRANSACT.DAT through one of its indexes. A file failure the services cannot handle ends the
// program inside them.
class FileSource : public ReportSource {
 public:
  explicit FileSource(Grouping grouping) : grouping_(grouping) {}
  void build() override;
  void start() override;
  bool eof() override;
  void next() override;
  std::string lookup_description(int64_t code) override;

 private:
  Grouping grouping_;
};

// The program's report of each grouping.
ExpenseReport& file_report(Grouping grouping);

// Prints the report of the period in WRK::FROM_DATE ... WRK::TO_DATE from the data files.
void print_file_report(Grouping grouping);

}  // namespace reports
