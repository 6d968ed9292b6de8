// The layout of the expense journal entry, the routine that prints it, and JOURN_RPT, which
// binds it to the data files.
#include "reports/journal_report.h"

#include <string>

#include "data/records.h"
#include "reports/keyed_source.h"
#include "runtime/files/keyed_file.h"

namespace reports {
namespace {

using model::date_picture;
using model::number_picture;
using model::page_number_picture;

// One more than in the other expense reports, because this header sends 8 line feeds instead of 9:
// 8 + 56 + 2 is again 66.
constexpr int kPageLength = 56;

std::string repeated(int count, char c) { return std::string(static_cast<size_t>(count), c); }

// Debits: account number at 3-7, description at 11-30, amount at 58-66. Credits stand three
// columns further in, as a journal writes them: type code at 6-7, description at 14-33, amount
// at 68-76.
// clang-format off
JournalSections layout(const ExpenseVariables& v, const model::Variable* code,
                       const TextSlot* description, const Total* line_total,
                       const Total* debits, const Total* credits) {
  // The debit and the credit line share one code, one slot and one line total, so whatever prints
  // either of them must set all three just before, as post does.
  return {
      .page_header = {lf(3), cr(),
                      line(65, {at(18, "Expense Journal Entry for"),
                                field(44, date_picture(), v.from_date),
                                at(53, "thru"),
                                field(58, date_picture(), v.to_date)}),
                      lf(), cr(),
                      line(76, {at(68, "Page:"), field(74, page_number_picture(), v.page)}),
                      lf(2), cr(),
                      line(76, {at(3, "Acct./Type"), at(14, "Description"),
                                at(62, "Debit"), at(71, "Credit")}),
                      lf(), cr(),
                      line(76, {at(3, repeated(74, '-'))}),
                      lf(), cr(2)},
      .debit = {line(66, {field(3, number_picture(5), code),
                          slot(11, description),
                          total(58, line_total)}),
                lf(), cr(2)},
      .credit = {line(76, {field(6, number_picture(2), code),
                           slot(14, description),
                           total(68, line_total)}),
                 lf(), cr(2)},
      .totals = {line(76, {at(58, repeated(9, '-')), at(68, repeated(9, '-'))}),
                 lf(), cr(),
                 line(76, {at(24, "Total Debits and Credits ---> $"),
                           total(58, debits), total(68, credits)}),
                 lf(), cr(),
                 line(76, {at(58, repeated(9, '=')), at(68, repeated(9, '='))}),
                 lf(), cr(2)},
      .page_footer = {lf(2), cr(2)},
  };
}
// clang-format on

}  // namespace

// The layout stores the addresses of the members, so the object must stay where it was built. The
// slot is asked for its width while the sections are built and has to be declared before them.
JournalReport::JournalReport(const ExpenseVariables& variables)
    : variables_(variables),
      sections_(
          layout(variables, &code_variable_, &description_, &line_total_, &debits_, &credits_)),
      report_(kPageLength, &sections_.page_header, &sections_.page_footer, variables.page,
              variables.line) {}

// The section prints from the members and not from the map, so each entry is copied into code_,
// line_total_ and description_ before its line goes out. An empty map prints no line and leaves
// the column as it was.
void JournalReport::post(const std::map<int64_t, Total>& totals, ReportSource& descriptions,
                         Section& line, Total& column) {
  for (const auto& [code, total] : totals) {
    code_ = code;
    line_total_ = total;
    column.add(total.cents());
    description_.assign(descriptions.lookup_description(code_));
    report_.print(line);
  }
}

void JournalReport::run(ReportSource& transactions, ReportSource& types) {
  // Only the transactions need an index here; types serves look-ups alone and is neither built nor
  // started.
  transactions.build();
  debits_.set_zero();
  credits_.set_zero();
  // With no first read, the page header goes out before any transaction is read. That works
  // because it shows only the period and the page number, nothing from a record.
  print_job(report_, kJournalTitle, nullptr, [&] {
    std::map<int64_t, Total> by_account, by_type;
    transactions.start();
    const int64_t from = variables_.from_date->number();
    const int64_t to = variables_.to_date->number();
    // Each record adds the same cents to one account and one type, which keeps the two columns
    // equal. Two records of type 1, 500 cents on account 100 and 250 on account 200, give debits
    // of 500 and 250, one credit of 750, and 750 under both columns. A code gets its entry in the
    // map with its first record.
    while (read_in_period(transactions, *variables_.date, from, to)) {
      const int64_t cents = to_cents(*variables_.amount);
      by_account[variables_.account->number()].add(cents);
      by_type[variables_.type->number()].add(cents);
    }
    // The posting also adds up debits_ and credits_, so the totals section can print only after
    // both calls.
    post(by_account, transactions, sections_.debit, debits_);
    post(by_type, types, sections_.credit, credits_);
    report_.print(sections_.totals);
  });
}

}  // namespace reports

void JOURN_RPT() {
  static reports::JournalReport report(reports::transaction_variables());
  // Lives until the procedure returns, so the index build, the reading and the look-ups all fall
  // within it.
  const runtime::ReadMoment moment({&TRA::FILE, &ACC::FILE, &TYP::FILE});
  reports::KeyedSource transactions = reports::transactions_by_account();
  reports::KeyedSource types = reports::transactions_by_type();  // for the type descriptions
  report.run(transactions, types);
}
