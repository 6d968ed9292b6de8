// Reading a period of the books for the chart and writing the chart where it was asked for.
#include "tool/chart/chart.h"

#include <map>
#include <tuple>

#include "data/records.h"
#include "model/calendar.h"
#include "tool/chart/internal/chart_render.h"
#include "tool/common/data_files.h"
#include "tool/common/output.h"
#include "tool/common/progress.h"
#include "tool/common/record_check.h"
#include "tool/common/values.h"

namespace tool {
namespace {

bool ends_with(const std::string& text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    char c = text[text.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

// The description of every code of the sums, from the look-up file when it is open; a record
// that does not decode is named in *problem.
void look_up_names(ChartInput* input, std::string* problem) {
  const bool accounts = input->by == ChartBy::kAccount;
  runtime::KeyedFile& file = accounts ? ACC::FILE : TYP::FILE;
  for (const MonthSum& s : input->sums) {
    if (input->names.count(s.code)) continue;
    CodeName& name = input->names[s.code];
    if (!file.is_open()) continue;
    if (accounts) {
      ACC::ACCT_NUMBER.set_scaled(s.code);
      runtime::get(ACC::FILE, ACC::ACCT_KEY);
    } else {
      TYP::KEY.set_scaled(s.code);
      runtime::get(TYP::FILE, TYP::TYPE_KEY);
    }
    name.found = runtime::errorcode() == 0;
    if (!name.found) continue;
    if (std::string bad = undecodable(file); !bad.empty()) {
      *problem = record_named(file) + ": " + bad;
      return;
    }
    name.text = field_text(accounts ? ACC::ACCT_DESC.str() : TYP::DESCRIPTION.str());
  }
}

// Reads the sums of the period from ... to (day numbers, both included) by month and account
// (or type) from TRANSACT.DAT, open, and the names from the look-up file when it is open. Every
// record read is decoded strictly: the first one that does not decode (digits that are no
// digits, a NUL byte in a text) is named in *problem ("TRANSACT.DAT: record 2 (...): the field
// AMOUNT holds no valid number"), and the reading stops there; *problem stays "" otherwise.
ChartInput read_chart_input(ChartBy by, int64_t from, int64_t to, std::string* problem) {
  ChartInput input;
  input.by = by;
  input.from = from;
  input.to = to;
  std::map<std::tuple<int, int, int64_t>, MonthSum> sums;
  // The key on the date starts at the lowest key of the first day: the first transaction of the
  // period. When every transaction lies before the period the last one is read; it is passed
  // over like any record outside the period.
  runtime::clear(TRA::FILE);
  TRA::DATE.set_scaled(from);
  TRA::TYPE.set_scaled(-999);
  TRA::ACCOUNT.set_scaled(-99999);
  TRA::REFERENCE.set_scaled(-99999);
  runtime::set(TRA::TRANS_KEY, TRA::TRANS_KEY);
  Progress progress("chart", runtime::records(TRA::FILE));
  int64_t done = 0;
  for (runtime::next(TRA::FILE); runtime::errorcode() == 0; runtime::next(TRA::FILE)) {
    progress.update(++done);
    if (std::string bad = undecodable(TRA::FILE); !bad.empty()) {
      *problem = record_named(TRA::FILE) + ": " + bad;
      progress.finish();
      return input;
    }
    const int64_t day = TRA::DATE.scaled();
    if (day < from) continue;
    if (day > to) break;
    model::CivilDate date;
    if (!model::civil_date(day, &date)) continue;
    const int64_t code = by == ChartBy::kAccount ? TRA::ACCOUNT.scaled() : TRA::TYPE.scaled();
    MonthSum& s = sums[{date.year, date.month, code}];
    s.year = date.year;
    s.month = date.month;
    s.code = code;
    s.cents += TRA::AMOUNT.scaled();
    ++s.count;
  }
  progress.finish();
  for (const auto& [key, sum] : sums) input.sums.push_back(sum);
  look_up_names(&input, problem);
  return input;
}

}  // namespace

std::optional<ChartFormat> chart_format(const std::string& output) {
  if (output.empty() || output == "-" || ends_with(output, ".svg")) return ChartFormat::kSvg;
  if (ends_with(output, ".html") || ends_with(output, ".htm")) return ChartFormat::kHtml;
  return std::nullopt;
}

std::optional<ChartBy> chart_by(std::string_view word) {
  if (word == "account") return ChartBy::kAccount;
  if (word == "type") return ChartBy::kType;
  return std::nullopt;
}

int draw_chart(ChartBy by, int64_t from, int64_t to, const std::string& output, Io io) {
  const std::optional<ChartFormat> format = chart_format(output);
  if (!format) {
    std::fprintf(io.err, "expense-tool: %s: a chart is written as .svg or .html\n", output.c_str());
    return 1;
  }
  std::string error;
  if (!open_file(TRA::FILE, Access::kRead, false, nullptr, &error)) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return 1;
  }
  runtime::KeyedFile& lookup = by == ChartBy::kAccount ? ACC::FILE : TYP::FILE;
  if (!open_file(lookup, Access::kRead, false, nullptr, &error) &&
      runtime::errorcode() != runtime::kFileNotFound) {
    std::fprintf(io.err, "expense-tool: %s\n", error.c_str());
    return 1;
  }
  std::string problem;
  ChartInput input;
  {
    // One moment of the books, whatever other programs write meanwhile: the sums and the names
    // agree, and a long read of records spread over the file is sorted from one pass.
    const runtime::ReadMoment moment({&TRA::FILE, &lookup});
    input = read_chart_input(by, from, to, &problem);
  }
  if (!problem.empty()) {
    std::fprintf(io.err, "expense-tool: %s; nothing drawn\n", problem.c_str());
    return 1;
  }
  const Chart chart = build_chart(input);
  Output out(output, io.out);
  if (!out.open() ||
      !out.write(*format == ChartFormat::kHtml ? chart_page(chart) : chart_svg(chart)) ||
      !out.commit()) {
    std::fprintf(io.err, "expense-tool: %s\n", out.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace tool
