// The layer state of tests that link data and no maint: the record buffers and working
// variables.
#include "data/records.h"
#include "tests/support/layer_state.h"

namespace testing_support {

void reset_layer_state() { data::reset_working_state(); }

}  // namespace testing_support
