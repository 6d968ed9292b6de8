// Pieces of the chart's drawing (tool/chart/chart_svg.cpp): a small writer of SVG elements, the
// title lines, and the panel of the period's totals by series at the right of the months.
#pragma once

#include <string>
#include <string_view>

#include "tool/chart/internal/chart_model.h"

namespace tool::svg_parts {

inline constexpr double kWidth = 1400;  // the viewBox, A4 landscape proportions
inline constexpr double kHeight = 990;

// A coordinate with at most one decimal, the same in every locale: "12.5", "-3", "0".
std::string num(double v);

// Writes SVG elements one after the other; every text given is escaped.
class Svg {
 public:
  // The svg element's start tag with the viewBox, the printed size and the font.
  void open();
  void close();
  void raw(std::string_view markup) { out_ += markup; }
  // A rectangle, with a tooltip when title is given; more holds further attributes.
  void rect(double x, double y, double w, double h, std::string_view fill,
            std::string_view more = "", const std::string& title = "");
  void line(double x1, double y1, double x2, double y2, std::string_view stroke, double width,
            std::string_view more = "");
  // A text of that font size at (x, y), its baseline at y; more holds further attributes.
  void text(double x, double y, double size, std::string_view content, std::string_view more = "");
  const std::string& str() const { return out_; }

 private:
  std::string out_;
};

// "Total 1,234.50 in 17 transactions; a bar per month, ..."
std::string subtitle(const Chart& chart);

// The period's totals by series in the box left ... right, top ... bottom: a row per series
// with its colour, name, a bar and its amount, then the total of the period.
void draw_totals(Svg& svg, const Chart& chart, double left, double right, double top,
                 double bottom);

}  // namespace tool::svg_parts
