// Books on a server whose connection is lost while the program runs. A server that was restarted
// (every connection cut) is connected to again at once, without a word, and the work goes on;
// one that takes no connections for a while shows the program-stop box, where Enter tries again
// and Esc ends the program naming the server and libpq's reason. Nothing committed is lost.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/books.h"
#include "data/dates.h"
#include "data/records.h"
#include "runtime/files/keyed_file.h"
#include "runtime/screen/boxes.h"
#include "runtime/storage/store.h"
#include "tests/support/fakes.h"
#include "tests/support/form_fixture.h"
#include "tests/support/pg_server.h"
#include "tests/support/store_makers.h"

namespace form_test {
namespace {

using Texts = std::vector<std::string>;

const Transaction kHotel{data::day_number(1995, 1, 15), 1, 10, 100, 1234, "Hotel"};

class LostConnection : public FormTest {
 protected:
  void SetUp() override {
    bool skip = false;
    const std::string why = maker_.prepare(&skip);
    if (skip) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    bool installed = false;
    std::string not_there;
    server_ = testing_support::PgServer::get(&not_there, &installed);
    ASSERT_NE(server_, nullptr) << not_there;
    const std::string& uri = maker_.uri();
    database_ = uri.substr(uri.rfind('/') + 1);
    FormTest::SetUp();
    runtime::store::set_lost_connection_handler(runtime::lost_connection_box);
  }
  void TearDown() override {
    runtime::store::set_lost_connection_handler(nullptr);
    if (server_ != nullptr) take_connections(true);
    FormTest::TearDown();
  }

  void reset_program_state() override {
    FormTest::reset_program_state();
    data::close_books();
    data::place_books(maker_.location());
    for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) {
      runtime::create(*f);
      ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    }
    add_type(1, "Cash");
    add_account(10, "Travel");
    add_transaction(kHotel);
    runtime::clear(TRA::FILE);
  }

  // Every connection to the books is cut, as when the server is restarted.
  void cut_connections() {
    ASSERT_EQ(server_->run("postgres",
                           "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                           " WHERE datname = '" +
                               database_ + "'"),
              "");
  }
  // The server takes connections to the books, or refuses them for now.
  void take_connections(bool take) {
    ASSERT_EQ(server_->run("postgres", "ALTER DATABASE " + database_ + " ALLOW_CONNECTIONS " +
                                           (take ? "true" : "false")),
              "");
  }

  // The transactions as another program reads them now, on a connection of its own.
  std::string committed() {
    data::close_books();
    data::place_books(maker_.location());
    const std::string listed = transactions();
    data::close_books();
    return listed;
  }

  testing_support::PgStoreMaker maker_;
  testing_support::PgServer* server_ = nullptr;
  std::string database_;
};

const std::vector<std::string> kAddTaxi = {"01/15/95", "1",     "Enter", "10",        "Enter",
                                           "200",      "Enter", "7",     "Ctrl-Enter"};
const char kBoth[] = "1/15/95 t1 a10 r100 12.34 Hotel, 1/15/95 t1 a10 r200 7.00 ";

TEST_F(LostConnection, ARestartedServerIsConnectedToAgainWithoutAWord) {
  cut_connections();
  ASSERT_TRUE(play("TRANS_UPD", 1, kAddTaxi));
  EXPECT_EQ(looks_, Texts{});
  EXPECT_EQ(WRK::REQUEST, 0) << "the transaction was written";
  EXPECT_EQ(committed(), kBoth);
}

TEST_F(LostConnection, AServerThatTakesNoConnectionsShowsTheBoxUntilItDoes) {
  take_connections(false);
  cut_connections();
  std::vector<testing_support::Step> keys = {"?", "Enter", "?", [&] { take_connections(true); },
                                             "Enter"};
  keys.insert(keys.end(), kAddTaxi.begin(), kAddTaxi.end());
  ASSERT_TRUE(play_steps("TRANS_UPD", 1, keys));
  EXPECT_EQ(looks_,
            (Texts{"STOP 'CONNECTION TO THE SERVER LOST'", "STOP 'CONNECTION TO THE SERVER LOST'"}))
      << "the box stays while the server refuses";
  EXPECT_EQ(WRK::REQUEST, 0) << "the transaction was written";
  EXPECT_EQ(committed(), kBoth);
}

TEST_F(LostConnection, EscInTheBoxEndsTheProgramNamingTheServerAndNothingIsLost) {
  take_connections(false);
  cut_connections();
  testing_support::ProgramEnded ended{-1, ""};
  try {
    play("TRANS_UPD", 1, {"Esc"});
  } catch (const testing_support::ProgramEnded& e) {
    ended = e;
  }
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(
      ended.message.rfind("program stopped after an error: 'CONNECTION TO THE SERVER LOST'", 0), 0u)
      << ended.message;
  EXPECT_NE(ended.message.find("socket directory " + server_->directory()), std::string::npos)
      << ended.message;
  EXPECT_NE(ended.message.find("not currently accepting connections"), std::string::npos)
      << ended.message;
  take_connections(true);
  EXPECT_EQ(committed(), "1/15/95 t1 a10 r100 12.34 Hotel");
}

// Bulk work whose connection is lost is lost whole: its next step is not made on a new
// connection as a write of its own, and the commit says the work was rolled back.
TEST_F(LostConnection, BulkWorkLostWithItsConnectionWritesNothing) {
  runtime::begin_bulk(TRA::FILE);
  ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
  add_transaction({data::day_number(1995, 1, 16), 1, 10, 300, 100, "First"});
  cut_connections();
  runtime::clear(TRA::FILE);
  TRA::DATE.set_scaled(data::day_number(1995, 1, 17));
  TRA::TYPE.set_scaled(1);
  TRA::ACCOUNT.set_scaled(10);
  TRA::REFERENCE.set_scaled(400);
  runtime::add(TRA::FILE);
  EXPECT_EQ(runtime::errorcode(), runtime::kDiskError);
  EXPECT_NE(runtime::last_error_detail().find("connection"), std::string::npos)
      << runtime::last_error_detail();
  runtime::commit_bulk(TRA::FILE);
  EXPECT_EQ(runtime::errorcode(), runtime::kDiskError);
  EXPECT_FALSE(runtime::in_bulk(TRA::FILE));
  EXPECT_EQ(looks_, Texts{});
  EXPECT_EQ(committed(), "1/15/95 t1 a10 r100 12.34 Hotel");
}

}  // namespace
}  // namespace form_test
