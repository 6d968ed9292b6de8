// Fuzz target of the key decoder (runtime/terminal/key_decoder.h): any bytes, with pauses anywhere,
// are decoded without a fault into key codes of the system (or kNoKey), never more keys than bytes
// plus pauses, nothing left waiting after a pause, and bytes fed one at a time give the same keys
// as the same bytes decoded together.
#include <string>
#include <vector>

#include "model/keys.h"
#include "runtime/terminal/key_decoder.h"
#include "tests/fuzz/fuzz_driver.h"

namespace {

// A code the decoder may give: kNoKey, a CP437 character, one of the key codes, or a character
// CP437 lacks (never a control character nor a surrogate).
bool is_key(int key) {
  if (keys::is_lacked(key)) {
    const char32_t c = keys::lacked_character(key);
    return c >= 0xA0 && (c < 0xD800 || c > 0xDFFF);
  }
  return key == runtime::kNoKey || (key >= 0 && key <= 255) ||
         (key >= keys::kEsc && key <= keys::kShiftF1 + 11);
}

void drain(runtime::KeyDecoder& decoder, std::vector<int>* keys) {
  for (int key; decoder.next(&key);) keys->push_back(key);
}

// The decoders, made once (their table is large): after a pause and a drain a decoder holds
// nothing of the input before, as a new one would. [utf8][fed one at a time or all together]
runtime::KeyDecoder& decoder_for(bool utf8, bool together) {
  static runtime::KeyDecoder decoders[2][2] = {
      {runtime::KeyDecoder(false), runtime::KeyDecoder(false)},
      {runtime::KeyDecoder(true), runtime::KeyDecoder(true)}};
  return decoders[utf8 ? 1 : 0][together ? 1 : 0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // The first byte chooses UTF-8 or Latin-1; 0xFF in the rest stands for a pause.
  const bool utf8 = size == 0 || (data[0] & 1) == 0;
  runtime::KeyDecoder& decoder = decoder_for(utf8, false);
  std::vector<int> keys;
  std::string bytes;  // the input without its pauses
  size_t pauses = 0;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0xFF) {
      ++i;
      decoder.pause();
      ++pauses;
      fuzz::fuzz_check(!decoder.waiting(), "nothing waits after a pause", input);
    } else {
      decoder.feed(data[i]);
      bytes.push_back(static_cast<char>(data[i]));
    }
    drain(decoder, &keys);
  }
  decoder.pause();
  drain(decoder, &keys);
  fuzz::fuzz_check(!decoder.waiting(), "nothing waits at the end", input);
  fuzz::fuzz_check(keys.size() <= bytes.size() + pauses + 1, "no more keys than bytes", input);
  for (int key : keys) fuzz::fuzz_check(is_key(key), "every key is a key code", input);
  if (pauses == 0) {
    runtime::KeyDecoder& together = decoder_for(utf8, true);
    for (char c : bytes) together.feed(static_cast<unsigned char>(c));
    together.pause();
    std::vector<int> all;
    drain(together, &all);
    fuzz::fuzz_check(all == keys, "bytes fed one at a time decode as they do together", input);
  }
  return 0;
}

namespace fuzz {

Target target() {
  return {"key_decoder_fuzz",
          {std::string("\x00"
                       "abc\r\x1b[A\x1b[1;5C\x1bOP\x1b[13;5u\x1b[27;5;13~",
                       22),
           "\x01\xc3\xa9\xe2\x82\xac\x1b\xff\xff\x1bx\x7f\x08\t\n",
           "\x00\x1b[200~pasted\x1b[201~\x1b[?1;2c\x1b]0;title\x07"},
          {"\x1b", "\x1b[", "\x1bO", "\x1b[1;", "5", "~", "u", ";", "\xff\xff", "\xc3", "\xe2\x82",
           "\x1b[27;5;13~", "\x1b[13;5u", "\x1b[[A", "\x9b", "\r", "\n"}};
}

}  // namespace fuzz
