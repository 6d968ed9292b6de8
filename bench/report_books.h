// The books the report benchmarks make for themselves: an account list of kAccounts accounts
// (101 on), the nine types where a benchmark wants their names, and transactions 250 a day
// from 1 January 1989 in TRA::TRANS_KEY order (so TRA::ACCT_KEY order is another), spread over
// 84 of the accounts and the nine types, with amounts from -200.00 to 9,799.99 and a thousand
// payees.
#pragma once

#include <cstdint>
#include <string>

#include "data/records.h"
#include "runtime/files/keyed_file.h"

namespace report_books {

inline constexpr int64_t kFirstDay = 68670;  // 1 January 1989
inline constexpr int kAccounts = 100;

// Makes ACCOUNTS.DAT of the books in place with the kAccounts accounts.
inline void make_accounts() {
  runtime::create(ACC::FILE);
  runtime::begin_bulk(ACC::FILE);
  for (int a = 1; a <= kAccounts; ++a) {
    runtime::clear(ACC::FILE);
    ACC::ACCT_NUMBER.set_scaled(100 + a);
    ACC::ACCT_DESC = "Account " + std::to_string(100 + a);
    runtime::add(ACC::FILE);
  }
  runtime::commit_bulk(ACC::FILE);
}

// Makes TYPES.DAT of the books in place with the types 1 to 9, each named.
inline void make_types() {
  runtime::create(TYP::FILE);
  runtime::begin_bulk(TYP::FILE);
  for (int t = 1; t <= 9; ++t) {
    runtime::clear(TYP::FILE);
    TYP::KEY.set_scaled(t);
    TYP::DESCRIPTION = "Type " + std::to_string(t);
    runtime::add(TYP::FILE);
  }
  runtime::commit_bulk(TYP::FILE);
}

// Sets TRA::FILE's record to the transaction numbered i (from 0).
inline void set_transaction(int64_t i) {
  const int64_t k = i % 250;
  runtime::clear(TRA::FILE);
  TRA::DATE.set_scaled(kFirstDay + i / 250);
  TRA::TYPE.set_scaled(1 + k / 28);
  TRA::ACCOUNT.set_scaled(101 + (k % 28) * 3 + (i / 250) % 3);
  TRA::REFERENCE.set_scaled(i % 100000);
  TRA::AMOUNT.set_scaled((i * 7919) % 1000000 - 20000);
  TRA::DESC = "Payee " + std::to_string(i % 1000);
}

// The day of the last of n transactions.
inline int64_t last_day(int64_t n) { return kFirstDay + (n - 1) / 250; }

}  // namespace report_books
