// expense-tool chart over real books: the figures in the picture and on the page are the sums of
// the period's transactions (summed here from the list the books were made of), the picture is
// well-formed XML that rsvg-convert draws, every length of period fits the canvas, the page
// shows the chart in a browser, and wrong command lines and missing books are refused.
#include <set>

#include "tests/tool/chart/chart_fixture.h"

namespace tool_test {
namespace {

// The expected figures of a period, summed from the transactions.
struct Sums {
  std::map<std::string, int64_t> months;  // "1991-03"
  std::map<int, int64_t> codes;           // account or type
  int64_t total = 0;
};

class ChartOfBooks : public ChartTest {
 protected:
  static constexpr const char* kNames[14] = {
      "Office Supplies",   "Rent",      "Travel",  "Meals",     "",
      "Café <Ünter> & Co", "Telephone", "Postage", "Insurance", "Books",
      "Software",          "Fuel",      "Parking", "Bank fees"};

  void SetUp() override {
    ChartTest::SetUp();
    import("types", "code,description\n1,Cash\n2,Credit Card\n");
    std::string accounts = "number,description\n";
    for (int k = 0; k < 14; ++k) accounts += std::to_string(100 + 10 * k) + "," + kNames[k] + "\n";
    import("accounts", accounts);
    std::vector<Tx> txs;
    for (int k = 0; k < 14; ++k) {
      for (int m = 1; m <= 3; ++m) {
        txs.push_back(
            {1991, m, 6 + k, 1 + (k + m) % 2, 100 + 10 * k, 10 * k + m, (k + 1) * 1000 * m + k});
      }
    }
    // A month and an account above 100,000.00, where the printed reports show asterisks.
    for (int r = 0; r < 3; ++r) txs.push_back({1991, 3, 20, 1, 100, 500 + r, 4500000});
    // Both ends of the period count, the days around them do not.
    txs.push_back({1991, 1, 5, 2, 110, 900, 77777});
    txs.push_back({1991, 1, 6, 2, 110, 901, 1111});
    txs.push_back({1991, 3, 31, 2, 110, 902, 2222});
    txs.push_back({1991, 4, 1, 2, 110, 903, 88888});
    // A refund, and an account and a type that have no record (deleted since).
    txs.push_back({1991, 2, 14, 1, 120, 904, -200});
    txs.push_back({1991, 2, 15, 5, 990, 905, 50000});
    add(txs);
  }

  int64_t from_ = data::day_number(1991, 1, 6);
  int64_t to_ = data::day_number(1991, 3, 31);

