// expense-tool config account: the tax line and the VAT rate of an expense account, kept in
// TAXLINES.DAT beside the books (data/tax_lines.h), never in ACCOUNTS.DAT's records.
//   config account                       every account that has a tax line or a rate
//   config account N                     that account's
//   config account N tax-line|vat        the value alone ("" when none), for scripts
//   config account N tax-line TEXT|none  keeps the tax line (none takes it away)
//   config account N vat RATE|none       keeps the rate, in percent (19, 5.5, 7.00 %)
// Each change is one write of TAXLINES.DAT (made when missing); an account left with neither
// loses its record. A tax line is held to what the forms keep of a text: the PC character set,
// no control code, 60 characters; an account given one must be in ACCOUNTS.DAT.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/records.h"
#include "data/rules.h"
#include "data/tax_lines.h"
#include "tool/cli/internal/config.h"
#include "tool/common/data_files.h"
#include "tool/common/values.h"

namespace tool {
namespace {

constexpr const char* kTaxLine = "tax-line";
constexpr const char* kVat = "vat";

// A rate as the command line gives it: "19", "5.5", "7.00 %"; hundredths of a percent.
std::optional<int64_t> parse_rate(std::string text) {
  while (!text.empty() && (text.back() == '%' || text.back() == ' ')) text.pop_back();
  const std::optional<int64_t> rate = parse_cents(text);
  if (!rate || *rate < 0 || *rate > data::kHighestVatRate) return std::nullopt;
  return rate;
}

// The line config shows for an account: `account 100 tax-line "Schedule C line 18" vat 19.00`.
std::string account_line(const data::TaxLine& t) {
  std::string line = "account " + std::to_string(t.account);
  if (!t.line.empty()) line += std::string(" ") + kTaxLine + " \"" + field_text(t.line) + "\"";
  if (t.vat) line += std::string(" ") + kVat + " " + format_cents(*t.vat);
  if (t.line.empty() && !t.vat) line += " has no tax line and no VAT rate";
  return line;
}

int failed(Io io, const std::string& why) {
  std::fprintf(io.err, "expense-tool: %s\n", why.c_str());
  return 1;
}

// Writes the account's record from t: added, changed, or (neither left) deleted. "" or why not.
std::string keep(const data::TaxLine& t) {
  data::place_tax_lines();
  std::string error;
  if (!open_file(TAX::FILE, Access::kWrite, true, nullptr, &error)) return error;
  struct Closer {
    ~Closer() { runtime::close(TAX::FILE); }
  } const closer;
  runtime::clear(TAX::FILE);
  TAX::ACCOUNT.set_scaled(t.account);
  runtime::get(TAX::FILE, TAX::ACCOUNT_KEY);
  const bool there = runtime::errorcode() == 0;
  if (!there && runtime::errorcode() != runtime::kRecordNotFound) {
    return "TAXLINES.DAT: " + file_error();
  }
  const bool none = t.line.empty() && !t.vat;
  if (none) {
    // An account that has neither has no record: there is nothing to take away.
    if (!there) return "";
    runtime::erase(TAX::FILE);
  } else {
    if (!there) runtime::clear(TAX::FILE);
    TAX::ACCOUNT.set_scaled(t.account);
    TAX::TAX_LINE = t.line;
    TAX::VAT.set_scaled(t.vat.value_or(0));
    TAX::HAS_VAT.set_scaled(t.vat ? 1 : 0);
    if (there) {
      runtime::put(TAX::FILE);
    } else {
      runtime::add(TAX::FILE);
    }
  }
  if (runtime::errorcode() != 0) return "TAXLINES.DAT: " + file_error();
  return "";
}

}  // namespace

std::string read_account_config_words(const std::vector<std::string>& words) {
  if (words.size() == 1) return "";
  if (!parse_whole(words[1]))
    return "config account takes an account number, not \"" + words[1] + "\"";
  if (words.size() == 2) return "";
  if (words[2] != kTaxLine && words[2] != kVat) {
    return "an account's settings are tax-line and vat, not \"" + words[2] + "\"";
  }
  if (words.size() > 4) return "config account N " + words[2] + " takes one value";
  if (words.size() == 3 || words[3] == "none") return "";
  if (words[2] == kVat && !parse_rate(words[3])) {
    return "vat is a rate in percent from 0 to 99.99 (19, 5.5) or none, not \"" + words[3] + "\"";
  }
  if (words[2] == kTaxLine) {
    const std::optional<std::string> cp437 = data::exact_cp437(words[3]);
    if (!cp437)
      return "the tax line \"" + words[3] + "\" has characters outside the PC character set";
    if (std::string why = data::check_text(TAX::TAX_LINE, *cp437, "the tax line is");
        !why.empty()) {
      return why;
    }
    if (std::string why = data::check_typed_text(*cp437, "the tax line"); !why.empty()) return why;
    if (trim(*cp437).empty()) return "the tax line is empty (none takes it away)";
  }
  return "";
}

int configure_account(const std::vector<std::string>& words, Io io) {
  std::map<int64_t, data::TaxLine> lines;
  if (!data::tax_lines(&lines)) return failed(io, "TAXLINES.DAT: " + file_error());
  if (words.size() == 1) {
    for (const auto& [account, line] : lines)
      std::fprintf(io.out, "%s\n", account_line(line).c_str());
    return 0;
  }
  const int64_t account = *parse_whole(words[1]);
  data::TaxLine line = lines.count(account) != 0 ? lines[account] : data::TaxLine{account, "", {}};
  if (words.size() == 2) {
    std::fprintf(io.out, "%s\n", account_line(line).c_str());
    return 0;
  }
  const bool tax_line = words[2] == kTaxLine;
  if (words.size() == 3) {
    const std::string value =
        tax_line ? field_text(line.line) : (line.vat ? format_cents(*line.vat) : std::string());
    std::fprintf(io.out, "%s\n", value.c_str());
    return 0;
  }
  const bool none = words[3] == "none";
  if (!none) {
    std::string error;
    if (!open_file(ACC::FILE, Access::kRead, false, nullptr, &error)) return failed(io, error);
    const bool exists = data::account_exists(account);
    if (runtime::errorcode() != 0 && runtime::errorcode() != runtime::kRecordNotFound) {
      return failed(io, "ACCOUNTS.DAT: " + file_error());
    }
    if (!exists) return failed(io, "no account " + std::to_string(account) + " in ACCOUNTS.DAT");
  }
  if (tax_line) {
    line.line = none ? "" : std::string(trim(*data::exact_cp437(words[3])));
  } else {
    line.vat = none ? std::nullopt : parse_rate(words[3]);
  }
  if (std::string why = keep(line); !why.empty()) return failed(io, why);
  std::fprintf(io.out, "%s\n", account_line(line).c_str());
  return 0;
}

}  // namespace tool
