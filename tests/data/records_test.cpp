// The three record layouts byte by byte, field access as the procedures write it, the keys and
// indexes of the transaction file, and the working variables.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "data/dates.h"
#include "data/records.h"
#include "tests/runtime/file_fixture.h"

namespace {

using runtime::testing::TempDir;

// Stores values through the fields of the three files and compares the record buffers as text, two
// hex digits a byte, then adds records and reads them back through keys and indexes. Fields,
// buffers and working variables are globals: a field writes straight into its file's buffer, and
// reading a record overwrites that buffer. So a value survives until the next clear, read or
// reset, and the tests are kept apart by resetting around each one. File calls return no status
// here; runtime::errorcode() is looked at right after them.
std::string hex(const uint8_t* bytes, int n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

std::string record(runtime::KeyedFile& file) {
  return hex(file.buffer(), file.record_length());
}

class Records : public ::testing::Test {
 protected:
  void SetUp() override { data::reset_working_state(); }
  // Runs before dir_ is destroyed, so a transaction file left open by a test is closed while its
  // directory is still there.
  void TearDown() override { data::reset_working_state(); }
  TempDir dir_;
};

TEST_F(Records, LayoutsHaveTheirLengthsAndClearToZerosAndBlanks) {
  // The lengths are the sums of the fields: 3 + 20 for an account, 2 + 20 for a type, and 4 + 2 +
  // 3 + 3 + 4 + 30 for a transaction.
  EXPECT_EQ(ACC::FILE.record_length(), 23);
  EXPECT_EQ(TYP::FILE.record_length(), 22);
  EXPECT_EQ(TRA::FILE.record_length(), 46);
  EXPECT_EQ(ACC::FILE.file_name(), "ACCOUNTS.DAT");
  EXPECT_EQ(TYP::FILE.file_name(), "TYPES.DAT");
  EXPECT_EQ(TRA::FILE.file_name(), "TRANSACT.DAT");
  const std::string b20 = "20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20";
  EXPECT_EQ(record(ACC::FILE), "00 00 00 " + b20);
  EXPECT_EQ(record(TYP::FILE), "00 00 " + b20);
  EXPECT_EQ(record(TRA::FILE), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 " + b20 +
                                   " 20 20 20 20 20 20 20 20 20 20");
  for (const runtime::FileDef* def :
       {&data::accounts_layout(), &data::types_layout(), &data::transactions_layout()}) {
    std::string why;
    EXPECT_TRUE(runtime::valid_definition(*def, &why)) << def->name << ": " << why;
    EXPECT_TRUE(def->create_attribute);
    EXPECT_TRUE(def->reclaim);
  }
}

// Numbers take two decimal digits a byte, with the sign in the first digit: -123 in three bytes is
// 80 01 23. 12.375 is rounded to 12.38 and stored as 00 00 12 38, without a point. Text longer
// than its field is cut, so 26 letters end at 54, the T.
TEST_F(Records, EveryFieldWritesExactlyItsBytes) {
  const struct {
    const char* name;
    runtime::KeyedFile* file;
    std::function<void()> store;
    // May be shorter than the record; then the leading bytes alone are compared.
    const char* record;
  } kCases[] = {
      {"ACC:ACCT_NUMBER", &ACC::FILE, [] { ACC::ACCT_NUMBER = 12345; },
       "01 23 45 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20"},
      {"ACC:ACCT_DESC", &ACC::FILE, [] { ACC::ACCT_DESC = "Travel"; },
       "00 00 00 54 72 61 76 65 6C 20 20 20 20 20 20 20 20 20 20 20 20 20 20"},
      {"TYP:KEY", &TYP::FILE, [] { TYP::KEY = 7; },
       "00 07 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20"},
      {"TYP:DESCRIPTION", &TYP::FILE, [] { TYP::DESCRIPTION = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"; },
       "00 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54"},
      {"TRA:DATE", &TRA::FILE, [] { TRA::DATE = 68670; }, "00 06 86 70 00 00 00 00 00 00 00 00"},
      {"TRA:TYPE", &TRA::FILE, [] { TRA::TYPE = 9; }, "00 00 00 00 00 09 00 00 00 00 00 00"},
      {"TRA:REFERENCE", &TRA::FILE, [] { TRA::REFERENCE = 54321; }, "00 00 00 00 00 00 05 43 21 00 00 00"},
      {"TRA:ACCOUNT", &TRA::FILE, [] { TRA::ACCOUNT = -123; }, "00 00 00 00 00 00 00 00 00 80 01 23"},
      {"TRA:AMOUNT", &TRA::FILE, [] { TRA::AMOUNT = 12.375; },
       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 12 38"},
      {"TRA:DESC", &TRA::FILE, [] { TRA::DESC = "Payee"; },
       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 50 61 79 65 65 20"},
  };
  for (const auto& c : kCases) {
    // Without this the bytes of an earlier case on the same file would still be in the buffer.
    runtime::clear(*c.file);
    c.store();
    EXPECT_EQ(record(*c.file).substr(0, std::strlen(c.record)), c.record) << c.name;
  }
}

TEST_F(Records, FieldAccessReadsLikeTheLayouts) {
  // A half is rounded away from zero, on both sides: 12.375 gives 1238 and -12.375 gives -1238.
  TRA::AMOUNT = 12.375;
  EXPECT_EQ(TRA::AMOUNT.scaled(), 1238);
  EXPECT_DOUBLE_EQ(TRA::AMOUNT, 12.38);
  TRA::AMOUNT = -12.375;
  EXPECT_EQ(TRA::AMOUNT.scaled(), -1238);
  // Rounds to zero and must lose its sign too, or the first byte would be 80.
  TRA::AMOUNT = -0.004;
  EXPECT_EQ(hex(TRA::FILE.buffer() + 12, 4), "00 00 00 00");
  TRA::AMOUNT = 123456.0;  // six integer digits: refused, the old value stays
  EXPECT_EQ(TRA::AMOUNT.scaled(), 0);
  // Unlike an assignment, store() tells whether the value fitted. The limits follow from the bytes
  // less the sign digit: four bytes hold seven digits, so 99999.99 or 9999999, and two bytes hold
  // three, so 999.
  EXPECT_FALSE(TRA::AMOUNT.store(100000));
  EXPECT_TRUE(TRA::AMOUNT.store(99999.99));
  EXPECT_FALSE(TYP::KEY.store(1000));
  EXPECT_TRUE(TRA::DATE.store(9999999));
  EXPECT_FALSE(TRA::DATE.store(10000000));

  ACC::ACCT_DESC = "Travel";
  EXPECT_EQ(ACC::ACCT_DESC.str(), "Travel              ");
  EXPECT_TRUE(ACC::ACCT_DESC == "Travel");
  ACC::ACCT_NUMBER = 42;
  TRA::ACCOUNT = ACC::ACCT_NUMBER;  // copies the value
  EXPECT_EQ(TRA::ACCOUNT.scaled(), 42);
  EXPECT_EQ(ACC::ACCT_NUMBER.scaled(), 42);
  EXPECT_EQ(TRA::AMOUNT.decimals(), 2);
  EXPECT_FALSE(TRA::DATE.is_text());
  EXPECT_TRUE(TRA::DESC.is_text());
}

TEST_F(Records, WorkingVariablesStartAtZeroAndBlanksAndReset) {
  EXPECT_EQ(WRK::REQUEST, 0);
  EXPECT_EQ(WRK::MESSAGE.str(), std::string(30, ' '));
  EXPECT_EQ(WRK::FROM_DATE.scaled(), 0);
  EXPECT_EQ(WRK::TO_DATE.scaled(), 0);
  WRK::REQUEST = 4;
  WRK::MESSAGE = "Record will be deleted";
  WRK::FROM_DATE = data::day_number(1989, 1, 1);
  // The two-digit year 99 is read as 1999. From 1/1/1989 to 12/31/1999 is 11 * 365 + 2 leap days -
  // 1 = 4016 days, and 68670 + 4016 = 72686.
  WRK::TO_DATE = data::day_number_yy(99, 12, 31);
  EXPECT_EQ(WRK::FROM_DATE.scaled(), 68670);
  EXPECT_EQ(WRK::TO_DATE.scaled(), 72686);
  // A day that is not in the calendar gives zero, the same value as a blank date.
  EXPECT_EQ(data::day_number(1991, 2, 30), 0);
  WRK::PAGE = 3;
  WRK::LINE = 60;
  // Dirties a record buffer and opens a file, since the reset must also blank the one and close
  // the other.
  TRA::DESC = "x";
  runtime::create(TRA::FILE);
  ASSERT_EQ(runtime::errorcode(), 0);
  data::reset_working_state();
  EXPECT_EQ(WRK::REQUEST, 0);
  EXPECT_EQ(WRK::MESSAGE.str(), std::string(30, ' '));
  EXPECT_EQ(WRK::FROM_DATE.scaled(), 0);
  EXPECT_EQ(WRK::TO_DATE.scaled(), 0);
  EXPECT_EQ(WRK::PAGE, 0);
  EXPECT_EQ(WRK::LINE, 0);
  EXPECT_EQ(TRA::DESC.str(), std::string(30, ' '));
  EXPECT_FALSE(TRA::FILE.is_open());
}

void add_transaction(int64_t date, int64_t type, int64_t account, int64_t reference,
                     double amount = 1.0) {
  // Starts from an empty record; the outcome of the add is left in errorcode() for the caller.
  runtime::clear(TRA::FILE);
  TRA::DATE = static_cast<double>(date);
  TRA::TYPE = static_cast<double>(type);
  TRA::ACCOUNT = static_cast<double>(account);
  TRA::REFERENCE = static_cast<double>(reference);
  TRA::AMOUNT = amount;
  TRA::DESC = "payee";
  runtime::add(TRA::FILE);
}

// References in the order of a key, read with set and next.
std::vector<int64_t> references(runtime::Key& key) {
  std::vector<int64_t> out;
  // Goes before the first record of the key. The loop ends on the error of the last next, so
  // errorcode() is not zero afterwards and the buffer no longer holds the caller's record.
  runtime::set(key);
  for (runtime::next(TRA::FILE); runtime::errorcode() == 0; runtime::next(TRA::FILE)) {
    out.push_back(TRA::REFERENCE.scaled());
  }
  return out;
}

TEST_F(Records, TransactionKeysAndIndexesOrderByTheirComponents) {
  runtime::create(TRA::FILE);
  ASSERT_EQ(runtime::errorcode(), 0);
  //               date   type account reference
  add_transaction(68671, 2, 300, 1);
  add_transaction(68670, 5, 100, 2);
  add_transaction(68670, 2, 300, 3);
  add_transaction(68670, 2, 100, 4);
  add_transaction(68672, 1, 200, 5);
  add_transaction(68670, 2, 100, 6);
  ASSERT_EQ(runtime::errorcode(), 0);
  add_transaction(68670, 2, 100, 6);  // all four fields equal
  EXPECT_EQ(runtime::errorcode(), runtime::kDuplicateKey);
  add_transaction(68670, 2, 100, 7);  // one field changed makes it distinct
  ASSERT_EQ(runtime::errorcode(), 0);

  // Date decides first, then type, account and reference: 4, 6 and 7 share 68670, 2, 100; 3 has
  // the higher account, 2 the higher type, and 1 and 5 have later dates.
  EXPECT_EQ(references(TRA::TRANS_KEY), (std::vector<int64_t>{4, 6, 7, 3, 2, 1, 5}));
  EXPECT_EQ(references(TRA::ACCT_KEY), std::vector<int64_t>{});  // not built yet
  // The key above was kept up by each add, but these three indexes hold nothing until they are
  // built.
  runtime::build(TRA::ACCT_KEY);
  runtime::build(TRA::TYPE_KEY);
  runtime::build(TRA::REF_KEY);
  EXPECT_EQ(references(TRA::ACCT_KEY), (std::vector<int64_t>{4, 6, 7, 2, 5, 3, 1}));
  EXPECT_EQ(references(TRA::TYPE_KEY), (std::vector<int64_t>{5, 4, 6, 7, 3, 1, 2}));
  EXPECT_EQ(references(TRA::REF_KEY), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7}));

  // A look-up as the forms do it: copy the key fields, get, clear when not found.
  runtime::clear(TRA::FILE);
  // All four parts are needed to name one record. The description is blank after the clear, so
  // "payee" below can come from the file alone.
  TRA::DATE = 68670;
  TRA::TYPE = 5;
  TRA::ACCOUNT = 100;
  TRA::REFERENCE = 2;
  runtime::get(TRA::FILE, TRA::TRANS_KEY);
  EXPECT_EQ(runtime::error(), "");
  EXPECT_EQ(TRA::DESC.str().substr(0, 5), "payee");
  EXPECT_EQ(runtime::pointer(TRA::FILE), 2);
  runtime::close(TRA::FILE);
  EXPECT_TRUE(std::filesystem::exists("TRANSACT.DAT"));
}

TEST_F(Records, AccountsAndTypesAreKeyedByTheirNumbers) {
  runtime::open(ACC::FILE);
  EXPECT_EQ(runtime::errorcode(), runtime::kFileNotFound);
  runtime::create(ACC::FILE);
  runtime::create(TYP::FILE);
  // Added out of order and with a negative number: -20 must come first by value, although its
  // stored bytes start with 80 and would sort last.
  for (int n : {500, -20, 100}) {
    runtime::clear(ACC::FILE);
    ACC::ACCT_NUMBER = n;
    ACC::ACCT_DESC = "account " + std::to_string(n);
    runtime::add(ACC::FILE);
    ASSERT_EQ(runtime::errorcode(), 0);
  }
  std::vector<std::string> names;
  runtime::set(ACC::ACCT_KEY);
  for (runtime::next(ACC::FILE); runtime::errorcode() == 0; runtime::next(ACC::FILE)) {
    names.push_back(ACC::ACCT_DESC.trimmed());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"account -20", "account 100", "account 500"}));
  TYP::KEY = 3;
  TYP::DESCRIPTION = "Cash";
  runtime::add(TYP::FILE);
  // Blanks the description, so that "Cash" at the end proves a read from the file and not a
  // leftover of the add.
  runtime::clear(TYP::FILE);
  TYP::KEY = 4;
  runtime::get(TYP::FILE, TYP::TYPE_KEY);
  EXPECT_EQ(runtime::error(), "RECORD NOT FOUND");
  TYP::KEY = 3;
  runtime::get(TYP::FILE, TYP::TYPE_KEY);
  EXPECT_EQ(TYP::DESCRIPTION.trimmed(), "Cash");
}

}  // namespace
