// The layouts of the two expense reports and the routine that prints either of them.
#include "reports/expense_reports.h"

namespace reports {
namespace {

using model::amount_picture;
using model::date_picture;
using model::number_picture;
using model::page_number_picture;
using model::text_picture;

// Body lines only: Report::print compares a page's body count with this and leaves the header and
// footer out. The header below sends 9 line feeds and the footer 2, so 9 + 55 + 2 makes the 66
// lines of a page; a line added to the header must be taken off here.
constexpr int kPageLength = 55;

std::string repeated(int count, char c) { return std::string(static_cast<size_t>(count), c); }

// Report::print_footer first fills the body to kPageLength, so these two line feeds always start
// from the same line of the page.
Section page_footer() { return {lf(2), cr(2)}; }

// The layouts, one piece of a section a row, in the order the bytes go out.
// clang-format off
ExpenseSections by_account(const ExpenseVariables& v, const TextSlot* description,
                           const Total* account_total, const Total* grand_total) {
  // The items hold pointers to the variables, the slot and the totals, not their values;
  // Section::fill reads them each time a section prints. Columns count from 1 and a line must be
  // wide enough for its last item: the amount starts at 68 and takes 9 columns, so the line is 76
  // wide. An item that does not fit is left out of the section.
  return {
      .page_header = {lf(3), cr(),
                      line(61, {at(20, "Expense Summary for"),
                                field(40, date_picture(), v.from_date),
                                at(49, "thru"),
                                field(54, date_picture(), v.to_date)}),
                      lf(), cr(),
                      line(76, {at(68, "Page:"), field(74, page_number_picture(), v.page)}),
                      lf(2), cr(),
                      line(17, {at(3, "Expense Account")}),
                      lf(), cr(),
                      line(76, {at(11, "Date"), at(20, "Type"), at(27, "Ref."),
                                at(36, "Description/Payee"), at(71, "Amount")}),
                      lf(), cr(),
                      line(76, {at(3, repeated(74, '-'))}),
                      lf(), cr(2)},
      .group_heading = {line(28, {field(3, number_picture(5), v.account),
                                  slot(9, description)}),
                        lf(), cr(2)},
      .detail = {line(76, {field(9, date_picture(), v.date),
                           field(21, number_picture(2), v.type),
                           field(27, number_picture(5), v.reference),
                           field(36, text_picture(30), v.desc),
                           field(68, amount_picture(), v.amount)}),
                 lf(), cr(2)},
      .group_total = {line(76, {at(68, repeated(9, '-'))}),
                      lf(), cr(),
                      line(76, {at(27, "Total This Account ----------------> $"),
                                total(68, account_total)}),
                      lf(2), cr(2)},
      .page_footer = page_footer(),
      .grand_total = {line(76, {at(68, repeated(9, '-'))}),
                      lf(), cr(),
                      line(76, {at(28, "TOTAL ALL EXPENSES ---------------> $"),
                                total(68, grand_total)}),
                      lf(), cr(),
                      line(76, {at(68, repeated(9, '='))}),
                      lf(), cr(2)},
  };
}

ExpenseSections by_type(const ExpenseVariables& v, const TextSlot* description,
                        const Total* type_total, const Total* grand_total) {
  // Three columns wider than the layout by account: the amounts stand at 71 to 79. The group code
  // has 2 digits here instead of 5, so the 20-character description starts at 7 and the heading
  // line ends at 26.
  return {
      .page_header = {lf(3), cr(),
                      line(65, {at(16, "Expense Summary by Type for"),
                                field(44, date_picture(), v.from_date),
                                at(53, "thru"),
                                field(58, date_picture(), v.to_date)}),
                      lf(), cr(),
                      line(79, {at(72, "Page"), field(77, page_number_picture(), v.page)}),
                      lf(2), cr(),
                      line(14, {at(3, "Expense Type")}),
                      lf(), cr(),
                      line(79, {at(11, "Date"), at(21, "Acct."), at(30, "Ref."),
                                at(39, "Description"), at(74, "Amount")}),
                      lf(), cr(),
                      line(79, {at(3, repeated(77, '-'))}),
                      lf(), cr(2)},
      .group_heading = {line(26, {field(3, number_picture(2), v.type),
                                  slot(7, description)}),
                        lf(), cr(2)},
      .detail = {line(79, {field(9, date_picture(), v.date),
                           field(21, number_picture(5), v.account),
                           field(30, number_picture(5), v.reference),
                           field(39, text_picture(30), v.desc),
                           field(71, amount_picture(), v.amount)}),
                 lf(), cr(2)},
      .group_total = {line(79, {at(71, repeated(9, '-'))}),
                      lf(), cr(),
                      line(79, {at(27, "Total this Trans. Type ---------------> $"),
                                total(71, type_total)}),
                      lf(2), cr(2)},
      .page_footer = page_footer(),
      .grand_total = {line(79, {at(71, repeated(9, '-'))}),
                      lf(), cr(),
                      line(79, {at(27, "Total all Expenses -------------------> $"),
                                total(71, grand_total)}),
                      lf(), cr(),
                      line(79, {at(71, repeated(9, '='))}),
                      lf(), cr(2)},
  };
}
// clang-format on

}  // namespace

// The sections keep the addresses of description_ and the two totals, and report_ those of
// sections_, so a copied or moved object would still print from the members of the first one.
// Members are built in the order of their declaration, and building the sections already asks the
// slot for its width: description_ must stay declared before sections_, and sections_ before
// report_.
ExpenseReport::ExpenseReport(Grouping grouping, const ExpenseVariables& variables)
    : variables_(variables),
      group_(grouping == Grouping::kByAccount ? variables.account : variables.type),
      title_(grouping == Grouping::kByAccount ? kDetailedTitle : kByTypeTitle),
      sections_(grouping == Grouping::kByAccount
                    ? by_account(variables, &description_, &group_total_, &grand_total_)
                    : by_type(variables, &description_, &group_total_, &grand_total_)),
      report_(kPageLength, &sections_.page_header, &sections_.page_footer, variables.page,
              variables.line) {}

// With a period of 100 to 110 and records dated 99, 100, 110 and 111, the first call passes over
// 99 and stops at 100, the second stops at 110, and the third reads 111, meets the end and returns
// false. A period whose first day lies after its last selects nothing.
bool read_in_period(ReportSource& source, const model::Variable& date, int64_t from, int64_t to) {
  while (!source.eof()) {
    source.next();
    const int64_t day = date.number();
    if (day >= from && day <= to) return true;
  }
  return false;
}

// Takes both ends from the variables at each call, so a change to them between two calls already
// counts for the next record.
bool read_in_period(ReportSource& source, const ExpenseVariables& variables) {
  return read_in_period(source, *variables.date, variables.from_date->number(),
                        variables.to_date->number());
}

bool ExpenseReport::read_on(ReportSource& source) {
  return read_in_period(source, *variables_.date, from_, to_);
}

void ExpenseReport::run(ReportSource& source) {
  bool done = false;
  // Done before the print job begins, so no job is open while the index is being built.
  source.build();
  // Fixes the selection for the whole run. The page header does not use these copies: it prints
  // the variables themselves.
  from_ = variables_.from_date->number();
  to_ = variables_.to_date->number();
  // The object outlives the run, so without this the total of the previous run would be carried
  // into this one.
  grand_total_.set_zero();
  // print_job calls this before it opens the report, so the first record is already in the buffer
  // when the page header prints. When the period has no record, done is set at once and only the
  // header, a zero grand total and the footer come out.
  const auto first_read = [&] {
    source.start();
    done = !read_on(source);
  };
  print_job(report_, title_, first_read, [&] {
    while (!done) {
      // Kept aside because group_ views the record buffer, which the next read overwrites. Groups
      // rely on the index order: accounts 10, 10, 20 with 500, 250 and 100 cents give totals of
      // 750 and 100 and a grand total of 850, while a code that came back later would open a
      // second group.
      int64_t saved_group = group_->number();
      group_total_.set_zero();
      // Must come before the heading prints, since the heading reads the slot at that moment.
      description_.assign(source.lookup_description(saved_group));
      report_.print(sections_.group_heading);
      while (!done) {
        report_.print(sections_.detail);
        // Taken before read_on, which replaces the amount in the buffer.
        const int64_t cents = to_cents(*variables_.amount);
        group_total_.add(cents);
        grand_total_.add(cents);
        done = !read_on(source);
        // At the end of the file the buffer may hold a record outside the period, so this
        // comparison can go either way; done then ends both loops.
        if (group_->number() != saved_group) break;
      }
      // The buffer may already hold the first record of the next group, so this section prints
      // nothing from the record, only the total.
      report_.print(sections_.group_total);
    }
    report_.print(sections_.grand_total);
  });
}

}  // namespace reports
