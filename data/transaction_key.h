// The key of a transaction as the files beside the books name it: the four fields of
// TRA::TRANS_KEY (date, type, account, reference), which stay the same when a purge moves the
// transaction into the archive and a restore brings it back. A receipt, a cleared mark and an
// entry of the history name their transaction so.
#pragma once

#include <compare>
#include <cstdint>

#include "data/records.h"
#include "runtime/record/packed.h"

namespace data {

struct TransactionKey {
  int64_t date = 0;
  int64_t type = 0;
  int64_t account = 0;
  int64_t reference = 0;
  auto operator<=>(const TransactionKey&) const = default;
};

// The key of the transaction in TRA's record buffer.
inline TransactionKey transaction_key() {
  return {TRA::DATE.scaled(), TRA::TYPE.scaled(), TRA::ACCOUNT.scaled(), TRA::REFERENCE.scaled()};
}

// The key of a transaction's record bytes, of TRANSACT.DAT's layout (a record of the history,
// of the archive).
inline TransactionKey transaction_key_of(const uint8_t* record) {
  const auto at = [&](const runtime::DecimalField& f) {
    return runtime::unpack_decimal(record + f.offset(), f.digits());
  };
  return {at(TRA::DATE), at(TRA::TYPE), at(TRA::ACCOUNT), at(TRA::REFERENCE)};
}

// Puts the key into TRA's record buffer (the other fields as they were), for a get by
// TRA::TRANS_KEY.
inline void put_transaction_key(const TransactionKey& key) {
  TRA::DATE.set_scaled(key.date);
  TRA::TYPE.set_scaled(key.type);
  TRA::ACCOUNT.set_scaled(key.account);
  TRA::REFERENCE.set_scaled(key.reference);
}

}  // namespace data
