// The expense account form and the transaction type form: the update-form procedure over their
// screens, with the one check in which they differ, that of the key field (field 2). An account
// number may be any number no other account has; a type code must lie between 1 and 9 and be
// no other type's. In the present style the delete of an account or a type says how many
// transactions use it ("Used by 7 transactions") and is refused while any do.
#include <cstdint>
#include <string>

#include "data/in_use.h"
#include "data/records.h"
#include "data/rules.h"
#include "data/style.h"
#include "maint/form_procedures.h"
#include "maint/update_form.h"
#include "runtime/screen/message_line.h"
#include "screens/form_screens.h"
#include "screens/refusals.h"

namespace {

using maint::Check;
using maint::FormPass;

constexpr int kKeyField = 2;

Check check_account(FormPass& pass, int field) {
  if (field != kKeyField) return Check::kGoOn;
  return maint::probe_duplicate(pass, ACC::ACCT_KEY, kKeyField,
                                screens::duplicate_refusal("ACCTS_UPD"));
}

Check check_type(FormPass& pass, int field) {
  if (field != kKeyField) return Check::kGoOn;
  if (!data::check_type_code(TYP::KEY.scaled()).empty()) {
    return maint::refuse(kKeyField, screens::type_code_refusal());
  }
  return maint::probe_duplicate(pass, TYP::TYPE_KEY, kKeyField,
                                screens::duplicate_refusal("TYPES_UPD"));
}

// The present style's delete of an account or a type in use: the transactions that use it,
// counted once when the form opens to delete (-1: not counted, the delete goes as ever).
int64_t g_users = -1;

// "Used by 7 transactions" in place of "Press Enter to Delete", centred as the message is.
void state_users() {
  if (WRK::REQUEST != WRK::kRequestDelete || g_users <= 0) return;
  const std::string used =
      "Used by " + std::to_string(g_users) + (g_users == 1 ? " transaction" : " transactions");
  WRK::MESSAGE = runtime::centred(used, WRK::MESSAGE.width());
}

// The refusal, with the count where the message line has room for it.
std::string in_use() {
  if (g_users <= 0) return "";
  const std::string counted = "used by " + std::to_string(g_users) + ": change or purge them first";
  return counted.size() <= 38 ? counted : "in use: change or purge them first";
}

const maint::UpdateForm kAccountForm{.screen = screens::accts_upd_screen,
                                     .file = &ACC::FILE,
                                     .check = check_account,
                                     .before_wait = state_users,
                                     .delete_refusal = in_use};

const maint::UpdateForm kTypeForm{.screen = screens::types_upd_screen,
                                  .file = &TYP::FILE,
                                  .check = check_type,
                                  .before_wait = state_users,
                                  .delete_refusal = in_use};

// Runs the form; a delete in the present style counts the transactions that use the record
// first (count: the count of the record in the buffer).
void run_form(const maint::UpdateForm& form, int64_t (*count)()) {
  g_users = -1;
  if (data::present_style() && WRK::REQUEST == WRK::kRequestDelete) g_users = count();
  maint::run_update_form(form);
  g_users = -1;
}

}  // namespace

void ACCTS_UPD() {
  run_form(kAccountForm,
           [] { return data::transactions_using_account(ACC::ACCT_NUMBER.scaled()); });
}

void TYPES_UPD() {
  run_form(kTypeForm, [] { return data::transactions_using_type(TYP::KEY.scaled()); });
}
