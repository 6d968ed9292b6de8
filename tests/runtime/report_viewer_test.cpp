// The report viewer driven by keys over a report of three printed pages, printed through the
// print service to the view printer: the page and line shown for every moving key, the search
// (found below, found on the screen, found again, not found, the prompt taken away), the bytes
// drawn as the printer prints them, the keys that do nothing, "p" with and without a second
// printer (a file, a printer that fails), the report's name, and Esc giving back the screen
// beneath cell for cell.
#include "runtime/print/report_viewer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/keys.h"
#include "runtime/print/destinations.h"
#include "runtime/print/print_job.h"
#include "runtime/print/view_printer.h"
#include "runtime/screen/internal/screen_state.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "tests/support/program_test.h"

namespace runtime {
namespace {

using testing_support::Step;
using namespace std::string_literals;

constexpr int kPages = 3;

// The text of line l (from 1) of page p of the test report.
std::string text(int page, int line) {
  std::string digits = std::to_string(line);
  if (digits.size() < 2) digits = "0" + digits;
  return "Page " + std::to_string(page) + " line " + digits + " of the test report";
}

// The test report as a report prints: a CR, then each line followed by LF CR.
std::string test_report() {
  std::string bytes = "\r";
  for (int p = 1; p <= kPages; ++p)
    for (int l = 1; l <= 66; ++l) bytes += text(p, l) + "\n\r";
  return bytes;
}

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

class ReportViewerTest : public testing_support::ProgramTest {
 protected:
  // Prints the bytes as one job on a view printer; the keys play in the viewer.
  void view(ViewPrinter& printer, const std::string& bytes, const std::vector<Step>& keys,
            const char* title = "Test Report") {
    install({&terminal_, &clock_, &printer, &exit_});
    terminal_.script(keys);
    if (title != nullptr) print_title(title);
    print_begin();
    print(bytes);
    print_end();
    install({&terminal_, &clock_, &printer_, &exit_});
    EXPECT_EQ(terminal_.pending(), 0u) << "the viewer closed before the keys ran out";
  }
  void view(const std::string& bytes, const std::vector<Step>& keys) {
    ViewPrinter printer;
    view(printer, bytes, keys);
  }

  // Where the viewer stands: "Page 2 of 3   Line 1", from its first row.
  std::string where() const {
    const std::string row = row_text(1, 1, 80);
    return trimmed(row.substr(row.find("Page ")));
  }
  std::string row(int n) const { return trimmed(row_text(n, 1, 80)); }
  std::string status() const { return row(25); }

