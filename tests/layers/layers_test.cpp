// The layers of the product, read from the source tree: a file includes headers of its own
// folder and of the folders below it, never above. Bottom-up:
//   model <- runtime <- data <- screens <- maint, reports <- app, tool
// maint and reports stand side by side and include neither each other; so do app and tool.
// EXPENSE_SOURCE_DIR, the root of the source tree, comes from the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace layers {
namespace {

namespace fs = std::filesystem;

// Each product folder and the folders its files may include from (its own among them).
const std::map<std::string, std::set<std::string>>& allowed() {
  static const std::map<std::string, std::set<std::string>> kAllowed = [] {
    std::map<std::string, std::set<std::string>> a;
    a["model"] = {"model"};
    a["runtime"] = {"model", "runtime"};
    a["data"] = {"model", "runtime", "data"};
    a["screens"] = {"model", "runtime", "data", "screens"};
    a["maint"] = {"model", "runtime", "data", "screens", "maint"};
    a["reports"] = {"model", "runtime", "data", "screens", "reports"};
    a["app"] = {"model", "runtime", "data", "screens", "maint", "reports", "app"};
    a["tool"] = {"model", "runtime", "data", "screens", "maint", "reports", "tool"};
    return a;
  }();
  return kAllowed;
}

// Folders of the source tree that hold code but are no layer of the product.
const std::set<std::string> kNotProduct = {"tests", "bench"};

struct Include {
  int line = 0;
  std::string folder;  // the first part of the path: "runtime" of "runtime/screen/window.h"
  std::string path;
};

// The includes of a source text whose path begins with a folder name ("x/...").
std::vector<Include> includes_of(const std::string& text) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s*["<](([A-Za-z0-9_]+)/[^">]+)[">])re");
  std::vector<Include> found;
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::smatch m;
    if (std::regex_search(line, m, kInclude)) found.push_back({number, m[2], m[1]});
  }
  return found;
}

// "FILE:LINE includes PATH" for every include in `text` (of a file in `folder`) that reaches a
// product folder above it or beside it.
std::vector<std::string> violations_in(const std::string& folder, const std::string& file,
                                       const std::string& text) {
  std::vector<std::string> wrong;
  const std::set<std::string>& may = allowed().at(folder);
  for (const Include& inc : includes_of(text)) {
    if (allowed().count(inc.folder) && !may.count(inc.folder))
      wrong.push_back(file + ":" + std::to_string(inc.line) + " includes " + inc.path);
  }
  return wrong;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool is_source(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".cpp" || ext == ".hpp" || ext == ".cc";
}

const fs::path kRoot = EXPENSE_SOURCE_DIR;

TEST(Layers, NoProductFileIncludesALayerAboveItsOwn) {
  std::vector<std::string> wrong;
  for (const auto& [folder, may] : allowed()) {
    ASSERT_TRUE(fs::is_directory(kRoot / folder)) << folder;
    int files = 0;
    int product_includes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder)) {
      if (!entry.is_regular_file() || !is_source(entry.path())) continue;
      ++files;
      const std::string text = read_file(entry.path());
      for (const Include& inc : includes_of(text)) product_includes += allowed().count(inc.folder);
      const std::string name = fs::relative(entry.path(), kRoot).string();
      for (std::string& w : violations_in(folder, name, text)) wrong.push_back(std::move(w));
    }
    // A folder read as empty would pass whatever it held.
    EXPECT_GT(files, 0) << folder;
    EXPECT_GT(product_includes, 0) << folder;
  }
  std::string list;
  for (const std::string& w : wrong) list += "\n  " + w;
  EXPECT_TRUE(wrong.empty()) << "includes of a layer above:" << list;
}

// A new top-level folder of code must be given its place among the layers (or be named here as
// no part of the product), or its includes would go unchecked.
TEST(Layers, EveryFolderOfCodeIsALayerOrNamedAsNone) {
  for (const auto& entry : fs::directory_iterator(kRoot)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") || name.starts_with("build")) continue;  // git, build folders
    if (allowed().count(name) || kNotProduct.count(name)) continue;
    bool has_code = false;
    for (const auto& inner : fs::recursive_directory_iterator(entry.path()))
      has_code = has_code || (inner.is_regular_file() && is_source(inner.path()));
    EXPECT_FALSE(has_code) << name << "/ holds code but is no layer";
  }
}

// The check itself: which includes it takes as wrong.
TEST(Layers, TheCheckTellsWrongIncludesFromRightOnes) {
  struct {
    const char* folder;
    const char* line;
    bool wrong;
  } const kCases[] = {
      {"runtime", "#include \"runtime/screen/window.h\"", false},
      {"runtime", "#include \"model/keys.h\"", false},
      {"runtime", "#include \"data/records.h\"", true},
      {"model", "#include \"runtime/screen/screen.h\"", true},
      {"data", "  #  include \"screens/form_screens.h\"  // spaced", true},
      {"screens", "#include <maint/browse_table.h>", true},
      {"maint", "#include \"reports/report_model.h\"", true},  // side by side
      {"reports", "#include \"maint/purge.h\"", true},
      {"reports", "#include \"screens/report_menu_screen.h\"", false},
      {"app", "#include \"tool/cli.h\"", true},
      {"tool", "#include \"app/procedures.h\"", true},
      {"tool", "#include \"reports/expense_reports.h\"", false},
      {"app", "#include \"maint/purge.h\"", false},
      {"model", "#include <sys/stat.h>", false},  // not a product folder
      {"model", "#include <string>", false},
      {"model", "// #include \"app/procedures.h\" in a comment", false},
  };
  for (const auto& c : kCases) {
    const std::string text = std::string("// a file\n") + c.line + "\n";
    const std::vector<std::string> wrong = violations_in(c.folder, "x.cpp", text);
    EXPECT_EQ(!wrong.empty(), c.wrong) << c.folder << ": " << c.line;
    if (!wrong.empty()) {
      EXPECT_EQ(wrong[0].rfind("x.cpp:2 includes ", 0), 0u) << wrong[0];
    }
  }
}

}  // namespace
}  // namespace layers
