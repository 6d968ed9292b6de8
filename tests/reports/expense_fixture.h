// Fixture of the expense report tests: an in-memory transaction file read through an index of
// its own, the record buffer the report's fields view, the printer doubles, and the expected
// bytes of each section written from the layout (columns and widths) of the printed reports.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "reports/expense_reports.h"
#include "model/calendar.h"
#include "tests/reports/print_doubles.h"

namespace reports_test {

struct Transaction {
  int64_t date = 0;  // day number
  int64_t type = 0;
  int64_t reference = 0;
  int64_t account = 0;
  int64_t cents = 0;
  std::string desc;
};

// A string variable over a string of the test, shown blank padded to its width.
class StringView : public model::Variable {
 public:
  StringView(const std::string* text, int width) : text_(text), width_(width) {}
  bool is_text() const override { return true; }
  std::string text() const override {
    std::string s = text_->substr(0, static_cast<size_t>(width_));
    s.resize(static_cast<size_t>(width_), ' ');
    return s;
  }

 private:
  const std::string* text_;
  int width_;
};

// The file, its index snapshot (taken by build) and the record buffer.
class MemorySource : public reports::ReportSource {
 public:
  MemorySource(reports::Grouping grouping, Transaction* buffer)
      : grouping_(grouping), buffer_(buffer) {}

  void build() override {
    index_ = file;
    auto order = [this](const Transaction& t) {
      return grouping_ == reports::Grouping::kByAccount
                 ? std::make_tuple(t.account, t.date, t.type, t.reference)
                 : std::make_tuple(t.type, t.account, t.date, t.reference);
    };
    std::sort(index_.begin(), index_.end(),
              [&](const Transaction& a, const Transaction& b) { return order(a) < order(b); });
    builds++;
  }
  void start() override { position_ = -1; }
  bool eof() override { return position_ + 1 >= static_cast<int>(index_.size()); }
  void next() override {
    ASSERT_FALSE(eof()) << "read past the end";
    *buffer_ = index_[static_cast<size_t>(++position_)];
  }
  std::string lookup_description(int64_t code) override {
    auto it = descriptions.find(code);
    return it == descriptions.end() ? std::string(20, ' ') : it->second;
  }

  std::vector<Transaction> file;                // in the order added
  std::map<int64_t, std::string> descriptions;  // accounts or types
  int builds = 0;

