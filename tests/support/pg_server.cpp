// Starting, using and stopping the tests' PostgreSQL server (see pg_server.h).
#include "tests/support/pg_server.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "runtime/pg/pg_connection.h"

extern char** environ;

namespace testing_support {
namespace {

// The server's buffers: small for the tests (many servers may run at once); a benchmark that
// measures what a server as installed does sets VNX_PG_SHARED_BUFFERS (PostgreSQL's own default
// is 128MB).
std::string shared_buffers() {
  const char* chosen = std::getenv("VNX_PG_SHARED_BUFFERS");
  std::string value = chosen != nullptr ? chosen : "";
  const bool plain = !value.empty() && value.size() < 12 &&
                     value.find_first_not_of("0123456789kMGB") == std::string::npos;
  return plain ? value : "16MB";
}

namespace fs = std::filesystem;

constexpr char kPrefix[] = "vnx_pg_";
constexpr char kRole[] = "expense_test";
constexpr char kPort[] = "5432";

// The user the server runs as: the current one, or when that is root the package's postgres
// user (else nobody).
struct User {
  bool change = false;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;
};

bool find_user(User* user, std::string* why) {
  if (::geteuid() != 0) return true;
  for (const char* name : {"postgres", "nobody"}) {
    if (const passwd* pw = ::getpwnam(name)) {
      *user = User{true, pw->pw_uid, pw->pw_gid, name};
      return true;
    }
  }
  *why = "the tests run as root, and neither a postgres nor a nobody user exists to run the server";
  return false;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The last lines of a log, for a failure message.
std::string tail(const fs::path& path) {
  std::string text = read_file(path);
  size_t start = text.size();
  for (int lines = 0; lines < 12 && start > 0; ++lines) {
    start = text.rfind('\n', start - 1);
    if (start == std::string::npos) {
      start = 0;
      break;
    }
  }
  return text.substr(start);
}

bool has_server_programs(const fs::path& bin) {
  std::error_code ec;
  return fs::exists(bin / "initdb", ec) && fs::exists(bin / "pg_ctl", ec) &&
         fs::exists(bin / "postgres", ec);
}

// The bin directory of the newest PostgreSQL installed (or the one EXPENSE_PG_BINDIR names),
// "" when there is none.
std::string find_bin() {
  if (const char* given = std::getenv("EXPENSE_PG_BINDIR"); given != nullptr && *given != '\0') {
    return has_server_programs(given) ? given : "";
  }
  std::vector<std::pair<int, std::string>> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const fs::path bin = entry.path() / "bin";
    const std::string version = entry.path().filename().string();
    if (has_server_programs(bin)) found.emplace_back(std::atoi(version.c_str()), bin.string());
  }
  if (found.empty()) return "";
  return std::max_element(found.begin(), found.end())->second;
}

// Field 22 of /proc/PID/stat, the start time of a process ("" when there is no such process or
// it has ended and waits to be reaped): with the pid it tells a process apart from a later one
// that got the same pid.
std::string start_time(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return "";
  std::istringstream fields(stat.substr(end + 2));
  std::string field;
  for (int i = 3; i <= 22 && (fields >> field); ++i) {
    if (i == 3 && (field == "Z" || field == "X")) return "";
  }
  return field;
}

// Runs a program (absolute path) as the user, its output appended to log; its exit status, or
// -1 when it could not be started.
int run_as(const User& user, const std::vector<std::string>& argv, const std::string& log,
           const std::string& cwd) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_text = {"LC_ALL=C", "TZ=UTC"};
  for (char** e = environ; *e != nullptr; ++e) {
    // The server's and the tools' own view of the connection never comes from the test's
    // environment.
    if (std::strncmp(*e, "PG", 2) != 0 && std::strncmp(*e, "LC_", 3) != 0) env_text.push_back(*e);
  }
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || in < 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    if (user.change &&
        (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)) {
      ::_exit(126);
    }
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(args[0], args.data(), env.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(in);
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The pid of the server running in the data directory, 0 when none is (checked against the
// process's working directory, which the server keeps in its data directory).
pid_t server_pid(const fs::path& data) {
  std::istringstream lines(read_file(data / "postmaster.pid"));
  long pid = 0;
  if (!(lines >> pid) || pid <= 0) return 0;
  std::error_code ec;
  const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec);
  return !ec && cwd == data ? static_cast<pid_t>(pid) : 0;
}

// Ends the server of the data directory at once (immediate shutdown), waiting until it is gone;
// one that does not end in ten seconds is killed.
void kill_server(const fs::path& data) {
  const pid_t pid = server_pid(data);
  if (pid == 0) return;
  ::kill(pid, SIGQUIT);
  // A server that has ended has no working directory any more (even before it is reaped).
  for (int i = 0; i < 200 && server_pid(data) == pid; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
}

// Stops and removes the servers of earlier runs whose test process is gone; a directory of a
// process still running (a test binary beside this one) is left alone.
void remove_stale_servers() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/tmp", ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kPrefix) || !entry.is_directory(ec)) continue;
    std::istringstream owner(read_file(entry.path() / "owner"));
    long pid = 0;
    std::string started;
    if (!(owner >> pid >> started)) continue;  // not made by this harness, or being made now
    if (pid > 0 && start_time(static_cast<pid_t>(pid)) == started) continue;
    kill_server(entry.path() / "data");
    fs::remove_all(entry.path(), ec);
  }
}

// The watchdog: a shell that waits until the test process's end of the pipe closes (the
// process stopped the server and ended, or died), then stops any server left in the directory
// and removes it. Its own session, so that a signal to the test's process group spares it.
const char kWatchdog[] = R"sh(cat >/dev/null
d="$1"
if [ -f "$d/data/postmaster.pid" ]; then
  pid=$(head -n 1 "$d/data/postmaster.pid")
  if [ -n "$pid" ] && [ "$(readlink "/proc/$pid/cwd")" = "$d/data" ]; then
    kill -QUIT "$pid" 2>/dev/null
    i=0
    while [ "$(readlink "/proc/$pid/cwd")" = "$d/data" ] && [ $i -lt 200 ]; do
      sleep 0.05; i=$((i+1))
    done
    kill -KILL "$pid" 2>/dev/null
  fi
fi
rm -rf "$d")sh";

bool start_watchdog(const std::string& dir, int* write_end, int* pid) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    ::dup2(fds[0], 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl("/bin/sh", "sh", "-c", kWatchdog, "vnx-pg-watchdog", dir.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[0]);
  ::close(null);
  if (child < 0) {
    ::close(fds[1]);
    return false;
  }
  *write_end = fds[1];
  *pid = child;
  return true;
}

PgServer* the_server = nullptr;

void stop_at_exit() {
  if (the_server != nullptr) the_server->stop();
}

}  // namespace

