// Reading OFX statements through libofx. libofx hands each transaction to a callback with its
// posting time as a time_t; the date a statement shows is the one written in it, though, so the
// dates are taken from the DTPOSTED elements of the file itself (in the order libofx hands the
// transactions over), and only when those cannot be paired with the transactions from the time
// in GMT, the zone OFX assumes.
#include <libofx/libofx.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "model/calendar.h"
#include "tool/common/values.h"
#include "tool/import/internal/statement_readers.h"

namespace tool {
namespace {

struct OfxTransaction {
  std::string account;
  std::string fitid;
  bool has_date = false;
  time_t posted = 0;
  bool has_amount = false;
  double amount = 0;
  std::string name;
  std::string memo;
  std::string check_number;
};

int on_transaction(const struct OfxTransactionData data, void* read) {
  OfxTransaction t;
  if (data.account_id_valid) t.account = data.account_id;
  if (data.fi_id_valid) t.fitid = data.fi_id;
  t.has_date = data.date_posted_valid != 0;
  t.posted = data.date_posted;
  t.has_amount = data.amount_valid != 0;
  t.amount = data.amount;
  if (data.name_valid) t.name = data.name;
  if (data.memo_valid) t.memo = data.memo;
  if (data.check_number_valid) t.check_number = data.check_number;
  static_cast<std::vector<OfxTransaction>*>(read)->push_back(std::move(t));
  return 0;
}

// The bytes of the file ("" when it cannot be read: libofx then says so).
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The dates of the elements of that name (upper case) in the file's text, in their order
// (yyyymmdd as written; 0 for one that begins with no date).
std::vector<int64_t> element_dates(std::string text, const std::string& name) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::vector<int64_t> days;
  const std::string tag = "<" + name + ">";
  for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
    size_t p = at + tag.size();
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    int64_t day = 0;
    if (p + 8 <= text.size()) {
      const std::string d = text.substr(p, 8);
      bool digits = true;
      for (char c : d) digits = digits && c >= '0' && c <= '9';
      if (digits) {
        day = model::day_number(std::stoi(d.substr(0, 4)), std::stoi(d.substr(4, 2)),
                                std::stoi(d.substr(6, 2)));
      }
    }
    days.push_back(day);
  }
  return days;
}

int64_t gmt_day(time_t t) {
  struct tm d {};
  if (::gmtime_r(&t, &d) == nullptr) return 0;
  return model::day_number(d.tm_year + 1900, d.tm_mon + 1, d.tm_mday);
}

std::string text_of(const std::string& s, const TextDecoder& latin1) {
  // libofx gives UTF-8 when it knows the statement's character set; else the bytes as sent.
  if (valid_utf8(s)) return s;
  std::string utf8;
  return latin1.to_utf8(s, &utf8) ? utf8 : std::string();
}

// The number of lines before the statement's body as libofx numbers its lines: an OFX 1 file
// is read from its <OFX> line on, its header left out; an OFX 2 file (XML) whole.
int64_t lines_before_body(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  int64_t n = 0;
  while (std::getline(in, line)) {
    std::string upper = line;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (n == 0 && upper.find("<?XML") != std::string::npos) return 0;
    if (upper.find("<OFX>") != std::string::npos) return n;
    ++n;
  }
  return 0;
}

