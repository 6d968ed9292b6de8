// The transaction form: the update-form procedure over the transaction screen. Before each wait
// it looks up the type and the account the codes on the screen name and shows their
// descriptions (blanks for a code that does not exist). Its checks: the date must be given and
// lie in the books' date window (1989 ... 1999 by default) and not before the books' period lock
// (none by default), which holds a change or delete of a transaction dated before it too; a type
// code or account number that
// does not exist opens the types or accounts browse table as a pick list at that code; and when
// the reference, the last of the four key fields on the form, is left, no other transaction may
// have the same date, type, account and reference. A change written that gives the transaction
// another key takes its receipts and cleared mark along (data/follow_key.h).
#include <string_view>
#include <vector>

#include "data/date_window.h"
#include "data/follow_key.h"
#include "data/period_lock.h"
#include "data/records.h"
#include "data/rules.h"
#include "data/style.h"
#include "maint/browse_procedures.h"
#include "maint/form_procedures.h"
#include "maint/payee_list.h"
#include "maint/update_form.h"
#include "model/cp437.h"
#include "model/keys.h"
#include "model/picture.h"
#include "runtime/core/program.h"
#include "runtime/files/keyed_file.h"
#include "runtime/record/packed.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/boxes.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "screens/form_screens.h"
#include "screens/refusals.h"

