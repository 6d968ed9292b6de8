// expense-tool report tax: the totals of a period by tax line, for the year-end return or the
// accountant. Each transaction of the period counts under the tax line of its account
// (TAXLINES.DAT, data/tax_lines.h); accounts that share a tax line and a VAT rate make one row.
// Where the account has a VAT rate, the VAT in each transaction's amount (the gross, as the books
// hold it) is worked out by itself and rounded to the cent as the books round, and the row shows
// the gross, the VAT and the net (gross less VAT) of the period, all in exact cents. The
// accounts that have no tax line are listed apart, one row each, so that nothing is left out
// unseen; the totals of both parts end the text. As text (UTF-8) or, with --format csv, one CSV
// record a row (no totals). Only reads.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/records.h"
#include "data/rules.h"
#include "data/tax_lines.h"
#include "model/cp437.h"
#include "tool/common/archived_note.h"
#include "tool/common/csv.h"
#include "tool/common/data_files.h"
#include "tool/common/held_copies.h"
#include "tool/common/output.h"
#include "tool/common/period_reader.h"
#include "tool/common/values.h"
#include "tool/export/export.h"

namespace tool {
namespace {

// One row of the summary: what it sums and the sums.
struct Row {
  std::string label;  // UTF-8: the tax line, or an account without one
  std::optional<int64_t> vat_rate;
  std::set<int64_t> accounts;
  int64_t count = 0;
  int64_t gross = 0;
  int64_t vat = 0;     // the VAT of each transaction, summed (with a rate only)
  bool rated = false;  // some of its transactions have a rate: the VAT is shown
};

// "1,234.56", "-0.05".
std::string amount_text(int64_t cents) {
  std::string text = format_cents(cents < 0 ? -cents : cents);
  for (int at = static_cast<int>(text.size()) - 6; at > 0; at -= 3) {
    text.insert(static_cast<size_t>(at), ",");
  }
  return (cents < 0 ? "-" : "") + text;
}

// The characters of a UTF-8 text (what a terminal shows in a column).
size_t width_of(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

std::string padded(const std::string& text, size_t width, bool right) {
  const size_t w = width_of(text);
  if (w >= width) return text;
  const std::string fill(width - w, ' ');
  return right ? fill + text : text + fill;
}

std::string accounts_text(const std::set<int64_t>& accounts, const char* between) {
  std::string text;
  for (int64_t a : accounts) text += (text.empty() ? "" : between) + std::to_string(a);
  return text;
}

// The summary's rows: by tax line and rate (in the order of the lines' bytes, no rate first),
// and apart the accounts without a tax line, by number.
struct Summary {
  std::map<std::pair<std::string, int64_t>, Row> lined;  // (CP437 line, rate or -1)
  std::map<int64_t, Row> apart;
};

// A text row: label, rate, count, gross, VAT, net and (for a tax line's row) its accounts.
std::string text_row(const Row& r, size_t label_width, bool with_net, bool with_accounts) {
  std::string line = padded(r.label, label_width, false) + "  ";
  line += padded(r.vat_rate ? format_cents(*r.vat_rate) : "", 6, true) + "  ";
  line += padded(std::to_string(r.count), 12, true) + "  ";
  line += padded(amount_text(r.gross), 14, true) + "  ";
  line += padded(r.rated ? amount_text(r.vat) : "", 14, true) + "  ";
  line += padded(r.rated && with_net ? amount_text(r.gross - r.vat) : "", 14, true);
  if (with_accounts) line += "  " + accounts_text(r.accounts, ", ");
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

// The sums of several rows, for a total.
Row total_of(const std::string& label, const std::vector<const Row*>& rows) {
  Row total;
  total.label = label;
  for (const Row* r : rows) {
    total.count += r->count;
    total.gross += r->gross;
    total.vat += r->vat;
    total.rated = total.rated || r->rated;
  }
  return total;
}

std::string summary_text(const Summary& s, int64_t from, int64_t to, bool archive) {
  size_t width = 18;  // "Without a tax line"
  for (const auto& [key, row] : s.lined) width = std::max(width, width_of(row.label));
  for (const auto& [key, row] : s.apart) width = std::max(width, width_of(row.label));
  std::string text = "Tax summary, " + iso_date(from) + " to " + iso_date(to) +
                     (archive ? " (the archive)" : "") + "\n\n";
  text += padded("Tax line", width, false) + "  " + padded("VAT %", 6, true) + "  " +
          padded("Transactions", 12, true) + "  " + padded("Gross", 14, true) + "  " +
          padded("VAT", 14, true) + "  " + padded("Net", 14, true) + "  Accounts\n";
  std::vector<const Row*> lined, apart;
  for (const auto& [key, row] : s.lined) {
    text += text_row(row, width, true, true);
    lined.push_back(&row);
  }
  if (!s.apart.empty()) {
    text += "\nWithout a tax line\n";
    for (const auto& [key, row] : s.apart) {
      text += text_row(row, width, true, false);
      apart.push_back(&row);
    }
  }
  text += "\n";
  std::vector<const Row*> all = lined;
  all.insert(all.end(), apart.begin(), apart.end());
  for (const Row& total : {total_of("With a tax line", lined),
                           total_of("Without a tax line", apart), total_of("Total", all)}) {
    text += text_row(total, width, false, false);
  }
  return text;
}

std::string summary_csv(const Summary& s) {
  std::string text = "tax_line,vat_rate,accounts,transactions,gross,vat,net\n";
  auto row = [&](const Row& r, const std::string& line) {
    const std::string rate = r.vat_rate ? format_cents(*r.vat_rate) : "";
    const std::string accounts = accounts_text(r.accounts, " ");
    const std::string count = std::to_string(r.count);
    const std::string gross = format_cents(r.gross);
    const std::string vat = r.rated ? format_cents(r.vat) : "";
    const std::string net = r.rated ? format_cents(r.gross - r.vat) : "";
    append_csv_record({line, rate, accounts, count, gross, vat, net}, &text);
  };
  for (const auto& [key, r] : s.lined) row(r, r.label);
  for (const auto& [key, r] : s.apart) row(r, "");
  return text;
}

// The label of an account without a tax line: "300 Travel", "999 (no such account)".
std::string account_label(int64_t account) {
  std::string label = std::to_string(account);
  if (data::account_exists(account)) {
    const std::string description = field_text(ACC::ACCT_DESC.str());
    if (!description.empty()) label += " " + description;
  } else {
    label += " (not in ACCOUNTS.DAT)";
  }
  return label;
}

}  // namespace

int print_tax_report(int64_t from, int64_t to, const ReportOptions& options,
                     const std::string& output, Io io) {
  auto failed = [&](const std::string& why) {
    std::fprintf(io.err, "expense-tool: %s\n", why.c_str());
    return 1;
  };
  std::map<int64_t, data::TaxLine> lines;
  if (!data::tax_lines(&lines)) return failed("TAXLINES.DAT: " + file_error());
  runtime::KeyedFile* archive = options.archive ? &data::archive_file() : nullptr;
  if (archive != nullptr) archive->set_location(TRA::FILE.location());
  runtime::KeyedFile& read = archive != nullptr ? *archive : TRA::FILE;
  struct Closer {
    runtime::KeyedFile* file;
    ~Closer() {
      if (file != nullptr) runtime::close(*file);
    }
  } const closer{archive};
  std::string error;
  if (!open_file(read, Access::kRead, false, nullptr, &error)) return failed(error);
  if (!open_file(ACC::FILE, Access::kRead, false, nullptr, &error) &&
      runtime::errorcode() != runtime::kFileNotFound) {
    return failed(error);
  }

  Summary s;
  {
    const runtime::ReadMoment moment({&read});
    // The archive's copies of a move cut short that the books still hold are theirs.
    HeldCopies held;
    if (archive != nullptr) {
      if (!held.find(*archive, &error)) return failed(error);
      std::fputs(held.note().c_str(), io.err);
    }
    const std::string problem = each_transaction_of(read, from, to, [&] {
      if (held.count() > 0 && held.held()) return true;
      const int64_t account = TRA::ACCOUNT.scaled();
      const int64_t gross = TRA::AMOUNT.scaled();
      const auto it = lines.find(account);
      const data::TaxLine* line = it == lines.end() ? nullptr : &it->second;
      const std::optional<int64_t> rate = line != nullptr ? line->vat : std::nullopt;
      Row* row = nullptr;
      if (line != nullptr && !line->line.empty()) {
        row = &s.lined[{line->line, rate.value_or(-1)}];
        row->label = model::to_utf8(line->line);
      } else {
        row = &s.apart[account];
      }
      row->vat_rate = rate;
      row->rated = rate.has_value();
      row->accounts.insert(account);
      ++row->count;
      row->gross += gross;
      if (rate) row->vat += data::vat_in(gross, *rate);
      return true;
    });
    if (!problem.empty()) return failed(problem + "; no report written");
  }
  for (auto& [account, row] : s.apart) row.label = account_label(account);

  Output out(output, io.out);
  if (!out.open()) return failed(out.error());
  const std::string text =
      options.csv ? summary_csv(s) : summary_text(s, from, to, options.archive);
  if (!out.write(text) || !out.commit()) return failed(out.error());
  if (archive == nullptr) {
    std::fputs(
        archived_note(from, to, "this summary", "report tax --archive sums them").c_str(),
        io.err);
  }
  return 0;
}

}  // namespace tool