  Sums sums(bool by_type, int64_t from, int64_t to, const std::string& dir = ".") const {
    Sums s;
    for (const Tx& t : within(dir, from, to)) {
      s.months[month_key(t)] += t.cents;
      s.codes[by_type ? t.type : t.account] += t.cents;
      s.total += t.cents;
    }
    return s;
  }
  // The codes largest first (by the size of their totals, equal ones by code).
  static std::vector<std::pair<int, int64_t>> ranked(const Sums& s) {
    std::vector<std::pair<int, int64_t>> r(s.codes.begin(), s.codes.end());
    std::stable_sort(r.begin(), r.end(),
                     [](auto a, auto b) { return std::llabs(a.second) > std::llabs(b.second); });
    return r;
  }
  // Texts that would make a reader fetch something from elsewhere.
  static void expect_nothing_fetched(const std::string& text) {
    std::string rest = text;
    for (const char* ns :
         {"xmlns=\"http://www.w3.org/2000/svg\"", "xmlns=\"http://www.w3.org/1999/xhtml\""}) {
      for (size_t p = rest.find(ns); p != std::string::npos; p = rest.find(ns)) {
        rest.erase(p, std::string(ns).size());
      }
    }
    for (const char* outside : {"://", "href", "src=", "url(", "@import", "<script", "<link"}) {
      EXPECT_EQ(rest.find(outside), std::string::npos) << outside;
    }
  }
};

TEST_F(ChartOfBooks, PictureShowsTheSumsOfThePeriod) {
  const std::string before = read_file("TRANSACT.DAT");
  Outcome r = tool({"chart", "--from", "01/06/91", "--to", "1991-03-31", "--output", "chart.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = read_file("chart.svg");
  auto texts = texts_by_id(svg);
  const Sums s = sums(false, from_, to_);

  EXPECT_EQ(occurrences(svg, "class=\"month-total\""), s.months.size());
  for (const auto& [month, cents] : s.months) {
    EXPECT_EQ(cents_of(texts["total-" + month]), cents) << month << ": " << texts["total-" + month];
  }
  EXPECT_GT(s.months.at("1991-03"), 10000000) << "the fixture has a month above 100,000.00";

  // The twelve largest accounts by name, the rest together as "other".
  const auto order = ranked(s);
  ASSERT_EQ(order.size(), 15u);
  int64_t other = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    const std::string id = "total-" + account_id(order[i].first);
    if (i < 12) {
      EXPECT_EQ(cents_of(texts[id]), order[i].second) << id << ": " << texts[id];
    } else {
      EXPECT_EQ(texts.count(id), 0u) << id << " belongs to other";
      other += order[i].second;
    }
  }
  EXPECT_EQ(cents_of(texts["total-other"]), other) << texts["total-other"];
  EXPECT_EQ(cents_of(texts["total-period"]), s.total) << texts["total-period"];

  // Descriptions in UTF-8 and escaped; a blank one and a missing record still name the account.
  EXPECT_NE(svg.find(">00150 Café &lt;Ünter&gt; &amp; Co</text>"), std::string::npos);
  EXPECT_NE(svg.find(">00140</text>"), std::string::npos);
  EXPECT_NE(svg.find(">00990 (no account record)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">other (3 accounts)</text>"), std::string::npos);
  expect_nothing_fetched(svg);
  EXPECT_EQ(read_file("TRANSACT.DAT"), before) << "a chart only reads the books";

  // Without --output the same picture goes to standard output.
  Outcome out = tool({"chart", "--from", "01/06/91", "--to", "1991-03-31"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, svg);
}

TEST_F(ChartOfBooks, ByTypeStacksTheTypes) {
  Outcome r = tool({"chart", "--by", "type", "--from", "01/06/91", "--to", "03/31/91"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto texts = texts_by_id(r.out);
  const Sums s = sums(true, from_, to_);
  ASSERT_EQ(s.codes.size(), 3u);
  for (const auto& [type, cents] : s.codes) {
    char id[32];
    std::snprintf(id, sizeof id, "total-type-%02d", type);
    EXPECT_EQ(cents_of(texts[id]), cents) << id << ": " << texts[id];
  }
  for (const auto& [month, cents] : s.months) EXPECT_EQ(cents_of(texts["total-" + month]), cents);
  EXPECT_NE(r.out.find(">02 Credit Card</text>"), std::string::npos);
  EXPECT_NE(r.out.find(">05 (no type record)</text>"), std::string::npos);
}

TEST_F(ChartOfBooks, PageHoldsThePictureAndItsFigures) {
  Outcome r = tool({"chart", "--from", "01/06/91", "--to", "1991-03-31", "-o", "Chart.HTML"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = read_file("Chart.HTML");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<meta charset=\"utf-8\"/>"), std::string::npos);
  EXPECT_NE(page.find("<svg "), std::string::npos);
  EXPECT_NE(page.find("@media print"), std::string::npos);
  auto texts = texts_by_id(page);
  const Sums s = sums(false, from_, to_);
  for (const auto& [month, cents] : s.months) {
    EXPECT_EQ(cents_of(texts["month-" + month]), cents) << month;
    EXPECT_EQ(cents_of(texts["total-" + month]), cents) << "the picture on the page";
  }
  // Every account of the period, those in "other" too.
  for (const auto& [account, cents] : s.codes) {
    const std::string id = "line-" + account_id(account);
    EXPECT_EQ(cents_of(texts[id]), cents) << id << ": " << texts[id];
  }
  EXPECT_EQ(cents_of(texts["period"]), s.total);
  EXPECT_NE(page.find("00110 Rent</th>"), std::string::npos);
  expect_nothing_fetched(page);
}

// Each kind of period, drawn: the picture parses, rsvg-convert draws it at the A4 size without a
// complaint, the bars are there exactly when transactions are, and nothing lies off the canvas.
TEST_F(ChartOfBooks, EveryPeriodDrawsOnTheCanvas) {
  if (!have("xmllint") || !have("rsvg-convert")) {
    GTEST_SKIP() << "xmllint or rsvg-convert is missing: install libxml2-utils and librsvg2-bin "
                    "(make deps does)";
  }
  // Eleven years of one account a month, in books that have no look-up files at all.
  ASSERT_EQ(::mkdir("decade", 0755), 0);
  std::vector<Tx> decade;
  for (int y = 1989; y <= 1999; ++y) {
    for (int m = 1; m <= 12; ++m) {
      decade.push_back({y, m, 1, 1, 100 + 10 * (m % 3), y * 100 + m, (y - 1980) * 100000 + m});
    }
  }
  add(decade, "decade");
  struct {
    const char* name;
    std::vector<std::string> args;
    const char* dir;
    int64_t from, to;
  } kCases[] = {
      {"a year",
       {"--from", "01/01/91", "--to", "12/31/91"},
       ".",
       data::day_number(1991, 1, 1),
       data::day_number(1991, 12, 31)},
      {"one month",
       {"--from", "03/01/91", "--to", "03/31/91"},
       ".",
       data::day_number(1991, 3, 1),
       data::day_number(1991, 3, 31)},
      {"an empty year", {"--from", "1995-01-01", "--to", "1995-12-31"}, ".", 0, -1},
      {"eleven years",
       {"--from", "1989-01-01", "--to", "1999-12-31", "--dir", "decade"},
       "decade",
       data::day_number(1989, 1, 1),
       data::day_number(1999, 12, 31)},
      {"every possible day",
       {"--from", "1801-01-01", "--to", "2099-12-31", "--dir", "decade"},
       "decade",
       data::day_number(1801, 1, 1),
       data::day_number(2099, 12, 31)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"chart", "--output", "chart.svg"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome r = tool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(shell("xmllint --noout chart.svg"), 0);
    EXPECT_EQ(shell("rsvg-convert -o chart.png chart.svg 2>rsvg.err"), 0);
    EXPECT_EQ(read_file("rsvg.err"), "");
    Picture picture;
    ASSERT_TRUE(read_png("chart.png", &picture));
    EXPECT_EQ(picture.width, 1123);  // 297 x 210 mm at 96 pixels an inch
    EXPECT_EQ(picture.height, 794);

    const std::string svg = read_file("chart.svg");
    auto texts = texts_by_id(svg);
    const Sums s = sums(false, c.from, c.to, c.dir);
    EXPECT_EQ(picture.pixels_of(kFirstColour) > 0, !s.months.empty());
    EXPECT_EQ(occurrences(svg, "class=\"month-total\""), s.months.size());
    for (const auto& [month, cents] : s.months) {
      EXPECT_EQ(cents_of(texts["total-" + month]), cents) << month;
    }
    EXPECT_EQ(cents_of(texts["total-period"]), s.total);
    const bool says_empty = svg.find("No transactions in this period") != std::string::npos ||
                            svg.find("The period ends before it begins") != std::string::npos;
    EXPECT_EQ(says_empty, s.months.empty());
    expect_on_canvas(svg);
  }
}

// Each month's total lies beyond the end of its bar, clear of it: above a month that comes to
// zero or more, under one that comes to less (a refund alone, or refunds above the expenses), in
// the strips of a long period as in one row.
TEST_F(ChartOfBooks, EveryMonthsTotalLiesBeyondTheEndOfItsBar) {
  ASSERT_EQ(::mkdir("refunds", 0755), 0);
  std::vector<Tx> txs;
  int reference = 1;
  for (int y = 1990; y <= 1995; ++y) {
    for (int m = 1; m <= 12; ++m) {
      const std::vector<int64_t> amounts =
          m == 2   ? std::vector<int64_t>{-45000}         // a refund alone
          : m == 3 ? std::vector<int64_t>{30000, -80000}  // more refunded than spent
          : m == 4 ? std::vector<int64_t>{80000, -30000}  // more spent than refunded
                   : std::vector<int64_t>{50000 + m * 1000, 20000};
      for (size_t k = 0; k < amounts.size(); ++k) {
        txs.push_back({y, m, 1, 1, 100 + 10 * static_cast<int>(k), reference++, amounts[k]});
      }
    }
  }
  add(txs, "refunds");
  const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct {
    const char* name;
    const char* from;
    const char* to;
  } const kCases[] = {
      {"six years in strips", "1990-01-01", "1995-12-31"},
      {"a year in one row", "1991-01-01", "1991-12-31"},
      {"three months", "1991-02-01", "1991-04-30"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Outcome r =
        tool({"chart", "--from", c.from, "--to", c.to, "-o", "chart.svg", "--dir", "refunds"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = read_file("chart.svg");
    // The top and bottom of each month's stack ("1991-03"), from the tooltips of its bars.
    std::map<std::string, std::pair<double, double>> stacks;
    for (size_t at = svg.find("<rect "); at != std::string::npos; at = svg.find("<rect ", at + 1)) {
      const std::string tag = svg.substr(at, svg.find('>', at) - at);
      const size_t title = svg.find("<title>", at);
      if (tag.back() == '/' || title == std::string::npos) continue;
      const std::string month = svg.substr(title + 7, 3);
      const int number = static_cast<int>(std::find(std::begin(kMonths), std::end(kMonths), month) -
                                          std::begin(kMonths)) +
                         1;
      if (number > 12 || svg[title + 10] != ' ') continue;  // the panel's bars
      char key[16];
      std::snprintf(key, sizeof key, "%s-%02d", svg.substr(title + 11, 4).c_str(), number);
      const double y = attribute(tag, "y"), h = attribute(tag, "height");
      auto [it, first] = stacks.try_emplace(key, y, y + h);
      it->second = {std::min(it->second.first, y), std::max(it->second.second, y + h)};
    }
    const size_t months = occurrences(svg, "class=\"month-total\"");
    EXPECT_EQ(stacks.size(), months);
    for (size_t at = svg.find("class=\"month-total\""); at != std::string::npos;
         at = svg.find("class=\"month-total\"", at + 1)) {
      const size_t start = svg.rfind("<text ", at);
      const size_t end = svg.find('>', start);
      const std::string tag = svg.substr(start, end - start);
      const std::string text = unescaped(svg.substr(end + 1, svg.find('<', end) - end - 1));
      const size_t id = tag.find("id=\"total-") + 10;
      const std::string key = tag.substr(id, 7);
      ASSERT_EQ(stacks.count(key), 1u) << key;
      const auto [top, bottom] = stacks[key];
      const Box b = text_box(tag, text);
      if (cents_of(text) < 0) {
        EXPECT_GE(b.top, bottom + 2) << key << " " << text << ": " << tag;
      } else {
        EXPECT_LE(b.bottom, top - 2) << key << " " << text << ": " << tag;
      }
    }
    expect_on_canvas(svg);
  }
}

TEST_F(ChartOfBooks, BrowserShowsThePage) {
  if (!have("chromium")) {
    GTEST_SKIP() << "chromium is missing: install the Debian package chromium (make deps does)";
  }
  Outcome r = tool({"chart", "--from", "01/06/91", "--to", "1991-03-31", "--output", "chart.html"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string dir = work_dir();
  // A fresh profile, no network of its own; the sandbox cannot run as root.
  const std::string command =
      std::string("timeout 120 chromium --headless --disable-gpu --no-first-run ") +
      "--disable-background-networking --disable-component-update --disable-sync " +
      (::geteuid() == 0 ? "--no-sandbox " : "") + "--user-data-dir=" + dir + "/profile " +
      "--window-size=1400,1000 --screenshot=" + dir + "/page.png file://" + dir +
      "/chart.html >chromium.log 2>&1";
  ASSERT_EQ(shell(command), 0) << read_file("chromium.log");
  Picture picture;
  ASSERT_TRUE(read_png("page.png", &picture)) << read_file("chromium.log");
  EXPECT_EQ(picture.width, 1400);
  // The bars of the largest account and of "other" are drawn.
  EXPECT_GT(picture.pixels_of(kFirstColour), 2000);
  EXPECT_GT(picture.pixels_of(kOtherColour), 200);
}

// Thirteen series (twelve accounts and "other") with long names and large amounts make a table
// of months wider than a window: the page does not scroll sideways in a window of 1280 pixels,
// or of 800; the table scrolls in its own box and its month names stay in view.
TEST_F(ChartOfBooks, AWideTableOfMonthsLeavesThePageItsWidth) {
  if (!have("chromium")) {
    GTEST_SKIP() << "chromium is missing: install the Debian package chromium (make deps does)";
  }
  ASSERT_EQ(::mkdir("wide", 0755), 0);
  std::string accounts = "number,description\n";
  std::vector<Tx> txs;
  for (int k = 0; k < 13; ++k) {
    accounts += std::to_string(10000 + k) + ",Lodging & travel " + std::to_string(10 + k) + "\n";
    for (int m = 1; m <= 12; ++m) {
      for (int r = 0; r < 3; ++r)
        txs.push_back({1991, m, 1 + r, 1, 10000 + k, 100 * m + 10 * r + k, 9999999 - k});
    }
  }
  write_file("wide/accounts.csv", accounts);
  ASSERT_EQ(tool({"import", "accounts", "wide/accounts.csv", "--dir", "wide"}).status, 0);
  add(txs, "wide");
  Outcome r = tool({"chart", "--from", "1991-01-01", "--to", "1991-12-31", "--output", "chart.html",
                    "--dir", "wide"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The page, with a line that shows what the browser measured as its title.
  std::string page = read_file("chart.html");
  const size_t body = page.rfind("</body>");
  ASSERT_NE(body, std::string::npos);
  page.insert(body,
              "<script>const e = document.documentElement; const t = document.querySelector("
              "'table.months'); const b = t.parentElement.getBoundingClientRect(); "
              "const h = t.querySelector('tbody th').getBoundingClientRect(); "
              "document.title = 'measured ' + e.scrollWidth + ' ' + e.clientWidth + ' ' + "
              "t.scrollWidth + ' ' + Math.round(b.right) + ' ' + Math.round(h.left);</script>");
  write_file("measured.html", page);
  const std::string dir = work_dir();
  for (int width : {1280, 800}) {
    SCOPED_TRACE(width);
    const std::string command =
        std::string("timeout 120 chromium --headless --disable-gpu --no-first-run ") +
        "--disable-background-networking --disable-component-update --disable-sync " +
        (::geteuid() == 0 ? "--no-sandbox " : "") + "--user-data-dir=" + dir + "/profile " +
        "--window-size=" + std::to_string(width) + ",900 --virtual-time-budget=2000 --dump-dom " +
        "file://" + dir + "/measured.html >dom.html 2>chromium.log";
    ASSERT_EQ(shell(command), 0) << read_file("chromium.log");
    const std::string dom = read_file("dom.html");
    const size_t at = dom.find("<title>measured ");
    ASSERT_NE(at, std::string::npos) << read_file("chromium.log");
    int page_width = 0, window = 0, table = 0, box_right = 0, month_left = 0;
    ASSERT_EQ(std::sscanf(dom.c_str() + at, "<title>measured %d %d %d %d %d", &page_width, &window,
                          &table, &box_right, &month_left),
              5);
    EXPECT_GT(table, window) << "the table is wider than the window, as the case needs";
    EXPECT_LE(page_width, window) << "the page scrolls sideways";
    EXPECT_LE(box_right, window) << "the table's box ends in the window";
    EXPECT_GE(month_left, 0);
  }
  // And as it looks: the chart drawn at the window's width.
  const std::string shot =
      std::string("timeout 120 chromium --headless --disable-gpu --no-first-run ") +
      "--disable-background-networking --disable-component-update --disable-sync " +
      (::geteuid() == 0 ? "--no-sandbox " : "") + "--user-data-dir=" + dir + "/profile " +
      "--window-size=1280,2400 --screenshot=" + dir + "/page.png file://" + dir +
      "/chart.html >chromium.log 2>&1";
  ASSERT_EQ(shell(shot), 0) << read_file("chromium.log");
  Picture picture;
  ASSERT_TRUE(read_png("page.png", &picture)) << read_file("chromium.log");
  EXPECT_EQ(picture.width, 1280);
  EXPECT_GT(picture.pixels_of(kFirstColour), 2000);
}

TEST_F(ChartOfBooks, WrongCommandLinesAndMissingBooks) {
  struct {
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {{"chart", "--to", "12/31/91"}, "chart needs --from DATE"},
      {{"chart", "--from", "01/01/91"}, "chart needs --to DATE"},
      {{"chart", "--from", "02/30/91", "--to", "12/31/91"},
       "--from \"02/30/91\" is no date (mm/dd/yy or yyyy-mm-dd)"},
      {{"chart", "--from", "01/01/91", "--to", "12/31/91", "--by", "month"},
       "--by is account or type"},
      {{"chart", "--from", "01/01/91", "--to", "12/31/91", "--output", "chart.pdf"},
       "the chart is written to FILE.svg or FILE.html"},
      {{"chart", "accounts", "--from", "01/01/91", "--to", "12/31/91"}, "chart takes no words"},
      {{"chart", "--from", "01/01/91", "--to", "12/31/91", "--format", "csv"},
       "--format does not go with chart"},
      {{"report", "detailed", "--from", "01/01/91", "--to", "12/31/91", "--by", "type"},
       "--by does not go with report"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    Outcome r = tool(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("expense-tool: ") + c.message + " (see expense-tool --help)\n");
  }
  ASSERT_EQ(::mkdir("empty", 0755), 0);
  Outcome r = tool(
      {"chart", "--from", "01/01/91", "--to", "12/31/91", "--output", "out.svg", "--dir", "empty"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("TRANSACT.DAT: FILE NOT FOUND"), std::string::npos) << r.err;
  EXPECT_FALSE(std::ifstream("out.svg").good());
  EXPECT_FALSE(std::ifstream("empty/TRANSACT.DAT").good()) << "a chart makes no data file";

  r = tool({"chart", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: expense-tool chart --from DATE --to DATE"), std::string::npos);
}

}  // namespace
}  // namespace tool_test
