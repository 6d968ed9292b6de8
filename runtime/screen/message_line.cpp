// Centring a text in a message line, and showing it there; laying a long text out over lines.
#include "runtime/screen/message_line.h"

#include <algorithm>

#include "runtime/screen/window.h"

namespace runtime {

std::string centred(std::string_view text, int width) {
  const size_t first = text.find_first_not_of(' ');
  std::string_view core = first == std::string_view::npos ? std::string_view() : text.substr(first);
  core = core.substr(0, core.find_last_not_of(' ') + 1);
  if (static_cast<int>(core.size()) >= width) return std::string(core.substr(0, width));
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

namespace {

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  for (size_t at = 0; at < text.size();) {
    const size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(text.find(' ', start), text.size());
    words.emplace_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

// The word cut to `longest` characters, keeping its end.
std::string keep_end(const std::string& word, size_t longest) {
  if (word.size() <= longest) return word;
  return "..." + word.substr(word.size() - (longest - 3));
}

// The words broken into lines of the width, greedily.
std::vector<std::string> broken(const std::vector<std::string>& words, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<std::string> fit_lines(std::string_view text, int width, int lines) {
  const size_t w = static_cast<size_t>(std::max(width, 8));
  const size_t most = static_cast<size_t>(std::max(lines, 1));
  std::vector<std::string> words = words_of(text);
  std::vector<std::string> out;
  // The longest a word may be: a whole line first, then less and less, down to a quarter (and
  // never below 8, "..." and five characters of its end).
  const size_t shortest = std::max<size_t>(w / 4, 8);
  for (size_t longest = w; longest >= shortest; longest = longest * 3 / 4) {
    std::vector<std::string> cut;
    for (const std::string& word : words) cut.push_back(keep_end(word, longest));
    out = broken(cut, w);
    if (out.size() <= most) return out;
  }
  out.resize(most);
  std::string& last = out.back();
  if (last.size() + 4 > w) last.resize(w - 4);
  last.resize(last.find_last_not_of(' ') + 1);
  last += " ...";
  return out;
}

}  // namespace runtime
