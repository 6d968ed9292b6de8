// Fuzz target of the CSV reader (tool/common/csv.h): any bytes are read to their end without a
// fault, the line numbers only grow and stay within the file, and every record read writes out and
// reads back as the same fields (the writer and the reader agree on every byte string); the
// first bytes of the file are read as any others, but for a whole byte order mark.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_driver.h"
#include "tool/common/csv.h"

namespace {

std::vector<std::vector<std::string>> read_all(const std::string& bytes, bool* unterminated,
                                               int64_t* last_line) {
  std::vector<std::vector<std::string>> records;
  if (bytes.empty()) return records;
  std::string copy = bytes;
  std::FILE* file = ::fmemopen(copy.data(), copy.size(), "rb");
  tool::CsvReader reader(file);
  std::vector<std::string> fields;
  int64_t line = 0;
  *unterminated = false;
  while (reader.next(&fields)) {
    fuzz::fuzz_check(reader.line() > line, "the line numbers grow", bytes);
    line = reader.line();
    *unterminated = reader.unterminated();
    records.push_back(fields);
    fuzz::fuzz_check(records.size() <= bytes.size(), "no more records than bytes", bytes);
  }
  fuzz::fuzz_check(reader.bytes_read() <= static_cast<int64_t>(bytes.size()),
                   "no byte is read twice", bytes);
  std::fclose(file);
  *last_line = line;
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  bool unterminated = false;
  int64_t last_line = 0;
  const auto records = read_all(bytes, &unterminated, &last_line);
  int64_t lines = 1;
  for (char c : bytes) lines += c == '\n' ? 1 : 0;
  fuzz::fuzz_check(last_line <= lines, "a record starts on a line of the file", bytes);
  // Only a whole byte order mark at the start is passed over: after it (or, without it, after
  // nothing) the bytes read as they read after an empty line, where no mark is taken.
  const std::string mark = "\xEF\xBB\xBF";
  const std::string rest = bytes.rfind(mark, 0) == 0 ? bytes.substr(mark.size()) : bytes;
  bool shifted_unterminated = false;
  int64_t shifted_line = 0;
  fuzz::fuzz_check(read_all("\n" + rest, &shifted_unterminated, &shifted_line) == records &&
                       shifted_unterminated == unterminated,
                   "the start is read by the rules of every other byte", bytes);
  // Written out again (after an empty line, so that no byte order mark is taken from the data),
  // the records read back the same; a record of one empty field is an empty line, passed over.
  std::string written = "\n";
  std::vector<std::vector<std::string>> expected;
  for (const auto& record : records) {
    if (record.size() == 1 && record[0].empty()) continue;
    std::vector<std::string_view> views(record.begin(), record.end());
    tool::append_csv_record(views, &written);
    expected.push_back(record);
  }
  bool again_unterminated = false;
  int64_t again_line = 0;
  fuzz::fuzz_check(read_all(written, &again_unterminated, &again_line) == expected,
                   "what is written reads back the same", bytes);
  fuzz::fuzz_check(!again_unterminated, "what is written closes its quotes", bytes);
  return 0;
}

namespace fuzz {

Target target() {
  return {
      "csv_fuzz",
      {"date,type,account,reference,amount,description\n"
       "01/05/91,1,100,17,12.38,Office Depot\n1991-01-06,2,200,18,1234.50,\"Flight, \"\"LH\"\"\"\n",
       "\xEF\xBB\xBFnumber,description\r\n100,Office\r\n200,\" Travel \"\r\n",
       "code,description\n1,\"two\nlines\"\n\n2,\"unterminated\n", "\xEF,x\n\xEF\xBB\"\n"},
      {",", "\"", "\"\"", "\n", "\r\n", "\r", " ", "\xEF\xBB\xBF", "\xC3\xA9", std::string(1, '\0'),
       "12.38", "1991-01-05"}};
}

}  // namespace fuzz
