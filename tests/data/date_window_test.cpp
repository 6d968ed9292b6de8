// The date window: which dates each window takes and refuses and which year a two-digit year
// names in it (as the date fields read it), the texts a setting may hold, and the window kept in
// TRANSACT.DAT: put in force whenever the books are opened, carried by a copy of the books,
// removed again by legacy, never changing a record, and a kept text that is no window refused
// with the books closed.
#include "data/date_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/books.h"
#include "data/dates.h"
#include "data/records.h"
#include "data/rules.h"
#include "runtime/files/settings.h"
#include "runtime/screen/date_entry.h"
#include "runtime/screen/internal/field_value.h"
#include "tests/support/program_test.h"

namespace {

namespace fs = std::filesystem;
using data::DateWindow;
using testing_support::ProgramTest;

int64_t day(int year, int month, int d) { return data::day_number(year, month, d); }

// What a date field stores for the typed text with the window in force (0: no date).
int64_t typed(const std::string& text) {
  int64_t value = -1;
  model::NumberVariable variable(&value);
  EXPECT_TRUE(runtime::internal::store_value(model::date_picture(), {}, text, &variable));
  return value;
}

class DateWindowTest : public ProgramTest {};

TEST_F(DateWindowTest, EachWindowTakesItsDatesAndReadsTwoDigitYearsInThem) {
  struct Typed {
    const char* text;
    int64_t day;
  };
  struct {
    const char* window;
    std::vector<int64_t> taken;
    std::vector<int64_t> refused;
    std::vector<Typed> typed;
    const char* refusal;
  } const kCases[] = {
      {"legacy",
       {day(1989, 1, 1), day(1995, 6, 15), day(1999, 12, 31)},
       {0, day(1988, 12, 31), day(2000, 1, 1), day(2026, 12, 22), day(1926, 12, 22)},
       {{"12/22/26", day(1926, 12, 22)},
        {"1/1/89", day(1989, 1, 1)},
        {"123199", day(1999, 12, 31)}},
       "date outside 01/01/89 ... 12/31/99"},
      {"1950",
       {day(1950, 1, 1), day(1999, 12, 31), day(2026, 12, 22), day(2049, 12, 31)},
       {0, day(1949, 12, 31), day(2050, 1, 1), day(1926, 12, 22)},
       {{"12/22/26", day(2026, 12, 22)},
        {"01/01/89", day(1989, 1, 1)},
        {"12/31/49", day(2049, 12, 31)},
        {"010150", day(1950, 1, 1)}},
       "date outside 01/01/1950 ... 12/31/2049"},
      {"2000",
       {day(2000, 1, 1), day(2026, 12, 22), day(2099, 12, 31)},
       {0, day(1999, 12, 31), day(1989, 1, 1)},
       {{"12/22/26", day(2026, 12, 22)}, {"1/1/89", day(2089, 1, 1)}, {"1/1/00", day(2000, 1, 1)}},
       "date outside 01/01/2000 ... 12/31/2099"},
      {"1801",
       {day(1801, 1, 1), day(1900, 12, 31)},
       {day(1901, 1, 1), day(1989, 1, 1)},
       {{"1/1/00", day(1900, 1, 1)}, {"1/1/01", day(1801, 1, 1)}},
       "date outside 01/01/1801 ... 12/31/1900"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.window);
    const std::optional<DateWindow> w = DateWindow::parse(c.window);
    ASSERT_TRUE(w);
    data::use_date_window(*w);
    for (int64_t d : c.taken) EXPECT_EQ(data::check_transaction_date(d), "") << d;
    for (int64_t d : c.refused) {
      EXPECT_EQ(data::check_transaction_date(d), d == 0 ? "no date" : c.refusal) << d;
    }
    for (const Typed& t : c.typed) EXPECT_EQ(typed(t.text), t.day) << t.text;
  }
}

TEST_F(DateWindowTest, ASettingIsLegacyOrAYearFrom1801To2000) {
  for (const char* good : {"legacy", "1801", "1950", "2000"}) {
    const std::optional<DateWindow> w = DateWindow::parse(good);
    ASSERT_TRUE(w) << good;
    EXPECT_EQ(w->text(), good);
  }
  for (const char* bad : {"", "1800", "2001", "0", "195", "19500", " 1950", "1950 ", "LEGACY",
                          "19a0", "+950", "-950", "legacy "}) {
    EXPECT_FALSE(DateWindow::parse(bad)) << '"' << bad << '"';
  }
  EXPECT_TRUE(DateWindow().legacy());
  EXPECT_EQ(DateWindow().two_digit_years(), 1900);
}

class KeptWindowTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_EQ(data::open_books(runtime::BooksLocation()), "");
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(day(1999, 12, 31));
    TRA::TYPE.set_scaled(1);
    TRA::AMOUNT.set_scaled(1250);
    runtime::add(TRA::FILE);
    ASSERT_EQ(runtime::errorcode(), 0);
  }

  // The bytes of every transaction, in record number order.
  static std::string records() {
    std::string out;
    runtime::set(TRA::FILE);
    for (runtime::next(TRA::FILE); runtime::errorcode() == 0; runtime::next(TRA::FILE)) {
      out.append(reinterpret_cast<const char*>(TRA::FILE.buffer()),
                 static_cast<size_t>(TRA::FILE.record_length()));
    }
    return out;
  }

  static void reopen(const runtime::BooksLocation& where = runtime::BooksLocation()) {
    data::close_books();
    data::use_date_window(DateWindow());
    ASSERT_EQ(data::open_books(where), "");
  }
};

TEST_F(KeptWindowTest, OpeningTheBooksPutsTheirWindowInForceAndACopyCarriesIt) {
  EXPECT_TRUE(data::date_window().legacy()) << "books that never kept one";
  const std::string before = records();
  ASSERT_EQ(data::keep_date_window(*DateWindow::parse("1950")), "");
  reopen();
  EXPECT_EQ(data::date_window().text(), "1950");
  EXPECT_EQ(runtime::two_digit_years(), 1950) << "the date fields follow the books";
  EXPECT_EQ(records(), before) << "no record changes with the window";

  // A copy of the directory is the same books, window included.
  data::close_books();
  fs::create_directory("copy");
  for (const char* f : {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT"}) {
    fs::copy_file(f, std::string("copy/") + f);
  }
  reopen(runtime::BooksLocation::directory("copy"));
  EXPECT_EQ(data::date_window().text(), "1950");

  // Legacy takes the setting out of the file again.
  reopen();
  ASSERT_EQ(data::keep_date_window(DateWindow()), "");
  EXPECT_EQ(runtime::read_setting(TRA::FILE, data::kDateWindowSetting), std::nullopt);
  reopen();
  EXPECT_TRUE(data::date_window().legacy());
  EXPECT_EQ(runtime::two_digit_years(), 1900);
  EXPECT_EQ(records(), before);
}

TEST_F(KeptWindowTest, AKeptTextThatIsNoWindowKeepsTheBooksShut) {
  runtime::write_setting(TRA::FILE, data::kDateWindowSetting, "19x0");
  ASSERT_EQ(runtime::errorcode(), 0);
  data::close_books();
  const std::string why = data::open_books(runtime::BooksLocation());
  EXPECT_EQ(why,
            "TRANSACT.DAT keeps the date window \"19x0\", which is neither legacy nor a year from "
            "1801 to 2000 (expense-tool config date-window sets it again)");
  EXPECT_FALSE(ACC::FILE.is_open());
  EXPECT_FALSE(TRA::FILE.is_open());
  EXPECT_TRUE(data::date_window().legacy());
}

}  // namespace
