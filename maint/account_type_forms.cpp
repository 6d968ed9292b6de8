// The expense account form and the transaction type form: the update-form procedure over their
// screens, with the one check in which they differ, that of the key field (field 2). An account
// number may be any number no other account has; a type code must lie between 1 and 9 and be
// no other type's.
#include "data/records.h"
#include "data/rules.h"
#include "maint/form_procedures.h"
#include "maint/update_form.h"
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

const maint::UpdateForm kAccountForm{
    .screen = screens::accts_upd_screen, .file = &ACC::FILE, .check = check_account};

const maint::UpdateForm kTypeForm{
    .screen = screens::types_upd_screen, .file = &TYP::FILE, .check = check_type};

}  // namespace

void ACCTS_UPD() { maint::run_update_form(kAccountForm); }

void TYPES_UPD() { maint::run_update_form(kTypeForm); }
