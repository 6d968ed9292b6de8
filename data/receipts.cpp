// The layout of RECEIPTS.DAT and the reading of a transaction's receipts.
#include "data/receipts.h"

#include <algorithm>

#include "data/beside_books.h"
#include "data/layout.h"
#include "runtime/files/kept_contents.h"

namespace data {
namespace {

// The offsets follow from the packed sizes: the key takes 4 + 2 + 3 + 3 = 12 bytes, so SERIAL
// starts at 12. Its 2 bytes put SIZE at 14, and so on to NAME at 91, whose 120 bytes end the
// record at 211. A field that changes its width moves all those after it and the record length
// below.
const BesideKeyFields kKey = beside_key_fields(0);
const FieldDef kSerial = decimal_field("SERIAL", 12, 3, 0);
const FieldDef kSize = decimal_field("SIZE", 14, 9, 0);
const FieldDef kAdded = decimal_field("ADDED", 19, 7, 0);
const FieldDef kAmount = decimal_field("AMOUNT", 23, 5, 2);
const FieldDef kContent = string_field("CONTENT", 27, 64);
const FieldDef kName = string_field("NAME", 91, kReceiptNameBytes);

// SERIAL comes last in the key, so the receipts of one transaction lie next to each other in the
// order of their serials; receipts_in and has_receipts rely on this to find them with one
// positioning.
const FileDef kReceipts{
    "RECEIPTS",
    211,
    {kKey.date, kKey.type, kKey.account, kKey.reference, kSerial, kSize, kAdded, kAmount, kContent,
     kName},
    {KeyDef{"RECEIPT_KEY",
            {component(kKey.date), component(kKey.type), component(kKey.account),
             component(kKey.reference), component(kSerial)},
            true,
            false}}};

// The fields of the layout over a record of any handle of the file.
struct Fields {
  // Lays the fields over the caller's bytes without a buffer of its own: setting a field writes
  // into the record at once, and the record must hold the full 211 bytes.
  explicit Fields(uint8_t* r)
      : date(r, kKey.date),
        type(r, kKey.type),
        account(r, kKey.account),
        reference(r, kKey.reference),
        serial(r, kSerial),
        size(r, kSize),
        added(r, kAdded),
        amount(r, kAmount),
        content(r, kContent),
        name(r, kName) {}
  runtime::DecimalField date, type, account, reference, serial, size, added, amount;
  runtime::StringField content, name;
};

// Makes the receipt of that key and serial the file's current record: true when there is one.
bool get_receipt(runtime::KeyedFile& file, const TransactionKey& key, int64_t serial) {
  // The probe goes through the file's own buffer, because the keyed read takes the key's values
  // from there. What the buffer held before is lost.
  runtime::clear(file);
  Receipt probe;
  probe.key = key;
  probe.serial = serial;
  put_receipt(probe, file.buffer());
  runtime::Key by_key(file, 0);
  runtime::get(file, by_key);
  return runtime::errorcode() == 0;
}

}  // namespace

const runtime::FileDef& receipts_layout() { return kReceipts; }

void place_receipts() {
  // An open file keeps its place; only a closed one is pointed at the books' present location.
  if (!RCP::FILE.is_open()) RCP::FILE.set_location(TRA::FILE.location());
}

Receipt receipt_in_buffer() { return receipt_of(RCP::FILE.buffer()); }

Receipt receipt_of(const uint8_t* record) {
  // The fields only read the record.
  Fields f(const_cast<uint8_t*>(record));
  Receipt r;
  r.key = {f.date.scaled(), f.type.scaled(), f.account.scaled(), f.reference.scaled()};
  r.serial = f.serial.scaled();
  r.size = f.size.scaled();
  r.added = f.added.scaled();
  r.amount = f.amount.scaled();
  r.content = f.content.trimmed();
  r.name = f.name.trimmed();
  return r;
}

// Writes all ten fields of the layout, which together cover the record, so nothing of an earlier
// record shows through.
void put_receipt(const Receipt& r, uint8_t* record) {
  Fields f(record);
  f.date.set_scaled(r.key.date);
  f.type.set_scaled(r.key.type);
  f.account.set_scaled(r.key.account);
  f.reference.set_scaled(r.key.reference);
  f.serial.set_scaled(r.serial);
  f.size.set_scaled(r.size);
  f.added.set_scaled(r.added);
  f.amount.set_scaled(r.amount);
  f.content = r.content;
  f.name = r.name;
}

// Positions the file just before the key's first receipt and reads on until the key changes. The
// receipts are appended to whatever the vector holds, and the handle's buffer and position move.
bool receipts_in(runtime::KeyedFile& file, const TransactionKey& key,
                 std::vector<Receipt>* receipts) {
  runtime::clear(file);
  Receipt first;
  first.key = key;
  // `first` has serial 0 and attached receipts count from 1, so the position falls before the
  // first of them.
  put_receipt(first, file.buffer());
  runtime::Key by_key(file, 0);
  runtime::set(by_key, by_key);
  for (;;) {
    runtime::next(file);
    // Running off the end of the file is the normal finish when the key is the last one there; any
    // other error fails the read.
    if (runtime::errorcode() == runtime::kRecordNotAvailable) break;
    if (runtime::errorcode() != 0) return false;
    Receipt r = receipt_of(file.buffer());
    if (r.key != key) break;
    receipts->push_back(std::move(r));
  }
  // Clears the end-of-file error the loop may have stopped on, so that callers who look at the
  // code after a good read find 0.
  runtime::set_error(0, "");
  return true;
}

std::string free_receipt_name(const std::string& name, const std::vector<Receipt>& held) {
  auto taken = [&](const std::string& n) {
    for (const Receipt& r : held) {
      if (r.name == n) return true;
    }
    return false;
  };
  if (!taken(name)) return name;
  const size_t dot = name.rfind('.');
  // A dot in first place starts the name rather than an extension: ".notes" becomes ".notes (2)",
  // while "scan.tar.gz" becomes "scan.tar (2).gz".
  const bool extension = dot != std::string::npos && dot > 0;
  const std::string stem = extension ? name.substr(0, dot) : name;
  const std::string ext = extension ? name.substr(dot) : "";
  // Ends at the latest one step past the number of names held, as each turn tries a new name. The
  // result can be longer than the name given, so its length has to be checked again.
  for (int n = 2;; ++n) {
    const std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
    if (!taken(candidate)) return candidate;
  }
}

std::string move_receipts(runtime::KeyedFile& file, const TransactionKey& from,
                          const TransactionKey& to, int64_t* moved) {
  *moved = 0;
  const auto failed = [&] {
    return file.file_name() + ": error " + std::to_string(runtime::errorcode()) + " " +
           runtime::error();
  };
  // Both lists are read in full before the first change, so the erasing and adding below cannot
  // disturb a walk through the key.
  std::vector<Receipt> leaving;
  std::vector<Receipt> held;
  if (!receipts_in(file, from, &leaving) || !receipts_in(file, to, &held)) {
    return failed();
  }
  int64_t serial = 0;
  // New serials go on from the highest one held, and gaps are not filled: with 1, 2 and 5 held,
  // the next is 6.
  for (const Receipt& r : held) serial = std::max(serial, r.serial);
  for (Receipt r : leaving) {
    // Makes the record current again, since erase works on the file's current record and the reads
    // and adds before have moved it.
    if (!get_receipt(file, from, r.serial)) return failed();
    runtime::erase(file);
    if (runtime::errorcode() != 0) return failed();
    ++*moved;
    // Equal hashes stand for equal bytes. As `held` grows with each receipt added below, two
    // leaving receipts with the same bytes also end as one.
    const bool kept = std::any_of(held.begin(), held.end(),
                                  [&](const Receipt& h) { return h.content == r.content; });
    if (kept) continue;  // the same bytes: one receipt of them is enough
    // SERIAL has three digits, so a number past 999 would not fit the key.
    if (serial >= kMostReceipts) {
      return "the transaction holds " + std::to_string(kMostReceipts) +
             " receipts already, the most a transaction may";
    }
    r.key = to;
    r.serial = ++serial;
    r.name = free_receipt_name(r.name, held);
    // The " (2)" can push a name of nearly 120 bytes over the limit, which the record's NAME field
    // could not hold.
    if (const std::string why = receipt_name_problem(r.name); !why.empty()) {
      return "a receipt cannot be kept under a name of its own there (" + why + ")";
    }
    runtime::clear(file);
    put_receipt(r, file.buffer());
    runtime::add(file);
    if (runtime::errorcode() != 0) return failed();
    // Added to `held` so that the receipts still to come are compared with this one's bytes and
    // name too.
    held.push_back(std::move(r));
  }
  runtime::set_error(0, "");
  return "";
}

bool receipts_of(const TransactionKey& key, std::vector<Receipt>* receipts) {
  receipts->clear();
  if (RCP::FILE.is_open()) return receipts_in(RCP::FILE, key, receipts);
  place_receipts();
  if (!runtime::file_exists(RCP::FILE)) {
    // Having no file is an answer, not a failure, so the error the look may have left is cleared.
    runtime::set_error(0, "");
    return true;
  }
  runtime::open_read_only(RCP::FILE);
  if (runtime::errorcode() != 0) return false;
  const bool read = receipts_in(RCP::FILE, key, receipts);
  // Closing can replace the error, so the outcome of the read is saved before it and put back
  // after.
  const int code = runtime::errorcode();
  const std::string why = runtime::last_error_detail();
  runtime::close(RCP::FILE);
  runtime::set_error(code, why);
  return read;
}

// Needs only the first record at or after the key with serial 0, not the whole list. It works in
// RCP's shared buffer, so the RCP fields hold other values afterwards.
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
  // The record found may belong to a later transaction, hence the comparison of the whole key.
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
    // Taken as unsigned because the bytes of UTF-8 letters are 0x80 and above; as a signed char
    // they would be negative and pass for control characters.
    const auto b = static_cast<unsigned char>(c);
    if (c == '/') return "the name holds a '/'";
    if (b < 0x20 || b == 0x7F) return "the name holds a control character";
  }
  // The first test has ruled out an empty name, so there is a last character to look at.
  if (name.back() == ' ') return "the name ends in a blank";
  return "";
}

}  // namespace data

namespace RCP {
// Stands after its layout and before its fields, since globals of one file are built in the order
// written and each field below takes the buffer's address when it is built.
runtime::KeyedFile FILE(data::kReceipts);
runtime::DecimalField DATE(FILE.buffer(), data::kKey.date);
runtime::DecimalField TYPE(FILE.buffer(), data::kKey.type);
runtime::DecimalField ACCOUNT(FILE.buffer(), data::kKey.account);
runtime::DecimalField REFERENCE(FILE.buffer(), data::kKey.reference);
runtime::DecimalField SERIAL(FILE.buffer(), data::kSerial);
runtime::DecimalField SIZE(FILE.buffer(), data::kSize);
runtime::DecimalField ADDED(FILE.buffer(), data::kAdded);
runtime::DecimalField AMOUNT(FILE.buffer(), data::kAmount);
runtime::StringField CONTENT(FILE.buffer(), data::kContent);
runtime::StringField NAME(FILE.buffer(), data::kName);
runtime::Key RECEIPT_KEY(FILE, 0);
}  // namespace RCP
