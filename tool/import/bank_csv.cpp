// Reading the transactions of a CSV file by its header.
#include "tool/import/internal/bank_csv.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "data/date_window.h"
#include "tool/common/values.h"
#include "tool/import/bank_values.h"

namespace tool {
namespace {

// Whether a date is written as mm/dd/yy, mm/dd/yyyy or yyyy-mm-dd (digits of those counts and
// those marks), whatever its numbers: one that is and reads as no date names no day.
bool date_shaped(std::string_view t) {
  std::vector<size_t> runs(1, 0);
  char mark = 0;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      ++runs.back();
    } else if ((c == '/' || c == '-') && (mark == 0 || c == mark) && runs.back() > 0) {
      mark = c;
      runs.push_back(0);
    } else {
      return false;
    }
  }
  if (runs.size() != 3) return false;
  if (mark == '-') return runs[0] == 4 && runs[1] == 2 && runs[2] == 2;
  return runs[0] <= 2 && runs[1] <= 2 && (runs[2] == 2 || runs[2] == 4);
}

std::string joined(const std::vector<std::string>& fields, char delimiter) {
  std::string all;
  for (const std::string& f : fields) all += (all.empty() ? "" : std::string(1, delimiter)) + f;
  return all;
}

bool all_digits_signed(std::string_view s) {
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// What a file that is not in its encoding is told, naming the field and the first bad byte.
std::string not_text_message(const TextDecoder& decoder, const std::string& encoding,
                             const std::string& what, std::string_view bytes) {
  std::string byte;
  for (size_t i = 0; i < bytes.size() && byte.empty(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x80 || c == 0) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", c);
      byte = hex;
    }
  }
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    // A byte-order mark of UTF-16: none of the one-byte encodings reads it.
    return "the file is UTF-16 text (it begins with the bytes " +
           std::string(bytes[0] == '\xFF' ? "0xFF 0xFE" : "0xFE 0xFF") +
           "), which is not read: save it as UTF-8";
  }
  if (decoder.is_utf8()) {
    return "the file is not UTF-8 text (the " + what + " holds the byte " + byte +
           "): name its encoding with --encoding latin1 or --encoding cp437";
  }
  return "the " + what + " is no text in the encoding " + encoding;
}

}  // namespace

std::string delimiter_hint(const std::vector<std::string>& header, char delimiter) {
  const std::string all = joined(header, delimiter);
  struct {
    char c;
    const char* holds;
    const char* option;
  } const kOthers[] = {
      {';', "semicolons", "--delimiter ';'"},
      {'\t', "tabs", "--delimiter tab"},
      {',', "commas", "--delimiter ','"},
  };
  for (const auto& o : kOthers) {
    if (o.c != delimiter && all.find(o.c) != std::string::npos) {
      return std::string("the header holds ") + o.holds + ": try " + o.option;
    }
  }
  return "";
}

TransactionCsv::TransactionCsv(std::FILE* file, const std::string& name,
                               const ImportOptions& options, bool statement)
    : file_(file),
      name_(name),
      options_(options),
      statement_(statement),
      reader_(file, options.dialect.delimiter),
      decoder_(options.dialect.encoding, options.dialect.translit, &decoder_error_) {}

