// A record of the books as the export's CSV row, read from its bytes by the layouts' offsets.
#include "tool/common/record_csv.h"

#include <cstdint>
#include <string_view>

#include "runtime/record/packed.h"
#include "tool/common/csv.h"
#include "tool/common/values.h"

namespace tool {
namespace {

// The offset counts bytes while the width counts packed digits: 7 digits take 4 bytes, 5 take 3,
// and 3 take 2. The offsets in the functions below follow from this.
int64_t decimal(const std::string& bytes, int offset, int digits) {
  return runtime::unpack_decimal(reinterpret_cast<const uint8_t*>(bytes.data()) + offset, digits);
}

std::string text(const std::string& bytes, int offset, int width) {
  return field_text(
      std::string_view(bytes).substr(static_cast<size_t>(offset), static_cast<size_t>(width)));
}

// A transaction's date as the export writes it: yyyy-mm-dd, "" for none, else the day number.
std::string date_text(int64_t day) {
  if (day == 0) return "";
  const std::string iso = iso_date(day);
  return iso.empty() ? std::to_string(day) : iso;
}

// These are the sums of the field sizes: an account is 3 + 20 bytes, a type 2 + 20, a transaction
// 4 + 2 + 3 + 3 + 4 + 30 = 46. A change of layout must change them together with the offsets
// below.
size_t length_of(Table table) {
  switch (table) {
    case Table::kAccounts:
      return 23;
    case Table::kTypes:
      return 22;
    case Table::kTransactions:
      break;
  }
  return 46;
}

}  // namespace

std::string record_key_csv(Table table, const std::string& bytes) {
  // The exact length is required before any field is read, which keeps every fixed offset inside
  // the string.
  if (bytes.size() != length_of(table)) return "";
  switch (table) {
    case Table::kAccounts:
      return std::to_string(decimal(bytes, 0, 5));
    case Table::kTypes:
      return std::to_string(decimal(bytes, 0, 3));
    case Table::kTransactions:
      break;
  }
  // The row puts the account before the reference, but the record stores the reference first
  // (offset 6) and the account after it (offset 9).
  return date_text(decimal(bytes, 0, 7)) + "," + std::to_string(decimal(bytes, 4, 3)) + "," +
         std::to_string(decimal(bytes, 9, 5)) + "," + std::to_string(decimal(bytes, 6, 5));
}

std::string record_csv(Table table, const std::string& bytes) {
  // Checked again here because an empty key would otherwise still be followed by a comma and
  // fields.
  if (bytes.size() != length_of(table)) return "";
  std::string row = record_key_csv(table, bytes) + ",";
  switch (table) {
    case Table::kAccounts:
      append_csv_field(text(bytes, 3, 20), &row);
      return row;
    case Table::kTypes:
      append_csv_field(text(bytes, 2, 20), &row);
      return row;
    case Table::kTransactions:
      break;
  }
  row += format_cents(decimal(bytes, 12, 7)) + ",";
  append_csv_field(text(bytes, 16, 30), &row);
  return row;
}

}  // namespace tool
