// Counting the transactions that use an account or a type.
#include "data/in_use.h"

#include "data/records.h"
#include "data/side_file.h"

namespace data {
namespace {

// The entries of an index built over only the transactions whose first component of the index
// (the account, the type) is the value.
int64_t using_value(runtime::Key& index, int64_t value) {
  SideFile side(TRA::FILE);
  if (!side.is_open()) return -1;
  runtime::Key key = side.key(index.index());
  const runtime::KeyComponent& first = key.definition().components.front();
  runtime::build(key, first, value, value);
  if (runtime::errorcode() != 0) return -1;
  return runtime::records(key);
}

}  // namespace

int64_t transactions_using_account(int64_t number) { return using_value(TRA::ACCT_KEY, number); }

int64_t transactions_using_type(int64_t code) { return using_value(TRA::TYPE_KEY, code); }

}  // namespace data
