// The SVG writer, the texts and colours of the chart, and the panel of the period's totals.
#include "tool/chart/internal/chart_svg_parts.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "tool/chart/internal/chart_render.h"
#include "tool/common/values.h"

namespace tool {
namespace {

// Twelve colours that stay apart from each other and from the grey of "other".
constexpr const char* kColours[kNamedSeries] = {
    "#2f6db5", "#e3872d", "#3b9a4a", "#c93c3c", "#8a5fb4", "#1fa3a3",
    "#d7b22a", "#8c5b3b", "#d46aa6", "#7fa33a", "#86b7e8", "#f0a596",
};
constexpr const char* kOtherColour = "#a3a3a3";
constexpr const char* kFont = "DejaVu Sans, Liberation Sans, Arial, Helvetica, sans-serif";

}  // namespace

// Goes byte by byte, which UTF-8 permits: the bytes of a character beyond ASCII are all 0x80 or
// more, so none of them is taken for a mark or a control. The cast to unsigned char matters here,
// because where char is signed those bytes are negative and would pass as below 0x20.
std::string xml_escaped(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // XML allows no control characters; a blank keeps the words apart.
        out.push_back(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
    }
  }
  return out;
}

// Takes an index into chart.series, not an account number. An index out of range gets the grey of
// "other" instead of reading past the vector; the remainder keeps the lookup inside kColours even
// if more named series were passed than there are colours.
const char* series_colour(const Chart& chart, int series) {
  if (series < 0 || series >= static_cast<int>(chart.series.size())) return kOtherColour;
  if (chart.series[static_cast<size_t>(series)].other) return kOtherColour;
  return kColours[series % kNamedSeries];
}

std::string chart_title(const Chart& chart) {
  return std::string("Expenses by ") + by_word(chart.by) + ", " + iso_date(chart.from) + " thru " +
         iso_date(chart.to);
}

namespace svg_parts {

std::string num(double v) {
  char text[32];
  const double rounded = std::round(v * 10) / 10;
  auto result = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, 1);
  std::string s(text, result.ptr);
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s == "-0" ? "0" : s;
}

void Svg::open() {
  out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"0 0 " + num(kWidth) +
          " " + num(kHeight) + "\" width=\"297mm\" height=\"210mm\" font-family=\"" + kFont +
          "\">\n";
}

void Svg::close() { out_ += "</svg>\n"; }

// Only title is escaped. The strings fill and more go into the tag as they are, so more must be
// complete, well-formed attributes such as class="x". A title makes the rect an element with a
// title child, which browsers show as the tooltip; without one the tag closes itself.
void Svg::rect(double x, double y, double w, double h, std::string_view fill, std::string_view more,
               const std::string& title) {
  out_ += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" +
          num(h) + "\" fill=\"" + std::string(fill) + "\"";
  if (!more.empty()) out_ += " " + std::string(more);
  if (title.empty()) {
    out_ += "/>\n";
  } else {
    out_ += "><title>" + xml_escaped(title) + "</title></rect>\n";
  }
}

void Svg::line(double x1, double y1, double x2, double y2, std::string_view stroke, double width,
               std::string_view more) {
  out_ += "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" +
          num(y2) + "\" stroke=\"" + std::string(stroke) + "\" stroke-width=\"" + num(width) + "\"";
  if (!more.empty()) out_ += " " + std::string(more);
  out_ += "/>\n";
}

// As in rect, content is escaped but more is not.
void Svg::text(double x, double y, double size, std::string_view content, std::string_view more) {
  out_ += "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-size=\"" + num(size) + "\"";
  if (!more.empty()) out_ += " " + std::string(more);
  out_ += ">" + xml_escaped(content) + "</text>\n";
}

std::string subtitle(const Chart& chart) {
  std::string s = "Total " + chart_amount(chart.total) + " in " + chart_count(chart.count) +
                  (chart.count == 1 ? " transaction" : " transactions");
  // Without slots there are no bars to describe, so the line ends after the total and the count.
  if (chart.slots.empty()) return s;
  if (chart.by_year) {
    s += "; a bar per year (the transactions span more than " +
         std::to_string(kMaxMonthSlots / 12) + " years)";
  } else {
    s += chart.trimmed ? "; a bar per month that holds transactions" : "; a bar per month";
  }
  s += std::string(", stacked by ") + by_word(chart.by);
  // Looking at the last series is enough, since "other" comes after the named ones; the test for
  // empty must come first because back() needs an element.
  if (!chart.series.empty() && chart.series.back().other) {
    s += "; the twelve largest named, the rest as \u201cother\u201d";
  }
  return s;
}

