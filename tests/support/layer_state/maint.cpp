// The layer state of tests that link maint: the record buffers and working variables, the list
// of companies, and what the transaction form remembers of the run.
#include "data/records.h"
#include "maint/companies.h"
#include "maint/form_procedures.h"
#include "tests/support/layer_state.h"

namespace testing_support {

void reset_layer_state() {
  data::reset_working_state();
  maint::reset_company_state();
  maint::forget_last_added();
}

}  // namespace testing_support
