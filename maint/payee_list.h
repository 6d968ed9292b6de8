// The recent payees of the books, for the transaction form of the present style: F4 on the date
// lists them, most used first, each with the type, account and amount of its latest transaction,
// and Enter on one fills the form from that transaction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace maint {

struct Payee {
  std::string name;  // CP437, as its latest transaction spells it, blanks at the end left out
  int64_t type = 0;
  int64_t account = 0;
  int64_t amount = 0;  // cents
  int64_t uses = 0;    // the recent transactions that name it
  int64_t latest = 0;  // the day number of its latest transaction
};

// How many of the latest transactions (in key order, so the latest dates) the list is made from.
inline constexpr int kRecentTransactions = 2000;
// The most payees the list holds.
inline constexpr size_t kMostPayees = 200;

// The payees of the latest transactions of TRANSACT.DAT, each once (letters in any case alike),
// most used first and, among as many uses, the latest first. Reads through a handle of its own,
// so that the file's position, current record and buffer stay as they are; a file that cannot be
// read gives none.
std::vector<Payee> recent_payees();

// Shows the list in a window over the screen until the user chooses a payee (Enter or
// Ctrl-Enter: its index) or leaves (Esc or Ctrl-Esc: -1). The list must not be empty.
int choose_payee(const std::vector<Payee>& payees);

}  // namespace maint
