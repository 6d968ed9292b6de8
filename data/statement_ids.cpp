// The layout of STMTIDS.DAT and the look-ups of the imported statement ids.
#include "data/statement_ids.h"

#include <string>

#include "data/layout.h"
#include "data/records.h"

namespace data {
namespace {

// The width serves both the field and stored_id, so that a stored id and a looked-up one are cut
// and padded alike.
constexpr int kIdWidth = 92;

// The offsets follow from the packing: an odd count of n digits takes (n + 1) / 2 bytes. So 17
// digits fill bytes 0 to 8 and SERIAL starts at 9; AMOUNT, with 5 + 2 digits, takes 4 bytes from
// 24, and ID runs from 28 to the record's end at 120.
const FieldDef kHash = decimal_field("ID_HASH", 0, 17, 0);
const FieldDef kSerial = decimal_field("SERIAL", 9, 3, 0);
const FieldDef kState = decimal_field("STATE", 11, 1, 0);
const BesideKeyFields kKey = beside_key_fields(12);
const FieldDef kAmount = decimal_field("AMOUNT", 24, 5, 2);
const FieldDef kId = string_field("ID", 28, kIdWidth);

const FileDef kStatementIds{
    "STMTIDS",
    120,
    {kHash, kSerial, kState, kKey.date, kKey.type, kKey.account, kKey.reference, kAmount, kId},
    {KeyDef{"ID_KEY", {component(kHash), component(kSerial)}, true, false}}};

// FNV-1a over the id, brought into the 17 digits of the hash field.
int64_t id_hash(std::string_view id) {
  uint64_t h = 14695981039346656037ull;
  for (char c : id) {
    // Without the cast a byte above 127 would be sign-extended where char is signed, and the same
    // id would hash differently from one platform to another.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  // The remainder is below 10^17, so it fits both the 17 digits and a signed 64-bit integer.
  return static_cast<int64_t>(h % 100000000000000000ull);
}

// The id as the record holds it: its first bytes, blank padded, a NUL byte (which no text of
// a record holds) as '?'.
std::string stored_id(std::string_view id) {
  // Only the stored text is cut; id_hash takes the whole id. Two ids that differ only after byte
  // 92 are therefore told apart by their hashes, unless these collide too.
  std::string s(id.substr(0, kIdWidth));
  for (char& c : s) {
    if (c == '\0') c = '?';
  }
  s.resize(kIdWidth, ' ');
  return s;
}

// Finds the record of the id; true with it in the buffer and current. *last_serial gets the
// highest serial of the hash seen (-1 for none). False when absent or on an error.
bool find_id(std::string_view id, int64_t* last_serial) {
  const int64_t hash = id_hash(id);
  const std::string wanted = stored_id(id);
  *last_serial = -1;
  runtime::clear(STM::FILE);
  STM::ID_HASH.set_scaled(hash);
  STM::SERIAL.set_scaled(0);
  // Positions by key at serial 0 of the hash, so the reads that follow meet the ids sharing it one
  // after another, in serial order.
  runtime::set(STM::ID_KEY, STM::ID_KEY);
  for (;;) {
    runtime::next(STM::FILE);
    // A record of another hash ends the search, since the key keeps equal hashes together. Running
    // off the end of the file sets an error code and ends it as well.
    if (runtime::errorcode() != 0 || STM::ID_HASH.scaled() != hash) return false;
    *last_serial = STM::SERIAL.scaled();
    if (STM::ID.str() == wanted) return true;
  }
}

}  // namespace

const runtime::FileDef& statement_ids_layout() { return kStatementIds; }

IdFound statement_id_imported(std::string_view id, const std::unordered_set<int64_t>& own) {
  int64_t serial = 0;
  if (!find_id(id, &serial)) return IdFound::kNew;
  // Must come before the state is looked at: a record of this import is still marked as being
  // imported, and the code below would mark it imported or erase it.
  if (own.count(runtime::pointer(STM::FILE)) != 0) return IdFound::kRepeated;
  if (STM::STATE.scaled() == kIdImported) return IdFound::kImported;
  // Cut off between the two commits: the transaction decides.
  runtime::clear(TRA::FILE);
  TRA::DATE = STM::DATE;
  TRA::TYPE = STM::TYPE;
  TRA::ACCOUNT = STM::ACCOUNT;
  TRA::REFERENCE = STM::REFERENCE;
  runtime::get(TRA::FILE, TRA::TRANS_KEY);
  // The key alone is not enough, as another transaction may have it. If the id remembers 1250
  // cents and the transaction found has 1300, the id is erased and the entry counts as new.
  const bool there = runtime::errorcode() == 0 && TRA::AMOUNT.scaled() == STM::AMOUNT.scaled();
  if (there) {
    STM::STATE.set_scaled(kIdImported);
    runtime::put(STM::FILE);
  } else {
    runtime::erase(STM::FILE);
  }
  // Tells how the put or the erase went; the outcome of the get above is already held in `there`.
  if (runtime::errorcode() != 0) return IdFound::kFailed;
  return there ? IdFound::kImported : IdFound::kNew;
}

bool statement_id_transaction(std::string_view id, TransactionKey* key, int64_t* amount) {
  int64_t serial = 0;
  if (!find_id(id, &serial)) return false;
  *key = {STM::DATE.scaled(), STM::TYPE.scaled(), STM::ACCOUNT.scaled(), STM::REFERENCE.scaled()};
  *amount = STM::AMOUNT.scaled();
  return true;
}

int64_t remember_statement_id(std::string_view id) {
  int64_t serial = -1;
  // An id already kept gets no second record: the number of the existing one is answered and its
  // fields stay as they are.
  if (find_id(id, &serial)) return runtime::pointer(STM::FILE);
  // Starts one past the highest serial seen: 0 for a new hash, 2 when serials 0 and 1 are taken.
  // SERIAL has three digits, hence the bound of 999. A duplicate key moves on to the next serial;
  // any other outcome ends the loop.
  for (++serial; serial <= 999; ++serial) {
    runtime::clear(STM::FILE);
    STM::ID_HASH.set_scaled(id_hash(id));
    STM::SERIAL.set_scaled(serial);
    STM::STATE.set_scaled(kIdBeingImported);
    STM::DATE = TRA::DATE;
    STM::TYPE = TRA::TYPE;
    STM::ACCOUNT = TRA::ACCOUNT;
    STM::REFERENCE = TRA::REFERENCE;
    STM::AMOUNT = TRA::AMOUNT;
    STM::ID = stored_id(id);
    runtime::add(STM::FILE);
    if (runtime::errorcode() != runtime::kDuplicateKey) break;
  }
  return runtime::errorcode() == 0 ? runtime::pointer(STM::FILE) : 0;
}

bool confirm_statement_ids(const std::vector<int64_t>& records) {
  for (int64_t record : records) {
    // The get fills the buffer with the whole record, so that the put changes nothing but STATE.
    // The loop stops at the first failure, with the records before it already put.
    runtime::get(STM::FILE, record);
    if (runtime::errorcode() != 0) return false;
    STM::STATE.set_scaled(kIdImported);
    runtime::put(STM::FILE);
    if (runtime::errorcode() != 0) return false;
  }
  return true;
}

bool unconfirm_statement_ids(const std::set<StatementTransaction>& transactions) {
  // With nothing to look for, the file is neither locked nor read through.
  if (transactions.empty()) return true;
  runtime::begin_bulk(STM::FILE);
  if (runtime::errorcode() != 0) return false;
  runtime::set(STM::FILE);
  for (;;) {
    runtime::next(STM::FILE);
    // The end of the file is the normal way out, and its code stays set: the test after the loop
    // tells a full pass from a failure by it.
    if (runtime::errorcode() == runtime::kRecordNotAvailable) break;
    if (runtime::errorcode() != 0) break;
    const StatementTransaction t{STM::DATE.scaled(), STM::TYPE.scaled(), STM::ACCOUNT.scaled(),
                                 STM::REFERENCE.scaled(), STM::AMOUNT.scaled()};
    // All five values must match, so an id whose transaction has the same key but another amount
    // keeps its state.
    if (STM::STATE.scaled() != kIdImported || transactions.count(t) == 0) continue;
    STM::STATE.set_scaled(kIdBeingImported);
    runtime::put(STM::FILE);
    if (runtime::errorcode() != 0) break;
  }
  if (runtime::errorcode() != runtime::kRecordNotAvailable) {
    // Saved before the rollback, which may set an error code of its own, so that the caller learns
    // why the work failed.
    const int code = runtime::errorcode();
    const std::string why = runtime::last_error_detail();
    runtime::rollback_bulk(STM::FILE);
    runtime::set_error(code, why);
    return false;
  }
  runtime::commit_bulk(STM::FILE);
  return runtime::errorcode() == 0;
}

}  // namespace data

namespace STM {
// FILE must stay above the fields and the key: objects at namespace scope are built from top to
// bottom within a source file, and each of these takes FILE or its buffer.
runtime::KeyedFile FILE(data::kStatementIds);
runtime::DecimalField ID_HASH(FILE.buffer(), data::kHash);
runtime::DecimalField SERIAL(FILE.buffer(), data::kSerial);
runtime::DecimalField STATE(FILE.buffer(), data::kState);
runtime::DecimalField DATE(FILE.buffer(), data::kKey.date);
runtime::DecimalField TYPE(FILE.buffer(), data::kKey.type);
runtime::DecimalField ACCOUNT(FILE.buffer(), data::kKey.account);
runtime::DecimalField REFERENCE(FILE.buffer(), data::kKey.reference);
runtime::DecimalField AMOUNT(FILE.buffer(), data::kAmount);
runtime::StringField ID(FILE.buffer(), data::kId);
runtime::Key ID_KEY(FILE, 0);
}  // namespace STM
