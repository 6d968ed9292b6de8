// Reading a bank's CSV file by rules of hledger's form: the text, the records, the rules'
// decisions and the values they assign, then the order hledger gives the transactions.
#include "tool/import/internal/hledger_csv.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "tool/common/text_decode.h"
#include "tool/common/values.h"
#include "tool/import/internal/pattern.h"
#include "tool/import/internal/rule_values.h"
#include "tool/import/internal/statement_rules.h"

namespace tool {
namespace {

struct CsvRecord {
  std::vector<std::string> fields;
  int64_t line = 0;       // where it begins
  int64_t last_line = 0;  // where it ends
  bool unterminated = false;
};

// Splits the text into records (RFC 4180): a field in double quotes holds separators, line
// breaks and "" (one quote); CR LF ends a line as LF does. Lines with nothing on them are no
// records.
std::vector<CsvRecord> records_of(std::string_view text, char separator) {
  std::vector<CsvRecord> records;
  int64_t line = 1;
  size_t i = 0;
  while (i < text.size()) {
    CsvRecord r;
    r.line = line;
    std::string field;
    bool quoted = false;
    bool at_start = true;  // of a field
    bool ended = false;
    while (i < text.size() && !ended) {
      const char c = text[i];
      if (quoted) {
        if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          i += 2;
        } else if (c == '"') {
          quoted = false;
          ++i;
        } else {
          if (c == '\n') ++line;
          if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
          }
          field += c;
          ++i;
        }
        continue;
      }
      if (c == '"' && at_start) {
        quoted = true;
        at_start = false;
        ++i;
      } else if (c == separator) {
        r.fields.push_back(field);
        field.clear();
        at_start = true;
        ++i;
      } else if (c == '\n' || c == '\r') {
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        ++i;
        ended = true;
      } else {
        field += c;
        at_start = false;
        ++i;
      }
    }
    r.unterminated = quoted;
    r.fields.push_back(field);
    r.last_line = line;
    ++line;
    const bool empty = r.fields.size() == 1 && r.fields[0].empty();
    if (!empty) records.push_back(std::move(r));
  }
  return records;
}

char separator_for(const HledgerRules& rules, const std::string& path) {
  if (rules.separator() != 0) return rules.separator();
  const std::string low = lowered(path);
  auto ends = [&](const char* x) {
    const std::string e(x);
    return low.size() >= e.size() && low.compare(low.size() - e.size(), e.size(), e) == 0;
  };
  if (ends(".ssv")) return ';';
  if (ends(".tsv")) return '\t';
  return ',';
}

const HledgerRules::Assigned* assigned(const HledgerRules::Outcome& o, const char* field) {
  const auto it = o.fields.find(field);
  return it == o.fields.end() ? nullptr : &it->second;
}

bool given(const HledgerRules::Assigned* a) { return a != nullptr && !trim(a->value).empty(); }

// The amount of the record as hledger posts it to account2, in cents; nullopt with the reason
// added to the entry.
std::optional<int64_t> posted_amount(const HledgerRules::Outcome& o, char mark, Entry* e) {
  std::string why;
  auto read = [&](const HledgerRules::Assigned* a, const char* what) -> std::optional<int64_t> {
    const std::optional<int64_t> cents = parse_rule_amount(a->value, mark, &why);
    if (!cents) {
      e->refused.add(std::string(what) + ": " + why + " (rules line " + std::to_string(a->line) +
                     ")");
    }
    return cents;
  };
  // A posting's own amount wins over the amount of both.
  if (const auto* a = assigned(o, "amount2"); given(a)) return read(a, "amount2");
  if (const auto* a = assigned(o, "amount1"); given(a)) {
    const std::optional<int64_t> c = read(a, "amount1");
    return c ? std::optional<int64_t>(-*c) : std::nullopt;
  }
  const auto* in = assigned(o, "amount-in");
  const auto* out = assigned(o, "amount-out");
  const auto* amount = assigned(o, "amount");
  const bool in_given = given(in) && !zero_or_empty_amount(in->value, mark);
  const bool out_given = given(out) && !zero_or_empty_amount(out->value, mark);
  const bool amount_given = given(amount) && !zero_or_empty_amount(amount->value, mark);
  if (in_given + out_given + amount_given > 1) {
    e->refused.add(
        "the rules give more than one amount that is not zero (amount, amount-in, "
        "amount-out)");
    return std::nullopt;
  }
  if (out_given) return read(out, "amount-out");  // money out: the bank -W, account2 +W
  if (in_given) {
    const std::optional<int64_t> c = read(in, "amount-in");
    return c ? std::optional<int64_t>(-*c) : std::nullopt;
  }
  if (given(amount)) {
    const std::optional<int64_t> c = read(amount, "amount");
    return c ? std::optional<int64_t>(-*c) : std::nullopt;
  }
  if (given(in) || given(out)) return 0;
  e->refused.add("the rules give no amount (fields ..., amount, or amount-in and amount-out)");
  return std::nullopt;
}

// The hledger order: newest-first files (said, or told by the first new date being later than
// the last) turned round, then a stable sort by date.
void into_hledger_order(std::vector<Entry>* entries, bool newest_first) {
  std::vector<int64_t> distinct;
  for (const Entry& e : *entries) {
    if (!e.day) return;  // a refused entry: the import refuses the file, in the file's order
    if (std::find(distinct.begin(), distinct.end(), *e.day) == distinct.end()) {
      distinct.push_back(*e.day);
    }
  }
  if (newest_first || (distinct.size() >= 2 && distinct.front() > distinct.back())) {
    std::reverse(entries->begin(), entries->end());
  }
  std::stable_sort(entries->begin(), entries->end(),
                   [](const Entry& a, const Entry& b) { return *a.day < *b.day; });
}

}  // namespace

