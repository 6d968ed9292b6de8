// The texts of an imported file on their way into the records: the file's bytes are read in
// its encoding (UTF-8 by default, Latin-1, CP437 or any other the system's iconv knows) and
// become the PC character set (CP437) of the records, character for character. A character the
// PC character set lacks refuses the text, or with transliteration becomes its closest
// spelling in it (the euro sign as "EUR", typographic quotes as plain ones), through iconv.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tool {

struct IconvConversion;  // one iconv conversion (text_decode.cpp)

class TextDecoder {
 public:
  // encoding: "utf-8" (also "utf8"), "latin1" (ISO-8859-1 with the Windows additions at
  // 0x80 ... 0x9F, so that 0x80 is the euro sign), "cp437", or a name iconv knows
  // ("iso-8859-15"). *why says what is wrong when the decoder cannot be made (an encoding iconv
  // does not know); the decoder is then not ready().
  TextDecoder(std::string encoding, bool translit, std::string* why);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  bool ready() const { return ready_; }
  bool is_utf8() const { return utf8_; }

  // The bytes of the file as UTF-8; false when they are no text of the encoding (malformed
  // UTF-8, a byte the encoding does not have), *utf8 then undefined.
  bool to_utf8(std::string_view bytes, std::string* utf8) const;

  // UTF-8 text (as to_utf8 gives it) as CP437 bytes. "" on success, else why not, as the end of
  // a sentence about the field: "holds \"€\", a character outside the PC character set
  // (--translit spells it)".
  std::string to_cp437(std::string_view utf8, std::string* cp437) const;

 private:
  std::string encoding_;
  bool translit_;
  bool utf8_ = false;
  bool cp437_ = false;
  bool ready_ = false;
  std::unique_ptr<IconvConversion> from_;      // the encoding to UTF-8 (other encodings)
  std::unique_ptr<IconvConversion> spelling_;  // UTF-8 to CP437 by closest spelling (translit)
};

// The closest spelling of UTF-8 text in ASCII, character by character ("Café" as "Cafe"); a
// character with none becomes '?'.
std::string ascii_spelling(std::string_view utf8);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool valid_utf8(std::string_view bytes);

}  // namespace tool
