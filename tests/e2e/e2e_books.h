// Books the tests in tmux start the program on: written through the program's own files before
// it starts, so that a screen shows exactly the transactions a test gives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/books.h"
#include "data/date_window.h"
#include "data/records.h"
#include "model/calendar.h"
#include "runtime/files/keyed_file.h"

namespace e2e {

struct Expense {
  int year, month, day, type, account, reference;
  int64_t cents;
  const char* payee;
};

// Books in dir that keep the window 1950, with account 100 "Office", 200 "Travel", type 1
// "Cash", type 2 named type_2, and the transactions given.
inline void make_books_of(const std::string& dir, const char* type_2,
                          const std::vector<Expense>& expenses) {
  ASSERT_EQ(data::open_books(runtime::BooksLocation::directory(dir)), "");
  const std::string why = data::keep_date_window(*data::DateWindow::parse("1950"));
  int failed = 0;
  for (auto [number, desc] : {std::pair{100, "Office"}, std::pair{200, "Travel"}}) {
    runtime::clear(ACC::FILE);
    ACC::ACCT_NUMBER.set_scaled(number);
    ACC::ACCT_DESC = desc;
    runtime::add(ACC::FILE);
    failed += runtime::errorcode() != 0;
  }
  for (auto [code, desc] : {std::pair{1, "Cash"}, std::pair{2, type_2}}) {
    runtime::clear(TYP::FILE);
    TYP::KEY.set_scaled(code);
    TYP::DESCRIPTION = desc;
    runtime::add(TYP::FILE);
    failed += runtime::errorcode() != 0;
  }
  for (const Expense& e : expenses) {
    runtime::clear(TRA::FILE);
    TRA::DATE.set_scaled(model::day_number(e.year, e.month, e.day));
    TRA::TYPE.set_scaled(e.type);
    TRA::ACCOUNT.set_scaled(e.account);
    TRA::REFERENCE.set_scaled(e.reference);
    TRA::AMOUNT.set_scaled(e.cents);
    TRA::DESC = e.payee;
    runtime::add(TRA::FILE);
    failed += runtime::errorcode() != 0;
  }
  data::close_books();
  data::place_books(runtime::BooksLocation());
  data::use_date_window(data::DateWindow());
  ASSERT_EQ(why, "");
  ASSERT_EQ(failed, 0);
}

}  // namespace e2e
