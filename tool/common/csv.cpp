// Reading and writing comma-separated records.
#include "tool/common/csv.h"

namespace tool {
namespace {

// The UTF-8 byte order mark: passed over at the very start of a file, and only there.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

CsvReader::CsvReader(std::FILE* file, char delimiter)
    : file_(file), delimiter_(delimiter), buffer_(1 << 16) {}

int CsvReader::get() {
  if (pos_ == end_) {
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    pos_ = 0;
    if (end_ == 0) return EOF;
  }
  ++bytes_read_;
  return static_cast<unsigned char>(buffer_[pos_++]);
}

void CsvReader::pass_byte_order_mark() {
  while (end_ < kByteOrderMark.size()) {
    const size_t n = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    if (n == 0) break;
    end_ += n;
  }
  if (std::string_view(buffer_.data(), end_).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    pos_ = kByteOrderMark.size();
    bytes_read_ += static_cast<int64_t>(pos_);
  }
}

bool CsvReader::next(std::vector<std::string>* fields) {
  if (!started_) {
    started_ = true;
    pass_byte_order_mark();
  }
  // The strings of the record before are emptied and filled again, their room kept, so that a
  // record costs no allocation of its own.
  size_t count = 0;
  std::string* field = nullptr;
  const auto next_field = [&] {
    if (count < fields->size()) {
      field = &(*fields)[count];
      field->clear();
    } else {
      field = &fields->emplace_back();
    }
    ++count;
  };
  for (;;) {
    count = 0;
    unterminated_ = false;
    ended_by_line_break_ = false;
    int c = get();
    if (c == EOF) {
      fields->clear();
      return false;
    }
    record_line_ = line_;
    next_field();
    bool quoted = false;
    bool any = false;
    for (;; c = get()) {
      if (c == EOF) {
        unterminated_ = quoted;
        break;
      }
      if (quoted) {
        if (c == '"') {
          int n = get();
          if (n == '"') {
            field->push_back('"');
            continue;
          }
          quoted = false;
          c = n;
          if (c == EOF) break;
        } else {
          if (c == '\n') ++line_;
          field->push_back(static_cast<char>(c));
          continue;
        }
      }
      if (c == '"' && field->empty()) {
        quoted = true;
        any = true;
      } else if (c == delimiter_) {
        next_field();
        any = true;
      } else if (c == '\n') {
        ++line_;
        ended_by_line_break_ = true;
        break;
      } else if (c == '\r') {
        // CR LF ends the line; a lone CR is kept as text.
        int n = get();
        if (n == '\n') {
          ++line_;
          ended_by_line_break_ = true;
          break;
        }
        field->push_back('\r');
        if (n == EOF) break;
        c = n;
        if (c == '"' || c == delimiter_ || c == '\n' || c == '\r') {
          // Hand the byte back by running it through the loop once more.
          --pos_;
          --bytes_read_;
          continue;
        }
        field->push_back(static_cast<char>(c));
        any = true;
      } else {
        // The byte and the plain bytes that follow it in the buffer, appended at once.
        field->push_back(static_cast<char>(c));
        size_t run = pos_;
        while (run < end_) {
          const char b = buffer_[run];
          if (b == '"' || b == delimiter_ || b == '\n' || b == '\r') break;
          ++run;
        }
        field->append(buffer_.data() + pos_, run - pos_);
        bytes_read_ += static_cast<int64_t>(run - pos_);
        pos_ = run;
        any = true;
      }
    }
    fields->resize(count);
    if (any) return true;
    if (c == EOF) {
      fields->clear();
      return false;
    }
    // An empty line: read on.
  }
}

void append_csv_field(std::string_view f, std::string* out) {
  bool quote = !f.empty() && (f.front() == ' ' || f.back() == ' ');
  for (char c : f) quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n';
  if (!quote) {
    out->append(f);
    return;
  }
  out->push_back('"');
  for (char c : f) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

void append_csv_record(const std::vector<std::string_view>& fields, std::string* out) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out->push_back(',');
    append_csv_field(fields[i], out);
  }
  out->push_back('\n');
}

}  // namespace tool
