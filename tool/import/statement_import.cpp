// The import of a bank statement: its format told by its contents (or --format), its entries
// read by the reader of that format and imported as transactions of a statement (ids
// remembered, references assigned). The same reading serves a reconcile (with_statement). Standard
// input ("-") is first copied into a temporary file, since libofx reads files by name and the
// format is told from the first bytes.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tool/common/input_file.h"
#include "tool/common/text_decode.h"
#include "tool/import/import.h"
#include "tool/import/internal/bank_csv.h"
#include "tool/import/internal/hledger_csv.h"
#include "tool/import/internal/statement_readers.h"
#include "tool/import/internal/transaction_import.h"

namespace tool {
namespace {

// A copy of standard input in a temporary file, removed when it goes.
class StdinCopy {
 public:
  ~StdinCopy() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // Copies the stream; false with the reason written to err.
  bool make(std::FILE* in, Io io) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                          "/expense-tool-statement-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
      std::fprintf(io.err, "expense-tool: standard input cannot be kept (%s)\n",
                   std::strerror(errno));
      return false;
    }
    path_ = pattern;
    char buffer[1 << 16];
    bool ok = true;
    for (size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
      ok = ::write(fd, buffer, n) == static_cast<ssize_t>(n);
    }
    ok = ok && !std::ferror(in);
    ::close(fd);
    if (!ok) std::fprintf(io.err, "expense-tool: standard input cannot be read\n");
    return ok;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The format of a statement told by its first bytes: OFX names itself in its header (OFX 1) or
// its root element (OFX 2); QIF begins with a '!' line; anything else is taken for CSV.
StatementFormat detect(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  if (head.rfind("\xef\xbb\xbf", 0) == 0) head.erase(0, 3);
  size_t first = 0;
  while (first < head.size() && std::isspace(static_cast<unsigned char>(head[first]))) ++first;
  if (first < head.size() && head[first] == '!') return StatementFormat::kQif;
  std::string upper = head;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.find("OFXHEADER") != std::string::npos || upper.find("<OFX>") != std::string::npos) {
    return StatementFormat::kOfx;
  }
  return StatementFormat::kCsv;
}

// Whether the file is UTF-8 text throughout, read a piece at a time (a character cut between
// two pieces is carried over to the next).
bool utf8_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string piece;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    piece.append(buffer, static_cast<size_t>(in.gcount()));
    // Keep back a last character that may go on in the next piece.
    size_t keep = 0;
    for (size_t back = 1; back <= 3 && back <= piece.size(); ++back) {
      const auto c = static_cast<unsigned char>(piece[piece.size() - back]);
      if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      if (c >= 0xC0) keep = back;        // a lead byte: its character may be cut
      break;
    }
    if (!valid_utf8(std::string_view(piece).substr(0, piece.size() - keep))) return false;
    piece.erase(0, piece.size() - keep);
  }
  return valid_utf8(piece);
}

int use_csv_statement(const std::string& path, const std::string& name,
                      const ImportOptions& options, const StatementRules* rules,
                      const StatementUse& use, Io io) {
  InputFile input;
  if (!input.open(path, io)) return 1;
  const TransactionSource source{name, "row", "rows", true, input.size()};
  if (rules != nullptr && rules->hledger() != nullptr) {
    // The rules say how the file is read: the options that would say it otherwise are named.
    std::string unused;
    const auto add = [&](bool given, const char* option) {
      if (given) unused += std::string(unused.empty() ? "" : ", ") + option;
    };
    add(!options.columns.empty(), "--columns");
    add(options.dialect.delimiter != ',', "--delimiter");
    add(options.dialect.decimal_comma, "--decimal-comma");
    add(!options.dialect.date_format.empty(), "--date-format");
    if (!unused.empty()) {
      std::fprintf(io.err,
                   "expense-tool: note: %s not used: the rules say how the file is read (fields, "
                   "separator, decimal-mark, date-format)\n",
                   unused.c_str());
    }
    std::string note;
    return use(source, [&](const EntrySink& sink) {
      const bool read = read_hledger_csv(path, name, *rules->hledger(), options, sink, &note);
      if (!note.empty()) std::fprintf(io.err, "expense-tool: note: %s\n", note.c_str());
      return read;
    });
  }
  // A bank's file in no encoding named is UTF-8, else Latin-1 (said), as with hledger's rules.
  ImportOptions reading = options;
  if (!options.dialect.encoding_named && !utf8_file(path)) {
    reading.dialect.encoding = "latin1";
    std::fprintf(io.err,
                 "expense-tool: note: %s: the file is not UTF-8 text: it is read as Latin-1 "
                 "(ISO-8859-1; --encoding names another)\n",
                 name.c_str());
  }
  TransactionCsv csv(input.get(), name, reading, /*statement=*/true);
  if (!csv.start(io)) return 1;
  return use(source, [&](const EntrySink& sink) { return csv.read(sink); });
}

}  // namespace

int import_statement(const std::string& path, const ImportOptions& options, Io io) {
  bool ok = false;
  const std::unique_ptr<StatementRules> rules = load_rules(options, io, &ok);
  if (!ok) return 1;
  if (!options.rules_beside.empty()) {
    std::fprintf(io.err, "expense-tool: note: the rules are %s, found beside the statement\n",
                 options.rules_beside.c_str());
  }
  return with_statement(
      path, options, rules.get(),
      [&](const TransactionSource& source, const EntryReader& read) {
        return import_transactions(source, options, rules.get(), read, io);
      },
      io);
}

int with_statement(const std::string& path, const ImportOptions& options,
                   const StatementRules* rules, const StatementUse& use, Io io) {
  StdinCopy copy;
  std::string file = path;
  std::string name = path;
  if (path == "-") {
    if (!copy.make(io.in, io)) return 1;
    file = copy.path();
    name = "standard input";
  } else if (::access(path.c_str(), R_OK) != 0) {
    std::fprintf(io.err, "expense-tool: %s: cannot be read (%s)\n", path.c_str(),
                 std::strerror(errno));
    return 1;
  }
  const StatementFormat format =
      options.format == StatementFormat::kDetect ? detect(file) : options.format;
  if (format == StatementFormat::kCsv) {
    return use_csv_statement(file, name, options, rules, use, io);
  }
  const TransactionSource source{name, "entry", "entries", true, 0};
  if (format == StatementFormat::kOfx) {
    return use(source, [&](const EntrySink& sink) { return read_ofx(file, options, sink); });
  }
  std::string why;
  TextDecoder decoder(options.dialect.encoding, false, &why);
  if (!decoder.ready()) {
    std::fprintf(io.err, "expense-tool: %s\n", why.c_str());
    return 1;
  }
  return use(source, [&](const EntrySink& sink) { return read_qif(file, options, decoder, sink); });
}

}  // namespace tool
