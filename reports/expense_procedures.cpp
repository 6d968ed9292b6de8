// The report procedures bound to the data files: the shared expense report routine reads
// TRANSACT.DAT through the index it rebuilds and looks the group descriptions up in ACCOUNTS.DAT
// or TYPES.DAT. Each report object lives as long as the program, so its totals and description
// slot keep their last values between runs, as the report's sections do. Each report reads one
// moment of the books: what other programs write while it prints shows in the next report.
#include "reports/expense_procedures.h"

#include "data/records.h"
#include "reports/expense_reports.h"
#include "reports/keyed_source.h"
#include "runtime/files/keyed_file.h"

void EXP_RPT() {
  static reports::ExpenseReport report(reports::Grouping::kByAccount,
                                       reports::transaction_variables());
  const runtime::ReadMoment moment({&TRA::FILE, &ACC::FILE, &TYP::FILE});
  reports::KeyedSource source = reports::transactions_by_account();
  report.run(source);
}

void EXP_TYPE_RPT() {
  static reports::ExpenseReport report(reports::Grouping::kByType,
                                       reports::transaction_variables());
  const runtime::ReadMoment moment({&TRA::FILE, &ACC::FILE, &TYP::FILE});
  reports::KeyedSource source = reports::transactions_by_type();
  report.run(source);
}