std::string TransactionCsv::map_columns(const std::vector<std::string>& header) {
  std::vector<std::string> names;
  for (const std::string& h : header) {
    std::string text;
    if (!decoder_.to_utf8(h, &text)) {
      return not_text_message(decoder_, options_.dialect.encoding, "header", h);
    }
    names.push_back(lowered(trim(text)));
  }
  header_names_ = names;
  int* slots[] = {&columns_.date,   &columns_.type,        &columns_.account, &columns_.reference,
                  &columns_.amount, &columns_.description, &columns_.id};
  // The names --columns gives come first: a column one of them names is no other field's,
  // even when its name is that field's own ("--columns description=type").
  std::vector<std::string> wanted(std::size(kTransactionFields));
  std::vector<bool> named(std::size(kTransactionFields), false);
  std::vector<bool> taken(names.size(), false);
  for (size_t f = 0; f < std::size(kTransactionFields); ++f) {
    wanted[f] = kTransactionFields[f];
    for (const auto& [field, name] : options_.columns) {
      if (field == kTransactionFields[f]) {
        wanted[f] = lowered(trim(name));
        named[f] = true;
      }
    }
  }
  // Which fields are read from no column at all: one --columns names empty ("type="), the
  // type and the account when an option gives every row its code, and in a statement the
  // type, the account and the reference unless --columns names their columns (a bank's
  // "Type" or "Reference" column holds its own codes, never ours).
  const auto unread = [&](size_t f) {
    if (named[f]) return wanted[f].empty();
    if (f == 1 && options_.type != kNone) return true;
    if (f == 2 && options_.account != kNone) return true;
    return statement_ && (f == 1 || f == 2 || f == 3);
  };
  for (const bool explicit_names : {true, false}) {
    for (size_t f = 0; f < std::size(kTransactionFields); ++f) {
      if (named[f] != explicit_names || unread(f)) continue;
      for (size_t i = 0; i < names.size() && *slots[f] < 0; ++i) {
        if (names[i] == wanted[f] && !taken[i]) {
          *slots[f] = static_cast<int>(i);
          taken[i] = true;
        }
      }
    }
  }
  // A column --columns names must be there, even for a field the file may leave out: a name
  // mistyped would otherwise lose that field of every row without a word.
  std::string missing;
  for (size_t f = 1; f <= 2; ++f) {
    const bool needed = f == 1 ? needs_type_column(options_) : needs_account_column(options_);
    if (needed && named[f] && wanted[f].empty()) {
      return std::string("--columns ") + kTransactionFields[f] + "= reads the " +
             kTransactionFields[f] + " from no column: --" + kTransactionFields[f] +
             " N gives it to every row";
    }
  }
  for (size_t f = 0; f < std::size(kTransactionFields); ++f) {
    const bool needed = f == 0 || f == 4 || (f == 1 && needs_type_column(options_)) ||
                        (f == 2 && needs_account_column(options_)) ||
                        (named[f] && !wanted[f].empty());
    if (needed && *slots[f] < 0) {
      missing += (missing.empty() ? "" : ", ") + std::string(kTransactionFields[f]) +
                 (named[f] ? " (\"" + wanted[f] + "\")" : "");
    }
  }
  if (missing.empty()) return "";
  std::string message = "the header has no column for the " + missing;
  if (const std::string hint = delimiter_hint(header, options_.dialect.delimiter); !hint.empty()) {
    return message + "; " + hint;
  }
  if (statement_) {
    return message +
           " (a statement's columns are date, amount, description and id, the id left out when "
           "the bank gives none; --columns names others)";
  }
  return message +
         " (the columns are date,type,account,reference,amount,description; --columns names "
         "others, --type and --account give the type and the account of every row)";
}

bool TransactionCsv::start(Io io) {
  if (!decoder_.ready()) {
    std::fprintf(io.err, "expense-tool: %s\n", decoder_error_.c_str());
    return false;
  }
  std::vector<std::string> header;
  if (!reader_.next(&header)) {
    std::fprintf(io.err, "expense-tool: %s: empty; the first line must be the header %s\n",
                 name_.c_str(),
                 statement_ ? "naming the columns of the date, the amount and the description"
                            : "date,type,account,reference,amount,description");
    return false;
  }
  width_ = header.size();
  if (const std::string wrong = map_columns(header); !wrong.empty()) {
    std::fprintf(io.err, "expense-tool: %s: line %lld: %s\n", name_.c_str(),
                 static_cast<long long>(reader_.line()), wrong.c_str());
    return false;
  }
  return true;
}

bool TransactionCsv::field(const std::vector<std::string>& row, int column, const char* what,
                           Entry* e, std::string* text, std::string* not_text) {
  text->clear();
  if (column < 0) return false;
  const std::string& raw = row[static_cast<size_t>(column)];
  // One pass over the bytes (find_first_of looks each byte up in the set, a call a byte).
  const bool breaks =
      std::any_of(raw.begin(), raw.end(), [](char c) { return c == '\r' || c == '\n'; });
  if (breaks && statement_ && std::string_view(what) == "description") {
    // A bank's payee over several lines is its lines joined with a blank, each without the
    // blanks around it, as hledger's rules read it.
    std::string joined;
    std::string line;
    std::istringstream lines(raw);
    while (std::getline(lines, line)) {
      const std::string_view part = trim(line);
      if (!part.empty()) joined += (joined.empty() ? "" : " ") + std::string(part);
    }
    if (!decoder_.to_utf8(joined, text)) {
      *not_text = not_text_message(decoder_, options_.dialect.encoding, what, joined);
      return false;
    }
    return true;
  }
  if (breaks) {
    e->refused.add(std::string("the ") + what + " holds a line break (a quoted field over lines " +
                   std::to_string(reader_.line()) + " ... " + std::to_string(reader_.last_line()) +
                   ")");
    return false;
  }
  if (!decoder_.to_utf8(raw, text)) {
    *not_text = not_text_message(decoder_, options_.dialect.encoding, what, raw);
    return false;
  }
  return true;
}

