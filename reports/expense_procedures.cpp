// The report procedures bound to the data files: the shared expense report routine reads
// TRANSACT.DAT through the index it rebuilds and looks the group descriptions up in ACCOUNTS.DAT
// or TYPES.DAT. Each report object lives as long as the program, so its totals and description
// slot keep their last values between runs, as the report's sections do.
#include "reports/expense_procedures.h"

#include "data/records.h"
#include "reports/expense_reports.h"
#include "runtime/keyed_file.h"

namespace {

// TRANSACT.DAT in the order of one index, and the file that holds the group descriptions.
// The file services end the program on a failure they cannot handle, so nothing here fails;
// a get that finds no record is the one error handled: the record buffer is cleared and the
// description reads as blanks.
class KeyedSource : public reports::ReportSource {
 public:
  KeyedSource(runtime::Key& index, runtime::KeyedFile& lookup_file, runtime::Key& lookup_key,
              runtime::DecimalField& lookup_code, runtime::StringField& lookup_description)
      : index_(index),
        lookup_file_(lookup_file),
        lookup_key_(lookup_key),
        lookup_code_(lookup_code),
        lookup_description_(lookup_description) {}

  void build() override { runtime::build(index_); }
  void start() override { runtime::set(index_); }
  bool eof() override { return runtime::eof(TRA::FILE); }
  void next() override { runtime::next(TRA::FILE); }

  std::string lookup_description(int64_t code) override {
    // A code that does not fit the key field cannot name a record: not found.
    if (!lookup_code_.set_scaled(code)) {
      runtime::clear(lookup_file_);
      return lookup_description_.str();
    }
    runtime::get(lookup_file_, lookup_key_);
    if (!runtime::error().empty()) runtime::clear(lookup_file_);
    return lookup_description_.str();
  }

 private:
  runtime::Key& index_;
  runtime::KeyedFile& lookup_file_;
  runtime::Key& lookup_key_;
  runtime::DecimalField& lookup_code_;
  runtime::StringField& lookup_description_;
};

reports::ExpenseVariables transaction_variables() {
  return {.date = &TRA::DATE,
          .type = &TRA::TYPE,
          .reference = &TRA::REFERENCE,
          .account = &TRA::ACCOUNT,
          .amount = &TRA::AMOUNT,
          .desc = &TRA::DESC,
          .from_date = &WRK::FROM_DATE,
          .to_date = &WRK::TO_DATE,
          .page = &WRK::PAGE,
          .line = &WRK::LINE};
}

}  // namespace

void EXP_RPT() {
  static reports::ExpenseReport report(reports::Grouping::kByAccount, transaction_variables());
  KeyedSource source(TRA::ACCT_KEY, ACC::FILE, ACC::ACCT_KEY, ACC::ACCT_NUMBER, ACC::ACCT_DESC);
  report.run(source);
}

void EXP_TYPE_RPT() {
  static reports::ExpenseReport report(reports::Grouping::kByType, transaction_variables());
  KeyedSource source(TRA::TYPE_KEY, TYP::FILE, TYP::TYPE_KEY, TYP::KEY, TYP::DESCRIPTION);
  report.run(source);
}
