// Fixture of the data tool's tests: runs expense-tool's command line in the test's own working
// directory, capturing what it writes, and reads files and data files back for the checks.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/files/keyed_file.h"
#include "tests/support/program_test.h"
#include "tool/cli/cli.h"

namespace tool_test {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class ToolTest : public testing_support::ProgramTest {
 protected:
  // Runs one command line of the tool in the working directory; `input` is its standard input.
  Outcome tool(const std::vector<std::string>& args, std::string input = "") {
    Outcome run;
    std::FILE* in = input.empty() ? stdin : fmemopen(input.data(), input.size(), "rb");
    char* out_data = nullptr;
    char* err_data = nullptr;
    size_t out_size = 0;
    size_t err_size = 0;
    std::FILE* out = open_memstream(&out_data, &out_size);
    std::FILE* err = open_memstream(&err_data, &err_size);
    run.status = tool::run(args, tool::Io{out, err, in});
    if (in != stdin) std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    run.out.assign(out_data, out_size);
    run.err.assign(err_data, err_size);
    std::free(out_data);
    std::free(err_data);
    return run;
  }

  static void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Imports a CSV text into a table; the import must succeed.
  void import(const std::string& table, const std::string& csv, const std::string& dir = ".") {
    write_file(dir + "/" + table + ".csv", csv);
    Outcome r = tool({"import", table, dir + "/" + table + ".csv", "--dir", dir});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  // Every record of a data file with its record number, as hex text: two files hold the same
  // records when their dumps are equal. "" when the file cannot be opened.
  static std::string dump(runtime::KeyedFile& file) {
    runtime::close(file);
    runtime::open_read_only(file);
    if (runtime::errorcode() != 0) return "";
    std::string text;
    runtime::set(file);
    while (!runtime::eof(file)) {
      runtime::next(file);
      char number[32];
      std::snprintf(number, sizeof number, "%lld:", static_cast<long long>(runtime::pointer(file)));
      text += number;
      for (int i = 0; i < file.record_length(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", file.buffer()[i]);
        text += hex;
      }
      text += "\n";
    }
    runtime::close(file);
    return text;
  }
  // The records of the three files without their record numbers, sorted: what a copy made
  // through export and import must hold.
  static std::string contents() {
    std::string all;
    for (runtime::KeyedFile* file : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) {
      std::istringstream lines(dump(*file));
      std::vector<std::string> records;
      for (std::string line; std::getline(lines, line);)
        records.push_back(line.substr(line.find(':')));
      std::sort(records.begin(), records.end());
      for (const std::string& r : records) all += r + "\n";
      all += "|";
    }
    return all;
  }
  // Runs SQL straight on a data file, as damage from outside would change it.
  static void run_sql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
  }

  static std::string dump_books() {
    return dump(ACC::FILE) + "|" + dump(TYP::FILE) + "|" + dump(TRA::FILE);
  }

  // A small set of books: two types, three accounts (one without transactions).
  void small_books() {
    import("types", "code,description\n1,Cash\n2,Credit Card\n");
    import("accounts", "number,description\n100,Office Supplies\n200,Travel\n300,Unused\n");
  }
};

}  // namespace tool_test
