// The expense reports over the data files.
#include "reports/file_reports.h"

#include "data/records.h"
#include "data/rules.h"

namespace reports {

ExpenseVariables record_variables() {
  return {&TRA::DATE, &TRA::TYPE,      &TRA::REFERENCE, &TRA::ACCOUNT, &TRA::AMOUNT,
          &TRA::DESC, &WRK::FROM_DATE, &WRK::TO_DATE,   &WRK::PAGE,    &WRK::LINE};
}

void FileSource::build() {
  runtime::build(grouping_ == Grouping::kByAccount ? TRA::ACCT_KEY : TRA::TYPE_KEY);
}

// Has to pick the same key as build(), or the report would read an index it did not rebuild.
void FileSource::start() {
  runtime::set(grouping_ == Grouping::kByAccount ? TRA::ACCT_KEY : TRA::TYPE_KEY);
}

bool FileSource::eof() { return runtime::eof(TRA::FILE); }

void FileSource::next() { runtime::next(TRA::FILE); }

// The result of the exists call is not tested: the call is made for the record it leaves in the
// file's fields, which are read straight after it.
std::string FileSource::lookup_description(int64_t code) {
  if (grouping_ == Grouping::kByAccount) {
    data::account_exists(code);
    return ACC::ACCT_DESC.str();
  }
  data::type_exists(code);
  return TYP::DESCRIPTION.str();
}

// The first call constructs both reports, whichever is asked for; later calls return the same
// objects.
ExpenseReport& file_report(Grouping grouping) {
  static ExpenseReport by_account(Grouping::kByAccount, record_variables());
  static ExpenseReport by_type(Grouping::kByType, record_variables());
  return grouping == Grouping::kByAccount ? by_account : by_type;
}

void print_file_report(Grouping grouping) {
  FileSource source(grouping);
  file_report(grouping).run(source);
}

}  // namespace reports