 private:
  reports::Grouping grouping_;
  Transaction* buffer_;
  std::vector<Transaction> index_;
  int position_ = -1;
};

// A text line of exactly its width; put() places text at a column counted from 1.
struct Line {
  explicit Line(int width) : text(static_cast<size_t>(width), ' ') {}
  Line& put(int column, std::string_view s) {
    EXPECT_LE(column - 1 + static_cast<int>(s.size()), static_cast<int>(text.size()))
        << "the test's layout puts '" << s << "' beyond its line";
    text.replace(static_cast<size_t>(column - 1), s.size(), s);
    return *this;
  }
  std::string text;
};

// The last page's filling and the footer: one CR, fill LF, then LF LF CR CR.
inline std::string footer(int fill) {
  std::string bytes(static_cast<size_t>(fill) + 1, '\n');
  bytes[0] = '\r';
  return bytes + "\n\n\r\r";
}

inline std::string page_text(int page) {
  std::string digits = std::to_string(page);
  return std::string(3 - digits.size(), ' ') + digits;
}

// The detailed report by account, 76 columns.
namespace by_account {

inline std::string header(std::string_view from, std::string_view to, int page) {
  return "\n\n\n\r" +
         Line(61).put(20, "Expense Summary for").put(40, from).put(49, "thru").put(54, to).text +
         "\n\r" + Line(76).put(68, "Page:").put(74, page_text(page)).text + "\n\n\r" +
         Line(17).put(3, "Expense Account").text + "\n\r" +
         Line(76)
             .put(11, "Date")
             .put(20, "Type")
             .put(27, "Ref.")
             .put(36, "Description/Payee")
             .put(71, "Amount")
             .text +
         "\n\r" + Line(76).put(3, std::string(74, '-')).text + "\n\r\r";
}
inline std::string heading(std::string_view account, std::string_view desc) {
  return Line(28).put(3, account).put(9, desc).text + "\n\r\r";
}
inline std::string detail(std::string_view date, std::string_view type, std::string_view ref,
                          std::string_view desc, std::string_view amount) {
  return Line(76).put(9, date).put(21, type).put(27, ref).put(36, desc).put(68, amount).text +
         "\n\r\r";
}
inline std::string total(std::string_view amount) {
  return Line(76).put(68, "---------").text + "\n\r" +
         Line(76).put(27, "Total This Account ----------------> $").put(68, amount).text +
         "\n\n\r\r";
}
inline std::string grand(std::string_view amount) {
  return Line(76).put(68, "---------").text + "\n\r" +
         Line(76).put(28, "TOTAL ALL EXPENSES ---------------> $").put(68, amount).text + "\n\r" +
         Line(76).put(68, "=========").text + "\n\r\r";
}

}  // namespace by_account

// The summary by type, 79 columns.
namespace by_type {

inline std::string header(std::string_view from, std::string_view to, int page) {
  return "\n\n\n\r" +
         Line(65)
             .put(16, "Expense Summary by Type for")
             .put(44, from)
             .put(53, "thru")
             .put(58, to)
             .text +
         "\n\r" + Line(79).put(72, "Page").put(77, page_text(page)).text + "\n\n\r" +
         Line(14).put(3, "Expense Type").text + "\n\r" +
         Line(79)
             .put(11, "Date")
             .put(21, "Acct.")
             .put(30, "Ref.")
             .put(39, "Description")
             .put(74, "Amount")
             .text +
         "\n\r" + Line(79).put(3, std::string(77, '-')).text + "\n\r\r";
}
inline std::string heading(std::string_view type, std::string_view desc) {
  return Line(26).put(3, type).put(7, desc).text + "\n\r\r";
}
inline std::string detail(std::string_view date, std::string_view account, std::string_view ref,
                          std::string_view desc, std::string_view amount) {
  return Line(79).put(9, date).put(21, account).put(30, ref).put(39, desc).put(71, amount).text +
         "\n\r\r";
}
inline std::string total(std::string_view amount) {
  return Line(79).put(71, "---------").text + "\n\r" +
         Line(79).put(27, "Total this Trans. Type ---------------> $").put(71, amount).text +
         "\n\n\r\r";
}
inline std::string grand(std::string_view amount) {
  return Line(79).put(71, "---------").text + "\n\r" +
         Line(79).put(27, "Total all Expenses -------------------> $").put(71, amount).text +
         "\n\r" + Line(79).put(71, "=========").text + "\n\r\r";
}

}  // namespace by_type

inline int64_t day(int month, int day_of_month, int year = 1991) {
  return model::day_number(year, month, day_of_month);
}

// The bytes of a run: the leading CR, then the sections in the order given.
inline std::string report(std::initializer_list<std::string> sections) {
  std::string bytes = "\r";
  for (const std::string& s : sections) bytes += s;
  return bytes;
}

inline int count_lf(const std::string& s) {
  return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

// The record buffer, the working variables and one report over an in-memory file.
class ExpenseFixture : public PrintFixture {
 protected:
  explicit ExpenseFixture(reports::Grouping grouping)
      : source_(grouping, &record_), report_(grouping, variables()) {}

  reports::ExpenseVariables variables() {
    return {&date_, &type_,     &reference_, &account_, &amount_,
            &desc_, &from_var_, &to_var_,    &page_,    &line_};
  }
  void add(const Transaction& t) { source_.file.push_back(t); }
  void period(int64_t from, int64_t to) {
    from_ = from;
    to_ = to;
  }
  // Runs the report; answers the bytes of the job it printed.
  std::string run() {
    size_t jobs = printer_.jobs.size();
    report_.run(source_);
    EXPECT_EQ(printer_.jobs.size(), jobs + 1) << "one report, one job";
    EXPECT_FALSE(printer_.in_job()) << "the job is ended with the report";
    EXPECT_EQ(printer_.writes_outside_job, 0);
    return printer_.jobs.empty() ? std::string() : printer_.jobs.back();
  }

  Transaction record_;
  int64_t from_ = 0;
  int64_t to_ = 0;
  int16_t page_ = 0;
  int16_t line_ = 0;
  model::NumberVariable date_{&record_.date};
  model::NumberVariable type_{&record_.type};
  model::NumberVariable reference_{&record_.reference};
  model::NumberVariable account_{&record_.account};
  model::NumberVariable amount_{&record_.cents, 2};
  StringView desc_{&record_.desc, 30};
  model::NumberVariable from_var_{&from_};
  model::NumberVariable to_var_{&to_};
  MemorySource source_;
  reports::ExpenseReport report_;
};

class AccountReport : public ExpenseFixture {
 protected:
  AccountReport() : ExpenseFixture(reports::Grouping::kByAccount) {}
};

class TypeReport : public ExpenseFixture {
 protected:
  TypeReport() : ExpenseFixture(reports::Grouping::kByType) {}
};

}  // namespace reports_test
