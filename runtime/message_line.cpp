// Centring a text in a message line, and showing it there.
#include "runtime/message_line.h"

#include "runtime/window.h"

namespace runtime {

std::string centred(std::string_view text, int width) {
  const size_t first = text.find_first_not_of(' ');
  std::string_view core = first == std::string_view::npos ? std::string_view() : text.substr(first);
  // For a blank or empty text find_last_not_of gives npos, and npos + 1 wraps to 0, so core stays
  // empty.
  core = core.substr(0, core.find_last_not_of(' ') + 1);
  if (static_cast<int>(core.size()) >= width) return std::string(core.substr(0, width));
  // With width 10 and "abc", (10 - 3 + 1) / 2 puts 4 blanks in front; the resize below adds the
  // other 3.
  const int before = (width - static_cast<int>(core.size()) + 1) / 2;
  std::string out(static_cast<size_t>(before), ' ');
  out.append(core);
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

void show_centred(StringField& field, std::string_view text) {
  field = centred(text, field.width());
  show_variable(&field);
}

}  // namespace runtime
