// The procedure table of the program: every procedure entered under its name, in one place.
#pragma once

namespace app {

// Enters every procedure the program has into the procedure table (runtime::register_procedure).
// A procedure that is not built yet is simply not entered: calling it returns at once. The help
// of their screens is installed with them (runtime::set_help_source).
void register_procedures();

}  // namespace app
