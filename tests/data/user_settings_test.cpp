// The user's settings file: where it is (an absolute XDG_CONFIG_HOME, else ~/.config), how its
// lines read (comments, blanks, the later of two lines of a name), and a setting written: the
// line of its name replaced in place, every other line kept, the folders made, a link followed,
// and a file that cannot be read named with its cause and left as it is.
#include "data/user_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "data/style.h"
#include "tests/support/program_test.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramTest;

// Sets an environment variable for the life of the object (nullopt: unset), putting it back.
class EnvSet {
 public:
  EnvSet(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvSet() {
    if (was_) {
      setenv(name_, was_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> was_;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class UserSettingsTest : public ProgramTest {};

TEST_F(UserSettingsTest, ThePathFollowsXdgConfigHomeElseTheHomeDirectory) {
  struct {
    std::optional<std::string> xdg, home;
    std::string path;
  } const kCases[] = {
      {"/srv/conf", "/home/ann", "/srv/conf/vnx-expense/settings"},
      {"/srv/conf/", "/home/ann", "/srv/conf/vnx-expense/settings"},
      {"relative/conf", "/home/ann", "/home/ann/.config/vnx-expense/settings"},  // ignored
      {"", "/home/ann", "/home/ann/.config/vnx-expense/settings"},
      {std::nullopt, "/home/ann", "/home/ann/.config/vnx-expense/settings"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.xdg.value_or("(unset)"));
    EnvSet xdg("XDG_CONFIG_HOME", c.xdg);
    EnvSet home("HOME", c.home);
    EXPECT_EQ(data::user_settings_path(), c.path);
  }
  // Without HOME the password file's home directory serves.
  EnvSet xdg("XDG_CONFIG_HOME", std::nullopt);
  EnvSet home("HOME", std::nullopt);
  const std::string path = data::user_settings_path();
  EXPECT_TRUE(path.ends_with("/.config/vnx-expense/settings")) << path;
}

TEST_F(UserSettingsTest, LinesReadAsNameAndValue) {
  write_file("settings",
             "# my settings\n\n  style   present  \nstyle legacy\nfuture-thing on and off\n"
             "lonely\n");
  data::UserSettings settings;
  ASSERT_EQ(data::read_user_settings("settings", &settings), "");
  EXPECT_EQ(settings["style"].value, "legacy");  // the later line counts
  EXPECT_EQ(settings["style"].line, 4);
  EXPECT_EQ(settings["future-thing"].value, "on and off");
  EXPECT_EQ(settings["lonely"].value, "");
  EXPECT_EQ(settings.size(), 3u);

  ASSERT_EQ(data::read_user_settings("not-there", &settings), "");
  EXPECT_TRUE(settings.empty());
  fs::create_directory("a-directory");
  EXPECT_EQ(data::read_user_settings("a-directory", &settings), "a-directory: Is a directory");
  ASSERT_EQ(mkfifo("a-fifo", 0600), 0);  // named, never waited on
  EXPECT_EQ(data::read_user_settings("a-fifo", &settings), "a-fifo: not a regular file");
}

TEST_F(UserSettingsTest, WritingReplacesTheLineOfTheNameAndKeepsTheRest) {
  const std::string path = work_dir() + "/conf/vnx-expense/settings";
  ASSERT_EQ(data::write_user_setting(path, "style", "present"), "");
  EXPECT_EQ(read_file(path), "style present\n");
  EXPECT_EQ(fs::status(work_dir() + "/conf/vnx-expense").permissions() & fs::perms::all,
            fs::perms::owner_all);

  write_file(path, "# keep me\nstyle present\nother 1\nstyle legacy\n");
  ASSERT_EQ(data::write_user_setting(path, "style", "legacy"), "");
  EXPECT_EQ(read_file(path), "# keep me\nstyle legacy\nother 1\n");
  ASSERT_EQ(data::write_user_setting(path, "colour", "blue"), "");
  EXPECT_EQ(read_file(path), "# keep me\nstyle legacy\nother 1\ncolour blue\n");
  // Nothing else is left in the folder: the temporary file was renamed over the old one.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(work_dir() + "/conf/vnx-expense")) {
    ++files;
  }
  EXPECT_EQ(files, 1);

  // A link is followed: the file it names gets the setting, the link stays a link.
  write_file("real-settings", "style legacy\n");
  fs::create_symlink(work_dir() + "/real-settings", "linked");
  ASSERT_EQ(data::write_user_setting("linked", "style", "present"), "");
  EXPECT_TRUE(fs::is_symlink("linked"));
  EXPECT_EQ(read_file("real-settings"), "style present\n");

  // A folder that is a file: named, nothing made.
  write_file("plain", "x");
  EXPECT_EQ(data::write_user_setting("plain/vnx-expense/settings", "style", "present"),
            "plain/vnx-expense/settings: Not a directory");
  EXPECT_EQ(read_file("plain"), "x");
}

TEST_F(UserSettingsTest, TheStyleKeptInTheFile) {
  struct {
    std::string text;  // the file; "-" none
    runtime::Style style;
    std::string error;
  } const kCases[] = {
      {"-", runtime::Style::kLegacy, ""},
      {"other 1\n", runtime::Style::kLegacy, ""},
      {"style present\n", runtime::Style::kPresent, ""},
      {"style legacy\n", runtime::Style::kLegacy, ""},
      {"style PRESENT\n", runtime::Style::kLegacy,
       "settings line 1: style is present or legacy, not \"PRESENT\""},
      {"x 1\nstyle\n", runtime::Style::kLegacy,
       "settings line 2: style is present or legacy, not \"\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::remove("settings");
    if (c.text != "-") write_file("settings", c.text);
    runtime::Style style = runtime::Style::kPresent;
    bool bad = false;
    EXPECT_EQ(data::kept_style("settings", &style, &bad), c.error);
    EXPECT_EQ(style, c.style);
    EXPECT_EQ(bad, !c.error.empty());
    const data::StyleChoice choice = data::choose_style(std::nullopt, "settings");
    EXPECT_EQ(choice.error, c.error);
    EXPECT_EQ(data::present_style(), c.style == runtime::Style::kPresent);
  }
}

}  // namespace
