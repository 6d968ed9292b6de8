// Where --output writes: a file that exists keeps its mode, a new one gets the mode the umask
// allows, a link is followed and stays a link, and a FIFO or a device is written into, never
// replaced (a FIFO nobody reads is refused at once). The "device" is a pseudo-terminal the test
// opens itself. A file written in many blocks, small writes and large ones mixed, holds every
// byte in order; one whose disk fills up on the way is given up with the cause, and the file it
// was to replace stays as it was.
#include "tool/common/output.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/tool/tool_fixture.h"

namespace tool_test {
namespace {

namespace fs = std::filesystem;

constexpr char kTypesCsv[] = "code,description\n1,Cash\n2,Credit Card\n";

class OutputTarget : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    small_books();
  }
  Outcome export_types(const std::string& path) { return tool({"export", "types", "-o", path}); }

  static mode_t mode_of(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
};

TEST_F(OutputTarget, FilesKeepTheirModeAndNewOnesFollowTheUmask) {
  struct {
    const char* name;
    bool exists;
    mode_t mode;  // of the file that exists, else the umask
    mode_t expected;
  } const kCases[] = {
      {"a private file stays private", true, 0600, 0600},
      {"a shared file stays shared", true, 0664, 0664},
      {"a new file under umask 077", false, 077, 0600},
      {"a new file under umask 022", false, 022, 0644},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove("out.csv");
    mode_t old_mask = ::umask(c.exists ? 022 : c.mode);
    if (c.exists) {
      write_file("out.csv", "old\n");
      ::chmod("out.csv", c.mode);
    }
    Outcome r = export_types("out.csv");
    ::umask(old_mask);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file("out.csv"), kTypesCsv);
    EXPECT_EQ(mode_of("out.csv"), c.expected);
  }
}

TEST_F(OutputTarget, ALinkIsFollowedAndStays) {
  fs::create_directory("elsewhere");
  for (bool target_there : {true, false}) {
    SCOPED_TRACE(target_there ? "to a file" : "to a file not there yet");
    fs::remove("elsewhere/types.csv");
    fs::remove("link.csv");
    if (target_there) {
      write_file("elsewhere/types.csv", "old\n");
      ::chmod("elsewhere/types.csv", 0640);
    }
    fs::create_symlink("elsewhere/types.csv", "link.csv");
    Outcome r = export_types("link.csv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink("link.csv"));
    EXPECT_EQ(fs::read_symlink("link.csv"), "elsewhere/types.csv");
    EXPECT_EQ(read_file("elsewhere/types.csv"), kTypesCsv);
    if (target_there) {
      EXPECT_EQ(mode_of("elsewhere/types.csv"), 0640u) << "the file's mode is kept";
    }
    for (const auto& e : fs::directory_iterator(".")) {
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
  }
}

TEST_F(OutputTarget, AFifoIsWrittenIntoAndOneNobodyReadsIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  Outcome r = export_types("pipe");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("pipe: nothing reads from it, so nothing was written"), std::string::npos)
      << r.err;
  // A reader (the export is smaller than the pipe holds, so it need not read meanwhile).
  const int reader = ::open("pipe", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  r = export_types("pipe");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string got;
  char chunk[256];
  for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0;) {
    got.append(chunk, static_cast<size_t>(n));
  }
  ::close(reader);
  EXPECT_EQ(got, kTypesCsv);
  struct stat st;
  ASSERT_EQ(::lstat("pipe", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "still a FIFO";
}

TEST_F(OutputTarget, ADeviceIsWrittenIntoNotReplaced) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo-terminal";
  }
  const std::string device = ::ptsname(master);
  // The terminal passes the bytes as they are (no CR added before each LF).
  const int slave = ::open(device.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios raw;
  ASSERT_EQ(::tcgetattr(slave, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
  Outcome r = export_types(device);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string got;
  char chunk[256];
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  for (ssize_t n;
       got.size() < sizeof kTypesCsv - 1 && (n = ::read(master, chunk, sizeof chunk)) > 0;) {
    got.append(chunk, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, kTypesCsv);
  struct stat st;
  ASSERT_EQ(::lstat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "still the device";
  ::close(slave);
  ::close(master);
}

// No temporary file is left beside the output.
void expect_no_temporary_files() {
  for (const auto& e : fs::directory_iterator(".")) {
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
  }
}

TEST_F(OutputTarget, ManyBlocksSmallAndLargeWritesLandInOrder) {
  std::string expected;
  tool::Output out("big.txt", stdout);
  ASSERT_TRUE(out.open()) << out.error();
  for (int i = 0; i < 60000; ++i) {
    std::string line = "line " + std::to_string(i) + " of the report\r\n";
    if (i % 20000 == 7) {
      // A write larger than a block, between the lines.
      line = std::string(size_t{3} << 19, static_cast<char>('a' + i % 26)) + "\n";
    }
    expected += line;
    ASSERT_TRUE(out.write(line)) << out.error();
  }
  ASSERT_TRUE(out.commit()) << out.error();
  EXPECT_EQ(read_file("big.txt"), expected);
  expect_no_temporary_files();
}

// A disk that takes no more than `bytes` of any file, for this process (SIGXFSZ ignored, so
// that the write fails as on a full disk).
class FillingDisk {
 public:
  explicit FillingDisk(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FillingDisk() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t old_handler_;
};

TEST_F(OutputTarget, AFileWhoseDiskFillsUpIsGivenUpAndTheOldOneStays) {
  write_file("full.txt", "old\n");
  bool refused = false;
  bool committed = true;
  std::string error;
  {
    FillingDisk disk(size_t{3} << 20);
    tool::Output out("full.txt", stdout);
    ASSERT_TRUE(out.open()) << out.error();
    const std::string line(100, 'x');
    // 8 MB: the disk fills up after 3 MB, some blocks later a write is refused.
    for (int i = 0; i < 80000 && !refused; ++i) refused = !out.write(line);
    EXPECT_FALSE(out.write(line)) << "every write after a failure fails";
    committed = out.commit();
    error = out.error();
  }
  EXPECT_TRUE(refused);
  EXPECT_FALSE(committed);
  EXPECT_NE(error.find("full.txt: write failed ("), std::string::npos) << error;
  EXPECT_EQ(read_file("full.txt"), "old\n");
  expect_no_temporary_files();
}

}  // namespace
}  // namespace tool_test
