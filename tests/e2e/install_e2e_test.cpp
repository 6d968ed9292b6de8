// The installed programs: `cmake --install` of this build into a temporary prefix, then the
// programs, their manual pages and the bash completion as a user meets them there: the version
// lines, the pages found and shown by man, every switch of --help described in them, the
// completion's offers, and both programs run from a directory of their own (the program making
// fresh books, the tool checking them from yet another directory).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/tmux_harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs argv (looked up on PATH) in the directory `cwd` with the extra NAME=VALUE settings, no
// standard input, and collects both outputs.
Ran run_in(const fs::path& cwd, const std::vector<std::string>& argv,
           const std::vector<std::string>& env = {}) {
  char pattern[] = "/tmp/vnx-run.XXXXXX";
  Ran ran;
  if (::mkdtemp(pattern) == nullptr) return ran;
  const fs::path scratch = pattern;
  const std::string out = scratch / "out";
  const std::string err = scratch / "err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    for (const std::string& setting : env) ::putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid > 0) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ran.out = read_file(out);
  ran.err = read_file(err);
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return ran;
}

// A directory of its own for the length of a test.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/vnx-install.XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

bool man_available() { return run_in("/", {"man", "--version"}).status == 0; }

class Installed : public testing::Test {
 protected:
  // One install for the whole suite.
  static void SetUpTestSuite() {
    prefix_ = new TempDir;
    install_ = new Ran(run_in("/", {EXPENSE_CMAKE_COMMAND, "--install", EXPENSE_BUILD_DIR,
                                    "--prefix", prefix_->path().string()}));
  }
  static void TearDownTestSuite() {
    delete install_;
    delete prefix_;
  }
  void SetUp() override { ASSERT_EQ(install_->status, 0) << install_->out << install_->err; }
  static fs::path prefix() { return prefix_->path(); }
  static fs::path bin(const std::string& name) { return prefix() / "bin" / name; }

  static TempDir* prefix_;
  static Ran* install_;
};

TempDir* Installed::prefix_ = nullptr;
Ran* Installed::install_ = nullptr;

TEST_F(Installed, FilesGoWhereDebianProgramsHaveThem) {
  for (const char* file :
       {"bin/expense", "bin/expense-tool", "share/man/man1/expense.1",
        "share/man/man1/expense-tool.1", "share/bash-completion/completions/expense-tool"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix() / file)) << file;
  }
  for (const char* program : {"bin/expense", "bin/expense-tool"}) {
    EXPECT_NE(fs::status(prefix() / program).permissions() & fs::perms::owner_exec, fs::perms::none)
        << program;
  }
}

TEST_F(Installed, VersionLinesComeFromTheProjectVersion) {
  ASSERT_TRUE(std::regex_match(std::string(EXPENSE_VERSION), std::regex(R"(\d+\.\d+)")))
      << EXPENSE_VERSION;
  TempDir elsewhere;
  for (const char* program : {"expense", "expense-tool"}) {
    const Ran ran = run_in(elsewhere.path(), {bin(program).string(), "--version"});
    EXPECT_EQ(ran.status, 0) << program;
    EXPECT_EQ(ran.out,
              std::string(program) + " " EXPENSE_VERSION "\nVNX Expense Reporting System\n");
    EXPECT_EQ(ran.err, "") << program;
  }
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));  // --version touches no file
}

