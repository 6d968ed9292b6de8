// The files beside the books (receipts, cleared marks, tax lines) as the program reads them
// while it shows the books: each opened for reading only, where the transactions are, the
// first time it is asked for, and kept open until the books close. A file that is not there yet
// (no receipt attached, no statement reconciled) is looked for again a few seconds later, so
// that one another program makes meanwhile is found without a look for it at every row.
#pragma once

#include "runtime/files/keyed_file.h"

namespace data {

// Whether the file (RCP::FILE, CLR::FILE or TAX::FILE) is open for reading, opening it when it
// is there. False when it is not there or cannot be opened (a damaged file is left as it is and
// looked for again later); the error code is as it was before the call.
bool read_beside_books(runtime::KeyedFile& file);

// Closes the files beside the books and forgets what was found (the books close, or others are
// opened).
void close_beside_books();

}  // namespace data
