// Comma-separated files as the data tool reads and writes them: one record a line, fields
// separated by commas; a field that holds a comma, a quote, a line break or blanks at either
// end is written in double quotes, a quote inside doubled. Reading accepts LF and CR LF line
// ends, quoted fields over several lines and a UTF-8 byte order mark (EF BB BF) at the very
// start, which is passed over; any other first bytes, an EF among them, are read by the same rules
// as every other byte. It takes another separator for the files banks write (a semicolon, a tab).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

class CsvReader {
 public:
  // Reads from an open file (not closed by the reader), fields separated by `delimiter`.
  explicit CsvReader(std::FILE* file, char delimiter = ',');

  // Reads the next record into fields; false at the end of the file. A line holding nothing
  // is passed over. line() is then the line the record starts on (1-based).
  bool next(std::vector<std::string>* fields);
  int64_t line() const { return record_line_; }
  // The line the last record ends on: beyond line() when a quoted field held a line break.
  int64_t last_line() const { return line_ - (ended_by_line_break_ ? 1 : 0); }
  // True when the last record ended inside an open quote (the file ended first).
  bool unterminated() const { return unterminated_; }
  // Bytes consumed so far (for progress).
  int64_t bytes_read() const { return bytes_read_; }

 private:
  int get();
  // Passes over a byte order mark at the start of the file, and nothing else.
  void pass_byte_order_mark();
  std::FILE* file_;
  char delimiter_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  int64_t line_ = 1;
  int64_t record_line_ = 0;
  int64_t bytes_read_ = 0;
  bool unterminated_ = false;
  bool ended_by_line_break_ = false;
  bool started_ = false;
};

// Appends one field, quoted where needed (no separator, no line end).
void append_csv_field(std::string_view field, std::string* out);

// Appends one record, fields quoted where needed, ended by LF.
void append_csv_record(const std::vector<std::string_view>& fields, std::string* out);

}  // namespace tool
