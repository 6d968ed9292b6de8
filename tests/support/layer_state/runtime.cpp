// The layer state of the runtime's own tests: none, as nothing above the runtime is linked.
#include "tests/support/layer_state.h"

namespace testing_support {

void reset_layer_state() {}

}  // namespace testing_support