// man finds each page by name under the prefix and shows it without a warning, and the page
// describes every switch and command that the program's --help names.
TEST_F(Installed, ManPagesAreFoundAndDescribeEverySwitch) {
  if (!man_available()) GTEST_SKIP() << "man is not installed";
  const std::vector<std::string> plain = {"LC_ALL=C", "MANWIDTH=200", "MANPAGER=cat", "PAGER=cat"};
  struct {
    const char* program;
    std::vector<std::vector<std::string>> help_commands;  // --help, or COMMAND --help
    std::vector<std::string> also;                        // texts beyond the switches
  } const kCases[] = {
      {"expense",
       {{"--help"}},
       {"ACCOUNTS.DAT", "TRANSACT.DAT", "PRINTOUT.TXT", "Ctrl-Enter", "Ctrl-Esc", "F1",
        "date-window", "NO_COLOR", "EXIT STATUS"}},
      {"expense-tool",
       {{"--help"},
        {"import", "--help"},
        {"export", "--help"},
        {"report", "--help"},
        {"chart", "--help"},
        {"check", "--help"},
        {"config", "--help"},
        {"copy", "--help"}},
       {"import", "export", "report", "chart", "check", "config", "copy", "history", "undo",
        "recur", "date-window", "legacy", "lock-before", "by-type", "journal", "FILE.svg",
        "FILE.html", "EXIT STATUS"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.program);
    std::vector<std::string> env = plain;
    env.push_back("MANPATH=" + (prefix() / "share/man").string());
    const Ran where = run_in("/", {"man", "-w", c.program}, env);
    EXPECT_EQ(where.status, 0) << where.err;
    EXPECT_EQ(where.out,
              (prefix() / "share/man/man1" / (std::string(c.program) + ".1")).string() + "\n");

    const fs::path page = prefix() / "share/man/man1" / (std::string(c.program) + ".1");
    const Ran shown = run_in("/", {"man", "--warnings", "-l", page.string()}, plain);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.err, "");  // groff's warnings: a mistake in the page
    std::set<std::string> named;
    for (const auto& words : c.help_commands) {
      std::vector<std::string> argv = {bin(c.program).string()};
      argv.insert(argv.end(), words.begin(), words.end());
      const Ran help = run_in("/", argv);
      ASSERT_EQ(help.status, 0);
      // "--output", "-o", "-h": a dash or two and a name, not inside a word ("by-type").
      const std::regex kSwitch(R"((?:^|[^A-Za-z0-9-])(--?[a-z][a-z-]*))");
      for (std::sregex_iterator it(help.out.begin(), help.out.end(), kSwitch), end; it != end; ++it)
        named.insert((*it)[1].str());
    }
    EXPECT_GE(named.size(), 3u);
    for (const std::string& name : named)
      EXPECT_NE(shown.out.find(name), std::string::npos) << name;
    for (const std::string& text : c.also)
      EXPECT_NE(shown.out.find(text), std::string::npos) << text;
    // Each switch of the program is an entry of its own, none run into the paragraph before it.
    if (std::string(c.program) == "expense") {
      for (const char* entry : {"\n       --printer DEST,", "\n       --printer-also DEST,",
                                "\n       --books LOCATION,", "\n       -h, --help"}) {
        EXPECT_NE(shown.out.find(entry), std::string::npos) << entry << "\n" << shown.out;
      }
    }
  }
}

// The commands that the tool's --help lists ("  import accounts|types|..." under "commands:").
std::vector<std::string> tool_commands(const std::string& help) {
  std::vector<std::string> commands;
  const size_t start = help.find("\ncommands:\n");
  if (start == std::string::npos) return commands;
  std::istringstream in(help.substr(start + 11));
  const std::regex kCommand(R"(^  ([a-z][a-z-]*)(?: |$))");
  for (std::string line; std::getline(in, line) && !line.empty();) {
    std::smatch m;
    if (std::regex_search(line, m, kCommand) &&
        std::find(commands.begin(), commands.end(), m[1].str()) == commands.end()) {
      commands.push_back(m[1]);
    }
  }
  return commands;
}

