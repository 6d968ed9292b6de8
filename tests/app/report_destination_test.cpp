// Where a printed report went, in the present style: once the report has gone whole to a file
// or a command, the report menu's message line names the destination and the pages printed
// ("3 pages to PRINTOUT.TXT") until the next key; a report shown in the viewer, or one not
// printed whole, gets no such line. The printed bytes are the same in both styles, and the
// legacy style says nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records.h"
#include "model/calendar.h"
#include "runtime/core/style.h"
#include "runtime/files/keyed_file.h"
#include "runtime/print/print_job.h"
#include "runtime/print/view_printer.h"
#include "runtime/screen/boxes.h"
#include "runtime/screen/note.h"
#include "tests/support/shell_fixture.h"

namespace shell_test {
namespace {

using testing_support::Step;

class ReportDestinationTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    printer_.set_destination("PRINTOUT.TXT");
    for (runtime::KeyedFile* f : {&ACC::FILE, &TYP::FILE, &TRA::FILE}) {
      runtime::create(*f);
      ASSERT_EQ(runtime::errorcode(), 0) << f->file_name();
    }
    runtime::clear(ACC::FILE);
    ACC::ACCT_NUMBER.set_scaled(110);
    ACC::ACCT_DESC = "Travel";
    runtime::add(ACC::FILE);
    // 120 transactions of one account: three printed pages of the detailed report.
    for (int i = 0; i < 120; ++i) {
      runtime::clear(TRA::FILE);
      TRA::DATE.set_scaled(model::day_number(1991, 3, 1 + i % 28));
      TRA::TYPE.set_scaled(1 + i % 3);
      TRA::REFERENCE.set_scaled(i + 1);
      TRA::ACCOUNT.set_scaled(110);
      TRA::AMOUNT.set_scaled(100 * (i + 1));
      TRA::DESC = "Train";
      runtime::add(TRA::FILE);
    }
    ASSERT_EQ(runtime::errorcode(), 0);
  }

  // Chooses the period from 1 March 1991 to `to` and the report of the menu at `down` items
  // below the first, and answers the note on the message line just after it printed.
  std::string print_report(int down, const char* to = "3/31/91") {
    std::string note = "(not seen)";
    std::vector<Step> keys = {"3/01/91", "Enter", to, "Enter"};
    for (int i = 0; i < down; ++i) keys.emplace_back("Down");
    keys.emplace_back("Enter");
    keys.emplace_back([&note] { note = runtime::note_text(); });
    keys.emplace_back("Ctrl-Esc");
    terminal_.script(keys);
    EXPECT_FALSE(runs_out_of_keys([] { runtime::call("REPORT_MENU"); }));
    return note;
  }
};

TEST_F(ReportDestinationTest, TheMessageLineSaysWhereTheReportWent) {
  struct {
    const char* what;
    int down;
    const char* to;
    std::string present;
  } const kCases[] = {
      {"the detailed report of the month", 0, "3/31/91", "3 pages to PRINTOUT.TXT"},
      {"the summary by type of a day", 1, "3/01/91", "1 page to PRINTOUT.TXT"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> printed;
    for (const runtime::Style style : {runtime::Style::kLegacy, runtime::Style::kPresent}) {
      runtime::set_style(style);
      const size_t before = printer_.jobs().size();
      EXPECT_EQ(print_report(c.down, c.to), style == runtime::Style::kPresent ? c.present : "");
      ASSERT_EQ(printer_.jobs().size(), before + 1);
      printed.push_back(printer_.jobs().back());
    }
    EXPECT_EQ(printed[0], printed[1]) << "the printed bytes differ between the styles";
  }
}

TEST_F(ReportDestinationTest, ACommandIsNamedAndALongOneKeepsItsEnd) {
  runtime::set_style(runtime::Style::kPresent);
  printer_.set_destination("|lpr");
  EXPECT_EQ(print_report(1, "3/01/91"), "1 page to |lpr");
  printer_.set_destination("|/usr/local/bin/print-to-the-office --duplex");
  EXPECT_EQ(print_report(1, "3/01/91"), "1 page to ...the-office --duplex");
}

TEST_F(ReportDestinationTest, NoWordWhenTheReportWasNotPrintedWhole) {
  runtime::set_style(runtime::Style::kPresent);
  runtime::set_device_error_handler(
      [](std::string_view, std::string_view, bool) { return runtime::DeviceAction::kIgnore; });
  runtime::set_given_up_handler([](std::string_view) {});
  printer_.fail_next(1, "DISK FULL");
  EXPECT_EQ(print_report(1), "");
  runtime::set_device_error_handler(&runtime::device_error);
  runtime::set_given_up_handler(&runtime::not_printed_whole);
}

TEST_F(ReportDestinationTest, NoWordForTheViewer) {
  runtime::set_style(runtime::Style::kPresent);
  runtime::ViewPrinter view;
  runtime::install({&terminal_, &clock_, &view, &exit_});
  std::string note = "(not seen)";
  terminal_.script({"3/01/91", "Enter", "3/31/91", "Enter", "Down", "Enter", "Esc",
                    [&note] { note = runtime::note_text(); }, "Ctrl-Esc"});
  EXPECT_FALSE(runs_out_of_keys([] { runtime::call("REPORT_MENU"); }));
  EXPECT_EQ(note, "");
}

TEST(PrintJob, TheLastJobsLinesAndWhetherItWentWhole) {
  testing_support::FakePrinter printer;
  runtime::install({nullptr, nullptr, &printer, nullptr});
  runtime::print_reset();
  EXPECT_FALSE(runtime::last_job().ended);
  runtime::print("a\r\nb\r\n");
  runtime::print("c\r\n");
  runtime::print_end();
  runtime::JobOutcome job = runtime::last_job();
  EXPECT_TRUE(job.ended);
  EXPECT_TRUE(job.whole);
  EXPECT_EQ(job.lines, 3);
  EXPECT_EQ(job.number, 1);
  runtime::set_device_error_handler(
      [](std::string_view, std::string_view, bool) { return runtime::DeviceAction::kIgnore; });
  runtime::set_given_up_handler(nullptr);
  runtime::print_begin();
  printer.fail_next(1, "DISK FULL");
  runtime::print("x\r\n");
  runtime::print("y\r\n");
  runtime::print_end();
  job = runtime::last_job();
  EXPECT_FALSE(job.whole);
  EXPECT_EQ(job.lines, 1);  // the line let go never reached the printer
  EXPECT_EQ(job.number, 2);
  runtime::set_device_error_handler(&runtime::device_error);
  runtime::set_given_up_handler(&runtime::not_printed_whole);
  runtime::print_reset();
  runtime::install({});
}

}  // namespace
}  // namespace shell_test
