// The reports' sources over the data files (see keyed_source.h).
#include "reports/keyed_source.h"

#include "data/records.h"

namespace reports {

KeyedSource::KeyedSource(runtime::Key& index, runtime::KeyedFile& lookup_file,
                         runtime::Key& lookup_key, runtime::DecimalField& lookup_code,
                         runtime::StringField& lookup_description)
    : index_(index),
      lookup_file_(lookup_file),
      lookup_key_(lookup_key),
      lookup_code_(lookup_code),
      lookup_description_(lookup_description) {}

void build_for_period(runtime::Key& index) {
  // Only the records of the period: a report of one month reads that month.
  const runtime::KeyComponent date{TRA::DATE.offset(), TRA::DATE.digits(), TRA::DATE.decimals()};
  runtime::build(index, date, WRK::FROM_DATE.scaled(), WRK::TO_DATE.scaled());
}

void KeyedSource::build() { build_for_period(index_); }
void KeyedSource::start() { runtime::set(index_); }
bool KeyedSource::eof() { return runtime::eof(TRA::FILE); }
void KeyedSource::next() { runtime::next(TRA::FILE); }

namespace {

// The description of a code in its look-up file, blanks when no record has the code.
std::string look_up(runtime::KeyedFile& file, runtime::Key& key, runtime::DecimalField& code_field,
                    runtime::StringField& description, int64_t code) {
  // A code that does not fit the key field cannot name a record: not found.
  if (!code_field.set_scaled(code)) {
    runtime::clear(file);
    return description.str();
  }
  runtime::get(file, key);
  if (!runtime::error().empty()) runtime::clear(file);
  return description.str();
}

}  // namespace

std::string KeyedSource::lookup_description(int64_t code) {
  return look_up(lookup_file_, lookup_key_, lookup_code_, lookup_description_, code);
}

KeyedSource transactions_by_account() {
  return KeyedSource(TRA::ACCT_KEY, ACC::FILE, ACC::ACCT_KEY, ACC::ACCT_NUMBER, ACC::ACCT_DESC);
}

KeyedSource transactions_by_type() {
  return KeyedSource(TRA::TYPE_KEY, TYP::FILE, TYP::TYPE_KEY, TYP::KEY, TYP::DESCRIPTION);
}

ExpenseVariables transaction_variables() {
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

}  // namespace reports
