// The period lock of a set of books: no transaction dated before a day may be added, changed or
// deleted, from the forms (a message names the lock), the import (each row named) or the tool's
// undo and recurring expenses, until the lock is moved. A purge and a restore move transactions
// between the books and the archive and are not changes of them: the lock leaves them be. The
// books keep no lock by default.
//
// The lock is a setting of TRANSACT.DAT (runtime/files/settings.h), as the date window is: a
// copy of the books takes it along and every program that opens them agrees on it. It is read
// here and only here, each time the books are opened, and holds until they are opened again.
#pragma once

#include <cstdint>
#include <string>

namespace data {

// The setting's name, as expense-tool config shows it.
inline constexpr const char* kLockSetting = "lock-before";

// The first day the books take changes of (0: no lock), as read when the books were last
// opened.
int64_t period_lock();
// Puts a lock in force (0 none) for the checks (the books' own is put in force by
// load_period_lock; tests and the config command use this directly).
void use_period_lock(int64_t first_open_day);

// Reads the lock TRANSACT.DAT keeps and puts it in force (none first, and none when the file is
// not there or cannot be opened; whoever opens it next reports why). The file is read where it
// is open, else opened for reading only for the look and closed again. "" or why not: the
// storage failed, or the file keeps a text that is no date.
std::string load_period_lock();
// The lock the open TRANSACT.DAT keeps (0 when none) into *day; "" or why not.
std::string read_period_lock(int64_t* day);
// Keeps the lock in the open TRANSACT.DAT in one transaction: a day is written as the setting
// (yyyy-mm-dd), 0 removes it. No record changes. "" or why not (the file's error).
std::string keep_period_lock(int64_t first_open_day);

// "" when a transaction of the day may be added, changed or deleted; else why not: "dated before
// the period lock 2026-01-01 (expense-tool config lock-before moves it)".
std::string check_period_lock(int64_t day);
// The forms' message of a refusal, within the message line: "PERIOD LOCKED BEFORE 01/01/26".
std::string period_lock_message();

}  // namespace data
