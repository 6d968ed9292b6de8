// The rules' patterns through RE2: POSIX syntax with the Perl classes and word edges, the case
// of every letter ignored, UTF-8 text; \< and \> spelled as the word edge RE2 knows.
#include "tool/import/internal/pattern.h"

#include <re2/re2.h>

namespace tool {
namespace {

// The pattern as RE2 reads it: \< and \> (a word's start and end) as \b, a word's edge, which
// they are wherever a word character follows or precedes them. A backslash escapes the next
// character in either spelling, inside brackets too.
std::string spelled_for_re2(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      out += next == '<' || next == '>' ? std::string("\\b") : std::string{'\\', next};
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace

Pattern::~Pattern() = default;

std::unique_ptr<Pattern> Pattern::compile(std::string_view text, std::string* why) {
  RE2::Options options;
  options.set_posix_syntax(true);
  options.set_perl_classes(true);
  options.set_word_boundary(true);
  options.set_case_sensitive(false);
  options.set_log_errors(false);
  std::unique_ptr<Pattern> pattern(new Pattern());
  pattern->re_ = std::make_unique<RE2>(spelled_for_re2(text), options);
  if (!pattern->re_->ok()) {
    *why = pattern->re_->error();
    return nullptr;
  }
  return pattern;
}

bool Pattern::found_in(std::string_view utf8) const {
  return RE2::PartialMatch(re2::StringPiece(utf8.data(), utf8.size()), *re_);
}

}  // namespace tool
