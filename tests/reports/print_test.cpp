// The print service: jobs, and every printer failure answered through the device-error box.
#include "runtime/print/print_job.h"

#include <gtest/gtest.h>

#include "tests/reports/print_doubles.h"

namespace reports_test {
namespace {

using Print = PrintFixture;

// Runs one job of two writes; answers whether every call answered true.
bool two_writes() {
  bool ok = runtime::print_begin();
  ok = runtime::print("abc") && ok;
  ok = runtime::print("def") && ok;
  return runtime::print_end() && ok;
}

TEST_F(Print, AJobTakesTheBytesUnchanged) {
  ASSERT_TRUE(runtime::print_begin());
  ASSERT_TRUE(runtime::print(std::string("\r\n\x01\xff x", 6)));
  ASSERT_TRUE(runtime::print_end());
  ASSERT_EQ(printer_.jobs.size(), 1u);
  EXPECT_EQ(printer_.jobs[0], std::string("\r\n\x01\xff x", 6));
  EXPECT_FALSE(printer_.in_job());
  EXPECT_EQ(printer_.writes_outside_job, 0);
  EXPECT_EQ(runtime::print_errorcode(), 0);
  EXPECT_EQ(runtime::print_error(), "");
  EXPECT_TRUE(ScriptedBox::calls().empty());
}

TEST_F(Print, WritingWithoutAJobBeginsOneAndBeginInsideAJobKeepsIt) {
  ASSERT_TRUE(runtime::print("a"));
  ASSERT_TRUE(runtime::print_begin());
  ASSERT_TRUE(runtime::print("b"));
  ASSERT_TRUE(runtime::print_end());
  ASSERT_TRUE(runtime::print_end());  // no job: nothing to end
  EXPECT_EQ(printer_.calls[ScriptedPrinter::kBegin], 1);
  EXPECT_EQ(printer_.calls[ScriptedPrinter::kEnd], 1);
  ASSERT_EQ(printer_.jobs.size(), 1u);
  EXPECT_EQ(printer_.jobs[0], "ab");
}

// Each operation refused twice, answered Retry twice: the same operation is repeated, the bytes
// arrive once, and the box named the device and the cause and offered Ignore.
TEST_F(Print, RetryRepeatsTheSameOperationUntilItSucceeds) {
  for (auto op : {ScriptedPrinter::kBegin, ScriptedPrinter::kWrite, ScriptedPrinter::kEnd}) {
    SCOPED_TRACE(op);
    printer_ = ScriptedPrinter();
    ScriptedBox::calls().clear();
    printer_.fail(op, 2, "OUT OF PAPER");
    ScriptedBox::answers() = {BoxAnswer::kRetry, BoxAnswer::kRetry};
    EXPECT_TRUE(two_writes());
    ASSERT_EQ(printer_.jobs.size(), 1u);
    EXPECT_EQ(printer_.jobs[0], "abcdef");
    EXPECT_FALSE(printer_.in_job());
    EXPECT_EQ(printer_.calls[op], op == ScriptedPrinter::kWrite ? 4 : 3);
    ASSERT_EQ(ScriptedBox::calls().size(), 2u);
    EXPECT_EQ(ScriptedBox::calls()[0].device, "TEST PRINTER");
    EXPECT_EQ(ScriptedBox::calls()[0].cause, "OUT OF PAPER");
    EXPECT_TRUE(ScriptedBox::calls()[0].can_ignore);
    EXPECT_EQ(runtime::print_errorcode(), 0);
  }
}

// Ignore lets the refused write go: it answers true and leaves the error code, the rest of the
// job still goes out (a later success clears the code), the job ends as usual and its end tells
// the user that the report was not printed whole. The next job prints as usual.
TEST_F(Print, IgnoreLosesTheRefusedWriteAndTheRestStillGoesOut) {
  printer_.fail(ScriptedPrinter::kWrite, 1, "DISK FULL", 1);
  ScriptedBox::answers() = {BoxAnswer::kIgnore};
  ASSERT_TRUE(runtime::print_begin());
  EXPECT_TRUE(runtime::print("sent"));
  EXPECT_TRUE(runtime::print("lost"));
  EXPECT_EQ(runtime::print_errorcode(), runtime::kPrintError);
  EXPECT_EQ(runtime::print_error(), "DISK FULL");
  EXPECT_TRUE(runtime::print("kept"));
  EXPECT_EQ(runtime::print_errorcode(), 0);
  EXPECT_EQ(runtime::print_error(), "");
  EXPECT_TRUE(ScriptedBox::given_up().empty()) << "told before the job ended";
  EXPECT_TRUE(runtime::print_end());
  EXPECT_EQ(printer_.all(), "sentkept");
  EXPECT_EQ(printer_.calls[ScriptedPrinter::kEnd], 1);
  EXPECT_EQ(printer_.cancels, 0);
  EXPECT_FALSE(printer_.in_job());
  EXPECT_EQ(ScriptedBox::calls().size(), 1u);
  EXPECT_EQ(ScriptedBox::given_up(), std::vector<std::string>{"TEST PRINTER"});

  EXPECT_TRUE(two_writes());
  EXPECT_EQ(printer_.jobs.back(), "abcdef");
  EXPECT_EQ(runtime::print_errorcode(), 0);
  EXPECT_EQ(ScriptedBox::given_up().size(), 1u);
}

// A printer that refuses every write: one question for the whole job, however long. The first
// failure after the Ignore stops the job, so the printer is not tried (or waited for) at every
// write; the stopped job is let go with cancel_job and the error code stays set.
TEST_F(Print, IgnoreIsAskedOnceForTheWholeJob) {
  printer_.fail(ScriptedPrinter::kWrite, 1000, "DISK FULL");
  ScriptedBox::answers() = {BoxAnswer::kIgnore};
  ASSERT_TRUE(runtime::print_begin());
  for (int i = 0; i < 119; ++i) EXPECT_TRUE(runtime::print("line\r\n"));
  EXPECT_TRUE(runtime::print_end());
  EXPECT_EQ(ScriptedBox::calls().size(), 1u);
  EXPECT_EQ(printer_.calls[ScriptedPrinter::kWrite], 2);
  EXPECT_EQ(printer_.calls[ScriptedPrinter::kEnd], 0);
  EXPECT_EQ(printer_.cancels, 1);
  EXPECT_FALSE(printer_.in_job());
  EXPECT_EQ(runtime::print_error(), "DISK FULL");
  EXPECT_EQ(ScriptedBox::given_up().size(), 1u);
}

// A printer that took no byte for its whole patience: after Ignore nothing more of the job is
// sent, so the user is not kept waiting once more with the box still on the screen. The rest of
// the report is lost as the user chose; the job is let go and the notice says so.
TEST_F(Print, IgnoreOfAPrinterThatTookNothingStopsTheJobAtOnce) {
  printer_.fail(ScriptedPrinter::kWrite, 1000, "PRINTER NOT TAKING DATA", 1);
  printer_.failures_wait(true);
  ScriptedBox::answers() = {BoxAnswer::kIgnore};
  ASSERT_TRUE(runtime::print_begin());
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(runtime::print("line\r\n"));
  EXPECT_TRUE(runtime::print_end());
  EXPECT_EQ(ScriptedBox::calls().size(), 1u);
  EXPECT_EQ(printer_.calls[ScriptedPrinter::kWrite], 2) << "the printer was waited for again";
  EXPECT_EQ(printer_.calls[ScriptedPrinter::kEnd], 0);
  EXPECT_EQ(printer_.cancels, 1);
  EXPECT_EQ(printer_.all(), "line\r\n");
  EXPECT_EQ(runtime::print_error(), "PRINTER NOT TAKING DATA");
  EXPECT_EQ(ScriptedBox::given_up().size(), 1u);

  // Retry waits again as often as the user asks; an Ignore after it stops the job the same way.
  printer_ = ScriptedPrinter();
  printer_.fail(ScriptedPrinter::kWrite, 1000, "PRINTER NOT TAKING DATA");
  printer_.failures_wait(true);
  ScriptedBox::answers() = {BoxAnswer::kRetry, BoxAnswer::kRetry, BoxAnswer::kIgnore};
  EXPECT_TRUE(two_writes());
  EXPECT_EQ(printer_.calls[ScriptedPrinter::kWrite], 3);
  EXPECT_EQ(printer_.cancels, 1);
  EXPECT_EQ(ScriptedBox::given_up().size(), 2u);
}

// Ignoring a refused begin goes on with the job; ignoring a refused end closes it all the same.
TEST_F(Print, IgnoredBeginAndEndKeepTheJobStateSound) {
  printer_.fail(ScriptedPrinter::kBegin, 1, "CANNOT START COMMAND");
  ScriptedBox::answers() = {BoxAnswer::kIgnore};
  EXPECT_TRUE(runtime::print_begin());
  EXPECT_EQ(runtime::print_error(), "CANNOT START COMMAND");
  EXPECT_TRUE(runtime::print("x"));  // no second begin: the job counts as begun
  EXPECT_EQ(printer_.calls[ScriptedPrinter::kBegin], 1);
  EXPECT_EQ(printer_.writes_outside_job, 1);
  EXPECT_TRUE(runtime::print_end());
  EXPECT_EQ(ScriptedBox::given_up().size(), 1u);

  printer_.fail(ScriptedPrinter::kEnd, 1, "COMMAND FAILED");
  ScriptedBox::answers() = {BoxAnswer::kIgnore};
  EXPECT_TRUE(runtime::print("y"));
  EXPECT_TRUE(runtime::print_end());
  EXPECT_EQ(runtime::print_errorcode(), runtime::kPrintError);
  EXPECT_EQ(printer_.cancels, 1);  // the refused end is let go: the printer releases the job
  EXPECT_FALSE(printer_.in_job());
  EXPECT_EQ(ScriptedBox::given_up().size(), 2u);
  const int ends = printer_.calls[ScriptedPrinter::kEnd];
  EXPECT_TRUE(runtime::print_end());  // the job is over: nothing more to end
  EXPECT_EQ(printer_.calls[ScriptedPrinter::kEnd], ends);
  EXPECT_EQ(ScriptedBox::calls().size(), 2u);
}

TEST_F(Print, AbortLeavesThroughTheBoxWithoutWriting) {
  printer_.fail(ScriptedPrinter::kWrite, 1, "OFF LINE");
  ScriptedBox::answers() = {BoxAnswer::kAbort};
  ASSERT_TRUE(runtime::print_begin());
  EXPECT_THROW(runtime::print("never"), Aborted);
  EXPECT_EQ(printer_.all(), "");
  EXPECT_EQ(ScriptedBox::calls().size(), 1u);
}

// Without a box there is nobody to ask: the operation fails with its code, nothing written.
TEST_F(Print, WithoutAHandlerAFailureAnswersFalseWithTheCode) {
  runtime::set_device_error_handler(nullptr);
  printer_.fail(ScriptedPrinter::kWrite, 1, "");
  ASSERT_TRUE(runtime::print_begin());
  EXPECT_FALSE(runtime::print("dropped"));
  EXPECT_EQ(runtime::print_errorcode(), runtime::kPrintError);
  EXPECT_EQ(runtime::print_error(), "PRINTER ERROR");  // never a blank text for a failure
  EXPECT_TRUE(runtime::print("next"));
  EXPECT_TRUE(runtime::print_end());
  EXPECT_EQ(printer_.all(), "next");

  runtime::install(runtime::Platform{});
  EXPECT_FALSE(runtime::print("no printer"));
  EXPECT_EQ(runtime::print_error(), "NO PRINTER");
}

}  // namespace
}  // namespace reports_test
