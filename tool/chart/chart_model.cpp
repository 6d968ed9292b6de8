// Arranging a period's sums into the slots and series of a chart.
#include "tool/chart/internal/chart_model.h"

#include <algorithm>
#include <cstdlib>

#include "model/calendar.h"
#include "tool/common/values.h"

namespace tool {
namespace {

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Months counted from January of year 0, so that consecutive months differ by one.
int month_index(int year, int month) { return year * 12 + month - 1; }

// "00100 Office Supplies" as the reports show an account; the bare number when it has no
// description, and a note when it has no record at all.
std::string code_label(ChartBy by, int64_t code, const std::map<int64_t, CodeName>& names) {
  std::string label = zero_filled(code, by == ChartBy::kAccount ? 5 : 2);
  auto it = names.find(code);
  if (it == names.end() || !it->second.found) {
    return label + (by == ChartBy::kAccount ? " (no account record)" : " (no type record)");
  }
  std::string_view text = trim(it->second.text);
  return text.empty() ? label : label + " " + std::string(text);
}

std::string code_id(ChartBy by, int64_t code) {
  return std::string(by_word(by)) + "-" + zero_filled(code, by == ChartBy::kAccount ? 5 : 2);
}

// The slots of the period: its months, or (see the file comment) the months or years that hold
// sums. None when the period is empty (it ends before it begins).
void make_slots(const ChartInput& input, Chart* chart) {
  model::CivilDate from;
  model::CivilDate to;
  if (input.from > input.to || !model::civil_date(input.from, &from) ||
      !model::civil_date(input.to, &to)) {
    return;
  }
  int first = month_index(from.year, from.month);
  int last = month_index(to.year, to.month);
  if (last - first + 1 > kMaxMonthSlots) {
    chart->trimmed = true;
    if (input.sums.empty()) return;
    first = last = month_index(input.sums[0].year, input.sums[0].month);
    for (const MonthSum& s : input.sums) {
      first = std::min(first, month_index(s.year, s.month));
      last = std::max(last, month_index(s.year, s.month));
    }
  }
  if (last - first + 1 > kMaxMonthSlots) {
    chart->by_year = true;
    for (int year = first / 12; year <= last / 12; ++year) chart->slots.push_back({year, 0});
    return;
  }
  for (int m = first; m <= last; ++m) chart->slots.push_back({m / 12, m % 12 + 1});
}

// The slot of a month, -1 when the chart has none for it.
int slot_of(const Chart& chart, int year, int month) {
  if (chart.slots.empty()) return -1;
  const ChartSlot& first = chart.slots.front();
  int index = chart.by_year ? year - first.year
                            : month_index(year, month) - month_index(first.year, first.month);
  return index >= 0 && index < static_cast<int>(chart.slots.size()) ? index : -1;
}

}  // namespace

const char* month_name(int month) {
  return month >= 1 && month <= 12 ? kMonthNames[month - 1] : "";
}

const char* by_word(ChartBy by) { return by == ChartBy::kAccount ? "account" : "type"; }

std::string slot_key(const ChartSlot& slot) {
  std::string key = zero_filled(slot.year, 4);
  return slot.month == 0 ? key : key + "-" + zero_filled(slot.month, 2);
}

std::string slot_title(const ChartSlot& slot) {
  std::string year = std::to_string(slot.year);
  return slot.month == 0 ? year : std::string(month_name(slot.month)) + " " + year;
}

std::string chart_amount(int64_t cents) {
  std::string plain = format_cents(cents);  // "-1234567.89"
  const size_t sign = plain[0] == '-' ? 1 : 0;
  const size_t point = plain.find('.');
  for (size_t at = point; at > sign + 3; at -= 3) plain.insert(at - 3, ",");
  return plain;
}

std::string chart_count(int64_t n) {
  const std::string amount = chart_amount(n * 100);  // "1,234.00"
  return amount.substr(0, amount.size() - 3);
}

Chart build_chart(const ChartInput& input) {
  Chart chart;
  chart.by = input.by;
  chart.from = input.from;
  chart.to = input.to;
  make_slots(input, &chart);

  // The totals of every code that the slots take in.
  struct Sum {
    int64_t total = 0;
    int64_t count = 0;
  };
  std::map<int64_t, Sum> codes;
  for (const MonthSum& s : input.sums) {
    if (slot_of(chart, s.year, s.month) < 0) continue;
    codes[s.code].total += s.cents;
    codes[s.code].count += s.count;
  }
  // Largest first; a refund-heavy account counts by the size of its total; equal totals by code.
  std::vector<int64_t> ranked;
  for (const auto& [code, sum] : codes) ranked.push_back(code);
  std::stable_sort(ranked.begin(), ranked.end(), [&](int64_t a, int64_t b) {
    return std::llabs(codes[a].total) > std::llabs(codes[b].total);
  });

  std::map<int64_t, int> series_of;
  for (size_t i = 0; i < ranked.size(); ++i) {
    const int64_t code = ranked[i];
    if (i < static_cast<size_t>(kNamedSeries)) {
      chart.series.push_back(
          {code_label(input.by, code, input.names), code_id(input.by, code), 0, false});
    } else if (i == static_cast<size_t>(kNamedSeries)) {
      chart.series.push_back({"other", "other", 0, true});
    }
    series_of[code] = static_cast<int>(chart.series.size()) - 1;
    chart.lines.push_back({code, code_id(input.by, code), code_label(input.by, code, input.names),
                           codes[code].total, codes[code].count, series_of[code]});
  }

  chart.amounts.assign(chart.slots.size(), std::vector<int64_t>(chart.series.size(), 0));
  chart.slot_totals.assign(chart.slots.size(), 0);
  chart.slot_counts.assign(chart.slots.size(), 0);
  for (const MonthSum& s : input.sums) {
    const int slot = slot_of(chart, s.year, s.month);
    if (slot < 0) continue;
    const int series = series_of[s.code];
    chart.amounts[static_cast<size_t>(slot)][static_cast<size_t>(series)] += s.cents;
    chart.slot_totals[static_cast<size_t>(slot)] += s.cents;
    chart.slot_counts[static_cast<size_t>(slot)] += s.count;
    chart.series[static_cast<size_t>(series)].total += s.cents;
    chart.total += s.cents;
    chart.count += s.count;
  }
  return chart;
}

}  // namespace tool
