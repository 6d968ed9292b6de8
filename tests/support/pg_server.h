// A real PostgreSQL server for the tests, from the machine's own installation (Debian's
// postgresql package, /usr/lib/postgresql/N/bin). Each test process that asks for it gets one
// server of its own:
//  - made by initdb in a fresh temporary directory /tmp/vnx_pg_XXXXXX, run as an unprivileged
//    user (the tests run as root, and the server refuses to: the package's own `postgres` user,
//    else `nobody`; the directory is handed to that user);
//  - listening on a Unix socket in that directory only (listen_addresses is empty: no TCP port
//    is opened), reached with trust for local connections as the role expense_test;
//  - started on first use and stopped when the process ends, the directory removed. Should the
//    process die without stopping it (a crash, a kill by the test runner), a watchdog process
//    that waits on a pipe from it stops the server and removes the directory; and a server of an
//    earlier run whose process is gone is stopped (by the pid in its own directory's
//    postmaster.pid) and removed before a new one starts.
// A machine without PostgreSQL skips these tests with a message saying which package to install;
// an installed server that does not start fails them.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

class PgServer {
 public:
  // The server of this process, started on first use. nullptr when there is none, with the
  // reason in *why; *installed tells whether PostgreSQL is installed at all (not installed: the
  // tests skip; installed but not started: they fail).
  static PgServer* get(std::string* why, bool* installed);

  // The temporary directory of the server, which is also its socket directory.
  const std::string& directory() const { return dir_; }
  // A postgresql:// URI of a database of the server (the socket directory as its host).
  std::string uri(const std::string& database) const;
  // Makes a fresh, empty database of that name (one that is there is dropped first). "" or why
  // it failed.
  std::string fresh_database(const std::string& name);
  // Runs statements without values in the database as the server's superuser. "" or the
  // failure.
  std::string run(const std::string& database, const std::string& sql);

  // Stops the server and removes its directory (also done when the process ends).
  void stop();

 private:
  PgServer() = default;
  // "" or why the server could not be started.
  std::string start(const std::string& bin);

  std::string bin_;  // the directory of initdb, pg_ctl and postgres
  std::string dir_;
  int watchdog_pipe_ = -1;
  int watchdog_pid_ = -1;
  int owner_pid_ = 0;
  bool running_ = false;
};

// A test with a fresh database of its own on the process's server; skipped (with the reason)
// where PostgreSQL is not installed.
class PgTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // The URI of the test's database.
  const std::string& uri() const { return uri_; }
  PgServer& server() { return *server_; }

 private:
  PgServer* server_ = nullptr;
  std::string uri_;
};

}  // namespace testing_support