PgServer* PgServer::get(std::string* why, bool* installed) {
  static std::string failure;
  static bool have_postgres = false;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const std::string bin = find_bin();
    have_postgres = !bin.empty();
    if (!have_postgres) {
      failure =
          "PostgreSQL is not installed here (no initdb, pg_ctl and postgres in "
          "/usr/lib/postgresql/*/bin or $EXPENSE_PG_BINDIR): install the Debian package "
          "postgresql (make deps does, as root)";
    } else {
      auto* server = new PgServer();
      failure = server->start(bin);
      if (failure.empty()) {
        the_server = server;
        std::atexit(stop_at_exit);
      } else {
        server->stop();
        delete server;
      }
    }
  }
  *installed = have_postgres;
  *why = failure;
  return the_server;
}

std::string PgServer::start(const std::string& bin) {
  bin_ = bin;
  owner_pid_ = static_cast<int>(::getpid());
  User user;
  std::string why;
  if (!find_user(&user, &why)) return why;
  remove_stale_servers();
  char pattern[] = "/tmp/vnx_pg_XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return std::string("mkdtemp: ") + std::strerror(errno);
  dir_ = pattern;
  if (!start_watchdog(dir_, &watchdog_pipe_, &watchdog_pid_)) return "cannot start the watchdog";
  std::ofstream(dir_ + "/owner") << owner_pid_ << " " << start_time(owner_pid_) << "\n";
  if (user.change && ::chown(dir_.c_str(), user.uid, user.gid) != 0) {
    return "chown " + dir_ + ": " + std::strerror(errno);
  }
  ::chmod(dir_.c_str(), 0700);
  const std::string data = dir_ + "/data", log = dir_ + "/server.log";
  if (run_as(user,
             {bin_ + "/initdb", "-D", data, "-A", "trust", "-U", kRole, "-E", "UTF8", "--locale=C",
              "--no-sync"},
             dir_ + "/initdb.log", dir_) != 0) {
    return "initdb failed:\n" + tail(dir_ + "/initdb.log");
  }
  // Only the socket in the directory, only local connections.
  std::ofstream(data + "/postgresql.conf", std::ios::app)
      << "\nlisten_addresses = ''\n"
      << "unix_socket_directories = '" << dir_ << "'\n"
      << "unix_socket_permissions = 0700\n"
      << "port = " << kPort << "\n"
      << "max_connections = 40\n"
      << "shared_buffers = " << shared_buffers() << "\n";
  std::ofstream(data + "/pg_hba.conf", std::ios::trunc) << "local all all trust\n";
  if (user.change && ::chown((data + "/pg_hba.conf").c_str(), user.uid, user.gid) != 0) {
    return "chown pg_hba.conf: " + std::string(std::strerror(errno));
  }
  if (run_as(user, {bin_ + "/pg_ctl", "start", "-D", data, "-l", log, "-w", "-t", "60", "-s"},
             dir_ + "/pg_ctl.log", dir_) != 0) {
    return "the server did not start:\n" + tail(dir_ + "/pg_ctl.log") + tail(log);
  }
  running_ = true;
  return "";
}

