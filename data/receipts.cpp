// The layout of RECEIPTS.DAT and the reading of a transaction's receipts.
#include "data/receipts.h"

#include "data/beside_books.h"
#include "runtime/files/kept_contents.h"

namespace data {
namespace {

using runtime::component;
using runtime::decimal_field;
using runtime::FieldDef;
using runtime::FileDef;
using runtime::KeyDef;
using runtime::string_field;

const FieldDef kDate = decimal_field("DATE", 0, 7, 0);
const FieldDef kType = decimal_field("TYPE", 4, 3, 0);
const FieldDef kAccount = decimal_field("ACCOUNT", 6, 5, 0);
const FieldDef kReference = decimal_field("REFERENCE", 9, 5, 0);
const FieldDef kSerial = decimal_field("SERIAL", 12, 3, 0);
const FieldDef kSize = decimal_field("SIZE", 14, 9, 0);
const FieldDef kAdded = decimal_field("ADDED", 19, 7, 0);
const FieldDef kAmount = decimal_field("AMOUNT", 23, 5, 2);
const FieldDef kContent = string_field("CONTENT", 27, 64);
const FieldDef kName = string_field("NAME", 91, kReceiptNameBytes);

const FileDef kReceipts{
    "RECEIPTS",
    211,
    {kDate, kType, kAccount, kReference, kSerial, kSize, kAdded, kAmount, kContent, kName},
    {KeyDef{"RECEIPT_KEY",
            {component(kDate), component(kType), component(kAccount), component(kReference),
             component(kSerial)},
            true,
            false}}};

// Reads the receipts of the key from the open file into *receipts.
bool read_receipts(const TransactionKey& key, std::vector<Receipt>* receipts) {
  runtime::clear(RCP::FILE);
  RCP::DATE.set_scaled(key.date);
  RCP::TYPE.set_scaled(key.type);
  RCP::ACCOUNT.set_scaled(key.account);
  RCP::REFERENCE.set_scaled(key.reference);
  RCP::SERIAL.set_scaled(0);
  runtime::set(RCP::RECEIPT_KEY, RCP::RECEIPT_KEY);
  for (;;) {
    runtime::next(RCP::FILE);
    if (runtime::errorcode() == runtime::kRecordNotAvailable) break;
    if (runtime::errorcode() != 0) return false;
    Receipt r = receipt_in_buffer();
    if (r.key != key) break;
    receipts->push_back(std::move(r));
  }
  runtime::set_error(0, "");
  return true;
}

}  // namespace

const runtime::FileDef& receipts_layout() { return kReceipts; }

void place_receipts() {
  if (!RCP::FILE.is_open()) RCP::FILE.set_location(TRA::FILE.location());
}

Receipt receipt_in_buffer() {
  Receipt r;
  r.key = {RCP::DATE.scaled(), RCP::TYPE.scaled(), RCP::ACCOUNT.scaled(), RCP::REFERENCE.scaled()};
  r.serial = RCP::SERIAL.scaled();
  r.size = RCP::SIZE.scaled();
  r.added = RCP::ADDED.scaled();
  r.amount = RCP::AMOUNT.scaled();
  r.content = RCP::CONTENT.trimmed();
  r.name = RCP::NAME.trimmed();
  return r;
}

bool receipts_of(const TransactionKey& key, std::vector<Receipt>* receipts) {
  receipts->clear();
  if (RCP::FILE.is_open()) return read_receipts(key, receipts);
  place_receipts();
  if (!runtime::file_exists(RCP::FILE)) {
    runtime::set_error(0, "");
    return true;
  }
  runtime::open_read_only(RCP::FILE);
  if (runtime::errorcode() != 0) return false;
  const bool read = read_receipts(key, receipts);
  const int code = runtime::errorcode();
  const std::string why = runtime::last_error_detail();
  runtime::close(RCP::FILE);
  runtime::set_error(code, why);
  return read;
}

bool has_receipts(const TransactionKey& key) {
  if (!read_beside_books(RCP::FILE)) return false;
  const int code = runtime::errorcode();
  const std::string detail = runtime::last_error_detail();
  runtime::clear(RCP::FILE);
  RCP::DATE.set_scaled(key.date);
  RCP::TYPE.set_scaled(key.type);
  RCP::ACCOUNT.set_scaled(key.account);
  RCP::REFERENCE.set_scaled(key.reference);
  RCP::SERIAL.set_scaled(0);
  runtime::set(RCP::RECEIPT_KEY, RCP::RECEIPT_KEY);
  runtime::next(RCP::FILE);
  const bool held = runtime::errorcode() == 0 && receipt_in_buffer().key == key;
  runtime::set_error(code, detail);
  return held;
}

bool receipt_bytes(const Receipt& receipt, std::string* bytes) {
  return runtime::read_content(RCP::FILE, receipt.content, bytes);
}

std::string receipt_name_problem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > static_cast<size_t>(kReceiptNameBytes)) {
    return "the name is longer than " + std::to_string(kReceiptNameBytes) + " bytes";
  }
  if (name == "." || name == "..") return "the name is a directory's";
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '/') return "the name holds a '/'";
    if (b < 0x20 || b == 0x7F) return "the name holds a control character";
  }
  if (name.back() == ' ') return "the name ends in a blank";
  return "";
}

}  // namespace data

namespace RCP {
runtime::KeyedFile FILE(data::kReceipts);
runtime::DecimalField DATE(FILE.buffer(), data::kDate);
runtime::DecimalField TYPE(FILE.buffer(), data::kType);
runtime::DecimalField ACCOUNT(FILE.buffer(), data::kAccount);
runtime::DecimalField REFERENCE(FILE.buffer(), data::kReference);
runtime::DecimalField SERIAL(FILE.buffer(), data::kSerial);
runtime::DecimalField SIZE(FILE.buffer(), data::kSize);
runtime::DecimalField ADDED(FILE.buffer(), data::kAdded);
runtime::DecimalField AMOUNT(FILE.buffer(), data::kAmount);
runtime::StringField CONTENT(FILE.buffer(), data::kContent);
runtime::StringField NAME(FILE.buffer(), data::kName);
runtime::Key RECEIPT_KEY(FILE, 0);
}  // namespace RCP
