// Reading texts in their encoding and spelling them in the PC character set. iconv does the
// encodings the system knows and the closest spellings; the PC character set itself is the
// program's own table (model/cp437.h), which also holds the graphic characters below 0x20.
#include "tool/common/text_decode.h"

#include <iconv.h>
#include <locale.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "model/cp437.h"
#include "tool/common/values.h"

namespace tool {
namespace {

// Reads the UTF-8 character at *i, moving past it; nullopt for a malformed sequence.
std::optional<char32_t> next_char(std::string_view s, size_t* i) {
  const auto lead = static_cast<unsigned char>(s[*i]);
  const int extra = lead < 0x80             ? 0
                    : (lead & 0xE0) == 0xC0 ? 1
                    : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3
                                            : -1;
  if (extra < 0 || *i + static_cast<size_t>(extra) >= s.size()) return std::nullopt;
  char32_t ch = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto cont = static_cast<unsigned char>(s[*i + static_cast<size_t>(k)]);
    if ((cont & 0xC0) != 0x80) return std::nullopt;
    ch = ch << 6 | (cont & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (ch < kSmallest[extra] || (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) {
    return std::nullopt;
  }
  *i += static_cast<size_t>(extra) + 1;
  return ch;
}

// The locale whose transliteration table iconv consults for the closest spellings: C.UTF-8
// knows far more of them (Ł as L) than the plain C locale the tool runs in.
locale_t spelling_locale() {
  static locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

struct IconvConversion {
  iconv_t cd;
  bool owned;
  explicit IconvConversion(iconv_t c, bool own = true) : cd(c), owned(own) {}
  ~IconvConversion() {
    if (owned) ::iconv_close(cd);
  }
  IconvConversion(const IconvConversion&) = delete;
  IconvConversion& operator=(const IconvConversion&) = delete;

  // Converts all of in; false on a sequence the conversion refuses (*at then its offset).
  bool convert(std::string_view in, std::string* out, size_t* at) const {
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buffer[256];
    while (left > 0) {
      char* dst = buffer;
      size_t room = sizeof buffer;
      const size_t done = ::iconv(cd, &src, &left, &dst, &room);
      out->append(buffer, static_cast<size_t>(dst - buffer));
      if (done == static_cast<size_t>(-1) && errno != E2BIG) {
        *at = static_cast<size_t>(src - in.data());
        return false;
      }
    }
    char* dst = buffer;
    size_t room = sizeof buffer;
    ::iconv(cd, nullptr, nullptr, &dst, &room);
    out->append(buffer, static_cast<size_t>(dst - buffer));
    return true;
  }
};

bool valid_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;  // ASCII, the most of every file
    } else if (!next_char(bytes, &i)) {
      return false;
    }
  }
  return true;
}

std::string ascii_spelling(std::string_view utf8) {
  static iconv_t cd = ::iconv_open("ASCII//TRANSLIT", "UTF-8");
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const size_t start = i;
    const std::optional<char32_t> ch = next_char(utf8, &i);
    if (!ch) {
      out.push_back('?');
      ++i;
      continue;
    }
    if (*ch < 0x80) {
      out.push_back(static_cast<char>(*ch));
      continue;
    }
    std::string spelled;
    size_t at = 0;
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      const IconvConversion spelling(cd, /*own=*/false);
      const locale_t locale = spelling_locale();
      const locale_t before = locale != static_cast<locale_t>(0) ? ::uselocale(locale) : nullptr;
      if (!spelling.convert(utf8.substr(start, i - start), &spelled, &at)) spelled.clear();
      if (before != nullptr) ::uselocale(before);
    }
    out += spelled.empty() ? "?" : spelled;
  }
  return out;
}

