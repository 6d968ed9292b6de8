// Reading a rules file and matching payees against it (the patterns of
// tool/import/internal/pattern.h).
#include "tool/import/internal/rules_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "data/rules.h"
#include "tool/common/values.h"
#include "tool/import/internal/pattern.h"

namespace tool {

// Completed here, ahead of the constructor and destructor below: destroying the
// std::unique_ptr<Compiled> elements of compiled_ needs the whole type.
struct Rules::Compiled {
  std::unique_ptr<Pattern> pattern;
};

Rules::Rules() = default;
Rules::~Rules() = default;

namespace {

// Splits off the last blank-separated word of *text; "" when there is none.
std::string last_word(std::string_view* text) {
  const std::string_view t = trim(*text);
  const size_t blank = t.find_last_of(" \t");
  if (blank == std::string_view::npos) {
    *text = {};
    return std::string(t);
  }
  *text = t.substr(0, blank);
  return std::string(t.substr(blank + 1));
}

}  // namespace

bool Rules::load(const std::string& path, std::vector<std::string>* errors) {
  // A directory opens as a stream that holds nothing: it is named as what it is.
  struct stat st;
  const bool directory = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  std::ifstream in(path, std::ios::binary);
  if (directory || !in) {
    errors->push_back(path + ": cannot be read (" + std::strerror(directory ? EISDIR : errno) +
                      ")");
    return false;
  }
  std::string text;
  int64_t line = 0;
  // The caller's list may already hold errors, so success is judged by growth, not emptiness.
  const size_t errors_before = errors->size();
  while (std::getline(in, text)) {
    ++line;
    // The file is opened as binary, so a CRLF line keeps its '\r' until here.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::string_view rest = trim(text);
    if (rest.empty() || rest.front() == '#') continue;
    auto fail = [&](const std::string& why) {
      errors->push_back(path + ": line " + std::to_string(line) + ": " + why);
    };
    const std::string type_text = last_word(&rest);
    const std::string account_text = last_word(&rest);
    const std::string_view pattern = trim(rest);
    const std::optional<int64_t> type = parse_whole(type_text);
    const std::optional<int64_t> account = parse_whole(account_text);
    // A bad line is reported and passed over, so that one load names the faults of later lines
    // too.
    if (pattern.empty() || !type || !account) {
      fail("a rule is a pattern, then an account number and a type code");
      continue;
    }
    if (std::string why = data::check_type_code(*type); !why.empty()) {
      fail(why);
      continue;
    }
    auto compiled = std::make_unique<Compiled>();
    const std::string p(pattern);
    std::string why;
    compiled->pattern = Pattern::compile(p, &why);
    if (compiled->pattern == nullptr) {
      fail("the pattern \"" + p + "\" is no regular expression (" + why + ")");
      continue;
    }
    // Both vectors grow together, only after every check has passed: match pairs them by index.
    rules_.push_back(Rule{line, p, *account, *type});
    compiled_.push_back(std::move(compiled));
  }
  if (errors->size() == errors_before && rules_.empty()) {
    errors->push_back(path + ": holds no rule");
  }
  return errors->size() == errors_before;
}

// The first matching rule in file order wins, so a narrow pattern belongs above a broad one. A
// payee longer than kLongestMatched gets nullptr, as if no rule matched. The pointer leads into
// rules_ and holds only until that vector changes.
const Rule* Rules::match(std::string_view payee) const {
  if (payee.size() > kLongestMatched) return nullptr;
  for (size_t i = 0; i < rules_.size(); ++i) {
    if (compiled_[i]->pattern->found_in(payee)) return &rules_[i];
  }
  return nullptr;
}

}  // namespace tool
