// expense-tool chart: where the money went in a period, drawn from the books as an SVG picture
// or an HTML page (tool/chart/internal/chart_render.h). The command only reads the books: the
// transactions of the period come in date order through the key on the date (no index is rebuilt,
// so books that may not be written draw as well), and the descriptions from ACCOUNTS.DAT or
// TYPES.DAT.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tool/common/common.h"

namespace tool {

// What the bars are stacked by.
enum class ChartBy { kAccount, kType };

enum class ChartFormat { kSvg, kHtml };

// The form of the chart for an output path: SVG for standard output ("" or "-") and for a name
// ending in .svg, HTML for one ending in .html or .htm (in any case); nullopt for other names.
std::optional<ChartFormat> chart_format(const std::string& output);

// "account" or "type": what the bars are stacked by; nullopt for another word.
std::optional<ChartBy> chart_by(std::string_view word);

// Draws the chart of the period from the data files of the working directory into output (""
// for standard output; a file appears whole, in the form chart_format gives). 1 with the reason
// on err when TRANSACT.DAT or the look-up file cannot be read (a missing look-up file only
// leaves the descriptions out), a record read does not decode (nothing is then written), or the
// output cannot be written.
int draw_chart(ChartBy by, int64_t from, int64_t to, const std::string& output, Io io);

}  // namespace tool