  std::vector<std::string> seen_;
  Step look() {
    return [this] { seen_.push_back(where() + " | " + row(2) + " | " + status()); };
  }
};

constexpr char kKeys[] =
    "\x18\x19 PgUp PgDn  ^PgUp ^PgDn page  Home End  / find  n next  p print  Esc close";

TEST_F(ReportViewerTest, OpensOnThePrintedFirstPage) {
  view(test_report(), {[&] {
                         EXPECT_EQ(row_text(1, 1, 13), " Test Report ");
                         EXPECT_EQ(where(), "Page 1 of 3   Line 1");
                         for (int r = 2; r <= 24; ++r) EXPECT_EQ(row(r), text(1, r - 1));
                         EXPECT_EQ(status(), kKeys);
                         EXPECT_EQ(attr_at(1, 1), ReportViewer::kTitleColour);
                         EXPECT_EQ(attr_at(2, 40), ReportViewer::kPageColour);
                         EXPECT_EQ(attr_at(25, 1), ReportViewer::kStatusColour);
                         EXPECT_EQ(screen().cursor, CursorShape::kHidden);
                       },
                       "Esc"});
}

TEST_F(ReportViewerTest, MovesByLineScreenAndPrintedPage) {
  const struct {
    std::vector<Step> keys;
    int page, line;  // of the first line on the screen
  } kCases[] = {
      {{"Down"}, 1, 2},
      {{"Down", "Down", "Down", "Up"}, 1, 3},
      {{"Up"}, 1, 1},
      {{"PgDn"}, 1, 24},
      {{"PgDn", "PgDn", "PgUp"}, 1, 24},
      {{"PgDn", "PgUp", "PgUp"}, 1, 1},
      {{"Ctrl-PgDn"}, 2, 1},
      {{"Down", "Down", "Ctrl-PgDn"}, 2, 1},
      {{"Ctrl-PgDn", "Ctrl-PgDn", "Ctrl-PgDn"}, 3, 1},  // the last page has no next
      {{"Ctrl-PgDn", "Down", "Ctrl-PgUp"}, 2, 1},
      {{"Ctrl-PgDn", "Ctrl-PgUp"}, 1, 1},
      {{"Ctrl-PgUp"}, 1, 1},
      {{">", ">"}, 3, 1},  // the stand-ins of terminals that keep Ctrl-PgDn for themselves
      {{">", ">", "<"}, 2, 1},
      {{"End"}, 3, 44},  // the last 23 lines: page 3, lines 44 to 66
      {{"End", "PgDn", "Down", "Ctrl-PgDn"}, 3, 44},
      {{"End", "Home"}, 1, 1},
  };
  for (const auto& c : kCases) {
    std::vector<Step> keys = c.keys;
    std::string expected =
        "Page " + std::to_string(c.page) + " of 3   Line " + std::to_string(c.line);
    keys.push_back([&] {
      EXPECT_EQ(where(), expected);
      EXPECT_EQ(row(2), text(c.page, c.line));
    });
    keys.push_back("Esc");
    view(test_report(), keys);
  }
  EXPECT_TRUE(terminal_.beeps().empty());
}

TEST_F(ReportViewerTest, TheLastScreenEndsWithTheLastLine) {
  view(test_report(), {"End",
                       [&] {
                         EXPECT_EQ(row(24), text(3, 66));
                         EXPECT_EQ(row(2), text(3, 44));
                       },
                       "Esc"});
}

TEST_F(ReportViewerTest, SearchesForwardAndAgain) {
  view(test_report(),
       {"/", "LINE 40 ", look(), "Enter", look(), "n", look(), "n", look(), "n", look(), "Esc"});
  const std::vector<std::string> kSeen = {
      "Page 1 of 3   Line 1 | " + text(1, 1) + " | Find: LINE 40",
      "Page 1 of 3   Line 40 | " + text(1, 40) + " | Found on page 1, line 40",
      "Page 2 of 3   Line 40 | " + text(2, 40) + " | Found on page 2, line 40",
      "Page 3 of 3   Line 40 | " + text(3, 40) + " | Found on page 3, line 40",
      "Page 3 of 3   Line 40 | " + text(3, 40) + " | Not found: LINE 40",
  };
  EXPECT_EQ(seen_, kSeen);
  EXPECT_EQ(terminal_.beeps().size(), 1u) << "the search that found nothing beeps";
}

TEST_F(ReportViewerTest, AMatchOnTheScreenIsMarkedWithoutMoving) {
  view(test_report(), {"/", "line 05", "Enter",
                       [&] {
                         EXPECT_EQ(where(), "Page 1 of 3   Line 1");
                         EXPECT_EQ(status(), "Found on page 1, line 5");
                         // "line 05" stands at columns 8 to 14 of screen row 6.
                         EXPECT_EQ(row_text(6, 8, 7), "line 05");
                         for (int col = 7; col <= 15; ++col) {
                           const bool found = col >= 8 && col <= 14;
                           EXPECT_EQ(attr_at(6, col),
                                     found ? ReportViewer::kMatchColour : ReportViewer::kPageColour)
                               << col;
                         }
                       },
                       "Esc"});
}

TEST_F(ReportViewerTest, ThePromptEditsAndEscTakesItAway) {
  view(test_report(), {"/", "line 4x",
                       [&] {
                         EXPECT_EQ(status(), "Find: line 4x");
                         EXPECT_EQ(screen().cursor, CursorShape::kInsert);
                         EXPECT_EQ(screen().cursor_row, 24);
                         EXPECT_EQ(screen().cursor_col, 1 + 6 + 7);
                       },
                       "Backspace", "1", "Enter", look(),
                       // A prompt taken away with Esc searches nothing and leaves the last text.
                       "/", "page 3", "Esc", look(), "n", look(),
                       // With no text searched yet, n only says how to give one.
                       "Esc"});
  const std::vector<std::string> kSeen = {
      "Page 1 of 3   Line 41 | " + text(1, 41) + " | Found on page 1, line 41",
      "Page 1 of 3   Line 41 | " + text(1, 41) + " | " + kKeys,
      "Page 2 of 3   Line 41 | " + text(2, 41) + " | Found on page 2, line 41",
  };
  EXPECT_EQ(seen_, kSeen);
  EXPECT_TRUE(terminal_.beeps().empty());

  seen_.clear();
  view(test_report(), {"n", look(), "/", "Enter", look(), "Esc"});
  EXPECT_EQ(seen_, (std::vector<std::string>{
                       "Page 1 of 3   Line 1 | " + text(1, 1) +
                           " | Press / and type the text to search for",
                       "Page 1 of 3   Line 1 | " + text(1, 1) + " | " + kKeys,
                   }));
  EXPECT_EQ(terminal_.beeps().size(), 1u);
}

// A letter the PC set lacks (a key only the present style's terminal gives) goes into the text
// as its search letter: Ā as a, and the search finds "Page"; a character with none beeps.
TEST_F(ReportViewerTest, ALetterThePcSetLacksIsSearchedAsItsLetter) {
  view(test_report(),
       {"/", "p", keys::lacked_key(0x100), "ge 2 line 07", keys::lacked_key(0x20AC),
        [&] { EXPECT_EQ(status(), "Find: page 2 line 07"); }, "Enter", look(), "Esc"});
  EXPECT_EQ(seen_, (std::vector<std::string>{"Page 2 of 3   Line 7 | " + text(2, 7) +
                                             " | Found on page 2, line 7"}));
  EXPECT_EQ(terminal_.beeps().size(), 1u);  // the euro sign
}

TEST_F(ReportViewerTest, ThePromptTakesSixtyCharacters) {
  view(test_report(), {"/", std::string(61, 'z'),
                       [&] {
                         EXPECT_EQ(status(), "Find: " + std::string(60, 'z'));
                         EXPECT_EQ(terminal_.beeps().size(), 1u);
                       },
                       "Esc", "Esc"});
}

TEST_F(ReportViewerTest, DrawsTheBytesAsThePrinterPrintsThem) {
  const struct {
    std::string bytes;  // one line of the report
    std::string shown;  // what its row shows
  } kCases[] = {
      {"plain text", "plain text"},
      {"a\x01"
       "b\x1b"
       "c\x7f"
       "d\x0c"
       "e\x00"
       "f"s,
       "abcdef"},                                            // control bytes take no place
      {"abc\rX", "Xbc"},                                     // CR goes back to column 1
      {"ab\bc", "ac"},                                       // BS goes back one column
      {"x\ty", "x       y"},                                 // TAB to the next 8 columns
      {"\xC4\xC4\xB3 \x82t\xE9", "\xC4\xC4\xB3 \x82t\xE9"},  // CP437 characters
      {std::string(90, '-') + "cut", std::string(80, '-')},  // past column 80 not seen
  };
  std::string bytes = "\r";
  for (const auto& c : kCases) bytes += c.bytes + "\n\r";
  view(bytes, {[&] {
                 for (size_t i = 0; i < std::size(kCases); ++i) {
                   EXPECT_EQ(row(2 + static_cast<int>(i)), kCases[i].shown) << i;
                 }
                 EXPECT_EQ(where(), "Page 1 of 1   Line 1");
               },
               "Esc"});
}

TEST_F(ReportViewerTest, OtherKeysBeepAndChangeNothing) {
  Frame before;
  view(test_report(),
       {"Down", [&] { before = screen(); }, "x", "F2", "Left", "Enter", "Ins", "Tab", "q",
        [&] {
          EXPECT_EQ(terminal_.beeps().size(), 7u);
          for (int r = 0; r < kScreenRows; ++r)
            for (int c = 0; c < kScreenCols; ++c)
              ASSERT_EQ(screen().cells[r][c], before.cells[r][c]) << r << "," << c;
        },
        "Esc"});
}

TEST_F(ReportViewerTest, EscGivesBackTheScreenBeneathCellForCell) {
  // Something beneath: a window with a text, and the cursor in a field.
  const model::ScreenDef def{5, 30, 8, 20, 0x4E, {model::text(2, 3, "Beneath ▀▄ the viewer")}};
  Window beneath(def);
  internal::put_cell(0, 0, 0xDB, 0x8C);
  Frame& frame = internal::state().frame;
  frame.cursor = CursorShape::kOverwrite;
  frame.cursor_row = 9;
  frame.cursor_col = 24;
  const Frame before = frame;
  const int depth = window_depth();
  view(test_report(), {"PgDn", "/", "line", "Enter", "/", "x", "Esc", "Esc"});
  EXPECT_EQ(window_depth(), depth);
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenCols; ++c)
      ASSERT_EQ(screen().cells[r][c], before.cells[r][c]) << r << "," << c;
  EXPECT_EQ(screen().cursor, CursorShape::kOverwrite);
  EXPECT_EQ(screen().cursor_row, 9);
  EXPECT_EQ(screen().cursor_col, 24);
}

TEST_F(ReportViewerTest, CtrlEscClosesItToo) {
  view(test_report(), {"Ctrl-Esc"});
  view(test_report(), {"/", "abc", "Ctrl-Esc"});
  EXPECT_EQ(window_depth(), 0);
}

TEST_F(ReportViewerTest, NamesTheReportOrCallsItAPrintedReport) {
  ViewPrinter printer;
  view(printer, test_report(), {[&] { EXPECT_EQ(row(1).substr(0, 11), "Test Report"); }, "Esc"});
  // The name goes with one job only.
  view(printer, test_report(), {[&] { EXPECT_EQ(row(1).substr(0, 14), "Printed report"); }, "Esc"},
       nullptr);
  EXPECT_EQ(terminal_.pending(), 0u);
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(ReportViewerTest, PWithoutASecondPrinterSaysSo) {
  view(test_report(), {"p",
                       [&] {
                         EXPECT_EQ(status(), "No second printer is set (see --help)");
                         EXPECT_EQ(terminal_.beeps().size(), 1u);
                       },
                       "Down", [&] { EXPECT_EQ(status(), kKeys); }, "Esc"});
}

TEST_F(ReportViewerTest, PSendsTheSameBytesToTheSecondPrinter) {
  const std::string copy = work_dir() + "/COPY.TXT";
  ViewPrinter printer(make_printer(copy));
  view(printer, test_report(),
       {"Ctrl-PgDn", "p",
        [&] {
          EXPECT_EQ(status(), "Sent to PRINTER " + copy);
          EXPECT_EQ(file_bytes(copy), test_report());
          EXPECT_EQ(where(), "Page 2 of 3   Line 1");
        },
        "p", "Esc"});
  EXPECT_EQ(file_bytes(copy), test_report() + test_report()) << "each p is one more copy";
}

TEST_F(ReportViewerTest, ASecondPrinterThatFailsAsksInTheDeviceErrorBox) {
  set_device_error_handler(&device_error);
  auto failing = std::make_unique<testing_support::FakePrinter>();
  testing_support::FakePrinter& second = *failing;
  ViewPrinter printer(std::move(failing));
  second.fail_next(2, "DISK FULL");
  const auto box_is_up = [&] {
    EXPECT_NE(row_text(10, 1, 80).find("Device Error"), std::string::npos) << row_text(10, 1, 80);
    EXPECT_NE(row_text(13, 1, 80).find("DISK FULL"), std::string::npos);
  };
  // Retry until it goes: one whole copy.
  view(printer, test_report(),
       {"p", box_is_up, "r", box_is_up, "r", [&] { EXPECT_EQ(status(), "Sent to PRINTER"); },
        "Esc"});
  ASSERT_EQ(second.jobs().size(), 1u);
  EXPECT_EQ(second.jobs()[0], test_report());

  // Ignore lets the refused operation go and the rest of the copy still goes out; the line says
  // the copy is not whole. A failure after that stops the copy without another question.
  const struct {
    int failures;
    size_t cancels;
  } kIgnored[] = {{1, 0}, {1000, 1}};
  for (const auto& c : kIgnored) {
    second.fail_next(c.failures, "DISK FULL");
    view(printer, test_report(),
         {"p", box_is_up, "i",
          [&] { EXPECT_EQ(status(), "Copy to PRINTER not printed whole: DISK FULL"); }, "Esc"});
    EXPECT_EQ(second.cancels(), static_cast<int>(c.cancels));
  }
  ASSERT_EQ(second.jobs().size(), 3u);
  EXPECT_EQ(second.jobs()[1], test_report()) << "the refused begin let go, the bytes went out";
  EXPECT_EQ(second.jobs()[2], "") << "the copy stopped at its first write";
}

// Hands every call on to a real printer and counts the writes.
class CountingPrinter : public Printer {
 public:
  explicit CountingPrinter(std::unique_ptr<Printer> inner) : inner_(std::move(inner)) {}
  bool begin_job(std::string* cause) override { return inner_->begin_job(cause); }
  bool write(std::string_view bytes, std::string* cause) override {
    ++writes;
    return inner_->write(bytes, cause);
  }
  bool end_job(std::string* cause) override { return inner_->end_job(cause); }
  void cancel_job() override { inner_->cancel_job(); }
  bool waited_in_vain() const override { return inner_->waited_in_vain(); }
  std::string device_name() const override { return inner_->device_name(); }
  int writes = 0;

 private:
  std::unique_ptr<Printer> inner_;
};

// A second printer that takes no byte: once the user has chosen Ignore for the wait that ran
// out, the copy goes no further, so the user is not kept waiting once more.
TEST_F(ReportViewerTest, IgnoringASecondPrinterThatTakesNothingStopsTheCopyAtOnce) {
  set_device_error_handler(&device_error);
  auto counting = std::make_unique<CountingPrinter>(
      std::make_unique<CommandPrinter>("exec sleep 5", std::chrono::milliseconds(100)));
  CountingPrinter& second = *counting;
  ViewPrinter printer(std::move(counting));
  std::string report = test_report();
  while (report.size() < (1u << 20)) report += report;  // more than a pipe holds
  int writes_asked_about = 0;
  view(printer, report,
       {"p",
        [&] {
          EXPECT_NE(row_text(13, 1, 80).find("PRINTER NOT TAKING DATA"), std::string::npos)
              << row_text(13, 1, 80);
          writes_asked_about = second.writes;
        },
        "i",
        [&] {
          EXPECT_EQ(status(),
                    "Copy to PRINTER |exec sleep 5 not printed whole: PRINTER NOT TAKING DATA");
          EXPECT_EQ(second.writes, writes_asked_about) << "the printer was waited for again";
        },
        "Esc"});
}

}  // namespace
}  // namespace runtime
