// The chart as an HTML page: the picture, then its figures as two tables, the totals of each
// month by series and the totals of the period of every account (or type), those summed into
// "other" included. The page is also well-formed XML, so that it can be checked as strictly as
// the picture. Its style sheet is in the page: on a screen the picture takes the window's
// width, and a table of months wider than the window (thirteen series) scrolls sideways in its
// own box, its month names kept in view, while the page keeps the window's width; printed, the
// picture fills one A4 landscape page and the tables follow.
#include "tool/chart/internal/chart_render.h"

namespace tool {
namespace {

constexpr const char* kStyle =
    "body { font-family: \"DejaVu Sans\", \"Liberation Sans\", Arial, Helvetica, sans-serif;\n"
    "       margin: 16px; color: #222222; background: #ffffff; }\n"
    "figure { margin: 0 0 24px 0; }\n"
    "figure svg { display: block; width: 100%; height: auto; max-width: 1400px; }\n"
    "h2 { font-size: 17px; margin: 24px 0 8px 0; }\n"
    "table { border-collapse: collapse; font-size: 12px; }\n"
    ".table-box { max-width: 100%; overflow-x: auto; }\n"
    "table.months tbody th, table.months tfoot th { position: sticky; left: 0; "
    "background: #ffffff; }\n"
    "table.months thead th:first-child { position: sticky; left: 0; }\n"
    "th, td { border: 1px solid #cccccc; padding: 2px 6px; vertical-align: top; }\n"
    "thead th { background: #f2f2f2; text-align: left; max-width: 9em; }\n"
    "tbody th, tfoot th { text-align: left; white-space: nowrap; font-weight: normal; }\n"
    "tfoot th, tfoot td { font-weight: bold; }\n"
    "td.amount { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }\n"
    ".swatch { display: inline-block; width: 0.8em; height: 0.8em; margin-right: 0.3em; }\n"
    "* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }\n"
    "@page { size: A4 landscape; margin: 10mm; }\n"
    "@media print {\n"
    "  body { margin: 0; }\n"
    "  figure { break-after: page; }\n"
    "  figure svg { width: 260mm; height: 184mm; max-width: none; }\n"
    "  table { font-size: 7pt; }\n"
    "  .table-box { overflow: visible; }\n"
    "  h2 { break-after: avoid; }\n"
    "  tr { break-inside: avoid; }\n"
    "}\n";

std::string swatch(const Chart& chart, int series) {
  return std::string("<span class=\"swatch\" style=\"background: ") + series_colour(chart, series) +
         "\"></span>";
}

std::string amount_cell(int64_t cents, const std::string& id = "") {
  return "<td class=\"amount\"" + (id.empty() ? "" : " id=\"" + id + "\"") + ">" +
         chart_amount(cents) + "</td>";
}

// A row per month (or year) with its amount of each series and its total; the period's totals
// at the foot.
std::string month_table(const Chart& chart) {
  std::string t =
      "<h2>Totals by month</h2>\n<div class=\"table-box\">\n"
      "<table class=\"months\">\n<thead><tr><th>" +
      std::string(chart.by_year ? "Year" : "Month") + "</th>";
  for (size_t k = 0; k < chart.series.size(); ++k) {
    t += "<th>" + swatch(chart, static_cast<int>(k)) + xml_escaped(chart.series[k].label) + "</th>";
  }
  t += "<th>Total</th></tr></thead>\n<tbody>\n";
  for (size_t i = 0; i < chart.slots.size(); ++i) {
    t += "<tr><th>" + slot_title(chart.slots[i]) + "</th>";
    for (int64_t a : chart.amounts[i]) t += a == 0 ? "<td></td>" : amount_cell(a);
    t += amount_cell(chart.slot_totals[i], "month-" + slot_key(chart.slots[i])) + "</tr>\n";
  }
  t += "</tbody>\n<tfoot><tr><th>Total</th>";
  for (const ChartSeries& s : chart.series) t += amount_cell(s.total);
  return t + amount_cell(chart.total) + "</tr></tfoot>\n</table>\n</div>\n";
}

// A row for every account (or type) of the period, in the order of the picture.
std::string totals_table(const Chart& chart) {
  const std::string word = by_word(chart.by);
  std::string t = "<h2>Totals of the period by " + word + "</h2>\n<table class=\"totals\">\n" +
                  "<thead><tr><th>" + (chart.by == ChartBy::kAccount ? "Account" : "Type") +
                  "</th><th>Transactions</th><th>Total</th><th>Shown as</th></tr></thead>\n" +
                  "<tbody>\n";
  for (const ChartLine& line : chart.lines) {
    const ChartSeries& s = chart.series[static_cast<size_t>(line.series)];
    t += "<tr><th>" + swatch(chart, line.series) + xml_escaped(line.label) + "</th>" +
         "<td class=\"amount\">" + chart_count(line.count) + "</td>" +
         amount_cell(line.total, "line-" + line.id) + "<td>" + (s.other ? "other" : "") +
         "</td></tr>\n";
  }
  return t + "</tbody>\n<tfoot><tr><th>Total</th><td class=\"amount\">" + chart_count(chart.count) +
         "</td>" + amount_cell(chart.total, "period") + "<td></td></tr></tfoot>\n</table>\n";
}

}  // namespace

std::string chart_page(const Chart& chart) {
  const std::string title = xml_escaped(chart_title(chart));
  std::string page =
      "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
      "<meta charset=\"utf-8\"/>\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
      "<title>" +
      title + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n<figure>\n" +
      chart_svg_element(chart) + "</figure>\n";
  if (chart.slots.empty() || chart.count == 0) {
    page += "<p>No transactions in this period.</p>\n";
  } else {
    page += month_table(chart) + totals_table(chart);
  }
  return page + "</body>\n</html>\n";
}

}  // namespace tool
