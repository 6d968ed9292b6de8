// The text of an OFX file as libofx is handed it (statement_readers.h, prepare_ofx). libofx
// stumbles over two things a bank's file may hold: a numeric character reference (&#233;),
// which refuses the whole file, and elements left open, each of which it keeps open, so that
// its time grows with the square of their number (20000 open elements take minutes). One pass
// over the text mends both: a reference becomes its character in the file's character set (or,
// for a character it cannot hold, the text it is written with), and
// an element holding text (a leaf, <NAME>Caf&#233;) is closed after its text when the file does
// not close it (as OFX 1 files never do); an element holding others (an aggregate) stays as it
// is, and a file whose aggregates nest deeper than any statement's is refused.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "tool/import/internal/statement_readers.h"

namespace tool {
namespace {

// Aggregates nest at most about ten deep in an OFX statement (OFX, the message set, the
// transaction response, the statement, the list, the transaction, the payee ...).
constexpr size_t kDeepest = 40;

bool blank(std::string_view text) {
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Whether the file's text is UTF-8 by its own words: an OFX 2 file unless its XML declaration
// names another encoding, an OFX 1 file when its header (the lines before its first tag) says
// ENCODING:UTF-8. What the words are read from is passed on unchanged, so that a text prepared
// once reads the same.
bool says_utf8(std::string_view file) {
  const size_t first_tag = std::min(file.find('<'), file.size());
  const std::string rest = upper(file.substr(first_tag, 5));
  if (rest == "<?XML") {
    const size_t end = file.find("?>", first_tag);
    const std::string declaration = upper(file.substr(first_tag, end - first_tag));
    const size_t at = declaration.find("ENCODING=");
    return at == std::string::npos || declaration.compare(at + 10, 5, "UTF-8") == 0 ||
           declaration.compare(at + 10, 4, "UTF8") == 0;
  }
  return upper(file.substr(0, first_tag)).find("ENCODING:UTF-8") != std::string::npos;
}

void append_utf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The prepared text as it is written, with where each change of it lies (PreparedOfx::edits).
class Writer {
 public:
  explicit Writer(PreparedOfx* prepared) : p_(*prepared) {}
  // Bytes of the file as they are.
  void copy(std::string_view bytes) {
    for (size_t at = bytes.find('\n'); at != std::string_view::npos;
         at = bytes.find('\n', at + 1)) {
      ++line_;
      line_start_ = p_.text.size() + at + 1;
    }
    p_.text.append(bytes);
  }
  // Bytes written in place of `replaced` bytes of the file (none: bytes put in); never a line
  // break.
  void change(size_t replaced, std::string_view bytes) {
    const int64_t column = static_cast<int64_t>(p_.text.size() - line_start_) + 1;
    p_.edits.push_back(
        {line_, column, static_cast<int64_t>(bytes.size()) - static_cast<int64_t>(replaced)});
    p_.text.append(bytes);
  }

 private:
  PreparedOfx& p_;
  int64_t line_ = 1;
  size_t line_start_ = 0;
};

// Appends text with its numeric character references as characters: UTF-8 in a UTF-8 file, a
// byte up to 0xFF in a file of a single-byte character set. A reference to <, & or > becomes its
// named entity (so that it stays text); one to a control code, or to no character the file can
// hold, and a "&#" that begins no whole reference, is read as the text it is written with
// ("&#27;"), so that no reference is left for libofx to refuse the file over.
void append_text(std::string_view text, bool utf8, Writer* out) {
  size_t copied = 0;  // the bytes before it are written
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '&' || i + 2 >= text.size() || text[i + 1] != '#') {
      ++i;
      continue;
    }
    const bool hex = text[i + 2] == 'x' || text[i + 2] == 'X';
    size_t j = i + (hex ? 3 : 2);
    uint32_t cp = 0;
    const size_t digits_from = j;
    while (j < text.size() && j - digits_from < 8 &&
           (hex ? std::isxdigit(static_cast<unsigned char>(text[j]))
                : std::isdigit(static_cast<unsigned char>(text[j])))) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[j])));
      cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
      ++j;
    }
    const bool whole = j > digits_from && j < text.size() && text[j] == ';';
    const bool holdable = cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0) &&
                          !(cp >= 0xD800 && cp < 0xE000) && cp <= (utf8 ? 0x10FFFFu : 0xFFu);
    out->copy(text.substr(copied, i - copied));
    if (!whole || !holdable) {
      out->change(1, "&amp;");  // shown as it is written, not refusing the file
      copied = ++i;
      continue;
    }
    std::string character;
    if (cp == '<') {
      character = "&lt;";
    } else if (cp == '&') {
      character = "&amp;";
    } else if (cp == '>') {
      character = "&gt;";
    } else if (utf8) {
      append_utf8(cp, &character);
    } else {
      character.push_back(static_cast<char>(cp));
    }
    out->change(j + 1 - i, character);
    copied = i = j + 1;
  }
  out->copy(text.substr(copied));
}