// The first error libofx wrote, as "line 15, column 30: start tag for ..." in the lines of the
// file itself; "" for none. Its parser's errors ("FILE:LINE:COLUMN:E: TEXT") name the place
// best; its own ("LibOFX ERROR: TEXT" then "(Above message occurred on Line L, Column C)")
// otherwise.
std::string first_error(const std::string& messages, int64_t offset, const PreparedOfx& prepared) {
  std::istringstream lines(messages);
  std::string own;
  std::string pending;
  for (std::string line; std::getline(lines, line);) {
    if (const size_t e = line.find(":E: "); e != std::string::npos) {
      // FILE:LINE:COLUMN:E: the text.
      const size_t column_at = line.rfind(':', e - 1);
      const size_t line_at = column_at == std::string::npos || column_at == 0
                                 ? std::string::npos
                                 : line.rfind(':', column_at - 1);
      if (line_at != std::string::npos) {
        const std::optional<int64_t> l =
            parse_whole(line.substr(line_at + 1, column_at - line_at - 1));
        const std::optional<int64_t> c = parse_whole(line.substr(column_at + 1, e - column_at - 1));
        if (l && c) {
          // The column of the file itself, where the text libofx read was prepared.
          const int64_t column = original_column(prepared, *l + offset, *c);
          return "line " + std::to_string(*l + offset) + ", column " + std::to_string(column) +
                 ": " + line.substr(e + 4);
        }
      }
    }
    const std::string kError = "LibOFX ERROR: ";
    if (line.rfind(kError, 0) == 0 && line.find("OpenSP parser") == std::string::npos) {
      pending = line.substr(kError.size());
      continue;
    }
    const std::string kPlace = "(Above message occurred on Line ";
    if (!pending.empty() && own.empty() && line.rfind(kPlace, 0) == 0) {
      const size_t comma = line.find(',', kPlace.size());
      const std::optional<int64_t> l =
          parse_whole(line.substr(kPlace.size(), comma - kPlace.size()));
      own = (l ? "line " + std::to_string(*l + offset) + ": " : std::string()) + pending;
      pending.clear();
    }
  }
  return own;
}

