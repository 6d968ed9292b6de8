// Control bytes in the visible form (visible_text.h), as a function of a whole text and as a
// stream that carries a character cut by the end of one write over to the next.
#include "tool/common/visible_text.h"

#include <unistd.h>

#include <cstring>
#include <mutex>
#include <new>
#include <set>

namespace tool {
namespace {

void append_hex(unsigned char c, std::string* out) {
  static const char kDigits[] = "0123456789abcdef";
  out->append("\\x");
  out->push_back(kDigits[c >> 4]);
  out->push_back(kDigits[c & 0xF]);
}

// The length of the UTF-8 character that begins with `lead`; 0 for a byte that begins none.
size_t utf8_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether text[at ... at + n) is a whole UTF-8 character of n bytes (no overlong form, no
// surrogate, nothing above U+10FFFF).
bool whole_character(std::string_view text, size_t at, size_t n) {
  if (at + n > text.size()) return false;
  const auto b = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return false;
  }
  if (n == 3 && b(0) == 0xE0 && b(1) < 0xA0) return false;
  if (n == 3 && b(0) == 0xED && b(1) >= 0xA0) return false;
  if (n == 4 && b(0) == 0xF0 && b(1) < 0x90) return false;
  if (n == 4 && b(0) == 0xF4 && b(1) >= 0x90) return false;
  return true;
}

// Appends text[0 ... end) in the visible form; answers where it stopped: `end`, or earlier when
// `partial` and the text ends inside a character (the rest waits for the next write).
size_t append_visible(std::string_view text, Visible kind, bool partial, std::string* out) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      const bool acts = c == '\n' || c == '\t' || (kind == Visible::kTerminal && c == '\r');
      if (acts) {
        out->push_back(static_cast<char>(c));
      } else {
        append_hex(c, out);
      }
      ++i;
      continue;
    }
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    const size_t n = utf8_length(c);
    if (n != 0 && partial && i + n > text.size()) {
      // The text ends inside what may be one character: the rest waits for the next write.
      bool may_be_one = true;
      for (size_t k = i + 1; k < text.size(); ++k) {
        may_be_one = may_be_one && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80;
      }
      if (may_be_one) return i;
    }
    if (n != 0 && whole_character(text, i, n)) {
      if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
        append_hex(c, out);  // a C1 control written in UTF-8
        append_hex(static_cast<unsigned char>(text[i + 1]), out);
      } else {
        out->append(text.substr(i, n));
      }
      i += n;
      continue;
    }
    // A byte of no UTF-8 character: a C1 control on a terminal of 8-bit characters, or a byte
    // of another character set.
    if (kind == Visible::kMessage || c < 0xA0) {
      append_hex(c, out);
    } else {
      out->push_back(static_cast<char>(c));
    }
    ++i;
  }
  return i;
}

struct Filter {
  std::FILE* to;
  Visible kind;
  std::string waiting;  // the start of a character cut by the end of the last write
  std::string shown;
};

// The filters of the streams that are open. A run that ends by exit(3) leaves its streams to
// the C library, which flushes them and never closes them: held here, such a filter is known to
// be in use until the end, not lost.
std::mutex g_open_mutex;
std::set<Filter*>& open_filters() {
  static auto* open = new std::set<Filter*>;  // never destroyed: streams outlive the statics
  return *open;
}

ssize_t filter_write(void* cookie, const char* data, size_t size) {
  auto* f = static_cast<Filter*>(cookie);
  f->waiting.append(data, size);
  f->shown.clear();
  const size_t used = append_visible(f->waiting, f->kind, true, &f->shown);
  f->waiting.erase(0, used);
  if (!f->shown.empty() &&
      std::fwrite(f->shown.data(), 1, f->shown.size(), f->to) != f->shown.size()) {
    return -1;
  }
  return static_cast<ssize_t>(size);
}

int filter_close(void* cookie) {
  auto* f = static_cast<Filter*>(cookie);
  f->shown.clear();
  append_visible(f->waiting, f->kind, false, &f->shown);
  int status = 0;
  if (!f->shown.empty() &&
      std::fwrite(f->shown.data(), 1, f->shown.size(), f->to) != f->shown.size()) {
    status = -1;
  }
  if (std::fflush(f->to) != 0) status = -1;
  {
    const std::lock_guard<std::mutex> lock(g_open_mutex);
    open_filters().erase(f);
  }
  delete f;
  return status;
}

}  // namespace

std::string visible(std::string_view text, Visible kind) {
  std::string out;
  out.reserve(text.size());
  append_visible(text, kind, false, &out);
  return out;
}

bool is_terminal(std::FILE* stream) {
  const int fd = stream == nullptr ? -1 : ::fileno(stream);
  return fd >= 0 && ::isatty(fd) == 1;
}

std::FILE* visible_stream(std::FILE* to, Visible kind) {
  auto* filter = new (std::nothrow) Filter{to, kind, {}, {}};
  if (filter == nullptr) return nullptr;
  cookie_io_functions_t io{};
  io.write = filter_write;
  io.close = filter_close;
  {
    const std::lock_guard<std::mutex> lock(g_open_mutex);
    open_filters().insert(filter);
  }
  std::FILE* stream = ::fopencookie(filter, "w", io);
  if (stream == nullptr) {
    const std::lock_guard<std::mutex> lock(g_open_mutex);
    open_filters().erase(filter);
    delete filter;
  }
  return stream;
}

}  // namespace tool
