// The state the layers above the runtime keep between tests (record buffers and working
// variables, the list of companies), reset by the fixture of every program test before and after
// each test. Each test binary links the one definition that fits the layers it links
// (tests/support/layer_state/): nothing for the runtime's own tests, data's state for the tests
// of data and reports, data's and maint's for the tests of maint, app and tool.
#pragma once

namespace testing_support {

void reset_layer_state();

}  // namespace testing_support
