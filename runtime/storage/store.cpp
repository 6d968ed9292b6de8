// What every store shares: the columns of its orders and the key values of a record.
#include "runtime/storage/store.h"

#include "runtime/record/packed.h"

namespace runtime::store {

// Answers from the file's definition alone what does not depend on the storage: how many columns
// and components an order has, and the key value of a record image. A negative order means record
// numbers and is handled before def_.keys is touched; other orders index the keys unchecked, so
// they must exist. Beside that it words statuses and waits for messages, holds the one
// lost-connection handler of the process, and refuses content calls by default.
const char* status_name(Status status) {
  switch (status) {
    case Status::kOk:
      return "kOk";
    case Status::kNotFound:
      return "kNotFound";
    case Status::kDuplicate:
      return "kDuplicate";
    case Status::kGone:
      return "kGone";
    case Status::kChanged:
      return "kChanged";
    case Status::kBusy:
      return "kBusy";
    case Status::kDenied:
      return "kDenied";
    case Status::kDamaged:
      return "kDamaged";
    case Status::kLost:
      return "kLost";
    case Status::kFailed:
      return "kFailed";
    case Status::kBadName:
      return "kBadName";
    case Status::kOtherLayout:
      return "kOtherLayout";
  }
  return "?";
}

std::string lock_wait_words(int milliseconds) {
  if (milliseconds % 1000 == 0) {
    const int seconds = milliseconds / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  }
  // Adding 1000 keeps the leading zeros of the fraction: 2050 gives "2." and "1050" without its
  // first digit, so "2.050", then "2.05 seconds". The remainder is not 0 here, so the trimming
  // stops at a digit.
  std::string text = std::to_string(milliseconds / 1000) + "." +
                     std::to_string(1000 + milliseconds % 1000).substr(1);
  while (text.back() == '0') text.pop_back();
  return text + " seconds";
}

namespace {
LostConnection& handler_of_losses() {
  // Made on first use and never deleted, so it can still be reached while other static objects are
  // destroyed at exit.
  static auto* handler = new LostConnection;
  return *handler;
}
}  // namespace

void set_lost_connection_handler(LostConnection handler) {
  handler_of_losses() = std::move(handler);
}

const LostConnection& lost_connection_handler() { return handler_of_losses(); }

Store::Store(FileDef def) : def_(std::move(def)) {}

// Replaces the message of any earlier failure and returns the status, so a caller can return the
// call's result directly.
Status Store::damaged(const std::string& why) {
  message_ = where() + ": " + why;
  return Status::kDamaged;
}

// A store of no contents (the engines and the test stores that keep them say otherwise).
Status Store::content(const std::string&, std::string*) { return no_contents(); }
Status Store::content_size(const std::string&, int64_t*) { return no_contents(); }
Status Store::contents(const std::function<void(const std::string&, int64_t)>&) {
  return no_contents();
}
Status Store::put_content(const std::string&, std::string_view) { return no_contents(); }
Status Store::remove_content(const std::string&) { return no_contents(); }

Status Store::no_contents() {
  message_ = where() + ": this store keeps no contents";
  return Status::kFailed;
}

int Store::components(int order) const {
  if (order < 0) return 0;
  return static_cast<int>(def_.keys[static_cast<size_t>(order)].components.size());
}

// A key of two components has 2 columns when it refuses duplicates and 3 when it allows them. An
// index gets the record number even if it is marked unique.
int Store::columns(int order) const {
  if (order < 0) return 1;
  const KeyDef& key = def_.keys[static_cast<size_t>(order)];
  const bool with_recno = key.is_index || !key.unique;
  return components(order) + (with_recno ? 1 : 0);
}

bool Store::is_index(int order) const {
  return order >= 0 && def_.keys[static_cast<size_t>(order)].is_index;
}

// The values come in the order of the key's components, each unpacked at its own offset, so record
// must reach to the end of the last one.
std::vector<int64_t> Store::key_value(int order, const uint8_t* record) const {
  std::vector<int64_t> value;
  if (order < 0) return value;
  for (const KeyComponent& c : def_.keys[static_cast<size_t>(order)].components) {
    value.push_back(unpack_decimal(record + c.offset, c.digits));
  }
  return value;
}

}  // namespace runtime::store