namespace {

using maint::Check;
using maint::FormPass;

constexpr int kDateField = 2;
constexpr int kTypeField = 3;
constexpr int kAccountField = 4;
constexpr int kReferenceField = 5;
constexpr int kAmountField = 6;

// Reads the record whose key field holds the code into its buffer; a code that no record has
// leaves the buffer cleared, so that its description reads as blanks.
void look_up(runtime::DecimalField& key_field, const runtime::DecimalField& code,
             runtime::Key& key) {
  key_field = code;
  runtime::get(key.file(), key);
  if (runtime::errorcode() != 0) runtime::clear(key.file());
}

void show_descriptions() {
  runtime::update_fields();
  look_up(TYP::KEY, TRA::TYPE, TYP::TYPE_KEY);
  runtime::show_variable(&TYP::DESCRIPTION);
  runtime::update_fields();
  look_up(ACC::ACCT_NUMBER, TRA::ACCOUNT, ACC::ACCT_KEY);
  runtime::show_variable(&ACC::ACCT_DESC);
}

// With the record of a taken key in the buffer: the note naming the next reference after it
// that no transaction of that date, type and account has ("" when none is within reach).
std::string free_reference() {
  constexpr int64_t kTries = 1000;
  const int64_t taken = TRA::REFERENCE.scaled();
  for (int64_t r = taken + 1; r <= 99999 && r <= taken + kTries; ++r) {
    TRA::REFERENCE.set_scaled(r);
    runtime::get(TRA::FILE, TRA::TRANS_KEY);
    if (runtime::errorcode() == runtime::kRecordNotFound) {
      return "same date, type, account, reference: " +
             model::format_number(model::number_picture(5), r) + " is free";
    }
    if (runtime::errorcode() != 0) return "";
  }
  return "";
}

Check check_date() {
  // No date, or one outside the date window (the rule every writer of transactions keeps).
  if (!data::check_transaction_date(TRA::DATE.scaled()).empty()) {
    return maint::refuse(kDateField, screens::date_refusal());
  }
  // A date before the books' period lock, named on the message line (there is no lock unless
  // one is set).
  if (!data::check_period_lock(TRA::DATE.scaled()).empty()) {
    WRK::MESSAGE = data::period_lock_message();
    return maint::refuse(kDateField);
  }
  return Check::kGoOn;
}

// The period lock holds the transaction as the form showed it (a change) and as it is in the
// buffer: as it would be written (an add or change), or the one to delete.
std::string may_write(const FormPass& pass) {
  const bool locked_as_shown =
      !pass.shown.empty() &&
      !data::check_period_lock(
           runtime::unpack_decimal(pass.shown.data() + TRA::DATE.offset(), TRA::DATE.digits()))
           .empty();
  const bool locked_in_buffer = !data::check_period_lock(TRA::DATE.scaled()).empty();
  return locked_as_shown || locked_in_buffer ? data::period_lock_message() : "";
}

// The code a present-style form refused last, and its field: Enter on the field again with that
// code opens the list. Kept for one call of the form.
struct Refused {
  int field = 0;
  int64_t code = 0;
};
Refused g_refused;

// A code that exists goes on. One that does not opens the other file's browse table as a pick
// list at that code, with the form's own request kept aside while it runs. The field then gets
// the code of the record the list returned: chosen, the pass goes on with it; not chosen, the
// list returned whatever record it read last, a code the user neither typed nor chose, so the
// cursor goes back to the field and the pass ends there (even on Ctrl-Enter, nothing is written
// until the field is completed).
//
// In the present style the list does not open at once: a code that does not exist is refused,
// the note naming it and saying that Enter opens the list, so that an Enter typed ahead never
// lands in the list; Enter (or Ctrl-Enter) on the field again with the same code opens it.
Check check_code(runtime::DecimalField& code, runtime::DecimalField& key_field, runtime::Key& key,
                 std::string_view pick_list, std::string_view what, int field) {
  key_field = code;
  runtime::get(key.file(), key);
  if (runtime::errorcode() == 0) return Check::kGoOn;
  if (data::present_style()) {
    const bool again = g_refused.field == field && g_refused.code == code.scaled();
    if (!again) {
      g_refused = {field, code.scaled()};
      return maint::refuse(field, screens::missing_code_refusal(what, code.scaled()));
    }
    g_refused = {};
  }
  const int16_t saved_request = WRK::REQUEST;
  WRK::REQUEST = WRK::kRequestPick;
  runtime::call(pick_list);
  code = key_field;
  runtime::show_fields(field, field);
  const bool chosen = WRK::REQUEST == WRK::kRequestDone;
  WRK::REQUEST = saved_request;
  if (!chosen) {
    runtime::select(field);
    return Check::kEndPass;
  }
  return Check::kGoOn;
}

Check check_transaction(FormPass& pass, int field) {
  switch (field) {
    case kDateField:
      return check_date();
    case kTypeField:
      return check_code(TRA::TYPE, TYP::KEY, TYP::TYPE_KEY, maint::kTypesPickList, "type",
                        kTypeField);
    case kAccountField:
      return check_code(TRA::ACCOUNT, ACC::ACCT_NUMBER, ACC::ACCT_KEY, maint::kAccountsPickList,
                        "account", kAccountField);
    case kReferenceField:
      return maint::probe_duplicate(pass, TRA::TRANS_KEY, kReferenceField,
                                    screens::duplicate_refusal("TRANS_UPD"), free_reference);
    default:
      return Check::kGoOn;  // the amount and the description take any value
  }
}

// The type of the last transaction added in this run (0: none yet), for the next new one.
int64_t g_last_added_type = 0;

// Today's day number when the books' date window takes it, else 0 (no date).
int64_t today_in_window() {
  const int64_t today = runtime::today();
  return data::date_window().contains(today) ? today : 0;
}

// F4 on the date (the present style): the list of recent payees; Enter on one fills the type,
// the account, the amount and the payee from its latest transaction, and the cursor goes to the
// amount once the date, the type, the account and the reference are found good, as Enter on
// each would find them (else it stays where one is refused). F4 on another field says where it
// works.
Check payee_key(FormPass& pass) {
  if (pass.field_left != kDateField) {
    return maint::refuse(pass.field_left, "F4 lists payees on the date field");
  }
  const std::vector<maint::Payee> payees = maint::recent_payees();
  if (payees.empty()) return maint::refuse(kDateField, "no payees yet in the latest transactions");
  const int chosen = maint::choose_payee(payees);
  if (chosen < 0) {
    runtime::select(kDateField);
    return Check::kEndPass;
  }
  const maint::Payee& p = payees[static_cast<size_t>(chosen)];
  TRA::TYPE.set_scaled(p.type);
  TRA::ACCOUNT.set_scaled(p.account);
  TRA::AMOUNT.set_scaled(p.amount);
  TRA::DESC = p.name;
  runtime::show_fields();
  for (int field = kDateField; field <= kReferenceField; ++field) {
    const Check next = check_transaction(pass, field);
    if (next != Check::kGoOn) return next;
  }
  runtime::select(kAmountField);
  return Check::kEndPass;
}

const maint::UpdateForm kTransactionForm{.screen = screens::trans_upd_screen,
                                         .file = &TRA::FILE,
                                         .check = check_transaction,
                                         .before_wait = show_descriptions,
                                         .may_write = may_write,
                                         .present_key = keys::kF4,
                                         .on_key = payee_key};

// A change written that gave the transaction another key: its receipts and cleared mark follow
// it (data/follow_key.h). What could not follow is told the way the form tells a failed write:
// in the program-stop box (its Enter goes on; the change is written), in the present style in a
// box that says what stayed behind.
void follow_changed_key(const data::TransactionKey& shown) {
  const data::LeftBehind left =
      data::follow_key(shown, data::transaction_key(), TRA::AMOUNT.scaled());
  if (left.what.empty()) return;
  if (!data::present_style()) {
    runtime::program_stop(left.brief);
    return;
  }
  runtime::question_box("Receipts Not Moved",
                        {model::cp437_plain("The transaction was changed, but " + left.what + "."),
                         model::cp437_plain(left.why)},
                        "Enter or Esc: go on");
}

}  // namespace

void TRANS_UPD() {
  g_refused = {};
  const bool adding = WRK::REQUEST == WRK::kRequestAdd;
  const bool changing = WRK::REQUEST == WRK::kRequestChange;
  const data::TransactionKey shown = data::transaction_key();
  maint::run_update_form(kTransactionForm);
  if (adding && WRK::REQUEST == WRK::kRequestDone) g_last_added_type = TRA::TYPE.scaled();
  if (changing && WRK::REQUEST == WRK::kRequestDone) follow_changed_key(shown);
  g_refused = {};
}

namespace maint {

void fill_new_transaction() {
  TRA::DATE.set_scaled(today_in_window());
  if (g_last_added_type != 0) TRA::TYPE.set_scaled(g_last_added_type);
}

void fill_copied_transaction() { TRA::DATE.set_scaled(today_in_window()); }

void forget_last_added() { g_last_added_type = 0; }

}  // namespace maint