// The element name of a tag's text between < and > ("NAME" of "NAME" or "/NAME" or "NAME a=b").
std::string name_of(std::string_view tag) {
  size_t start = tag.empty() || tag[0] != '/' ? 0 : 1;
  size_t end = start;
  while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) &&
         tag[end] != '/') {
    ++end;
  }
  return std::string(tag.substr(start, end - start));
}

}  // namespace

int64_t original_column(const PreparedOfx& prepared, int64_t line, int64_t column) {
  int64_t shift = 0;
  for (const OfxEdit& e : prepared.edits) {
    if (e.line == line && e.column < column) shift += e.delta;
  }
  return std::max<int64_t>(1, column - shift);
}

PreparedOfx prepare_ofx(std::string_view file) {
  PreparedOfx prepared;
  prepared.text.reserve(file.size() + file.size() / 8);
  Writer out(&prepared);
  const bool utf8 = says_utf8(file);
  std::vector<std::string> open;  // the aggregates open, outermost first
  // The header of an OFX 1 file (its lines before the first tag) goes as it is.
  size_t i = std::min(file.find('<'), file.size());
  out.copy(file.substr(0, i));
  // The text up to the next tag.
  auto text_run = [&]() {
    const size_t end = file.find('<', i);
    const std::string_view text = file.substr(i, end == std::string_view::npos ? end : end - i);
    i = end == std::string_view::npos ? file.size() : end;
    return text;
  };
  while (i < file.size()) {
    if (file[i] != '<') {
      append_text(text_run(), utf8, &out);
      continue;
    }
    const size_t close = file.find('>', i);
    if (close == std::string_view::npos) {
      out.copy(file.substr(i));  // a tag cut off: libofx says what it makes of it
      break;
    }
    const std::string_view tag = file.substr(i + 1, close - i - 1);
    const std::string_view whole = file.substr(i, close - i + 1);
    i = close + 1;
    if (tag.empty() || tag[0] == '?' || tag[0] == '!' || (tag[0] != '/' && tag.back() == '/')) {
      out.copy(whole);
      continue;
    }
    const std::string name = name_of(tag);
    if (name.empty()) {  // no element (a blank after <): passed on as it is
      out.copy(whole);
      continue;
    }
    if (tag[0] == '/') {
      // The end of an aggregate ends those still open inside it.
      size_t k = open.size();
      while (k > 0 && open[k - 1] != name) --k;
      if (k > 0) {
        for (; open.size() > k; open.pop_back()) out.change(0, "</" + open.back() + ">");
        open.pop_back();
      }
      out.copy(whole);
      continue;
    }
    out.copy(whole);
    const std::string_view text = text_run();
    if (blank(text)) {
      out.copy(text);
      open.push_back(name);
      if (open.size() > kDeepest) {
        prepared.refusal = "its elements nest more than " + std::to_string(kDeepest) +
                           " deep, which no OFX statement does";
        prepared.text.clear();
        prepared.edits.clear();
        return prepared;
      }
      continue;
    }
    // A leaf: its text and its end tag, the file's own when it gives it next (which then ends
    // no aggregate of that name).
    append_text(text, utf8, &out);
    const std::string end_tag = "</" + name + ">";
    if (file.compare(i, end_tag.size(), end_tag) == 0) {
      i += end_tag.size();
      out.copy(end_tag);
    } else {
      out.change(0, end_tag);
    }
  }
  prepared.changed = !prepared.edits.empty();
  return prepared;
}

}  // namespace tool
