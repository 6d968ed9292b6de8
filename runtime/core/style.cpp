// The style in force for the run.
#include "runtime/core/style.h"

namespace runtime {
namespace {
Style g_style = Style::kLegacy;
}  // namespace

void set_style(Style style) { g_style = style; }

Style style() { return g_style; }

}  // namespace runtime
