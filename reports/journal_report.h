// The expense journal entry of a period: the entry an accountant posts for the period's
// expenses. One debit line per expense account with transactions dated within the period
// (account number, description, the account's total), then one credit line per transaction
// type, the types telling how the expenses were paid (type code, description, the type's
// total), then the totals of both columns, which are equal. A code without a record prints
// with a blank description; a period without transactions prints the page header, zero totals
// and the footer. Pages are 66 lines: 8 header lines, 56 body lines, 2 footer lines, the last
// page filled to its end; a single CR goes out before the first page, as for every report.
//
// The report reads the transactions of the period once, in whatever order its ReportSource
// gives them (the journal prints totals only), totalling each account and each type on the way;
// the accounts' descriptions come from that source and the types' from a second one, which is
// not read. The selection of the period and the totals are those of every report
// (read_in_period, Total).
#pragma once

#include <cstdint>
#include <map>

#include "reports/expense_reports.h"
#include "reports/report_model.h"
#include "model/variable.h"

namespace reports {

struct JournalSections {
  Section page_header;
  Section debit;   // account number, description, debit amount
  Section credit;  // type code, description, credit amount
  Section totals;  // both column totals
  Section page_footer;
};

class JournalReport {
 public:
  // The record fields read are the date, the account, the type and the amount; the period and
  // the counters come from the working variables (the other members of `variables` are unused).
  explicit JournalReport(const ExpenseVariables& variables);

  // Prints the journal entry of the period in one print job (print_job): builds what the
  // transactions are read through, sends a single CR, reads them, then prints the pages. The
  // descriptions of the accounts come from `transactions`, those of the types from `types`. A
  // printer failure is answered in the device-error box (print_job.h).
  void run(ReportSource& transactions, ReportSource& types);

  const JournalSections& sections() const { return sections_; }
  const Total& debits() const { return debits_; }
  const Total& credits() const { return credits_; }

 private:
  // Prints one line per code of the totals, in ascending code order, and adds each to the column
  // total.
  void post(const std::map<int64_t, Total>& totals, ReportSource& descriptions, Section& line,
            Total& column);

  ExpenseVariables variables_;
  int64_t code_ = 0;
  model::NumberVariable code_variable_{&code_};
  TextSlot description_{20};
  Total line_total_;
  Total debits_;
  Total credits_;
  JournalSections sections_;
  Report report_;
};

}  // namespace reports

// The journal entry of the period in WRK::FROM_DATE ... WRK::TO_DATE, read from TRANSACT.DAT
// once, through TRA::ACCT_KEY (built first from the period's records), with the descriptions
// from ACCOUNTS.DAT and TYPES.DAT.
void JOURN_RPT();