// libofx's messages go to the process's standard error: they are kept in a file of no name
// while it runs, and read back.
class ErrorCapture {
 public:
  ErrorCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = file_ == nullptr ? -1 : ::dup(STDERR_FILENO);
    if (saved_ >= 0) ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~ErrorCapture() {
    restore();
    if (file_ != nullptr) std::fclose(file_);
  }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;
  // What was written since, the standard error given back.
  std::string text() {
    restore();
    std::string all;
    if (file_ == nullptr) return all;
    std::rewind(file_);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0 && all.size() < 65536;) {
      all.append(buffer, n);
    }
    return all;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

// The libofx run over the file: the transactions in the order it read them. False when it
// could not read the file as OFX, with libofx's first error and where in *why (or "").
bool run_libofx(const std::string& path, const PreparedOfx& prepared,
                std::vector<OfxTransaction>* transactions, std::string* why) {
  // libofx writes its own messages to standard error: only its errors are asked for, and kept.
  ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg = 0;
  ofx_DEBUG4_msg = ofx_DEBUG5_msg = ofx_STATUS_msg = ofx_INFO_msg = 0;
  ofx_WARNING_msg = 0;
  ofx_ERROR_msg = 1;
  LibofxContextPtr context = libofx_get_new_context();
  ofx_set_transaction_cb(context, on_transaction, transactions);
  ErrorCapture capture;
  const int status = libofx_proc_file(context, path.c_str(), OFX);
  libofx_free_context(context);
  const std::string messages = capture.text();
  if (status == 0) return true;
  *why = first_error(messages, lines_before_body(path), prepared);
  return false;
}

// A prepared text for libofx in a temporary file of its own, removed with the object.
class PreparedFile {
 public:
  explicit PreparedFile(const std::string& text) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/expense-ofx-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return;
    path_ = pattern;
    bool written = true;
    for (size_t at = 0; written && at < text.size();) {
      const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
      written = n > 0;
      at += written ? static_cast<size_t>(n) : 0;
    }
    ::close(fd);
    if (!written) {
      ::unlink(path_.c_str());
      path_.clear();
    }
  }
  ~PreparedFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  PreparedFile(const PreparedFile&) = delete;
  PreparedFile& operator=(const PreparedFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Hands on the entry that stops the reading: the file is no statement libofx can read, and why
// (`why` begins with its punctuation, ": ..." or " (libofx: ...)").
bool cannot_read(const EntrySink& sink, const std::string& why) {
  Entry e;
  e.stop = "the file cannot be read as an OFX statement" + why;
  sink(e);
  return false;
}

}  // namespace

bool read_ofx(const std::string& path, const ImportOptions& options, const EntrySink& sink) {
  // libofx reads the file as prepared for it (ofx_prepare.cpp), from a copy when that differs.
  const PreparedOfx prepared = prepare_ofx(file_bytes(path));
  if (!prepared.refusal.empty()) return cannot_read(sink, ": " + prepared.refusal);
  std::optional<PreparedFile> copy;
  if (prepared.changed) {
    copy.emplace(prepared.text);
    if (copy->path().empty()) return cannot_read(sink, ": no temporary file can be written");
  }
  std::vector<OfxTransaction> transactions;
  std::string why;
  if (!run_libofx(copy ? copy->path() : path, prepared, &transactions, &why)) {
    return cannot_read(sink, why.empty() ? std::string() : " (libofx: " + why + ")");
  }
  const std::vector<int64_t> days = element_dates(prepared.text, "DTPOSTED");
  // The period of a file of one statement, as its list of transactions gives it.
  std::optional<std::pair<int64_t, int64_t>> period;
  const std::vector<int64_t> starts = element_dates(prepared.text, "DTSTART");
  const std::vector<int64_t> ends = element_dates(prepared.text, "DTEND");
  if (starts.size() == 1 && ends.size() == 1 && starts[0] != 0 && ends[0] != 0 &&
      starts[0] <= ends[0]) {
    period.emplace(starts[0], ends[0]);
  }
  const bool paired = days.size() == transactions.size();
  const TextDecoder latin1("latin1", false, &why);
  std::map<std::string, int> seen;  // entries without a FITID, for their ids
  for (size_t i = 0; i < transactions.size(); ++i) {
    const OfxTransaction& t = transactions[i];
    Entry e;
    e.period = period;
    e.where = "entry " + std::to_string(i + 1) + (t.fitid.empty() ? "" : " (id " + t.fitid + ")");
    if (!t.has_date) {
      e.refused.add("the entry has no date");
    } else {
      const int64_t day = paired && days[i] != 0 ? days[i] : gmt_day(t.posted);
      if (day == 0) e.refused.add("the entry's date names no day of 1801 ... 2099");
      e.day = day;
    }
    if (!t.has_amount || !std::isfinite(t.amount) || std::fabs(t.amount) > 1e13) {
      e.refused.add("the entry has no amount");
    } else {
      // Money out of the account is an expense.
      e.cents = -std::llround(t.amount * 100.0);
      if (options.dialect.negate) e.cents = -*e.cents;
    }
    e.payee = std::string(trim(text_of(t.name.empty() ? t.memo : t.name, latin1)));
    e.fields = {{"date", iso_date(e.day.value_or(0))},
                {"code", t.check_number},
                {"description", e.payee},
                {"payee", std::string(trim(text_of(t.name, latin1)))},
                {"memo", std::string(trim(text_of(t.memo, latin1)))},
                {"amount", format_cents(e.cents ? -*e.cents : 0)},
                {"id", t.fitid}};
    if (std::optional<int64_t> n = parse_whole(t.check_number); n && *n <= 99999) {
      e.reference = *n;
    }
    if (!t.fitid.empty()) {
      e.id = "ofx:" + t.account + ":" + t.fitid;
    } else {
      const std::string text = iso_date(e.day.value_or(0)) + "\x1f" +
                               std::to_string(e.cents.value_or(0)) + "\x1f" + t.name + "\x1f" +
                               t.memo + "\x1f" + t.check_number;
      e.id = "ofx:" + t.account + ":" + std::to_string(++seen[text]) + ":" + text;
    }
    if (!sink(e)) return false;
  }
  return true;
}

}  // namespace tool
