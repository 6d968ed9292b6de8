// Recurring expenses: the dates a schedule falls on (month ends, the 29th of February, weeks,
// its first and last day), and expense-tool recur: a schedule kept and listed, what is due day by
// day across month ends and a leap day entered once however often it is posted, each
// transaction named with its reference assigned, the post refused whole by the period lock, a
// post taken back whole by undo (the counts with it), a schedule removed, and a copy of the books
// carrying the schedules and what they entered.
#include "data/recur.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/dates.h"
#include "data/history.h"
#include "tests/tool/books/history_fixture.h"

namespace tool_test {
namespace {

using data::day_number;
using data::Every;
using data::Schedule;

// An empty list gives an empty string, which is how the table below writes a schedule with no
// dates in the range.
std::string dates_of(const std::vector<int64_t>& days) {
  std::string text;
  for (int64_t d : days) text += (text.empty() ? "" : " ") + data::iso_day(d);
  return text;
}

// The Schedule initialisers are positional: the second value is the interval, the third the day (1
// for Monday in a weekly one), the fourth the month of a yearly one, and the last two the first
// and last day, with 0 for no last day. Reordering the fields of Schedule would change what these
// cases mean.
TEST(RecurDates, MonthEndsLeapDaysWeeksAndBounds) {
  const struct {
    const char* what;
    Schedule s;
    int64_t after, through;
    const char* dates;
  } kCases[] = {
      {"the 31st in every month, the last day where it has none",
       {0, Every::kMonth, 31, 0, 1, 1, 0, "", day_number(2024, 1, 1), 0},
       0,
       day_number(2024, 5, 31),
       "2024-01-31 2024-02-29 2024-03-31 2024-04-30 2024-05-31"},
      {"... in a year without a 29th of February",
       {0, Every::kMonth, 30, 0, 1, 1, 0, "", day_number(2026, 1, 15), 0},
       0,
       day_number(2026, 3, 29),
       "2026-01-30 2026-02-28"},
      {"the 29th of February every year, the 28th in the years between",
       {0, Every::kYear, 29, 2, 1, 1, 0, "", day_number(2024, 2, 29), 0},
       0,
       day_number(2028, 12, 31),
       "2024-02-29 2025-02-28 2026-02-28 2027-02-28 2028-02-29"},
      {"every Monday from a Wednesday",
       {0, Every::kWeek, 1, 0, 1, 1, 0, "", day_number(2026, 12, 2), 0},
       0,
       day_number(2026, 12, 28),
       "2026-12-07 2026-12-14 2026-12-21 2026-12-28"},
      {"its last day and the dates entered already",
       {0, Every::kMonth, 1, 0, 1, 1, 0, "", day_number(2026, 1, 1), day_number(2026, 5, 15)},
       day_number(2026, 2, 1),
       day_number(2026, 12, 31),
       "2026-03-01 2026-04-01 2026-05-01"},
      {"nothing before its first day",
       {0, Every::kMonth, 10, 0, 1, 1, 0, "", day_number(2026, 3, 11), 0},
       0,
       day_number(2026, 4, 9),
       ""},
  };
  // The range leaves out `after` and takes in `through`: the case that starts after 2026-02-01
  // begins with 2026-03-01, and the Monday case still gets 2026-12-28, its `through` day. A last
  // day inside the range cuts it shorter, so 2026-05-15 drops the 1st of June and all later ones.
  for (const auto& c : kCases) {
    EXPECT_EQ(dates_of(data::occurrences(c.s, c.after, c.through)), c.dates) << c.what;
  }
  // Weekdays run from 1 for Monday to 7 for Sunday, the numbering that --day takes for a weekly
  // schedule. The second check guards the same arithmetic for a date far in the past.
  EXPECT_EQ(data::weekday(day_number(2026, 12, 7)), 1);  // a Monday
  EXPECT_EQ(data::weekday(day_number(1801, 1, 1)), 4);   // a Thursday
}

// Each test starts with two types, two accounts and no schedules or transactions. Time comes from
// the fixture's clock, so what is due depends on the day a test sets.
class Recur : public HistoryToolTest {
 protected:
  void SetUp() override {
    HistoryToolTest::SetUp();
    ASSERT_EQ(tool({"config", "date-window", "1950"}).status, 0);
    import("types", "code,description\n1,Cash\n2,Card\n");
    import("accounts", "number,description\n100,Rent\n200,Power\n");
  }
  void on(int year, int month, int day) { clock_.set(day_number(year, month, day), 0); }
  // The header line is part of the result, so books without transactions give that line alone and
  // not an empty string.
  std::string transactions() { return tool({"export", "transactions"}).out; }
};

TEST_F(Recur, WhatIsDueIsEnteredOnceAcrossMonthEndsAndALeapDay) {
  // This day lies before the 31st, so the monthly schedule has nothing due yet, and the list of
  // due dates further down holds the yearly one alone.
  on(2028, 1, 20);
  Outcome r = tool({"recur", "add", "--every", "month", "--day", "31", "--account", "100", "--type",
                    "2", "--amount", "1200", "--payee", "Rent", "--from", "2028-01-01"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "schedule 1: every month on day 31, account 100, type 2, 1200.00, Rent, from "
            "2028-01-01\n");
  // Without --day, a yearly schedule takes its day and month from --from, here 29 February. Its
  // first day lies almost four years back, so it starts with dates to catch up on.
  r = tool({"recur", "add", "--every", "year", "--account", "200", "--type", "1", "--amount",
            "-5.5", "--payee", "Leap rebate", "--from", "2024-02-29"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tool({"recur", "list"}).out,
            "schedule 1: every month on day 31, account 100, type 2, 1200.00, Rent, from "
            "2028-01-01; nothing entered yet\n"
            "schedule 2: every year on 29 February, account 200, type 1, -5.50, Leap rebate, from "
            "2024-02-29; nothing entered yet\n");
  // Due dates run from the schedule's first day through today: 2024 to 2027 give four, while
  // 2028-02-29 is still ahead on 2028-01-20. Listing them enters nothing, as the first post below
  // still finds all four.
  EXPECT_EQ(tool({"recur", "due"}).out,
            "2024-02-29  schedule 2  account 200  type 1  -5.50  Leap rebate\n"
            "2025-02-28  schedule 2  account 200  type 1  -5.50  Leap rebate\n"
            "2026-02-28  schedule 2  account 200  type 1  -5.50  Leap rebate\n"
            "2027-02-28  schedule 2  account 200  type 1  -5.50  Leap rebate\n"
            "4 due\n");
  // Day by day from the 28th of January to the 1st of March 2028: each post enters what has
  // come due since the last, and posting twice on a day enters nothing the second time.
  std::string entered;
  // The loop starts eight days after the due list was read, so its first post has the four old
  // dates to enter.
  for (int64_t day = day_number(2028, 1, 28); day <= day_number(2028, 3, 1); ++day) {
    clock_.set(day, 0);
    for (int twice = 0; twice < 2; ++twice) {
      r = tool({"recur", "post"});
      ASSERT_EQ(r.status, 0) << r.err;
      // Days with nothing due leave no trace in the text, so a second post that entered something
      // would show up as an extra line and fail the comparison.
      if (r.out != "nothing is due\n") entered += data::iso_day(day) + ": " + r.out;
    }
  }
  // Reference 0 is free every time, since no two of these transactions share date, type and
  // account. On 2028-02-29 both schedules fall due, the monthly one because February has no 31st,
  // and they are entered in order of schedule number.
  EXPECT_EQ(entered,
            "2028-01-28: entered 2024-02-29,1,200,0,-5.50,Leap rebate\n"
            "entered 2025-02-28,1,200,0,-5.50,Leap rebate\n"
            "entered 2026-02-28,1,200,0,-5.50,Leap rebate\n"
            "entered 2027-02-28,1,200,0,-5.50,Leap rebate\n"
            "4 transactions entered into TRANSACT.DAT\n"
            "2028-01-31: entered 2028-01-31,2,100,0,1200.00,Rent\n"
            "1 transaction entered into TRANSACT.DAT\n"
            "2028-02-29: entered 2028-02-29,2,100,0,1200.00,Rent\n"
            "entered 2028-02-29,1,200,0,-5.50,Leap rebate\n"
            "2 transactions entered into TRANSACT.DAT\n");
  EXPECT_NE(tool({"recur", "list"}).out.find("entered through 2028-02-29\n"), std::string::npos);
  EXPECT_EQ(tool({"check"}).status, 0);
}

// The two imported transactions share date, type and account with the one that falls due and hold
// references 0 and 1, so the post must assign 2.
TEST_F(Recur, AReferenceTakenGetsTheNextFreeOne) {
  on(2026, 3, 1);
  import("transactions",
         "date,type,account,reference,amount,description\n2026-03-01,2,100,0,1.00,Other\n"
         "2026-03-01,2,100,1,1.00,Other\n");
  ASSERT_EQ(tool({"recur", "add", "--every", "month", "--account", "100", "--type", "2", "--amount",
                  "900", "--payee", "Rent", "--from", "2026-03-01"})
                .status,
            0);
  EXPECT_EQ(tool({"recur", "post"}).out,
            "entered 2026-03-01,2,100,2,900.00,Rent\n1 transaction entered into TRANSACT.DAT\n");
}

// On 2026-04-15 three dates are due: the 1st of February, March and April. The lock bars just the
// first, yet the other two must stay out as well.
TEST_F(Recur, TheLockRefusesAPostWholeAndUndoTakesOneBackWithItsCounts) {
  on(2026, 4, 15);
  ASSERT_EQ(tool({"recur", "add", "--every", "month", "--day", "1", "--account", "100", "--type",
                  "2", "--amount", "900", "--payee", "Rent", "--from", "2026-02-01"})
                .status,
            0);
  ASSERT_EQ(tool({"config", "lock-before", "2026-03-01"}).status, 0);
  Outcome r = tool({"recur", "post"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "expense-tool: recur: 2026-02-01 of schedule 1: dated before the period lock "
            "2026-03-01 (expense-tool config lock-before moves it); nothing was entered\n");
  // The header alone shows that March and April, which the lock allows, were not entered either.
  EXPECT_EQ(transactions(), "date,type,account,reference,amount,description\n");
  // A date the lock bars stays in the due list with its reason, so the refusal can be seen before
  // posting.
  EXPECT_NE(
      tool({"recur", "due"})
          .out.find(
              "2026-02-01  schedule 1  account 100  type 2  900.00  Rent  (cannot be entered: "
              "dated before the period lock"),
      std::string::npos);
  ASSERT_EQ(tool({"config", "lock-before", "none"}).status, 0);
  r = tool({"recur", "post"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Kept to compare with the second post after the undo, which must give the same transactions,
  // references included.
  const std::string posted = transactions();
  // Taken back whole: the transactions go and the schedule has entered nothing again.
  r = tool({"undo", "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(transactions(), "date,type,account,reference,amount,description\n");
  // Undoing the transactions without the schedule's count would leave the three dates marked as
  // entered, and the next post would skip them.
  EXPECT_NE(tool({"recur", "list"}).out.find("nothing entered yet"), std::string::npos);
  r = tool({"recur", "post"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(transactions(), posted);
}

TEST_F(Recur, ASchedulesWordsAreCheckedAndItIsRemovedWithItsCount) {
  on(2026, 4, 15);
  // Each row lists option and value pairs to lay over a valid command. Status 2 goes with an
  // option value that is malformed in itself, status 1 with a well-formed one that the books
  // cannot take.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* err;
  } kRefused[] = {
      {{"--every", "fortnight"}, 2, "--every is month, week or year"},
      {{"--every", "week", "--day", "8"},
       2,
       "--day of a schedule every week is 1 ... 7 (1 Monday ... 7 Sunday)"},
      {{"--every", "month", "--amount", "12,00"},
       2,
       "--amount \"12,00\" is no amount (such as 1200.00)"},
      {{"--every", "month", "--account", "999"},
       1,
       "no account 999 in ACCOUNTS.DAT; nothing was kept"},
      {{"--every", "month", "--payee", "A payee far too long for the thirty"},
       1,
       "payee longer than 30 characters; nothing was kept"},
  };
  for (const auto& c : kRefused) {
    // This base is complete but for --every, which each row supplies, so the row's own values are
    // the only reason for a refusal.
    std::vector<std::string> args = {"recur", "add",      "--account", "100",     "--type",
                                     "2",     "--amount", "900",       "--payee", "Rent"};
    for (size_t i = 0; i + 1 < c.args.size(); i += 2) {
      const auto at = std::find(args.begin(), args.end(), c.args[i]);
      if (at != args.end()) {
        // Every option in the base is followed by its value, so the element after the match exists
        // and is the one to replace. Appending instead would pass the option twice.
        at[1] = c.args[i + 1];
      } else {
        args.push_back(c.args[i]);
        args.push_back(c.args[i + 1]);
      }
    }
    const Outcome r = tool(args);
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  // None of the refused commands may have left a schedule behind; the next one added is also
  // expected to get number 1.
  EXPECT_EQ(tool({"recur", "list"}).out, "no schedules\n");
  // With no --day, a weekly schedule falls on the weekday of its first day: 2026-04-01 is a
  // Wednesday.
  ASSERT_EQ(tool({"recur", "add", "--every", "week", "--account", "100", "--type", "2", "--amount",
                  "9", "--payee", "Paper", "--from", "2026-04-01"})
                .status,
            0);
  // Posting first gives schedule 1 a count, so that its removal has one to clear.
  ASSERT_EQ(tool({"recur", "post"}).status, 0);
  EXPECT_EQ(tool({"recur", "remove", "1"}).out, "schedule 1 removed\n");
  EXPECT_EQ(tool({"recur", "remove", "1"}).err, "expense-tool: recur: no schedule 1\n");
  // A new schedule under the same number starts its count afresh.
  ASSERT_EQ(tool({"recur", "add", "--every", "week", "--account", "100", "--type", "2", "--amount",
                  "9", "--payee", "Ink", "--from", "2026-04-01"})
                .out,
            "schedule 1: every week on Wednesday, account 100, type 2, 9.00, Ink, from "
            "2026-04-01\n");
  // The 1st, 8th and 15th of April are due, today included. Had the removed schedule's count
  // survived under number 1, these dates would pass for entered and nothing would be due.
  EXPECT_NE(tool({"recur", "due"}).out.find("3 due"), std::string::npos);
}

TEST_F(Recur, ACopyCarriesTheSchedulesAndWhatTheyEntered) {
  on(2026, 4, 15);
  ASSERT_EQ(tool({"recur", "add", "--every", "month", "--day", "1", "--account", "100", "--type",
                  "2", "--amount", "900", "--payee", "Rent", "--from", "2026-02-01"})
                .status,
            0);
  // This enters the 1st of February, March and April, so the copy is taken with a count to carry.
  ASSERT_EQ(tool({"recur", "post"}).status, 0);
  ASSERT_EQ(tool({"copy", "--to", "copy"}).status, 0);
  // The listing shows how far each schedule has been entered, so equal text means the count came
  // along too.
  EXPECT_EQ(tool({"recur", "list", "--dir", "copy"}).out, tool({"recur", "list"}).out);
  // A copy with the schedule but not its count would list the same three dates as due again, and a
  // post there would enter them twice.
  EXPECT_EQ(tool({"recur", "due", "--dir", "copy"}).out, "nothing is due\n");
  EXPECT_EQ(tool({"check", "--dir", "copy"}).status, 0);
}

}  // namespace
}  // namespace tool_test
