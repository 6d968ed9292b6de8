// The figures of a chart of where the money went: the sums of a period's transactions by month
// and by account (or type), arranged for drawing. The twelve accounts with the largest totals
// are series of their own, largest first; the rest are summed into one series "other". The
// months run over the whole period; a period longer than kMaxMonthSlots months runs only over the
// months that hold transactions, and when even those span more, the slots are whole years.
// Every amount is an exact sum in cents. Nothing here reads the books or writes a file: the
// command reads the period into a ChartInput and a renderer draws the Chart.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tool/chart/chart.h"

namespace tool {

inline constexpr int kNamedSeries = 12;
inline constexpr int kMaxMonthSlots = 180;

// The amounts of one account (or type) in one month of the period.
struct MonthSum {
  int year = 0;
  int month = 0;  // 1 ... 12
  int64_t code = 0;
  int64_t cents = 0;
  int64_t count = 0;  // transactions summed
};

// An account or type as the chart names it: found when it has a record (text then its
// description in UTF-8, possibly empty).
struct CodeName {
  bool found = false;
  std::string text;
};

struct ChartInput {
  ChartBy by = ChartBy::kAccount;
  int64_t from = 0;  // day numbers, both included
  int64_t to = 0;
  std::vector<MonthSum> sums;  // any order; a month and code may come more than once
  std::map<int64_t, CodeName> names;
};

// One bar of the chart: a month, or a whole year (month 0).
struct ChartSlot {
  int year = 0;
  int month = 0;
};

struct ChartSeries {
  std::string label;  // "00100 Office Supplies", "03 Cash", "other"
  std::string id;     // unique in the drawing: "account-00100", "type-03", "other"
  int64_t total = 0;
  bool other = false;
};

// One account (or type) of the period with its total, for the table of the page.
struct ChartLine {
  int64_t code = 0;
  std::string id;  // "account-00100"
  std::string label;
  int64_t total = 0;
  int64_t count = 0;
  int series = 0;  // index into Chart::series
};

struct Chart {
  ChartBy by = ChartBy::kAccount;
  int64_t from = 0;
  int64_t to = 0;
  bool by_year = false;                       // the slots are years
  bool trimmed = false;                       // the slots cover only the months with sums
  std::vector<ChartSlot> slots;               // in time order
  std::vector<ChartSeries> series;            // the named ones largest first, then "other"
  std::vector<std::vector<int64_t>> amounts;  // [slot][series], cents
  std::vector<int64_t> slot_totals;           // cents
  std::vector<int64_t> slot_counts;           // transactions of each slot
  std::vector<ChartLine> lines;               // every account of the period, in series order
  int64_t total = 0;
  int64_t count = 0;
};

// Arranges the sums of the period (see the file comment). Sums outside the period's slots
// cannot occur when the input was read from the period; they are ignored.
Chart build_chart(const ChartInput& input);

// "1,234,567.89", "-0.05", "0.00": an amount with a comma between each three digits.
std::string chart_amount(int64_t cents);

// "1,234,567": a count with a comma between each three digits.
std::string chart_count(int64_t n);

// "Jan", ... "Dec" for 1 ... 12.
const char* month_name(int month);
// "1991-01" for a month, "1991" for a year: the slot in ids and tables.
std::string slot_key(const ChartSlot& slot);
// "Jan 1991" for a month, "1991" for a year: the slot as people read it.
std::string slot_title(const ChartSlot& slot);
// "account" or "type".
const char* by_word(ChartBy by);

}  // namespace tool
