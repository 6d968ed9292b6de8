// The patterns of the rules files: extended regular expressions (POSIX), matched anywhere in a
// UTF-8 text with the case of every letter ignored (HÔTEL matches Hôtel, café matches CAFÉ;
// no accent is ignored: hotel does not match Hôtel). Besides POSIX they take \b and \B (a word's
// edge or not), \< and \> (a word's start and end, taken as its edge), and the classes \d \w \s
// (digits, word characters, blanks) and their negations. `.` is one character, never a line
// break; ^ and $ match at the line breaks of a text of several lines too.
//
// RE2 matches them, in time linear in the length of the text, so no pattern and no text can
// stall an import; and no text longer than kLongestMatched bytes is ever matched (the caller
// refuses it first). A back reference (\1), which no such engine can match, refuses the pattern
// with the reason.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace tool {

// The longest text a rule's pattern is matched against; a longer one is refused before any
// match is tried.
inline constexpr size_t kLongestMatched = 4096;

class Pattern {
 public:
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // The pattern of the text; nullptr with the reason in *why when it is no regular expression
  // of the rules ("missing ): (unclosed").
  static std::unique_ptr<Pattern> compile(std::string_view text, std::string* why);

  // Whether the pattern is found in the UTF-8 text (at most kLongestMatched bytes).
  bool found_in(std::string_view utf8) const;

 private:
  Pattern() = default;
  std::unique_ptr<re2::RE2> re_;
};

}  // namespace tool
