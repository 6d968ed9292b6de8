// The layers of the product, read from the source tree: a file includes headers of its own
// folder and of the folders below it, never above. Bottom-up:
//   model <- runtime <- data <- screens <- maint, reports <- app, tool
// maint and reports stand side by side and include neither each other; so do app and tool.
// The runtime is itself a stack of libraries, one a sub-folder (runtime/CMakeLists.txt links
// each to the ones below it, and the files of each include no others). Bottom-up:
//   core <- terminal        core, record <- screen <- print
//   record <- storage <- sqlite, pg <- files (which includes core too)
// A folder's internal/ headers are its own: no file outside the folder includes one (the
// product, the benchmarks and the test support alike; only a test may look inside what it
// tests).
// Inside tool/ the command families have an order of their own (ToolFamilies below).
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

// Each library of the runtime and the libraries of the runtime its files may include from (its
// own among them): the ones it links, and the ones those link. Every one may include model.
const std::map<std::string, std::set<std::string>>& runtime_allowed() {
  static const std::map<std::string, std::set<std::string>> kAllowed = [] {
    std::map<std::string, std::set<std::string>> a;
    a["core"] = {"core"};
    a["record"] = {"record"};
    a["terminal"] = {"core", "terminal"};
    a["screen"] = {"core", "record", "screen"};
    a["print"] = {"core", "record", "screen", "print"};
    a["storage"] = {"record", "storage"};
    a["sqlite"] = {"record", "storage", "sqlite"};
    a["pg"] = {"record", "storage", "pg"};
    a["files"] = {"core", "record", "storage", "sqlite", "pg", "files"};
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

// The second part of a path ("screen" of "runtime/screen/window.h"); "" when there is none.
std::string second_part(const std::string& path) {
  const size_t first = path.find('/');
  if (first == std::string::npos) return "";
  const size_t second = path.find('/', first + 1);
  return second == std::string::npos ? "" : path.substr(first + 1, second - first - 1);
}

// The folder whose internal/ headers a path names ("runtime/screen" of
// "runtime/screen/internal/screen_state.h"); "" for a path outside any internal/ folder.
std::string owner_of_internal(const std::string& path) {
  const size_t at = path.find("/internal/");
  return at == std::string::npos ? "" : path.substr(0, at);
}

// "FILE:LINE includes PATH" for every include of `text` (the file at `file`, relative to the
// root) that reaches a product folder above it or beside it, a library of the runtime above it
// or beside it, or the internal/ headers of a folder the file is not in. Files of tests/ other
// than its support are not held to the internal/ rule: a test may look inside what it tests.
std::vector<std::string> violations_in(const std::string& file, const std::string& text) {
  std::vector<std::string> wrong;
  const std::string folder = file.substr(0, file.find('/'));
  const bool layered = allowed().count(folder) > 0;
  const bool looks_inside = folder == "tests" && !file.starts_with("tests/support/");
  for (const Include& inc : includes_of(text)) {
    const std::string where = file + ":" + std::to_string(inc.line) + " includes " + inc.path;
    if (layered && allowed().count(inc.folder) && !allowed().at(folder).count(inc.folder)) {
      wrong.push_back(where);
      continue;
    }
    if (folder == "runtime" && inc.folder == "runtime") {
      const auto own = runtime_allowed().find(second_part(file));
      const std::string theirs = second_part(inc.path);
      if (own == runtime_allowed().end() || !own->second.count(theirs)) {
        wrong.push_back(where + " (" + theirs + " is no library below " + second_part(file) + ")");
        continue;
      }
    }
    const std::string owner = owner_of_internal(inc.path);
    if (!owner.empty() && !looks_inside && !file.starts_with(owner + "/")) {
      wrong.push_back(where + " (internal to " + owner + ")");
    }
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

// The violations of every source file under a folder of the root; *files and *product_includes
// count what was read.
std::vector<std::string> violations_under(const std::string& folder, int* files,
                                          int* product_includes) {
  std::vector<std::string> wrong;
  for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder)) {
    if (!entry.is_regular_file() || !is_source(entry.path())) continue;
    ++*files;
    const std::string text = read_file(entry.path());
    for (const Include& inc : includes_of(text)) *product_includes += allowed().count(inc.folder);
    const std::string name = fs::relative(entry.path(), kRoot).string();
    for (std::string& w : violations_in(name, text)) wrong.push_back(std::move(w));
  }
  return wrong;
}

std::string listed(const std::vector<std::string>& lines) {
  std::string list;
  for (const std::string& w : lines) list += "\n  " + w;
  return list;
}

TEST(Layers, NoProductFileIncludesALayerAboveItsOwn) {
  std::vector<std::string> wrong;
  for (const auto& [folder, may] : allowed()) {
    ASSERT_TRUE(fs::is_directory(kRoot / folder)) << folder;
    int files = 0;
    int product_includes = 0;
    for (std::string& w : violations_under(folder, &files, &product_includes)) {
      wrong.push_back(std::move(w));
    }
    // A folder read as empty would pass whatever it held.
    EXPECT_GT(files, 0) << folder;
    EXPECT_GT(product_includes, 0) << folder;
  }
  EXPECT_TRUE(wrong.empty()) << "includes of a layer above, or of another folder's internals:"
                             << listed(wrong);
}

// The benchmarks and the test support are no layer, but they use the product as the layers
// above do: through its interfaces, never a folder's internal/ headers.
TEST(Layers, TheBenchmarksAndTheTestSupportIncludeNoInternals) {
  std::vector<std::string> wrong;
  for (const std::string folder : {"bench", "tests/support"}) {
    int files = 0;
    int product_includes = 0;
    for (std::string& w : violations_under(folder, &files, &product_includes)) {
      wrong.push_back(std::move(w));
    }
    EXPECT_GT(files, 0) << folder;
  }
  EXPECT_TRUE(wrong.empty()) << "includes of a folder's internals:" << listed(wrong);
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

// Every file of the runtime lies in one of its libraries, at its top or in its internal/ folder,
// and every library named above is a folder: a file elsewhere would belong to no library and its
// includes would go unchecked.
TEST(Layers, EveryFileOfTheRuntimeIsInOneOfItsLibraries) {
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(kRoot / "runtime")) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory()) {
      folders.insert(name);
      EXPECT_TRUE(runtime_allowed().count(name)) << "runtime/" << name << "/ is no library";
      for (const auto& inner : fs::directory_iterator(entry.path())) {
        if (!inner.is_directory()) continue;
        EXPECT_EQ(inner.path().filename().string(), "internal")
            << inner.path() << ": a library's own headers go into internal/, its only folder";
      }
    } else {
      EXPECT_FALSE(is_source(entry.path())) << "runtime/" << name << " is in no library";
    }
  }
  for (const auto& [library, may] : runtime_allowed()) {
    EXPECT_TRUE(folders.count(library)) << "runtime/" << library << "/ is missing";
  }
}

