// The two expense reports of a period: the detailed report grouped by expense account and the
// summary grouped by transaction type. Both run the same routine over the transactions in the
// order of an index: every record dated within the period (both ends included) prints as a
// detail line under the heading of its group (code and looked-up description), each group closes
// with its total and the report with the grand total. Pages are 66 lines: 9 header lines, 55
// body lines, 2 footer lines; the last page is filled to its end.
//
// The report reads the file through a ReportSource, bound by its procedure to the keyed file,
// the index it rebuilds and reads, and the file the descriptions come from, e.g.
//   struct ByAccount : reports::ReportSource {
//     void build() override { runtime::build(TRA::ACCT_KEY); }
//     ...
//   };
//   void EXP_RPT() {
//     static reports::ExpenseReport report(reports::Grouping::kByAccount, {&TRA::DATE, ...});
//     static ByAccount source;
//     report.run(source);
//   }
// The report object lives as long as the program: its totals and description slot keep their
// last values between runs, as its sections do.
#pragma once

#include <cstdint>
#include <string>

#include "reports/report_model.h"
#include "model/variable.h"

namespace reports {

// The record fields and working variables the reports read and print. The record fields view
// the record buffer that ReportSource::next() reads into.
struct ExpenseVariables {
  const model::Variable* date;         // transaction date, a day number
  const model::Variable* type;         // transaction type code
  const model::Variable* reference;    // reference number
  const model::Variable* account;      // expense account number
  const model::Variable* amount;       // amount, 2 decimals
  const model::Variable* desc;         // description or payee, 30 characters
  const model::Variable* from_date;    // first day of the period
  const model::Variable* to_date;      // last day of the period
  int16_t* page;                       // page counter
  int16_t* line;                       // line counter
};

// The transactions in the order the report reads them, and the descriptions of their groups.
// A failure the file services cannot handle ends the program inside them, so these calls do
// not fail.
class ReportSource {
 public:
  virtual ~ReportSource() = default;
  // Rebuilds the index the report reads, so that it reflects the file.
  virtual void build() = 0;
  // Positions before the first entry of the index.
  virtual void start() = 0;
  // True once the last record has been read, or when there is none.
  virtual bool eof() = 0;
  // Reads the next record into the record buffer.
  virtual void next() = 0;
  // The description of a group code (account or type); blanks when the code has no record.
  virtual std::string lookup_description(int64_t code) = 0;
};

// Reads on to the next record dated within the period of the variables (both ends included),
// passing over the records outside it; false once the end of the file has been reached, the
// record buffer then keeping the last record read. Every report of a period selects through it.
bool read_in_period(ReportSource& source, const ExpenseVariables& variables);
// The same with the first and last day of the period given, read from the variables once for
// the whole report rather than at every record.
bool read_in_period(ReportSource& source, const model::Variable& date, int64_t from, int64_t to);

enum class Grouping { kByAccount, kByType };

// The names of the reports, as the report menu offers them; each print job carries its name.
inline constexpr char kDetailedTitle[] = "Detailed Expense Report";
inline constexpr char kByTypeTitle[] = "Expense Summary By Type";
inline constexpr char kJournalTitle[] = "Expense Journal Entry";

// The sections of one report, in the layout of its grouping.
struct ExpenseSections {
  Section page_header;
  Section group_heading;  // code and description of the group
  Section detail;         // one transaction
  Section group_total;
  Section page_footer;
  Section grand_total;
};

class ExpenseReport {
 public:
  ExpenseReport(Grouping grouping, const ExpenseVariables& variables);

  // Prints the report of the period in one print job (print_job): rebuilds the index, sends a
  // single CR, then the pages. A printer failure is answered in the device-error box (print_job.h).
  void run(ReportSource& source);

  const ExpenseSections& sections() const { return sections_; }
  const Total& group_total() const { return group_total_; }
  const Total& grand_total() const { return grand_total_; }
  const TextSlot& description() const { return description_; }

 private:
  // Reads on to the next record within the period (from_ ... to_); false at the end of the
  // file.
  bool read_on(ReportSource& source);

  ExpenseVariables variables_;
  const model::Variable* group_;
  const char* title_;
  int64_t from_ = 0;  // the period of the run
  int64_t to_ = 0;
  TextSlot description_{20};
  Total group_total_;
  Total grand_total_;
  ExpenseSections sections_;
  Report report_;
};

}  // namespace reports