void PgServer::stop() {
  // A child of a forked test process ends without touching the parent's server.
  if (static_cast<int>(::getpid()) != owner_pid_) return;
  if (running_) {
    running_ = false;
    User user;
    std::string why;
    if (find_user(&user, &why) &&
        run_as(user, {bin_ + "/pg_ctl", "stop", "-D", dir_ + "/data", "-m", "fast", "-w", "-s"},
               "/dev/null", "/") != 0) {
      kill_server(dir_ + "/data");
    }
  }
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    dir_.clear();
  }
  if (watchdog_pipe_ >= 0) {
    ::close(watchdog_pipe_);
    watchdog_pipe_ = -1;
    int status = 0;
    ::waitpid(watchdog_pid_, &status, 0);
  }
}

std::string PgServer::uri(const std::string& database) const {
  std::string host;
  for (char c : dir_) host += c == '/' ? std::string("%2F") : std::string(1, c);
  return std::string("postgresql://") + kRole + "@" + host + ":" + kPort + "/" + database;
}

std::string PgServer::run(const std::string& database, const std::string& sql) {
  std::string why;
  auto conn = runtime::pg::Connection::connect(uri(database), &why);
  if (conn == nullptr) return why;
  runtime::pg::Result r = conn->run(sql);
  return r.ok() ? "" : r.message();
}

std::string PgServer::fresh_database(const std::string& name) {
  std::string why;
  auto conn = runtime::pg::Connection::connect(uri("postgres"), &why);
  if (conn == nullptr) return why;
  const std::string quoted = conn->identifier(name);
  runtime::pg::Result r = conn->run("DROP DATABASE IF EXISTS " + quoted);
  if (r.ok()) r = conn->run("CREATE DATABASE " + quoted);
  return r.ok() ? "" : r.message();
}

void PgTest::SetUp() {
  std::string why;
  bool installed = false;
  server_ = PgServer::get(&why, &installed);
  if (!installed) GTEST_SKIP() << why;
  ASSERT_NE(server_, nullptr) << why;
  static int databases = 0;
  const std::string name = "test_" + std::to_string(++databases);
  ASSERT_EQ(server_->fresh_database(name), "");
  uri_ = server_->uri(name);
}

}  // namespace testing_support
