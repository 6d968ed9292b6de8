// Drawing the chart as SVG. At the left the months: a bar per month stacked by series (amounts
// below zero stack downwards from the zero line), the month's total beyond the end of its bar
// (under it for a month that comes to less than zero), the scale at the left and the months and
// years under the bars. A long period is drawn in strips of four
// whole years one above the other, each month at the same place in every strip, so that the
// bars and their totals stay readable on one page; all strips share one scale. At the right the
// totals of the period by series as horizontal bars with their amounts, which are also the key
// to the colours. Coordinates are in a viewBox of 1400 x 990 units.
#include <algorithm>
#include <cmath>

#include "tool/chart/internal/chart_render.h"
#include "tool/chart/internal/chart_svg_parts.h"

namespace tool {
namespace {

using svg_parts::num;
using svg_parts::Svg;

constexpr double kTop = 110;  // below the title lines
constexpr double kBottom = 960;
constexpr double kPlotLeft = 110;  // room for the scale at the left
constexpr double kPlotRight = 930;
constexpr double kPanelLeft = 970;
constexpr double kPanelRight = 1370;
constexpr int kStripMonths = 48;    // four whole years
constexpr double kMaxPitch = 110;   // a short period's bars stay bar-shaped
constexpr double kCharWidth = 0.6;  // a character of the sans-serif font, in ems (digits 0.64)
constexpr double kStripGap = 18;

// One row of bars.
struct Strip {
  int first = 0;      // its first slot
  int count = 0;      // its slots
  int position = 0;   // the place of its first slot in the row
  double zero = 0;    // y of the zero line
  double top = 0;     // y of the top of the scale
  double bottom = 0;  // y of the bottom of the scale
};

struct Layout {
  double pitch = 0;      // the width a slot takes
  double left = 0;       // x of the first place of a row
  double bar = 0;        // the width of a bar
  bool rotated = false;  // the month totals read upwards
  double font = 12;      // of the month totals
  int label_rows = 1;    // rows of month and year names under the bars
  int64_t axis_top = 0;  // cents
  int64_t axis_bottom = 0;
  int64_t step = 1;
  double scale = 0;  // units per cent
  double below = 0;  // the room under the zero line: the deepest stack, and a total under it
  std::vector<Strip> strips;
};

int64_t nice_step(int64_t raw) {
  raw = std::max<int64_t>(raw, 1);
  int64_t magnitude = 1;
  while (magnitude * 10 <= raw) magnitude *= 10;
  for (int64_t tenths : {10, 20, 25, 50}) {
    if (tenths * magnitude >= raw * 10) return tenths * magnitude / 10;
  }
  return 10 * magnitude;
}

int64_t ceil_div(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// The strips and the width of a slot: one row for up to four years, else a row per four years
// counted from the first year, every month in the same column of every row.
void plan_strips(const Chart& chart, Layout* l) {
  const int n = static_cast<int>(chart.slots.size());
  const double plot = kPlotRight - kPlotLeft;
  if (chart.by_year || n <= kStripMonths) {
    l->pitch = n == 0 ? plot : std::min(kMaxPitch, plot / n);
    l->left = kPlotLeft + (plot - l->pitch * n) / 2;
    l->strips.push_back({0, n, 0});
    return;
  }
  l->pitch = plot / kStripMonths;
  l->left = kPlotLeft;
  const int first_year = chart.slots[0].year;
  for (int i = 0; i < n; ++i) {
    const ChartSlot& s = chart.slots[static_cast<size_t>(i)];
    const int row = (s.year - first_year) / (kStripMonths / 12);
    if (static_cast<int>(l->strips.size()) <= row) {
      const int row_year = first_year + row * (kStripMonths / 12);
      l->strips.push_back({i, 0, (s.year - row_year) * 12 + s.month - 1});
    }
    ++l->strips.back().count;
  }
}

// The size and direction of the month totals: across the bar when they fit, else upwards.
void plan_month_totals(const Chart& chart, Layout* l) {
  size_t chars = 4;
  for (size_t i = 0; i < chart.slots.size(); ++i) {
    if (chart.slot_counts[i] > 0) {
      chars = std::max(chars, chart_amount(chart.slot_totals[i]).size());
    }
  }
  const double across = std::min(13.0, l->pitch * 0.92 / (static_cast<double>(chars) * kCharWidth));
  l->rotated = across < 9;
  l->font = l->rotated ? std::clamp(l->pitch * 0.8, 4.0, 12.0) : across;
}

// The room a month's total takes above its bar.
double total_room(const Chart& chart, const Layout& l, size_t slot) {
  if (chart.slot_counts[slot] == 0) return 0;
  if (!l.rotated) return l.font + 6;
  return static_cast<double>(chart_amount(chart.slot_totals[slot]).size()) * kCharWidth * l.font +
         6;
}

// The scale shared by every strip, for bars in `room` units of height with their totals beyond
// their ends: above a stack whose month comes to zero or more, under one whose month comes to
// less than zero, as far from the bar either way. From the deepest stack below zero (so that a
// small refund takes no more room than it needs) to a line of the scale above the highest stack,
// as large as the totals allow.
void plan_scale(const Chart& chart, double room, Layout* l) {
  int64_t high = 0;
  int64_t low = 0;
  std::vector<int64_t> ups;
  std::vector<int64_t> downs;
  for (const auto& amounts : chart.amounts) {
    int64_t up = 0;
    int64_t down = 0;
    for (int64_t a : amounts) (a > 0 ? up : down) += a;
    ups.push_back(up);
    downs.push_back(down);
    high = std::max(high, up);
    low = std::min(low, down);
  }
  if (high == 0 && low == 0) high = 10000;  // an empty chart still shows a scale to 100
  const int64_t ticks = std::max<int64_t>(2, static_cast<int64_t>(room / 55));
  l->step = nice_step(ceil_div(high - low, ticks));
  l->axis_top = ceil_div(high, l->step) * l->step;
  l->axis_bottom = low;
  // The room above and under the zero line at a scale: the lines of the scale, the stacks and
  // their totals (a total that would not fit at any scale is not waited for).
  auto needs = [&](double scale, double* below) {
    double above = static_cast<double>(l->axis_top) * scale + 6;
    *below = static_cast<double>(-l->axis_bottom) * scale;
    for (size_t i = 0; i < ups.size(); ++i) {
      const double total = std::min(total_room(chart, *l, i), room / 2);
      const bool under = chart.slot_totals[i] < 0;
      above = std::max(above, static_cast<double>(ups[i]) * scale + (under ? 0 : total));
      *below = std::max(*below, static_cast<double>(-downs[i]) * scale + (under ? total : 0));
    }
    return above + *below;
  };
  double fits = 0;
  double wide = (room - 6) / static_cast<double>(l->axis_top - l->axis_bottom);
  double below = 0;
  if (needs(wide, &below) <= room) {
    fits = wide;
  } else {
    for (int k = 0; k < 60; ++k) {
      const double middle = (fits + wide) / 2;
      (needs(middle, &below) <= room ? fits : wide) = middle;
    }
  }
  l->scale = fits;
  needs(fits, &l->below);
}

Layout plan(const Chart& chart) {
  Layout l;
  plan_strips(chart, &l);
  l.bar = l.pitch >= 3 ? l.pitch * 0.64 : l.pitch * 0.85;
  plan_month_totals(chart, &l);
  l.label_rows = !chart.by_year && l.pitch >= 9 ? 2 : 1;
  const double under = l.label_rows * 15 + 8;
  const double rows = static_cast<double>(l.strips.size());
  const double height = (kBottom - kTop - (rows - 1) * kStripGap) / rows;
  plan_scale(chart, height - under, &l);
  for (size_t k = 0; k < l.strips.size(); ++k) {
    Strip& s = l.strips[k];
    s.bottom = kTop + static_cast<double>(k) * (height + kStripGap) + height - under;
    s.zero = s.bottom - l.below;
    s.top = s.zero - static_cast<double>(l.axis_top) * l.scale;
  }
  return l;
}

double slot_x(const Layout& l, const Strip& s, int slot) {
  return l.left + (s.position + slot - s.first) * l.pitch;
}

// The scale: a line for every step, the zero line darker, the value at the left.
void draw_scale(Svg& svg, const Chart& chart, const Layout& l, const Strip& s) {
  if (chart.count == 0) {  // nothing to measure: the zero line alone
    svg.line(kPlotLeft, s.zero, kPlotRight, s.zero, "#666666", 1.2);
    return;
  }
  for (int64_t v = ceil_div(l.axis_bottom, l.step) * l.step; v <= l.axis_top; v += l.step) {
    const double y = s.zero - static_cast<double>(v) * l.scale;
    svg.line(kPlotLeft, y, kPlotRight, y, v == 0 ? "#666666" : "#dddddd", v == 0 ? 1.2 : 1);
    std::string value = chart_amount(v);
    if (l.step % 100 == 0) value.resize(value.size() - 3);  // whole amounts without ".00"
    svg.text(kPlotLeft - 8, y + 4, 11, value, "text-anchor=\"end\" fill=\"#555555\"");
  }
}

// The names of the months and years under the bars, and a line where each year begins.
void draw_time(Svg& svg, const Chart& chart, const Layout& l, const Strip& s) {
  const double row1 = s.bottom + 15;
  const double years_row = l.label_rows == 2 ? row1 + 15 : row1;
  const bool names = !chart.by_year && l.pitch >= 9;
  // A year label every nth year when they would run into each other.
  const double year_width = 4 * kCharWidth * 11 + 6;
  const int every =
      chart.by_year ? std::max(1, static_cast<int>(std::ceil(year_width / l.pitch))) : 1;
  for (int i = s.first; i < s.first + s.count; ++i) {
    const ChartSlot& slot = chart.slots[static_cast<size_t>(i)];
    const double x = slot_x(l, s, i);
    if (names) {
      std::string name = month_name(slot.month);
      if (l.pitch < 26) name.resize(1);
      svg.text(x + l.pitch / 2, row1, 11, name, "text-anchor=\"middle\" fill=\"#444444\"");
    }
    const bool year_starts = i == s.first || slot.month <= 1;
    if (!year_starts) continue;
    if (i != s.first && !chart.by_year) {
      svg.line(x, s.top - 4, x, years_row + 4, "#bbbbbb", 1, "stroke-dasharray=\"3 3\"");
    }
    if (chart.by_year) {
      if (slot.year % every == 0) {
        svg.text(x + l.pitch / 2, years_row, 11, std::to_string(slot.year),
                 "text-anchor=\"middle\" fill=\"#444444\"");
      }
      continue;
    }
    // The year's label in the middle of its months in this strip, when there is room.
    int months = 0;
    while (i + months < s.first + s.count &&
           chart.slots[static_cast<size_t>(i + months)].year == slot.year) {
      ++months;
    }
    if (months * l.pitch >= year_width) {
      svg.text(x + months * l.pitch / 2, years_row, 11, std::to_string(slot.year),
               "text-anchor=\"middle\" font-weight=\"bold\" fill=\"#444444\"");
    }
  }
}

// The bars of a strip with each month's total above its bar.
void draw_bars(Svg& svg, const Chart& chart, const Layout& l, const Strip& s) {
  for (int i = s.first; i < s.first + s.count; ++i) {
    const size_t slot = static_cast<size_t>(i);
    const double x = slot_x(l, s, i) + (l.pitch - l.bar) / 2;
    double up = s.zero;
    double down = s.zero;
    for (size_t k = 0; k < chart.series.size(); ++k) {
      const int64_t a = chart.amounts[slot][k];
      if (a == 0) continue;
      const double h = std::abs(static_cast<double>(a)) * l.scale;
      const double y = a > 0 ? up - h : down;
      (a > 0 ? up : down) += a > 0 ? -h : h;
      svg.rect(
          x, y, l.bar, h, series_colour(chart, static_cast<int>(k)), "",
          slot_title(chart.slots[slot]) + ", " + chart.series[k].label + ": " + chart_amount(a));
    }
    if (chart.slot_counts[slot] == 0) continue;
    const std::string id = "id=\"total-" + slot_key(chart.slots[slot]) + "\" class=\"month-total\"";
    const double cx = x + l.bar / 2;
    // Beyond the end of the stack the total points to: above it, or under a stack whose month
    // comes to less than zero, clear of the bar either way.
    const bool under = chart.slot_totals[slot] < 0;
    const std::string total = chart_amount(chart.slot_totals[slot]);
    if (l.rotated) {
      // Read upwards; one under the stack ends (text-anchor end) just under it.
      const double tx = cx + l.font * 0.36;
      const double ty = under ? down + 4 : up - 4;
      svg.text(tx, ty, l.font, total,
               id + (under ? " text-anchor=\"end\"" : "") + " transform=\"rotate(-90 " + num(tx) +
                   " " + num(ty) + ")\"");
    } else {
      svg.text(cx, under ? down + 3 + l.font : up - 5, l.font, total,
               id + " text-anchor=\"middle\"");
    }
  }
}

void draw_months(Svg& svg, const Chart& chart) {
  if (chart.slots.empty()) {
    svg.text((kPlotLeft + kPlotRight) / 2, (kTop + kBottom) / 2, 20,
             chart.from > chart.to ? "The period ends before it begins"
                                   : "No transactions in this period",
             "text-anchor=\"middle\" fill=\"#777777\"");
    return;
  }
  const Layout l = plan(chart);
  for (const Strip& s : l.strips) {
    draw_scale(svg, chart, l, s);
    draw_time(svg, chart, l, s);
    draw_bars(svg, chart, l, s);
  }
  if (chart.count == 0) {
    const Strip& s = l.strips.front();
    svg.text((kPlotLeft + kPlotRight) / 2, (s.top + s.bottom) / 2, 20,
             "No transactions in this period", "text-anchor=\"middle\" fill=\"#777777\"");
  }
}

}  // namespace

std::string chart_svg_element(const Chart& chart) {
  Svg svg;
  svg.open();
  svg.raw("<title>" + xml_escaped(chart_title(chart)) + "</title>\n");
  svg.rect(0, 0, svg_parts::kWidth, svg_parts::kHeight, "#ffffff");
  svg.text(kPlotLeft - 80, 50, 26, chart_title(chart), "font-weight=\"bold\" class=\"title\"");
  svg.text(kPlotLeft - 80, 80, 15, svg_parts::subtitle(chart), "fill=\"#555555\"");
  draw_months(svg, chart);
  svg_parts::draw_totals(svg, chart, kPanelLeft, kPanelRight, kTop, kBottom);
  svg.close();
  return svg.str();
}

std::string chart_svg(const Chart& chart) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + chart_svg_element(chart);
}

}  // namespace tool
