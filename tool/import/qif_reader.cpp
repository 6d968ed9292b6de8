// Reading QIF statements: lines of one field each, its kind in the first character (D date,
// T or U amount, P payee, M memo, N number, ...), each entry ended by a line "^". Lines that
// begin with '!' name the kind of what follows: entries of a bank, cash or card account
// (!Type:Bank, !Type:Cash, !Type:CCard, !Type:Oth A, !Type:Oth L) are read; an !Account block
// names the account the entries after it belong to, and a file of entries of more than one
// account is refused (a statement is of one); the list of accounts between !Option:AutoSwitch
// and !Clear:AutoSwitch is passed over; any other kind (investments, categories, memorised
// entries) is refused, as its entries are no purchases.
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "data/date_window.h"
#include "model/calendar.h"
#include "tool/common/values.h"
#include "tool/import/bank_values.h"
#include "tool/import/internal/statement_readers.h"

namespace tool {
namespace {

// The fields of one entry as read.
struct QifRecord {
  int64_t line = 0;
  std::string date;
  std::string amount;
  std::string payee;
  std::string memo;
  std::string number;
  std::string category;
  // The splits of an entry split over several categories: S, E and $ lines.
  struct Split {
    std::string category;
    std::string memo;
    std::string amount;
  };
  std::vector<Split> splits;
  bool any = false;
};

// What a '!' line says of the lines after it.
enum class Section { kEntries, kAccount, kAccountList, kOther };

Section section_of(const std::string& header) {
  const std::string h = lowered(trim(header));
  if (h == "!account") return Section::kAccount;
  if (h == "!option:autoswitch") return Section::kAccountList;
  for (const char* kind :
       {"!type:bank", "!type:cash", "!type:ccard", "!type:oth a", "!type:oth l"}) {
    if (h == kind) return Section::kEntries;
  }
  if (h.rfind("!option", 0) == 0 || h.rfind("!clear", 0) == 0) return Section::kEntries;
  return Section::kOther;
}

// An entry split over several categories as one entry a split: the entry's date, reference
// and payee, the split's amount (money out an expense) and category, its memo or else the
// entry's; each its own id. The splits must make up the entry's amount.
std::vector<Entry> split_entries(const Entry& whole, const QifRecord& record,
                                 const ImportOptions& options) {
  std::vector<Entry> entries;
  int64_t sum = 0;
  bool summed = true;
  const size_t n = record.splits.size();
  for (size_t k = 0; k < n; ++k) {
    const QifRecord::Split& split = record.splits[k];
    Entry e = whole;
    e.where = whole.where + " (split " + std::to_string(k + 1) + " of " + std::to_string(n) + ")";
    e.cents = parse_amount(split.amount, options.dialect.decimal_comma);
    if (!e.cents) {
      e.refused.add("the split's amount \"" + split.amount + "\" is no amount of the form " +
                    amount_example(options.dialect.decimal_comma));
      summed = false;
    } else {
      sum += *e.cents;
      e.cents = options.dialect.negate ? *e.cents : -*e.cents;
    }
    const std::string& memo = split.memo.empty() ? record.memo : split.memo;
    for (auto& [name, value] : e.fields) {
      if (name == "category") value = split.category;
      if (name == "memo") value = memo;
      if (name == "amount") value = split.amount;
    }
    e.unmatched = "the category \"" + split.category + "\" of \"" + whole.payee + "\"";
    e.id = whole.id + ":split " + std::to_string(k + 1);
    entries.push_back(std::move(e));
  }
  const std::optional<int64_t> total = parse_amount(record.amount, options.dialect.decimal_comma);
  if (summed && total && *total != sum) {
    for (Entry& e : entries) {
      e.refused.add("the splits make up " + format_cents(sum) + ", the entry " +
                    format_cents(*total));
    }
  }
  return entries;
}

}  // namespace

std::optional<int64_t> parse_qif_date(std::string_view text, int two_digit_years) {
  std::string s;
  for (char c : text) {
    if (c != ' ') s.push_back(c);
  }
  int parts[3] = {-1, -1, -1};
  size_t digits[3] = {0, 0, 0};
  bool apostrophe = false;  // before the year: 20yy
  bool dotted = false;      // day.month.year, as the programs that write dots mean it
  int part = 0;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      if (parts[part] < 0) parts[part] = 0;
      if (++digits[part] > 4) return std::nullopt;
      parts[part] = parts[part] * 10 + (c - '0');
    } else if ((c == '/' || c == '-' || c == '.' || c == '\'') && part < 2 && parts[part] >= 0) {
      apostrophe = c == '\'';
      if (part == 0) dotted = c == '.';
      // One kind of date: a dot between the day and the month, a dot (or an apostrophe)
      // before the year; no dot in a date of slashes.
      if ((c == '.') != dotted && !(dotted && apostrophe)) return std::nullopt;
      ++part;
    } else {
      return std::nullopt;
    }
  }
  if (part != 2 || parts[2] < 0 || digits[0] > 2 || digits[1] > 2) return std::nullopt;
  const int month = dotted ? parts[1] : parts[0];
  const int day_of_month = dotted ? parts[0] : parts[1];
  int64_t day = 0;
  if (digits[2] == 4) {
    day = model::day_number(parts[2], month, day_of_month);
  } else if (digits[2] == 2 && apostrophe) {
    day = model::day_number(2000 + parts[2], month, day_of_month);
  } else if (digits[2] == 2) {
    day = model::day_number_yy(parts[2], month, day_of_month, two_digit_years);
  }
  if (day == 0) return std::nullopt;
  return day;
}

