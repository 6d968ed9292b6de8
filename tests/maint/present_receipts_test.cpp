// The receipts and the cleared marks in the present style's table of transactions: a mark after
// the payee of a transaction that holds a receipt, one of a transaction no statement confirmed
// (once the books keep marks at all); F6 listing the receipts of the transaction under the bar,
// Enter opening one with $EXPENSE_VIEWER, or without a viewer writing it into a file the box
// names; F6 on a transaction without one saying so; and in the legacy style F6 beeping as ever.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/beside_books.h"
#include "data/cleared.h"
#include "data/receipts.h"
#include "model/cp437.h"
#include "model/keys.h"
#include "runtime/core/program.h"
#include "runtime/core/style.h"
#include "runtime/files/history.h"
#include "runtime/files/kept_contents.h"
#include "runtime/screen/note.h"
#include "runtime/screen/screen.h"
#include "tests/support/browse_fixture.h"

namespace browse_test {
namespace {

// Screen row of table row 1 of the wide table, and the columns of the marks.
constexpr int kFirstRow = 11;
constexpr int kReceiptCol = 74;
constexpr int kUnclearedCol = 76;

class PresentReceiptsTest : public BrowseTest {
 protected:
  void reset_program_state() override {
    BrowseTest::reset_program_state();
    runtime::set_style(runtime::Style::kPresent);
  }
  // Receipts opened go into the test's own directory.
  void SetUp() override {
    BrowseTest::SetUp();
    const char* tmp = std::getenv("TMPDIR");
    saved_tmpdir_ = tmp != nullptr ? tmp : "";
    ::setenv("TMPDIR", work_dir().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("EXPENSE_VIEWER");
    if (saved_tmpdir_.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
    }
    BrowseTest::TearDown();
  }
  std::string saved_tmpdir_;
  std::string at(int row, int col, int len) const { return row_utf8(row, col, len); }

  // Attaches bytes under the name to transaction n (reference n, see the fixture), or to the key
  // it has with another reference.
  static void attach(int64_t n, const std::string& name, const std::string& bytes,
                     int64_t reference = 0) {
    RCP::FILE.set_location(TRA::FILE.location());
    runtime::open(RCP::FILE);
    if (runtime::errorcode() == runtime::kFileNotFound) runtime::create(RCP::FILE);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    runtime::begin_bulk(RCP::FILE);
    const std::string content = runtime::keep_content(RCP::FILE, bytes);
    runtime::clear(RCP::FILE);
    RCP::DATE.set_scaled(day_of(n));
    RCP::TYPE.set_scaled(1);
    RCP::ACCOUNT.set_scaled(100);
    RCP::REFERENCE.set_scaled(reference != 0 ? reference : n);
    RCP::SERIAL.set_scaled(1);
    RCP::SIZE.set_scaled(static_cast<int64_t>(bytes.size()));
    RCP::AMOUNT.set_scaled(n * 100 + 34);
    RCP::CONTENT = content;
    RCP::NAME = name;
    runtime::add(RCP::FILE);
    runtime::commit_bulk(RCP::FILE);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    runtime::close(RCP::FILE);
  }
  // Marks transaction n cleared for `amount` (cents).
  static void mark(int64_t n, int64_t amount) {
    CLR::FILE.set_location(TRA::FILE.location());
    runtime::open(CLR::FILE);
    if (runtime::errorcode() == runtime::kFileNotFound) runtime::create(CLR::FILE);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    runtime::clear(CLR::FILE);
    CLR::DATE.set_scaled(day_of(n));
    CLR::TYPE.set_scaled(1);
    CLR::ACCOUNT.set_scaled(100);
    CLR::REFERENCE.set_scaled(n);
    CLR::AMOUNT.set_scaled(amount);
    runtime::add(CLR::FILE);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
    runtime::close(CLR::FILE);
  }
  // The marks of table rows 1 ... n: "■?" per row, blanks where there is none.
  std::vector<std::string> marks(int n) const {
    std::vector<std::string> seen;
    for (int r = 0; r < n; ++r) {
      seen.push_back(at(kFirstRow + r, kReceiptCol, 1) + at(kFirstRow + r, kUnclearedCol, 1));
    }
    return seen;
  }
};

TEST_F(PresentReceiptsTest, TheTableMarksReceiptsAndWhatNoStatementConfirmed) {
  make(kTransWide, 4);
  // A fifth transaction, of type 2 (cash, say), which no statement covers.
  runtime::clear(TRA::FILE);
  TRA::DATE.set_scaled(day_of(5));
  TRA::TYPE.set_scaled(2);
  TRA::ACCOUNT.set_scaled(100);
  TRA::REFERENCE.set_scaled(5);
  TRA::AMOUNT.set_scaled(534);
  runtime::add(TRA::FILE);
  ASSERT_EQ(runtime::errorcode(), 0) << runtime::last_error_detail();
  attach(1, "scan.pdf", "one");
  attach(3, "taxi.jpg", "three");
  std::vector<std::string> seen;
  EXPECT_TRUE(play(kTransWide, {[&] { seen = marks(5); }, "Esc"}));
  // Books that were never reconciled show no mark of it.
  EXPECT_EQ(seen, (std::vector<std::string>{"■ ", "  ", "■ ", "  ", "  "}));

  // Once marks are kept: 2 is confirmed with its amount, 4 with another (changed since); the
  // transaction of type 2, a type no statement was reconciled against, carries no mark.
  mark(2, 234);
  mark(4, 1);
  data::close_beside_books();  // as when the books are opened again
  EXPECT_TRUE(play(kTransWide, {[&] { seen = marks(5); }, "Esc"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"■?", "  ", "■?", " ?", "  "}));
}

TEST_F(PresentReceiptsTest, F6ListsTheReceiptsAndEnterOpensOneWithTheViewer) {
  make(kTransWide, 3);
  attach(2, "taxi receipt.pdf", "%PDF the taxi");
  // The viewer copies the file it is given, so that the test sees what it got.
  const std::string viewer = work_dir() + "/viewer";
  const std::string got = work_dir() + "/got";
  {
    std::FILE* f = std::fopen(viewer.c_str(), "w");
    std::fprintf(f, "#!/bin/sh\ncp \"$1\" %s.tmp && mv %s.tmp %s\n", got.c_str(), got.c_str(),
                 got.c_str());
    std::fclose(f);
    ::chmod(viewer.c_str(), 0755);
  }
  ::setenv("EXPENSE_VIEWER", viewer.c_str(), 1);
  std::vector<std::string> box;
  std::string status;
  EXPECT_TRUE(play(kTransWide, {"Down", "F6",
                                [&] {
                                  for (int row : {6, 7, 9, 10, 11}) box.push_back(at(row, 8, 66));
                                },
                                "Enter", [&] { status = at(21, 11, 61) + "|" + at(22, 11, 61); },
                                "Esc", "Esc"}));
  EXPECT_EQ(box[0], "╔" + model::to_utf8(std::string(64, '\xCD')) + "╗");
  EXPECT_NE(box[1].find("Receipts"), std::string::npos) << box[1];
  EXPECT_NE(box[2].find("Receipt"), std::string::npos) << box[2];
  EXPECT_NE(box[3].find("taxi receipt.pdf"), std::string::npos) << box[3];
  EXPECT_NE(box[3].find("13"), std::string::npos) << box[3];   // its bytes
  EXPECT_EQ(box[4].find("pdf"), std::string::npos) << box[4];  // one receipt only
  EXPECT_EQ(status.substr(0, 20), "Opened with viewer: ") << status;
  EXPECT_NE(status.find("/taxi receipt.pdf"), std::string::npos) << status;
  for (int i = 0; i < 300 && !std::filesystem::exists(got); ++i) ::usleep(10000);
  std::FILE* f = std::fopen(got.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char bytes[64] = {};
  const size_t n = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  EXPECT_EQ(std::string(bytes, n), "%PDF the taxi");
  // The copy the viewer was started on, and its directory, go when the program ends.
  std::vector<std::filesystem::path> copies;
  for (const auto& entry : std::filesystem::directory_iterator(work_dir())) {
    if (entry.path().filename().string().rfind("expense-receipt-", 0) == 0) {
      copies.push_back(entry.path());
    }
  }
  ASSERT_EQ(copies.size(), 1u);
  ASSERT_TRUE(std::filesystem::exists(copies[0] / "taxi receipt.pdf"));
  runtime::run_end_work();
  EXPECT_FALSE(std::filesystem::exists(copies[0])) << copies[0];
}

TEST_F(PresentReceiptsTest, WithoutAViewerTheReceiptIsWrittenWhereTheBoxSays) {
  make(kTransWide, 2);
  attach(1, "scan.pdf", "the bytes");
  ::unsetenv("EXPENSE_VIEWER");
  const char* display = std::getenv("DISPLAY");
  const std::string saved_display = display != nullptr ? display : "";
  ::unsetenv("DISPLAY");
  std::string status;
  std::string file;
  EXPECT_TRUE(play(kTransWide, {"F6", "Enter",
                                [&] {
                                  status = at(21, 11, 61);
                                  file = at(22, 11, 61);
                                },
                                "Esc", "Esc"}));
  if (!saved_display.empty()) ::setenv("DISPLAY", saved_display.c_str(), 1);
  EXPECT_EQ(status.substr(0, 12), "Written to: ") << status;
  std::string path = file;
  path.erase(path.find_last_not_of(' ') + 1);
  EXPECT_EQ(path.substr(0, work_dir().size() + 17), work_dir() + "/expense-receipt-");
  EXPECT_EQ(path.substr(path.size() - 9), "/scan.pdf");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr) << path;
  char bytes[32] = {};
  const size_t n = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  EXPECT_EQ(std::string(bytes, n), "the bytes");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a receipt is no one else's to read";
  runtime::run_end_work();
  EXPECT_TRUE(std::filesystem::exists(path)) << "the box named it for the user: it stays";
}

// A viewer that cannot be run is named by its name, the reason and where the copy went fitting
// the status line with a margin before the box's border.
TEST_F(PresentReceiptsTest, AViewerThatCannotRunIsNamedWithinTheLine) {
  make(kTransWide, 2);
  attach(1, "scan.pdf", "the bytes");
  const std::string viewer = "/nonexistent/" + std::string(40, 'd') + "/viewer";
  ::setenv("EXPENSE_VIEWER", viewer.c_str(), 1);
  std::string status;
  EXPECT_TRUE(play(kTransWide, {"F6", "Enter", [&] { status = at(21, 11, 61); }, "Esc", "Esc"}));
  EXPECT_EQ(status, "Cannot run viewer (No such file or directory); written to:   ");
}

TEST_F(PresentReceiptsTest, F6OnATransactionWithoutReceiptsSaysSo) {
  make(kTransWide, 2);
  attach(1, "scan.pdf", "x");
  std::string note;
  EXPECT_TRUE(play(kTransWide, {"Down", "F6", [&] { note = runtime::note_text(); }, "Esc"}));
  EXPECT_EQ(note, "No receipt is attached to this transaction");
}

// Ctrl-Z takes back a change of a transaction's key, and its receipts come back with it: the
// table shows the mark on the record put back.
TEST_F(PresentReceiptsTest, CtrlZTakesTheReceiptsBackWithTheKey) {
  make(kTransWide, 3);
  attach(3, "other.pdf", "three");
  runtime::forget_own_entries();
  forms({{true, [] { TRA::REFERENCE.set_scaled(50); }, nullptr}});
  std::vector<std::string> undone;
  EXPECT_TRUE(play(kTransWide, {"Enter",
                                [&] {
                                  // Its receipt under the new key, as the form leaves it.
                                  data::close_beside_books();
                                  attach(1, "scan.pdf", "one", 50);
                                },
                                keys::kCtrlZ, "Enter", [&] { undone = marks(3); }, "Esc"}));
  EXPECT_EQ(undone, (std::vector<std::string>{"■ ", "  ", "■ "}));
  std::vector<data::Receipt> held;
  ASSERT_TRUE(data::receipts_of({day_of(1), 1, 100, 1}, &held));
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].name, "scan.pdf");
  ASSERT_TRUE(data::receipts_of({day_of(1), 1, 100, 50}, &held));
  EXPECT_TRUE(held.empty());
}

// The legacy table keeps its keys: F6 beeps, and nothing is shown.
class LegacyReceiptsTest : public BrowseTest {};

TEST_F(LegacyReceiptsTest, F6BeepsAsEveryOtherFunctionKey) {
  make(kTrans, 2);
  runtime::Frame before;
  runtime::Frame after;
  EXPECT_TRUE(play(kTrans, {[&] { before = runtime::screen(); }, "F6",
                            [&] { after = runtime::screen(); }, "Esc"}));
  EXPECT_EQ(terminal_.beeps().size(), 1u);
  for (int r = 0; r < runtime::kScreenRows; ++r)
    for (int c = 0; c < runtime::kScreenCols; ++c)
      ASSERT_EQ(after.cells[r][c], before.cells[r][c]) << r + 1 << "," << c + 1;
}

}  // namespace
}  // namespace browse_test
