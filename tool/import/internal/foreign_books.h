// Books kept with other tools, as import journal and import beancount read them: a plain-text
// journal of hledger or ledger (transactions with their postings, comments; account, commodity,
// payee and include directives; other directives passed over and counted) or a beancount ledger
// (open, transactions of *, ! or txn; tags and links dropped and counted; other directives passed
// over and counted). What is read is what a transaction of the books needs: its date, code,
// payee and the postings with their accounts, amounts and commodities; turning them into
// transactions is the import's (tool/import/books_import.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tool {

struct ForeignPosting {
  std::string account;
  std::optional<int64_t> cents;  // none when the tool infers it (the transaction's balance)
  std::string commodity;
  bool priced = false;    // "@ PRICE": an amount in one commodity bought with another
  bool virtual_ = false;  // (account) or [account]: no money that moved
};

struct ForeignTransaction {
  std::string where;  // "studio.journal: line 12"
  int64_t day = 0;    // 0 when the date could not be read (problem says so)
  std::string code;
  std::string payee;
  std::vector<ForeignPosting> postings;
  std::string problem;  // why it cannot be read, "" when it can
};

struct ForeignBooks {
  std::vector<ForeignTransaction> transactions;
  std::vector<std::string> declared_accounts;        // account / open directives, in their order
  std::map<std::string, std::string> account_names;  // an account's description (beancount name:)
  int64_t other_directives = 0;
  std::map<std::string, int64_t> others_by_name;  // "P": 1
  int64_t tags = 0;
  int64_t links = 0;
  std::vector<std::string> errors;  // a file that cannot be read ("FILE: cannot be read ...")
};

// Reads an hledger or ledger journal (and the files it includes) into *books. False when a file
// cannot be read; the reasons in books->errors.
bool read_journal(const std::string& path, ForeignBooks* books);

// Reads a beancount ledger into *books. False when it cannot be read.
bool read_beancount(const std::string& path, ForeignBooks* books);

// The day of a date of a journal or a beancount ledger (2026-12-02, 2026/12/02, 2026.12.02);
// 0 for none.
int64_t foreign_day(const std::string& text);

}  // namespace tool
