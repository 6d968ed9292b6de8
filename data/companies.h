// COMPANY.DAT: the list of the sets of books the program knows, one record per company or
// person whose ACCOUNTS.DAT, TYPES.DAT and TRANSACT.DAT are kept in a directory of their own.
// The list itself stays in the directory the program was started in, whichever books are open
// later (maint/companies.h opens it there and keeps it open across directory changes).
//
//   field           type                    offset  size
//   CMP::CODE       decimal, 3 digits       0       2 bytes   the entry's code, 1 ... 999
//   CMP::NAME       string                  2       30        the company's or person's name
//   CMP::DIRECTORY  string                  32      64        where its books are; a relative
//                                                             path counts from the list's own
//                                                             directory
// Record length 96. Key CMP::CODE_KEY on CODE, no duplicates.
#pragma once

#include "runtime/files/keyed_file.h"
#include "runtime/record/fields.h"

namespace CMP {
extern runtime::KeyedFile FILE;
extern runtime::DecimalField CODE;      // 3 digits at 0
extern runtime::StringField NAME;       // 30 characters at 2
extern runtime::StringField DIRECTORY;  // 64 characters at 32
extern runtime::Key CODE_KEY;           // key on CODE, no duplicates
}  // namespace CMP

namespace data {

const runtime::FileDef& companies_layout();

}  // namespace data
