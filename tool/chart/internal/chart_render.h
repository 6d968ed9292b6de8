// Drawing a chart (tool/chart/internal/chart_model.h): a standalone SVG picture, or an HTML page
// that holds the same picture and its figures as tables. Both are UTF-8 and need nothing from
// outside: no fonts, scripts, style sheets or links are fetched, so they read the same without a
// network. The picture is drawn on a canvas of A4 landscape proportions, 297 x 210 mm when printed,
// and scales to any screen through its viewBox.
//
// What a program can find in the picture: each month's total is a text of class "month-total"
// with the id "total-" and the slot ("total-1991-01", "total-1991" for a year), each series'
// total a text of class "series-total" with the id "total-" and the series id
// ("total-account-00100", "total-other"), and the period's total the text "total-period".
#pragma once

#include <string>
#include <string_view>

#include "tool/chart/internal/chart_model.h"

namespace tool {

// The picture as a file of its own: the XML declaration, then the svg element.
std::string chart_svg(const Chart& chart);
// The svg element alone, for a page to hold.
std::string chart_svg_element(const Chart& chart);
// The HTML page: the picture, then the totals of each month and of each account.
std::string chart_page(const Chart& chart);

// "Expenses by account, 1991-01-01 thru 1991-12-31".
std::string chart_title(const Chart& chart);
// The fill colour of a series ("#2f6db5"); "other" is grey.
const char* series_colour(const Chart& chart, int series);
// The text with & < > " ' written as XML entities and control characters dropped, so that it
// can stand as element text or attribute value in both SVG and HTML.
std::string xml_escaped(std::string_view utf8);

}  // namespace tool
