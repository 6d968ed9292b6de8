// The names the record layouts of data/ are written with, and the key of a transaction as the
// files beside the books store it (RECEIPTS.DAT, CLEARED.DAT, STMTIDS.DAT): its date (7 digits),
// type (3), account (5) and reference (5) packed one after the other in 12 bytes, the account
// before the reference where TRANSACT.DAT keeps them the other way round. Only the .cpp files
// that declare a layout include this header: the names below are theirs.
#pragma once

#include "runtime/record/layout.h"

namespace data {

using runtime::component;
using runtime::decimal_field;
using runtime::FieldDef;
using runtime::FileDef;
using runtime::KeyDef;
using runtime::string_field;

// The four fields of a transaction's key in a record of a file beside the books.
struct BesideKeyFields {
  FieldDef date, type, account, reference;
};

// The fields of the key that starts at `offset` of the record.
inline BesideKeyFields beside_key_fields(int offset) {
  return {decimal_field("DATE", offset, 7, 0), decimal_field("TYPE", offset + 4, 3, 0),
          decimal_field("ACCOUNT", offset + 6, 5, 0), decimal_field("REFERENCE", offset + 9, 5, 0)};
}

}  // namespace data