void TransactionCsv::read_date(const std::string& text, Entry* e) {
  const std::string_view t = trim(text);
  e->date_text = std::string(t);
  if (options_.as_stored && (t.empty() || all_digits_signed(t))) {
    // As stored: no date (0), or a day number outside the calendar, as export writes them.
    e->day = t.empty() ? 0 : parse_signed_whole(t);
    if (!e->day) e->refused.add("date \"" + text + "\" does not fit in 7 digits");
    return;
  }
  const std::string& format = options_.dialect.date_format;
  const int window = data::date_window().two_digit_years();
  e->day = format.empty() ? parse_date(text, window) : parse_date_as(text, format, window);
  if (!e->day && format.empty() && date_shaped(t)) {
    e->refused.add("date \"" + text + "\" is no day of the calendar");
  } else if (!e->day) {
    e->refused.add("date \"" + text + "\" is no date of the form " +
                   (format.empty() ? std::string("mm/dd/yy or yyyy-mm-dd") : format));
  }
}

std::optional<int64_t> TransactionCsv::read_whole(const std::string& text, const char* what,
                                                  Entry* e) {
  std::optional<int64_t> v = options_.as_stored ? parse_signed_whole(text) : parse_whole(text);
  if (!v) e->refused.add(std::string(what) + " \"" + text + "\" is not a whole number");
  return v;
}

std::optional<int64_t> TransactionCsv::read_code(const std::string& text, const char* what,
                                                 std::string* refused) {
  std::optional<int64_t> v = options_.as_stored ? parse_signed_whole(text) : parse_whole(text);
  if (!v) *refused = std::string(what) + " \"" + text + "\" is not a whole number";
  return v;
}

void TransactionCsv::make_id(const std::vector<std::string>& row, Entry* e) {
  if (!statement_ || !e->id.empty()) return;
  // No id from the bank: the row's whole text, and how often it came before in this file (two
  // equal purchases on one day stay two).
  const std::string text = joined(row, '\x1f');
  const int n = ++seen_rows_[text];
  e->id = "csv:" + std::to_string(n) + ":" + text;
}

bool TransactionCsv::read_row(const std::vector<std::string>& row, Entry* e,
                              std::string* not_text) {
  if (reader_.unterminated()) {
    e->refused.add("a quoted field is not closed before the end of the file");
    return true;
  }
  if (row.size() != width_) {
    e->refused.add(std::to_string(row.size()) + " fields, " + std::to_string(width_) + " expected");
    return true;
  }
  std::string text;
  if (field(row, columns_.date, "date", e, &text, not_text)) read_date(text, e);
  if (!not_text->empty()) return false;
  // The type and the account are refused only when they are needed (the import knows).
  if (field(row, columns_.type, "type", e, &text, not_text)) {
    e->type = read_code(text, "type", &e->type_refused);
  }
  if (!not_text->empty()) return false;
  if (field(row, columns_.account, "account", e, &text, not_text)) {
    e->account = read_code(text, "account", &e->account_refused);
  }
  if (!not_text->empty()) return false;
  if (field(row, columns_.reference, "reference", e, &text, not_text) && !trim(text).empty()) {
    e->reference = read_whole(text, "reference", e);
  }
  if (!not_text->empty()) return false;
  if (field(row, columns_.amount, "amount", e, &text, not_text)) {
    e->cents = parse_amount(text, options_.dialect.decimal_comma);
    if (!e->cents) {
      e->refused.add("amount \"" + text + "\" is no amount of the form " +
                     amount_example(options_.dialect.decimal_comma));
    } else if (statement_ != options_.dialect.negate) {
      // A statement signs money out of the account with a minus, as OFX and QIF do: that is an
      // expense. --negate is for a file that signs the other way (and, in the books' own
      // form, for one that signs money out with a minus).
      e->cents = -*e->cents;
    }
  }
  if (!not_text->empty()) return false;
  if (field(row, columns_.description, "description", e, &text, not_text)) e->payee = text;
  if (!not_text->empty()) return false;
  if (field(row, columns_.id, "id", e, &text, not_text)) e->id = std::string(trim(text));
  if (!not_text->empty()) return false;
  make_id(row, e);
  // A statement's rules may test any column by its name.
  if (statement_) {
    for (size_t i = 0; i < row.size() && i < header_names_.size(); ++i) {
      std::string value;
      if (decoder_.to_utf8(row[i], &value)) e->fields.emplace_back(header_names_[i], value);
    }
  }
  return true;
}

bool TransactionCsv::read(const EntrySink& sink) {
  std::vector<std::string> row;
  while (reader_.next(&row)) {
    Entry e;
    e.where = "line " + std::to_string(reader_.line());
    e.progress = reader_.bytes_read();
    if (!read_row(row, &e, &e.stop)) {
      sink(e);
      return false;
    }
    if (!sink(e)) return false;
  }
  if (std::ferror(file_)) {
    Entry e;
    e.where = "line " + std::to_string(reader_.last_line());
    e.stop = "the file cannot be read on";
    sink(e);
    return false;
  }
  return true;
}

}  // namespace tool