bool read_hledger_csv(const std::string& path, const std::string& name, const HledgerRules& rules,
                      const ImportOptions& options, const EntrySink& sink, std::string* note) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  auto stop = [&](const std::string& why) {
    Entry e;
    e.stop = why;
    sink(e);
    return false;
  };
  if (in.bad()) return stop("the file cannot be read");
  // The text: in the encoding named, else UTF-8, else Latin-1.
  std::string text;
  std::string why;
  if (options.dialect.encoding_named) {
    const TextDecoder decoder(options.dialect.encoding, false, &why);
    if (!decoder.ready()) return stop(why);
    if (!decoder.to_utf8(bytes, &text)) {
      return stop("the file is no text in the encoding " + options.dialect.encoding);
    }
  } else if (valid_utf8(bytes)) {
    text = bytes;
  } else {
    const TextDecoder latin1("latin1", false, &why);
    latin1.to_utf8(bytes, &text);
    *note = name +
            ": the file is not UTF-8 text: it is read as Latin-1 (ISO-8859-1; --encoding "
            "names another)";
  }
  if (text.rfind("\xef\xbb\xbf", 0) == 0) text.erase(0, 3);

  const std::vector<CsvRecord> records = records_of(text, separator_for(rules, path));
  std::vector<Entry> entries;
  std::vector<Entry> passed;        // the records if blocks pass over
  std::map<std::string, int> seen;  // records of the same text, for their ids
  int64_t skipping = 0;
  const char mark = rules.decimal_mark();
  for (size_t k = static_cast<size_t>(std::max<int64_t>(rules.skip(), 0)); k < records.size();
       ++k) {
    const CsvRecord& r = records[k];
    if (skipping > 0) {
      --skipping;
      continue;
    }
    Entry e;
    e.where = "line " + std::to_string(r.line);
    // The length first: no field longer than a payee can be, and no record longer than a few
    // of them, is given to the patterns.
    size_t length = r.fields.size();
    std::string too_long;
    for (size_t f = 0; f < r.fields.size(); ++f) {
      length += r.fields[f].size();
      if (r.fields[f].size() > kLongestMatched && too_long.empty()) {
        too_long = "field " + std::to_string(f + 1) + " is " + std::to_string(r.fields[f].size()) +
                   " bytes long: no rule is matched against more than " +
                   std::to_string(kLongestMatched);
      }
    }
    if (too_long.empty() && length > 4 * kLongestMatched) {
      too_long = "the record is " + std::to_string(length) +
                 " bytes long: no rule is matched against more than " +
                 std::to_string(4 * kLongestMatched);
    }
    if (!too_long.empty()) {
      e.refused.add(too_long);
      entries.push_back(std::move(e));
      continue;
    }
    HledgerRules::Record record;
    record.values = &r.fields;
    const HledgerRules::Outcome outcome = rules.evaluate(record);
    if (outcome.end || outcome.skip > 0) {
      // Passed over by an if block: the import counts it (and --explain says which).
      // The reading ends here: the record is passed over, and no later one is read.
      RuleDecision d = decision_of(outcome);
      if (d.end) d.why += ", which ends the file";
      d.end = false;
      d.skip = true;
      e.decided = std::move(d);
      passed.push_back(std::move(e));
      if (outcome.end) break;
      skipping = outcome.skip - 1;
      continue;
    }
    e.progress = 0;
    if (r.unterminated) {
      e.refused.add("a quoted field is not closed before the end of the file");
      entries.push_back(std::move(e));
      continue;
    }
    if (r.fields.size() < 2) {
      e.refused.add("a record of one field (\"" + r.fields[0] +
                    "\"): skip it in the rules, as hledger does not read it");
      entries.push_back(std::move(e));
      continue;
    }
    const HledgerRules::Assigned* date = assigned(outcome, "date");
    if (!given(date)) {
      e.refused.add("the rules give no date (fields ..., date, ...)");
    } else {
      e.date_text = std::string(trim(date->value));
      e.day = parse_rule_date(date->value, rules.date_format());
      if (!e.day) {
        e.refused.add(
            "date \"" + e.date_text + "\" is no date of the form " +
            (rules.date_format().empty() ? std::string("yyyy-mm-dd") : rules.date_format()));
      }
    }
    e.cents = posted_amount(outcome, mark, &e);
    if (e.cents && options.dialect.negate) e.cents = -*e.cents;
    RuleDecision decision = decision_of(outcome);
    if (decision.payee) e.payee = *decision.payee;
    e.decided = std::move(decision);
    // The record's text and how often it came before: the same purchase twice stays two.
    std::string whole;
    for (const std::string& f : r.fields) whole += f + "\x1f";
    e.id = "csv:" + std::to_string(++seen[whole]) + ":" + whole;
    entries.push_back(std::move(e));
  }
  into_hledger_order(&entries, rules.newest_first());
  // The records passed over go at their place in the file when the entries keep the file's
  // order (so that --explain lists them in it), else before the entries.
  const auto line_of = [](const Entry& e) {
    return std::strtoll(e.where.c_str() + 5, nullptr, 10);
  };
  const bool file_order =
      std::is_sorted(entries.begin(), entries.end(),
                     [&](const Entry& a, const Entry& b) { return line_of(a) < line_of(b); });
  size_t next = 0;
  for (Entry& e : entries) {
    while (file_order && next < passed.size() && line_of(passed[next]) < line_of(e)) {
      if (!sink(passed[next++])) return false;
    }
    if (!file_order) {
      while (next < passed.size()) {
        if (!sink(passed[next++])) return false;
      }
    }
    if (!sink(e)) return false;
  }
  while (next < passed.size()) {
    if (!sink(passed[next++])) return false;
  }
  return true;
}

}  // namespace tool