// The build links each library of the runtime to what its files may include: the libraries of
// the runtime named in its expense_library line of runtime/CMakeLists.txt, and the ones those
// link, are exactly the ones above (its own aside).
TEST(Layers, EachLibraryOfTheRuntimeLinksWhatItsFilesMayInclude) {
  const std::string text = read_file(kRoot / "runtime" / "CMakeLists.txt");
  static const std::regex kLibrary(
      R"re(expense_library\(runtime_(\w+)\s+\$\{dir\}/(\w+)([^)]*)\))re");
  static const std::regex kLink(R"re(\bruntime_(\w+)\b)re");
  std::map<std::string, std::set<std::string>> links;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kLibrary);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    EXPECT_EQ(m[1].str(), m[2].str()) << "runtime_" << m[1] << " is built from another folder";
    const std::string deps = m[3].str();
    std::set<std::string>& own = links[m[1].str()];
    for (auto d = std::sregex_iterator(deps.begin(), deps.end(), kLink);
         d != std::sregex_iterator(); ++d) {
      own.insert((*d)[1].str());
    }
  }
  ASSERT_EQ(links.size(), runtime_allowed().size()) << "runtime/CMakeLists.txt was not read";
  for (const auto& [library, may] : runtime_allowed()) {
    // Everything reached through the links, the library itself included.
    std::set<std::string> reached = {library};
    std::vector<std::string> todo = {library};
    while (!todo.empty()) {
      const std::string next = todo.back();
      todo.pop_back();
      for (const std::string& dep : links[next]) {
        if (reached.insert(dep).second) todo.push_back(dep);
      }
    }
    EXPECT_EQ(reached, may) << "runtime_" << library;
  }
}

