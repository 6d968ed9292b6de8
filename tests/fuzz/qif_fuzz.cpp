// Fuzz target of the QIF reader (tool/import/qif_reader.cpp): any bytes are read to their end
// without a fault, in UTF-8 and in Latin-1, and every entry handed on keeps the rules of an
// entry (statement_fuzz.h), never more entries than the file has lines.
#include <string>

#include "tests/fuzz/statement_fuzz.h"
#include "tool/common/text_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string& path = fuzz::as_file(bytes, ".qif");
  size_t lines = 1;
  for (char c : bytes) lines += c == '\n' || c == '\r' ? 1 : 0;
  for (const char* encoding : {"utf-8", "latin1"}) {
    tool::ImportOptions options;
    options.dialect.encoding = encoding;
    std::string why;
    const tool::TextDecoder decoder(encoding, false, &why);
    size_t entries = 0;
    tool::read_qif(path, options, decoder, [&](tool::Entry& e) {
      ++entries;
      return fuzz::sound_entry(e, bytes);
    });
    fuzz::fuzz_check(entries <= lines, "no more entries than lines", bytes);
  }
  return 0;
}

namespace fuzz {

Target target() {
  return {"qif_fuzz",
          {"!Type:CCard\nD3/1/95\nT-12.38\nPSTAPLES\nMpaper\n^\nD3/ 2'05\nT-1,000.00\n"
           "POffice rent\nN42\n^\n",
           "!Account\nNChecking\nTBank\n^\n!Type:Bank\nD01/05/1995\nU-5.00\nPCaf\xc3\xa9\n^\n",
           "!Type:Invst\nD1/1/95\n^\n"},
          {"\n",
           "^\n",
           "!Type:Bank\n",
           "!Type:CCard\n",
           "!Account\n",
           "D",
           "T",
           "U",
           "P",
           "M",
           "N",
           "L",
           "S",
           "$",
           "1/5/95",
           "'05",
           "-12.38",
           "1,000.00",
           "\r\n",
           "\xc3\xa9",
           "\xe9",
           std::string(1, '\0')}};
}

}  // namespace fuzz