// Every command the tool's --help lists has a synopsis line and an entry in the manual page,
// with every switch of its own --help, and is offered by the completion.
TEST_F(Installed, EveryCommandOfTheToolIsInItsManPageAndItsCompletion) {
  const Ran help = run_in("/", {bin("expense-tool").string(), "--help"});
  ASSERT_EQ(help.status, 0);
  const std::vector<std::string> commands = tool_commands(help.out);
  ASSERT_GE(commands.size(), 5u) << help.out;

  const std::string script = (prefix() / "share/bash-completion/completions/expense-tool").string();
  const Ran offered =
      run_in("/", {"bash", "--norc", "--noprofile", "-c",
                   "source " + shell_quote(script) +
                       " && COMP_WORDS=(expense-tool '') && COMP_CWORD=1 && _expense_tool && "
                       "echo \" ${COMPREPLY[*]} \""});
  ASSERT_EQ(offered.status, 0) << offered.err;

  const bool man = man_available();
  Ran shown;
  if (man) {
    shown = run_in("/", {"man", "-l", (prefix() / "share/man/man1/expense-tool.1").string()},
                   {"LC_ALL=C", "MANWIDTH=200", "MANPAGER=cat", "PAGER=cat"});
    ASSERT_EQ(shown.status, 0);
  }
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    EXPECT_NE(offered.out.find(" " + command + " "), std::string::npos) << offered.out;
    const Ran own = run_in("/", {bin("expense-tool").string(), command, "--help"});
    EXPECT_EQ(own.status, 0) << own.err;
    if (!man) continue;
    EXPECT_NE(shown.out.find("expense-tool " + command), std::string::npos);
    const std::regex kSwitch(R"((?:^|[^A-Za-z0-9-])(--?[a-z][a-z-]*))");
    for (std::sregex_iterator it(own.out.begin(), own.out.end(), kSwitch), end; it != end; ++it)
      EXPECT_NE(shown.out.find((*it)[1].str()), std::string::npos) << (*it)[1].str();
  }
}