TextDecoder::TextDecoder(std::string encoding, bool translit, std::string* why)
    : encoding_(lowered(encoding)), translit_(translit) {
  if (encoding_ == "utf-8" || encoding_ == "utf8" || encoding_.empty()) {
    utf8_ = true;
  } else if (encoding_ == "cp437" || encoding_ == "ibm437") {
    cp437_ = true;
  } else {
    // Latin-1 as files carry it in practice: the Windows code page, whose 0x80 ... 0x9F hold
    // the euro sign and typographic quotes where ISO-8859-1 has unused control codes.
    const std::string from =
        encoding_ == "latin1" || encoding_ == "latin-1" || encoding_ == "iso-8859-1" ? "CP1252"
                                                                                     : encoding;
    iconv_t cd = ::iconv_open("UTF-8", from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      *why = "--encoding " + encoding + " is no encoding this system knows (utf-8, latin1, cp437)";
      return;
    }
    from_ = std::make_unique<IconvConversion>(cd);
  }
  if (translit_) {
    iconv_t cd = ::iconv_open("IBM437//TRANSLIT", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      *why = "--translit: the system's iconv has no CP437";
      return;
    }
    spelling_ = std::make_unique<IconvConversion>(cd);
  }
  ready_ = true;
}

TextDecoder::~TextDecoder() = default;

bool TextDecoder::to_utf8(std::string_view bytes, std::string* utf8) const {
  utf8->clear();
  if (utf8_) {
    if (!valid_utf8(bytes)) return false;
    utf8->assign(bytes);
    return true;
  }
  if (cp437_) {
    for (char c : bytes) {
      if (c == '\0') return false;
      model::append_utf8(model::to_unicode(static_cast<uint8_t>(c)), utf8);
    }
    return true;
  }
  // ISO-8859-1 has every byte; the Windows code page lacks five, which keep their Latin-1
  // meaning. Any other encoding refuses what it does not have.
  const bool latin1 = encoding_ == "latin1" || encoding_ == "latin-1" || encoding_ == "iso-8859-1";
  std::string_view rest = bytes;
  for (;;) {
    size_t at = 0;
    if (from_->convert(rest, utf8, &at)) return true;
    if (!latin1) return false;
    model::append_utf8(static_cast<unsigned char>(rest[at]), utf8);
    rest.remove_prefix(at + 1);
  }
}

std::string TextDecoder::to_cp437(std::string_view utf8, std::string* cp437) const {
  cp437->clear();
  for (size_t i = 0; i < utf8.size();) {
    const char plain = utf8[i];
    if (plain >= 0x20 && plain < 0x7F) {
      // Printable ASCII is itself in the PC character set: the run of it appended at once.
      size_t run = i + 1;
      while (run < utf8.size() && utf8[run] >= 0x20 && utf8[run] < 0x7F) ++run;
      cp437->append(utf8.data() + i, run - i);
      i = run;
      continue;
    }
    const size_t start = i;
    const std::optional<char32_t> ch = next_char(utf8, &i);
    if (!ch) return "is no UTF-8 text";
    const std::string_view shown = utf8.substr(start, i - start);
    if (*ch == 0) return "holds a NUL character";
    if (const std::optional<uint8_t> code = model::from_unicode(*ch)) {
      cp437->push_back(static_cast<char>(*code));
      continue;
    }
    if (*ch == '\n' || *ch == '\r') return "holds a line break";
    if (*ch < 0x20 || (*ch >= 0x7F && *ch <= 0x9F)) {
      // A control character (a tab, an escape) is shown by its code, never as itself, and no
      // spelling makes it a character of the field.
      std::string code;
      for (char c : shown) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "\\x%02x", static_cast<unsigned char>(c));
        code += byte;
      }
      return std::string("holds the control character ") + code +
             ", which no text of the PC character set holds";
    }
    if (!translit_) {
      return "holds \"" + std::string(shown) +
             "\", a character outside the PC character set (--translit spells it)";
    }
    // The closest spelling, as iconv knows it; its '?' means it knows none.
    std::string spelled;
    size_t at = 0;
    const locale_t locale = spelling_locale();
    const locale_t before = locale != static_cast<locale_t>(0) ? ::uselocale(locale) : nullptr;
    const bool converted = spelling_->convert(shown, &spelled, &at);
    if (before != nullptr) ::uselocale(before);
    bool usable = converted && !spelled.empty() && spelled.find('?') == std::string::npos;
    for (char c : spelled) usable = usable && static_cast<unsigned char>(c) >= 0x20;
    if (!usable) {
      return "holds \"" + std::string(shown) + "\", which has no spelling in the PC character set";
    }
    cp437->append(spelled);
  }
  return "";
}

}  // namespace tool
