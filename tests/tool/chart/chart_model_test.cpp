// The figures of a chart: which months (or years) get a bar, which accounts are named and which
// go to "other", the exact sums in each place, the names, and the amounts as texts.
#include "tool/chart/internal/chart_model.h"

#include <gtest/gtest.h>

#include "model/calendar.h"
#include "tool/chart/internal/chart_render.h"

namespace tool {
namespace {

// Each case hands build_chart month sums made up in the test and compares the returned Chart with
// figures worked out by hand, so no books are opened. The period and the sums decide the slots,
// and the sizes of the accounts' totals decide the series. The amounts, slot totals, lines and
// grand total are views of the same sums, so the checks add them up against each other. The last
// test calls the text helpers directly, without a chart.
int64_t day(int y, int m, int d) { return model::day_number(y, m, d); }

TEST(ChartModel, SlotsCoverThePeriodOrItsTransactions) {
  struct {
    const char* name;
    int64_t from, to;
    // Each sum is year, month, code, cents and number of transactions. They need not come in date
    // order: one case gives February 1991 before May 1990 and still expects ten slots from 1990-05
    // to 1991-02.
    std::vector<MonthSum> sums;
    const char* first;  // slot_key of the first slot ("" for none)
    const char* last;
    size_t slots;
    // The 1801 to 2099 period counts as trimmed even when no sums remain to trim it to. Trimming
    // comes before the choice of years: ten months stay months, while 1801 to 1999 becomes 199
    // yearly slots. An untrimmed 180 months still gets monthly slots.
    bool trimmed, by_year;
  } kCases[] = {
      {"part months at both ends",
       day(1991, 1, 15),
       day(1991, 3, 2),
       {},
       "1991-01",
       "1991-03",
       3,
       false,
       false},
      {"one day", day(1991, 2, 28), day(1991, 2, 28), {}, "1991-02", "1991-02", 1, false, false},
      {"ends before it begins", day(1991, 3, 31), day(1991, 1, 1), {}, "", "", 0, false, false},
      {"fifteen years exactly",
       day(1985, 1, 1),
       day(1999, 12, 31),
       {},
       "1985-01",
       "1999-12",
       180,
       false,
       false},
      {"every day, transactions in two years",
       day(1801, 1, 1),
       day(2099, 12, 31),
       {{1991, 2, 1, 100, 1}, {1990, 5, 2, 100, 1}},
       "1990-05",
       "1991-02",
       10,
       true,
       false},
      {"every day, transactions over two centuries",
       day(1801, 1, 1),
       day(2099, 12, 31),
       {{1801, 1, 1, 100, 1}, {1999, 12, 1, 100, 1}},
       "1801",
       "1999",
       199,
       true,
       true},
      {"every day, no transactions",
       day(1801, 1, 1),
       day(2099, 12, 31),
       {},
       "",
       "",
       0,
       true,
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ChartInput input;
    input.from = c.from;
    input.to = c.to;
    input.sums = c.sums;
    const Chart chart = build_chart(input);
    ASSERT_EQ(chart.slots.size(), c.slots);
    EXPECT_EQ(chart.trimmed, c.trimmed);
    EXPECT_EQ(chart.by_year, c.by_year);
    // front() and back() are undefined on an empty vector, so cases without slots end here.
    if (c.slots == 0) continue;
    EXPECT_EQ(slot_key(chart.slots.front()), c.first);
    EXPECT_EQ(slot_key(chart.slots.back()), c.last);
    int64_t sum = 0;
    for (const MonthSum& s : c.sums) sum += s.cents;
    EXPECT_EQ(chart.total, sum);
  }
}

TEST(ChartModel, TwelveLargestAreNamedAndTheRestIsOther) {
  ChartInput input;
  input.from = day(1991, 1, 1);
  input.to = day(1991, 2, 28);
  // Fourteen accounts: 101 ... 114 with totals growing with the number, 107 a large refund,
  // 113 and 114 equal; each account in both months.
  for (int a = 101; a <= 114; ++a) {
    // Account 107 ranks first because size counts without the sign. Accounts 113 and 114 both come
    // to 1300, so their order shows that the lower number wins a tie.
    const int64_t total = a == 107 ? -500000 : a == 114 ? 1300 : (a - 100) * 100;
    input.sums.push_back({1991, 1, a, total - 1, 2});
    input.sums.push_back({1991, 2, a, 1, 1});
  }
  // The repeat must add to the earlier sum, not replace it: 101 comes to 100 + 7 = 107 cents,
  // still below the 200 of 102, so the ranking stays the same.
  input.sums.push_back({1991, 2, 101, 7, 1});  // a month and account may come twice
  const Chart chart = build_chart(input);

  ASSERT_EQ(chart.series.size(), 13u);
  const std::vector<std::string> named = {"account-00107", "account-00113", "account-00114",
                                          "account-00112", "account-00111", "account-00110",
                                          "account-00109", "account-00108", "account-00106",
                                          "account-00105", "account-00104", "account-00103"};
  for (size_t i = 0; i < named.size(); ++i) EXPECT_EQ(chart.series[i].id, named[i]) << i;
  EXPECT_TRUE(chart.series[12].other);
  EXPECT_EQ(chart.series[12].label, "other");
  EXPECT_EQ(chart.series[12].total, 200 + 100 + 7);  // 102 and 101
  EXPECT_EQ(chart.series[0].total, -500000);

  ASSERT_EQ(chart.slots.size(), 2u);
  // The first index is the slot, the second the series: February's "other" holds 1 cent each from
  // 101 and 102, plus the repeated 7.
  EXPECT_EQ(chart.amounts[1][12], 1 + 1 + 7);
  EXPECT_EQ(chart.amounts[0][0], -500001);
  int64_t all = 0;
  for (const MonthSum& s : input.sums) all += s.cents;
  EXPECT_EQ(chart.slot_totals[0] + chart.slot_totals[1], all);
  EXPECT_EQ(chart.total, all);
  EXPECT_EQ(chart.slot_counts[0], 28);
  // January has 14 accounts with 2 transactions each, February 14 with 1 each plus the repeat.
  EXPECT_EQ(chart.count, 28 + 15);
  // The table lists every account, those in "other" with its series.
  ASSERT_EQ(chart.lines.size(), 14u);
  EXPECT_EQ(chart.lines[13].id, "account-00101");
  EXPECT_EQ(chart.lines[13].total, 100 + 7);
  // A line keeps its own account's total but points to the series that draws it, here index 12,
  // "other".
  EXPECT_EQ(chart.lines[13].series, 12);
}

// Twelve is the boundary: "other" may appear only when an account is left over for it.
TEST(ChartModel, TwelveAccountsNeedNoOther) {
  ChartInput input;
  input.from = day(1991, 1, 1);
  input.to = day(1991, 1, 31);
  for (int a = 1; a <= 12; ++a) input.sums.push_back({1991, 1, a, a, 1});
  const Chart chart = build_chart(input);
  ASSERT_EQ(chart.series.size(), 12u);
  for (const ChartSeries& s : chart.series) EXPECT_FALSE(s.other);
}

TEST(ChartModel, NamesOfAccountsAndTypes) {
  struct {
    ChartBy by;
    int64_t code;
    // The flag tells whether a record exists. A blank description with a record leaves the bare
    // number, while a false flag or an absent entry both give the "no record" text.
    std::map<int64_t, CodeName> names;
    const char* label;
  } kCases[] = {
      {ChartBy::kAccount, 100, {{100, {true, "  Office Supplies  "}}}, "00100 Office Supplies"},
      {ChartBy::kAccount, 140, {{140, {true, ""}}}, "00140"},
      {ChartBy::kAccount, 990, {}, "00990 (no account record)"},
      {ChartBy::kType, 3, {{3, {true, "Cash"}}}, "03 Cash"},
      {ChartBy::kType, 5, {{5, {false, ""}}}, "05 (no type record)"},
  };
  for (const auto& c : kCases) {
    ChartInput input;
    input.by = c.by;
    input.from = day(1991, 1, 1);
    input.to = day(1991, 1, 31);
    input.sums = {{1991, 1, c.code, 100, 1}};
    input.names = c.names;
    const Chart chart = build_chart(input);
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(chart.series[0].label, c.label);
  }
}

TEST(ChartModel, AmountsAndTexts) {
  struct {
    int64_t cents;
    const char* text;
  } kAmounts[] = {
      {0, "0.00"},
      {5, "0.05"},
      {-5, "-0.05"},
      {99999, "999.99"},
      {123456, "1,234.56"},
      {-12345678, "-123,456.78"},
      {10000000, "100,000.00"},
      {100000000000, "1,000,000,000.00"},
  };
  // The case of -5 guards the sign: -5 / 100 is 0 in whole units, so a minus taken from that part
  // would be lost.
  for (const auto& a : kAmounts) EXPECT_EQ(chart_amount(a.cents), a.text);
  EXPECT_EQ(chart_count(999993), "999,993");
  EXPECT_EQ(chart_count(7), "7");
  // XML 1.0 does not allow the control character \x01 even when escaped, so it becomes a space;
  // the UTF-8 letters pass unchanged.
  EXPECT_EQ(xml_escaped("Café <Ünter> & \"Co\" 'x'\x01"),
            "Café &lt;Ünter&gt; &amp; &quot;Co&quot; &#39;x&#39; ");
}

}  // namespace
}  // namespace tool