// The check itself: which includes it takes as wrong.
TEST(Layers, TheCheckTellsWrongIncludesFromRightOnes) {
  struct {
    const char* file;
    const char* line;
    bool wrong;
  } const kCases[] = {
      {"runtime/screen/x.cpp", "#include \"runtime/screen/window.h\"", false},
      {"runtime/screen/x.cpp", "#include \"model/keys.h\"", false},
      {"runtime/files/x.cpp", "#include \"data/records.h\"", true},
      {"model/x.cpp", "#include \"runtime/screen/screen.h\"", true},
      {"data/x.cpp", "  #  include \"screens/form_screens.h\"  // spaced", true},
      {"screens/x.cpp", "#include <maint/browse_table.h>", true},
      {"maint/x.cpp", "#include \"reports/report_model.h\"", true},  // side by side
      {"reports/x.cpp", "#include \"maint/purge.h\"", true},
      {"reports/x.cpp", "#include \"screens/report_menu_screen.h\"", false},
      {"app/x.cpp", "#include \"tool/cli/cli.h\"", true},
      {"tool/x.cpp", "#include \"app/procedures.h\"", true},
      {"tool/x.cpp", "#include \"reports/expense_reports.h\"", false},
      {"app/x.cpp", "#include \"maint/purge.h\"", false},
      {"model/x.cpp", "#include <sys/stat.h>", false},  // not a product folder
      {"model/x.cpp", "#include <string>", false},
      {"model/x.cpp", "// #include \"app/procedures.h\" in a comment", false},
      // The libraries of the runtime.
      {"runtime/files/x.cpp", "#include \"runtime/sqlite/sqlite_store.h\"", false},
      {"runtime/sqlite/x.cpp", "#include \"runtime/files/keyed_file.h\"", true},  // above
      {"runtime/sqlite/x.cpp", "#include \"runtime/pg/pg_store.h\"", true},       // beside
      {"runtime/print/x.cpp", "#include \"runtime/screen/window.h\"", false},
      {"runtime/screen/x.cpp", "#include \"runtime/print/print_job.h\"", true},
      {"runtime/storage/x.cpp", "#include \"runtime/core/program.h\"", true},
      {"runtime/x.cpp", "#include \"runtime/core/program.h\"", true},  // in no library
      {"runtime/screen/x.cpp", "#include \"runtime/extra/thing.h\"", true},
      // internal/ headers.
      {"runtime/screen/window.cpp", "#include \"runtime/screen/internal/screen_state.h\"", false},
      {"runtime/screen/internal/x.cpp", "#include \"runtime/screen/internal/field_editing.h\"",
       false},
      {"runtime/print/x.cpp", "#include \"runtime/screen/internal/screen_state.h\"", true},
      {"data/x.cpp", "#include \"runtime/sqlite/internal/sqlite_schema.h\"", true},
      {"tool/x.cpp", "#include \"tool/import/internal/rows.h\"", true},
      {"tool/import/x.cpp", "#include \"tool/import/internal/rows.h\"", false},
      {"bench/x.cpp", "#include \"runtime/storage/internal/radix_sort.h\"", true},
      {"tests/support/x.cpp", "#include \"runtime/pg/internal/pg_file_lock.h\"", true},
      {"tests/runtime/x_test.cpp", "#include \"runtime/storage/internal/radix_sort.h\"", false},
      {"tests/data/x_test.cpp", "#include \"runtime/screen/internal/field_value.h\"", false},
  };
  for (const auto& c : kCases) {
    const std::string text = std::string("// a file\n") + c.line + "\n";
    const std::vector<std::string> wrong = violations_in(c.file, text);
    EXPECT_EQ(!wrong.empty(), c.wrong) << c.file << ": " << c.line;
    if (!wrong.empty()) {
      EXPECT_EQ(wrong[0].rfind(std::string(c.file) + ":2 includes ", 0), 0u) << wrong[0];
    }
  }
}

// ---- The command families of expense-tool ----
// tool/ is one layer above maint and reports (the table above); inside it each command family
// is a folder and a library of its own, bottom-up:
//   common <- import, export, chart, books <- cli
// A family includes headers of its own and of the families below it: the four in the middle
// include neither each other. tool/main.cpp, the front end, stands above them all. A family's
// internal/ headers are included from inside that family alone.

// Each family and the families its files may include from (its own among them).
const std::map<std::string, std::set<std::string>>& tool_families() {
  static const std::map<std::string, std::set<std::string>> kFamilies = [] {
    std::map<std::string, std::set<std::string>> f;
    f["common"] = {"common"};
    for (const char* middle : {"import", "export", "chart", "books"}) {
      f[middle] = {"common", middle};
    }
    f["cli"] = {"common", "import", "export", "chart", "books", "cli"};
    return f;
  }();
  return kFamilies;
}

