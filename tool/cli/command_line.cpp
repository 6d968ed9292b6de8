// Splitting expense-tool's arguments into the command, its words and its options: an option
// that takes a value takes it as "--name VALUE", "--name=VALUE" or "-o VALUE"; a switch takes
// none; "--help", "-h" and "--version" are noted wherever they stand, and "--" ends the options.
// Before it, a word that begins with a dash is an option ("-" alone is a word: standard input).
#include "tool/cli/internal/command_line.h"

#include <optional>
#include <string>
#include <vector>

namespace tool {
namespace {

// The long name of an option that takes a value ("-o" is "--output"); "" for any other name.
std::string valued_option(const std::string& name) {
  static const char* kValued[] = {
      "--dir",        "--format",       "--output",    "--from",         "--to",
      "--by",         "--columns",      "--delimiter", "--date-format",  "--encoding",
      "--type",       "--account",      "--rules",     "--default-type", "--default-account",
      "--commodity",  "--payment-root", "--date",      "--reference",    "--over",
      "--match-days", "--file",         "--key",       "--every",        "--day",
      "--amount",     "--payee",        "--until",     "--map"};
  if (name == "-o") return "--output";
  for (const char* v : kValued) {
    if (name == v) return name;
  }
  return "";
}

// Whether the option is a switch, which takes no value.
bool switch_option(const std::string& name) {
  static const char* kSwitches[] = {
      "--decimal-comma", "--translit",     "--negate",       "--as-stored",   "--assign-references",
      "--dry-run",       "--archive",      "--user",         "--missing",     "--move",
      "--mark",          "--uncleared",    "--with-archive", "--explain",     "--learn",
      "--suggest-rules", "--keep-matched", "--yes",          "--skip-others", "--force",
      "--amount-changed"};
  for (const char* v : kSwitches) {
    if (name == v) return true;
  }
  return false;
}

// Reads the option at args[*i] ("--name VALUE", "--name=VALUE" or "-o VALUE"), moving *i past
// its value. "" on success, else the message.
std::string read_option(const std::vector<std::string>& args, size_t* i, CommandLine* cl) {
  const std::string& a = args[*i];
  std::string name = a;
  std::optional<std::string> value;
  if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
    name = a.substr(0, eq);
    value = a.substr(eq + 1);
  }
  if (switch_option(name)) {
    if (value) return name + " takes no value";
    if (cl->has(name)) return name + " given twice";
    cl->options[name] = Given{"", name};
    return "";
  }
  const std::string long_name = valued_option(name);
  if (long_name.empty()) return "unknown option " + name;
  if (!value) {
    if (*i + 1 >= args.size()) return name + " needs a value";
    value = args[++*i];
  }
  if (cl->has(long_name)) return long_name + " given twice";
  cl->options[long_name] = Given{*value, name};
  return "";
}

}  // namespace

std::string parse(const std::vector<std::string>& args, CommandLine* cl) {
  bool options_end = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options_end && a == "--") {
      options_end = true;
    } else if (!options_end && (a == "--help" || a == "-h")) {
      cl->help = true;
    } else if (!options_end && a == "--version") {
      cl->version = true;
    } else if (!options_end && a.size() > 1 && a[0] == '-') {
      // Every dash word but "-" itself (standard input) is an option: "-x" is named as an
      // unknown option, never taken for a table or a file.
      if (std::string wrong = read_option(args, &i, cl); !wrong.empty()) return wrong;
    } else if (cl->command.empty()) {
      cl->command = a;
    } else {
      cl->words.push_back(a);
    }
  }
  return "";
}

}  // namespace tool
