// Fixture of the tests of bank statements and of books from other tools: books for today (the
// date window from 1950) with a few accounts and types, and the transactions of a books
// directory as text, one line each in key order: "2026-12-04 6 100 0 1999 Office Depot" (the
// date, type, account, reference, amount in cents and the description as stored, CP437).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "model/calendar.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {

class ImportTest : public ToolTest {
 protected:
  static std::string transactions(const std::string& dir = ".") {
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    runtime::close(TRA::FILE);
    runtime::open_read_only(TRA::FILE);
    std::string text;
    if (runtime::errorcode() == 0) {
      runtime::set(TRA::TRANS_KEY);
      while (!runtime::eof(TRA::FILE)) {
        runtime::next(TRA::FILE);
        model::CivilDate d;
        model::civil_date(TRA::DATE.scaled(), &d);
        char line[160];
        std::snprintf(line, sizeof line, "%04d-%02d-%02d %lld %lld %lld %lld %s\n", d.year, d.month,
                      d.day, static_cast<long long>(TRA::TYPE.scaled()),
                      static_cast<long long>(TRA::ACCOUNT.scaled()),
                      static_cast<long long>(TRA::REFERENCE.scaled()),
                      static_cast<long long>(TRA::AMOUNT.scaled()), TRA::DESC.trimmed().c_str());
        text += line;
      }
    }
    runtime::close(TRA::FILE);
    std::filesystem::current_path(here);
    return text;
  }

  // Books of today in dir: the window from 1950, types 2 Credit Card and 6 Bank, and the
  // accounts of the journal fixtures (100 Office Supplies ... 900 Sundry).
  void books_of_today(const std::string& dir = ".") {
    std::filesystem::create_directories(dir);
    Outcome r = tool({"config", "date-window", "1950", "--dir", dir});
    ASSERT_EQ(r.status, 0) << r.err;
    import("types", "code,description\n2,Credit Card\n6,Bank\n", dir);
    import("accounts",
           "number,description\n100,Office Supplies\n200,Travel\n300,Meals\n600,Telephone\n"
           "800,Rent\n900,Sundry\n",
           dir);
  }
};

}  // namespace tool_test
