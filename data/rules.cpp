// The rules of the records, shared by the forms and the data tool.
#include "data/rules.h"

#include <vector>

#include "data/records.h"
#include "model/cp437.h"
#include "runtime/record/packed.h"

namespace data {

std::string check_transaction_date(int64_t day) {
  // Tested before the window, so an empty date gets its own message and not the one about the
  // range.
  if (day == 0) return "no date";
  if (!date_window().contains(day)) return "date outside " + date_window().range_text();
  return "";
}

std::string check_type_code(int64_t code) {
  if (code < kFirstTypeCode || code > kLastTypeCode) return "type code outside 1 ... 9";
  return "";
}

std::string check_fits(const runtime::DecimalField& field, int64_t scaled, std::string_view what) {
  // Negating as unsigned also works for the lowest int64_t, whose positive value would overflow a
  // signed one.
  uint64_t magnitude =
      scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  // The value is compared with its decimals included: for an amount of 5 digits and 2 decimals the
  // limit is 10000000, so 99999.99 (9999999) fits and 100000.00 does not. The message names the
  // integer digits, 5.
  if (magnitude >= static_cast<uint64_t>(runtime::power_of_ten(field.digits()))) {
    return std::string(what) + " does not fit in " + std::to_string(field.integer_digits()) +
           " digits";
  }
  return "";
}

std::string check_text(const runtime::StringField& field, std::string_view cp437,
                       std::string_view what) {
  // CP437 has one byte per character, so the size is the number of characters; blanks at the end
  // count too.
  if (static_cast<int>(cp437.size()) > field.width()) {
    return std::string(what) + " longer than " + std::to_string(field.width()) + " characters";
  }
  return "";
}

std::string check_typed_text(std::string_view cp437, std::string_view what) {
  for (char c : cp437) {
    // Plain char may be signed, and codes from 128 up would then be negative and look like control
    // codes.
    const auto code = static_cast<uint8_t>(c);
    if (code == 0 || code >= 0x20) continue;
    std::string shown;
    model::append_utf8(model::to_unicode(code), &shown);
    return std::string(what) + " holds \"" + shown +
           "\", a character whose code in the PC character set is a printer's control code";
  }
  return "";
}

std::optional<std::string> exact_cp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells how many bytes follow; -1 stands for a byte that cannot start a
    // character.
    const int extra = lead < 0x80             ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : -1;
    // The last byte of the character must lie inside the text, so a character cut off at the end
    // is refused before its bytes are read.
    if (extra < 0 || i + static_cast<size_t>(extra) >= utf8.size()) return std::nullopt;
    // The mask keeps the lead byte's data bits: 5, 4 or 3 of them for 1, 2 or 3 following bytes.
    // For C3 A9 this gives 3, and the next byte makes it 3 * 64 + 41 = 233, the letter é.
    char32_t ch = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
      if ((cont & 0xC0) != 0x80) return std::nullopt;
      ch = ch << 6 | (cont & 0x3F);
    }
    // Overlong forms and surrogates are malformed.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (ch < kSmallest[extra] || (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) {
      return std::nullopt;
    }
    // Code 0 marks a transparent cell on the screen and is never text.
    if (ch == 0) return std::nullopt;
    std::optional<uint8_t> code = model::from_unicode(ch);
    if (!code) return std::nullopt;
    out.push_back(static_cast<char>(*code));
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

bool type_exists(int64_t code) {
  // The code is written into the record buffer itself, so values a caller kept in that buffer are
  // lost whether or not the type is found.
  TYP::KEY.set_scaled(code);
  runtime::get(TYP::FILE, TYP::TYPE_KEY);
  if (runtime::errorcode() == 0) return true;
  runtime::clear(TYP::FILE);
  return false;
}

bool account_exists(int64_t number) {
  ACC::ACCT_NUMBER.set_scaled(number);
  runtime::get(ACC::FILE, ACC::ACCT_KEY);
  if (runtime::errorcode() == 0) return true;
  runtime::clear(ACC::FILE);
  return false;
}

bool key_taken(runtime::Key& key, int64_t own_record) {
  runtime::KeyedFile& file = key.file();
  const size_t length = static_cast<size_t>(file.record_length());
  // The probe reads a whole record into the buffer, which may hold typed values not yet written,
  // so the bytes are set aside first.
  std::vector<uint8_t> saved(file.buffer(), file.buffer() + length);
  const int64_t current = runtime::pointer(file);
  runtime::get(file, key);
  // Both answers must be taken before the second get() below changes the error and the position. A
  // record that finds itself under its own number is no duplicate.
  const bool taken = runtime::errorcode() == 0 && runtime::pointer(file) != own_record;
  std::copy(saved.begin(), saved.end(), file.buffer());
  // Reading the current record again by its number makes it current once more.
  if (current != 0) {
    runtime::get(file, current);
    // Reading by number has filled the buffer with the stored record, so the caller's bytes are
    // put back a second time.
    std::copy(saved.begin(), saved.end(), file.buffer());
  }
  return taken;
}

}  // namespace data
