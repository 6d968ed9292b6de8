// Fuzz target of a bank's CSV file read as a statement (tool/import/bank_csv.cpp), in two
// dialects (the books' own, and semicolons with decimal commas and a date format in Latin-1):
// any bytes are read to their end without a fault, and every entry handed on keeps the rules of
// an entry (statement_fuzz.h), never more entries than the file has lines.
#include <cstdio>
#include <string>

#include "tests/fuzz/statement_fuzz.h"
#include "tool/import/internal/bank_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  for (char c : bytes) lines += c == '\n' || c == '\r' ? 1 : 0;
  for (int dialect = 0; dialect < 2; ++dialect) {
    tool::ImportOptions options;
    options.type = 1;
    options.account = 100;
    if (dialect == 1) {
      options.dialect.delimiter = ';';
      options.dialect.decimal_comma = true;
      options.dialect.date_format = "%d.%m.%Y";
      options.dialect.encoding = "latin1";
      options.columns = {{"date", "Buchungstag"}, {"amount", "Betrag"}};
    }
    std::string copy = bytes;
    std::FILE* file =
        copy.empty() ? std::fopen("/dev/null", "rb") : ::fmemopen(copy.data(), copy.size(), "rb");
    std::FILE* err = std::fopen("/dev/null", "w");
    tool::TransactionCsv csv(file, "fuzz.csv", options, /*statement=*/true);
    size_t entries = 0;
    if (csv.start(tool::Io{err, err, nullptr})) {
      csv.read([&](tool::Entry& e) {
        ++entries;
        return fuzz::sound_entry(e, bytes);
      });
    }
    std::fclose(err);
    std::fclose(file);
    fuzz::fuzz_check(entries <= lines, "no more entries than lines", bytes);
  }
  return 0;
}

namespace fuzz {

Target target() {
  return {"bank_csv_fuzz",
          {"date,amount,description,id\n1995-03-01,-12.38,OFFICE DEPOT,A1\n"
           "03/02/95,\"(1,000.00)\",\"Rent, office\",A2\n",
           "Buchungstag;Betrag;Empfaenger\n01.03.1995;-12,38;Caf\xe9\n02.03.1995;1.000,00;X\n",
           "date,amount\n\"1995-03-01\n\",1\n"},
          {",",
           ";",
           "\"",
           "\n",
           "\r\n",
           "date",
           "amount",
           "description",
           "id",
           "Buchungstag",
           "Betrag",
           "1995-03-01",
           "01.03.1995",
           "-12.38",
           "1.000,00",
           "(5.00)",
           "\xef\xbb\xbf",
           "\xc3\xa9",
           "\xe9",
           std::string(1, '\0')}};
}

}  // namespace fuzz