// What bash offers on Tab, from the installed completion in a shell of its own.
TEST_F(Installed, BashCompletesTheToolsCommandsAndSwitches) {
  const fs::path script = prefix() / "share/bash-completion/completions/expense-tool";
  TempDir books;
  std::ofstream(books.path() / "march.csv") << "number,description\n";
  fs::create_directory(books.path() / "sub");
  struct {
    std::vector<std::string> words;  // the command line, the last word the one being completed
    const char* offered;
  } const kCases[] = {
      {{""},
       "import export report chart check restore find config copy history undo recur reconcile "
       "receipt"},
      {{"reconcile", "m"}, "march.csv"},
      {{"reconcile", "x.ofx", "--m"}, "--mark"},
      {{"receipt", ""}, "add list get inbox prune"},
      {{"receipt", "list", "--m"}, "--missing"},
      {{"receipt", "inbox", "s"}, "sub"},
      {{"restore", "--"}, "--from --to --dir --help"},
      {{"ex"}, "export"},
      {{"-"}, "--help --version"},
      {{"import", ""}, "accounts types transactions statement journal beancount"},
      {{"import", "journal", "x.journal", "--s"}, "--skip-others"},
      {{"import", "statement", "x.ofx", "--format", ""}, "ofx qif csv"},
      {{"export", "all", "--format", ""}, "journal beancount"},
      {{"export", "transactions", "--a"}, "--archive"},
      {{"import", "transactions", "x.csv", "--as"}, "--assign-references --as-stored"},
      {{"import", "statement", "x.ofx", "--rules", "m"}, "march.csv"},
      {{"import", "statement", "x.ofx", "--match-days", ""}, ""},
      {{"import", "statement", "--match-days", "3", "m"}, "march.csv"},  // 3 is its value
      {{"import", "statement", "x.ofx", "--k"}, "--keep-matched"},
      {{"import", "journal", "--map", "m"}, "march.csv"},
      {{"import", "accounts", "m"}, "march.csv"},
      {{"export", "types", "--"}, "--format --output --dir --help"},
      {{"export", "types", "--format", ""}, "csv journal"},
      {{"export", "types", "--format", "=", "j"}, "journal"},
      {{"report", ""}, "detailed by-type journal tax"},
      {{"report", "tax", "--format", ""}, "csv"},
      {{"config", "account", "100", ""}, "tax-line vat"},
      {{"--dir", "sub", "report", "b"}, "by-type"},
      {{"report", "detailed", "--from", "01/01/91", "--t"}, "--to"},
      {{"report", "detailed", "--encoding", ""}, "utf-8 cp437"},
      {{"import", "transactions", "x.csv", "--encoding", "l"}, "latin1"},
      {{"report", "detailed", "--from", ""}, ""},
      {{"check", "--"}, "--dir --help"},
      {{"chart", "--from", "01/01/91", "--"}, "--from --to --by --output --dir --help"},
      {{"chart", "--by", ""}, "account type"},
      {{"check", "--dir", "s"}, "sub"},
      {{"check", "extra", ""}, ""},
      {{"config", ""}, "date-window lock-before account"},
      // A year is typed: Tab on an empty word shows both forms and takes neither, and
      // completes no year.
      {{"config", "date-window", ""}, "legacy YEAR"},
      {{"config", "date-window", "l"}, "legacy"},
      {{"config", "date-window", "19"}, ""},
      {{"config", "lock-before", ""}, "none"},
      {{"history", "--file", ""}, "accounts types transactions"},
      {{"recur", ""}, "add list remove due post"},
      {{"recur", "add", "--every", ""}, "month week year"},
      {{"config", "--"}, "--user --force --dir --help"},
      {{"config", "--user", ""}, "style"},
      {{"config", "--user", "style", ""}, "present legacy"},
      {{"config", "--user", "--"}, "--user --help"},
      {{"find", "hilton", "--"}, "--from --to --archive --output --dir --help"},
      {{"copy", "--"}, "--to --dir --help"},
      {{"copy", "--to", "s"}, "sub"},
      {{"report", "detailed", "--to", "s"}, ""},
      {{"export", "types", "-o", "m"}, "march.csv"},
      {{"import", "--", "accounts", "m"}, "march.csv"},
      {{"import", "accounts", "--", "-"}, ""},  // a file name, and no file begins with a dash
  };
  for (const auto& c : kCases) {
    std::string words = "expense-tool";
    for (const std::string& w : c.words) words += " " + shell_quote(w);
    const std::string program = "source " + shell_quote(script.string()) +
                                " && complete -p expense-tool >/dev/null && COMP_WORDS=(" + words +
                                ") && COMP_CWORD=" + std::to_string(c.words.size()) +
                                " && _expense_tool && echo \"${COMPREPLY[*]}\"";
    const Ran ran = run_in(books.path(), {"bash", "--norc", "--noprofile", "-c", program});
    EXPECT_EQ(ran.status, 0) << words << ran.err;
    EXPECT_EQ(ran.out, std::string(c.offered) + "\n") << words;
  }
}

// The installed programs need nothing of the build tree and work from any directory: the
// program makes fresh books in the directory it is started in, and the tool, started in
// another, checks them there; --help from a third.
TEST_F(Installed, ProgramsRunFromAnyDirectory) {
  TempDir elsewhere;
  const Ran help = run_in(elsewhere.path(), {bin("expense").string(), "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: expense ", 0), 0u) << help.out;

  if (!TmuxHarness::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxHarness tmux;  // starts the program in a scratch directory of its own
  ASSERT_TRUE(tmux.start({bin("expense").string()}));
  ASSERT_TRUE(tmux.wait_for("Please press ENTER to continue")) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_EQ(tmux.wait_exit(), 0);
  for (const char* name : {"ACCOUNTS.DAT", "TYPES.DAT", "TRANSACT.DAT"})
    EXPECT_TRUE(fs::is_regular_file(fs::path(tmux.scratch_dir()) / name)) << name;

  const Ran check = run_in(elsewhere.path(),
                           {bin("expense-tool").string(), "check", "--dir", tmux.scratch_dir()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("the books are sound"), std::string::npos) << check.out;
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

}  // namespace
}  // namespace e2e
