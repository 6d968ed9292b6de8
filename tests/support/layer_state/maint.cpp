// The layer state of tests that link maint: the record buffers and working variables, and the
// list of companies.
#include "data/records.h"
#include "maint/companies.h"
#include "tests/support/layer_state.h"

namespace testing_support {

void reset_layer_state() {
  data::reset_working_state();
  maint::reset_company_state();
}

}  // namespace testing_support