// "FILE:LINE includes PATH" for every include of a tool/ header in `text` (of a file of the
// family `family`, "" for a file at the top of tool/) that reaches a family above or beside it,
// or the internal/ header of another family.
std::vector<std::string> tool_violations_in(const std::string& family, const std::string& file,
                                            const std::string& text) {
  static const std::regex kToolPath(R"re(^tool/([A-Za-z0-9_]+)/((internal)/)?)re");
  std::vector<std::string> wrong;
  for (const Include& inc : includes_of(text)) {
    if (inc.folder != "tool") continue;
    std::smatch m;
    // A header at the top of tool/ belongs to no family: nothing may include it.
    const bool in_family = std::regex_search(inc.path, m, kToolPath);
    const std::string target = in_family ? std::string(m[1]) : "";
    const bool internal = in_family && m[3].matched;
    const bool allowed = in_family && tool_families().count(target) &&
                         (family.empty() || tool_families().at(family).count(target)) &&
                         (!internal || target == family);
    if (!allowed) wrong.push_back(file + ":" + std::to_string(inc.line) + " includes " + inc.path);
  }
  return wrong;
}

TEST(ToolFamilies, NoFileOfToolIncludesAFamilyAboveOrBesideItsOwn) {
  const fs::path tool = kRoot / "tool";
  std::vector<std::string> wrong;
  std::map<std::string, int> tool_includes;  // by family: a family read as empty would pass
  for (const auto& entry : fs::recursive_directory_iterator(tool)) {
    if (!entry.is_regular_file() || !is_source(entry.path())) continue;
    const fs::path inside = fs::relative(entry.path(), tool);
    const std::string family =
        std::distance(inside.begin(), inside.end()) > 1 ? inside.begin()->string() : "";
    const std::string name = fs::relative(entry.path(), kRoot).string();
    if (!family.empty() && !tool_families().count(family)) {
      wrong.push_back(name + " is in no family of the table");
      continue;
    }
    const std::string text = read_file(entry.path());
    for (const Include& inc : includes_of(text)) tool_includes[family] += inc.folder == "tool";
    for (std::string& w : tool_violations_in(family, name, text)) wrong.push_back(std::move(w));
  }
  for (const auto& [family, below] : tool_families()) {
    ASSERT_TRUE(fs::is_directory(tool / family)) << family;
    EXPECT_GT(tool_includes[family], 0) << family;
  }
  EXPECT_GT(tool_includes[""], 0) << "tool/main.cpp";
  std::string list;
  for (const std::string& w : wrong) list += "\n  " + w;
  EXPECT_TRUE(wrong.empty()) << "includes of a family above or beside, or of its internal/:"
                             << list;
}

// The check itself: which includes of a tool/ header it takes as wrong.
TEST(ToolFamilies, TheCheckTellsWrongIncludesFromRightOnes) {
  struct {
    const char* family;
    const char* line;
    bool wrong;
  } const kCases[] = {
      {"common", "#include \"tool/common/values.h\"", false},
      {"common", "#include \"tool/import/import.h\"", true},  // above
      {"import", "#include \"tool/common/csv.h\"", false},
      {"import", "#include \"tool/import/internal/bank_csv.h\"", false},  // its own
      {"import", "#include \"tool/export/export.h\"", true},              // beside
      {"export", "#include \"tool/chart/chart.h\"", true},
      {"books", "#include \"tool/cli/cli.h\"", true},
      {"chart", "#include \"tool/import/internal/entries.h\"", true},
      {"cli", "#include \"tool/import/import.h\"", false},
      {"cli", "#include \"tool/books/books.h\"", false},
      {"cli", "#include \"tool/chart/internal/chart_model.h\"", true},  // another's internal
      {"cli", "#include \"tool/common/internal/x.h\"", true},
      {"cli", "#include \"tool/commands.h\"", true},   // a header of no family
      {"cli", "#include \"tool/reports/x.h\"", true},  // no family of that name
      {"", "#include \"tool/cli/cli.h\"", false},      // tool/main.cpp
      {"", "#include \"tool/cli/internal/command_line.h\"", true},
      {"export", "#include \"reports/expense_reports.h\"", false},  // the layers' business
      {"common", "// #include \"tool/cli/cli.h\" in a comment", false},
  };
  for (const auto& c : kCases) {
    const std::string text = std::string("// a file\n") + c.line + "\n";
    const std::vector<std::string> wrong = tool_violations_in(c.family, "x.cpp", text);
    EXPECT_EQ(!wrong.empty(), c.wrong) << c.family << ": " << c.line;
    if (!wrong.empty()) {
      EXPECT_EQ(wrong[0].rfind("x.cpp:2 includes ", 0), 0u) << wrong[0];
    }
  }
}

}  // namespace
}  // namespace layers