bool read_qif(const std::string& path, const ImportOptions& options, const TextDecoder& decoder,
              const EntrySink& sink) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  std::string account;                       // the account an !Account block named
  std::optional<std::string> first_account;  // ... for the first entry
  std::map<std::string, int> seen;           // entries of the same contents, for their ids
  Section section = Section::kEntries;
  const int window = data::date_window().two_digit_years();
  QifRecord record;
  int64_t line = 0;
  auto stop = [&](const std::string& why) {
    Entry e;
    e.where = "line " + std::to_string(line);
    e.stop = why;
    sink(e);
    return false;
  };
  while (std::getline(in, bytes)) {
    ++line;
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    if (line == 1 && bytes.rfind("\xef\xbb\xbf", 0) == 0) bytes.erase(0, 3);
    std::string text;
    if (!decoder.to_utf8(bytes, &text)) {
      return stop(decoder.is_utf8()
                      ? "the file is not UTF-8 text: name its encoding with --encoding latin1 "
                        "or --encoding cp437"
                      : "the line is no text in the encoding " + options.dialect.encoding);
    }
    if (text.empty()) continue;
    if (text[0] == '!') {
      // The list of accounts a program writes between !Option:AutoSwitch and
      // !Clear:AutoSwitch (each an !Account block) holds no entries, and names no account of
      // the entries after it.
      const Section next = section_of(text);
      if (section == Section::kAccountList && next == Section::kAccount) continue;
      if (section == Section::kAccountList && lowered(trim(text)) == "!clear:autoswitch") {
        section = Section::kEntries;
        continue;
      }
      section = next;
      if (section == Section::kOther) {
        return stop("\"" + text + "\" holds no entries of a bank or card account");
      }
      continue;
    }
    if (section == Section::kAccountList) continue;
    if (section == Section::kAccount) {
      if (text[0] == 'N') account = std::string(trim(text.substr(1)));
      if (text[0] == '^') section = Section::kEntries;
      continue;
    }
    if (!record.any) record.line = line;
    record.any = true;
    const std::string value(trim(text.substr(1)));
    switch (text[0]) {
      case 'D':
        record.date = value;
        break;
      case 'T':
      case 'U':
        record.amount = value;
        break;
      case 'P':
        record.payee = value;
        break;
      case 'M':
        record.memo = value;
        break;
      case 'N':
        record.number = value;
        break;
      case 'L':
        record.category = value;
        break;
      case 'S':
        record.splits.push_back({value, "", ""});
        break;
      case 'E':
        if (!record.splits.empty()) record.splits.back().memo = value;
        break;
      case '$':
        if (!record.splits.empty()) record.splits.back().amount = value;
        break;
      case '^': {
        // The entries of one account make a statement: those of two would be merged under one
        // type.
        if (!first_account) first_account = account;
        if (account != *first_account) {
          line = record.line;
          const auto named = [](const std::string& a) {
            return a.empty() ? "(unnamed)" : "\"" + a + "\"";
          };
          return stop("the file holds the entries of more than one account (" +
                      named(*first_account) + " and " + named(account) +
                      "): a statement is of one account; export each to a file of its own");
        }
        Entry e;
        e.where = "line " + std::to_string(record.line);
        e.day = options.dialect.date_format.empty()
                    ? parse_qif_date(record.date, window)
                    : parse_date_as(record.date, options.dialect.date_format, window);
        if (!e.day) {
          const bool dotted =
              options.dialect.date_format.empty() && record.date.find('.') != std::string::npos;
          e.refused.add("date \"" + record.date + "\" is no date" +
                        (dotted ? " (a date with dots is day.month.year)" : "") +
                        (options.dialect.date_format.empty()
                             ? std::string()
                             : " of the form " + options.dialect.date_format));
        }
        e.date_text = record.date;
        e.cents = parse_amount(record.amount, options.dialect.decimal_comma);
        if (!e.cents) {
          e.refused.add("amount \"" + record.amount + "\" is no amount of the form " +
                        amount_example(options.dialect.decimal_comma));
        } else {
          // Money out of the account is an expense.
          e.cents = options.dialect.negate ? *e.cents : -*e.cents;
        }
        e.payee = record.payee.empty() ? record.memo : record.payee;
        e.fields = {{"date", record.date},    {"code", record.number},
                    {"description", e.payee}, {"payee", record.payee},
                    {"memo", record.memo},    {"category", record.category},
                    {"amount", record.amount}};
        if (std::optional<int64_t> n = parse_whole(record.number); n && *n <= 99999) {
          e.reference = *n;
        }
        const std::string contents = record.date + "\x1f" + record.amount + "\x1f" + record.payee +
                                     "\x1f" + record.memo + "\x1f" + record.number;
        e.id = "qif:" + account + ":" + std::to_string(++seen[contents]) + ":" + contents;
        std::vector<Entry> entries = record.splits.empty() ? std::vector<Entry>{std::move(e)}
                                                           : split_entries(e, record, options);
        record = QifRecord();
        for (Entry& each : entries) {
          if (!sink(each)) return false;
        }
        break;
      }
      default:
        break;  // address, category, cleared mark, splits: nothing the books keep
    }
  }
  if (record.any) return stop("the last entry is not ended by a line \"^\"");
  if (in.bad()) return stop("the file cannot be read on");
  return true;
}

}  // namespace tool
