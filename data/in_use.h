// How many transactions of the books use an account or a type: what the present style's delete
// of an account or a type says, and why it refuses one that is in use.
#pragma once

#include <cstdint>

namespace data {

// The transactions of TRANSACT.DAT whose account (type) is `number` (`code`); -1 when the file
// cannot be read. Counted through a handle of their own, so that neither the file's position nor
// its buffer nor an index the program built moves; the archive is not counted.
int64_t transactions_using_account(int64_t number);
int64_t transactions_using_type(int64_t code);

}  // namespace data