void draw_totals(Svg& svg, const Chart& chart, double left, double right, double top,
                 double bottom) {
  svg.text(left, top + 4, 17, std::string("Totals of the period by ") + by_word(chart.by),
           "font-weight=\"bold\"");
  const double first = top + 26;
  // The extra row is for the period's total. It also keeps the divisor above zero when there are
  // no series.
  const double rows = static_cast<double>(chart.series.size()) + 1;
  // Rows stand at most 58 apart and close up when there are many. With 700 to share and 13 series,
  // 14 rows get a pitch of 50 and bars 15 high.
  const double pitch = std::min(58.0, (bottom - first) / rows);
  const double bar_height = std::min(16.0, pitch * 0.3);
  // The bars end where the widest amount begins.
  size_t chars = 8;
  for (const ChartSeries& s : chart.series) chars = std::max(chars, chart_amount(s.total).size());
  const double bar_left = left;
  // Each character is reckoned at 0.64 of the font size 14, plus a gap of 12: eight characters
  // reserve 71.68 + 12 = 83.68 at the right edge.
  const double bar_width = right - left - static_cast<double>(chars) * 0.64 * 14 - 12;
  // Totals below zero (refunds) reach left from a base line, the others right from it.
  int64_t high = 0;
  int64_t low = 0;
  for (const ChartSeries& s : chart.series) {
    high = std::max(high, s.total);
    low = std::min(low, s.total);
  }
  // Both extremes start from 0, so they are equal only when no total differs from zero; 1 then
  // stands in to avoid dividing by zero.
  const double span = high == low ? 1 : static_cast<double>(high - low);
  // With totals from -10000 to 30000 cents and a width of 400, the base line lies 100 from the
  // left, leaving 300 for the largest total.
  const double base = bar_left + bar_width * static_cast<double>(-low) / span;
  // Counts the accounts or types summed into "other", for a label such as "other (5 accounts)".
  int others = 0;
  for (const ChartLine& line : chart.lines) {
    others += chart.series[static_cast<size_t>(line.series)].other ? 1 : 0;
  }
  for (size_t i = 0; i < chart.series.size(); ++i) {
    const ChartSeries& s = chart.series[i];
    const double y = first + static_cast<double>(i) * pitch;
    const char* colour = series_colour(chart, static_cast<int>(i));
    std::string label = s.label;
    if (s.other) {
      label += " (" + std::to_string(others) + " " + by_word(chart.by) + (others == 1 ? ")" : "s)");
    }
    svg.rect(left, y, 12, 12, colour);
    svg.text(left + 20, y + 11, 14, label, "class=\"series-label\"");
    const double length = std::abs(static_cast<double>(s.total)) * bar_width / span;
    if (length > 0) {
      // An SVG width may not be negative, so a refund's bar starts at its far end and runs right
      // up to the base line.
      svg.rect(s.total >= 0 ? base : base - length, y + 18, length, bar_height, colour, "",
               label + ": " + chart_amount(s.total));
    }
    svg.text(right, y + 16 + bar_height, 14, chart_amount(s.total),
             "text-anchor=\"end\" class=\"series-total\" id=\"total-" + s.id + "\"");
  }
  const double y = first + static_cast<double>(chart.series.size()) * pitch;
  if (low < 0) svg.line(base, first + 14, base, y - 4, "#666666", 1);
  svg.line(left, y, right, y, "#999999", 1);
  svg.text(left, y + 24, 15, chart.count == 0 ? "Total (no transactions)" : "Total",
           "font-weight=\"bold\"");
  svg.text(right, y + 24, 15, chart_amount(chart.total),
           "text-anchor=\"end\" font-weight=\"bold\" id=\"total-period\"");
}

}  // namespace svg_parts
}  // namespace tool
