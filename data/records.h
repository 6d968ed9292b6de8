// The three data files of the system with their record buffers, fields, keys and indexes, and
// the working variables through which procedures hand requests to one another. Field access
// reads like the layouts: `TRA::AMOUNT = 12.375;` stores 12.38, `ACC::ACCT_DESC` reads back
// blank padded, `get(TRA::FILE, TRA::TRANS_KEY)` reads by the key fields in the buffer.
#pragma once

#include <cstdint>

#include "runtime/files/keyed_file.h"
#include "runtime/record/fields.h"

// ACCOUNTS.DAT: one record per expense account, 23 bytes.
namespace ACC {
extern runtime::KeyedFile FILE;
extern runtime::DecimalField ACCT_NUMBER;  // 5 digits at 0: the account number
extern runtime::StringField ACCT_DESC;     // 20 characters at 3: its description
extern runtime::Key ACCT_KEY;              // key on ACCT_NUMBER, no duplicates
}  // namespace ACC

// TYPES.DAT: one record per transaction type, 22 bytes.
namespace TYP {
extern runtime::KeyedFile FILE;
extern runtime::DecimalField KEY;          // 3 digits at 0: the type code (1 ... 9)
extern runtime::StringField DESCRIPTION;   // 20 characters at 2
extern runtime::Key TYPE_KEY;              // key on KEY, no duplicates
}  // namespace TYP

// TRANSACT.DAT: one record per expense transaction, 46 bytes.
namespace TRA {
extern runtime::KeyedFile FILE;
extern runtime::DecimalField DATE;       // 7 digits at 0: day number
extern runtime::DecimalField TYPE;       // 3 digits at 4: a TYP::KEY
extern runtime::DecimalField REFERENCE;  // 5 digits at 6
extern runtime::DecimalField ACCOUNT;    // 5 digits at 9: an ACC::ACCT_NUMBER
extern runtime::DecimalField AMOUNT;     // 5 digits and 2 decimals at 12
extern runtime::StringField DESC;        // 30 characters at 16: description or payee
extern runtime::Key TRANS_KEY;  // key DATE, TYPE, ACCOUNT, REFERENCE; no duplicates
extern runtime::Key REF_KEY;    // index REFERENCE; duplicates allowed
extern runtime::Key TYPE_KEY;   // index TYPE, ACCOUNT, DATE, REFERENCE
extern runtime::Key ACCT_KEY;   // index ACCOUNT, DATE, TYPE, REFERENCE
}  // namespace TRA

// The working variables, all zero or blank at start.
namespace WRK {
// The request word: what a browse table asks of an update form (add, change or delete the record
// in the buffer) or a caller of a pick list, and kRequestDone once the form has written the file
// or the pick list has put the chosen record in the buffer.
extern int16_t REQUEST;
inline constexpr int16_t kRequestDone = 0;
inline constexpr int16_t kRequestAdd = 1;
inline constexpr int16_t kRequestChange = 2;
inline constexpr int16_t kRequestDelete = 3;
inline constexpr int16_t kRequestPick = 4;
extern runtime::StringField MESSAGE;     // 30 characters: the message line of the forms
extern runtime::DecimalField FROM_DATE;  // 7 digits: first day of the report period
extern runtime::DecimalField TO_DATE;    // 7 digits: last day of the report period
extern int16_t PAGE;                     // page counter of the reports
extern int16_t LINE;                     // line counter of the reports
}  // namespace WRK

namespace data {

// The layouts of the three files (what the keyed file services store and check).
const runtime::FileDef& accounts_layout();
const runtime::FileDef& types_layout();
const runtime::FileDef& transactions_layout();

// Closes the three files (and the archive and the files beside the books), places them back in
// the working directory, clears every record buffer and working variable and puts the legacy
// date window in force: the state of a program that has just started (tests build a fresh
// program state with it).
void reset_working_state();

}  // namespace data
