// The report model: sections of fixed text with fields, declared as data, the report
// definition that prints them through the print service with its paging rules, and the print
// job every report runs in.
//
// A section is written as a list of pieces, the bytes in the order they go out:
//   Section heading{line(28, {field(3, model::number_picture(5), &account),
//                             slot(9, &description)}),
//                   lf(), cr(2)};
// line(n) is a text line of exactly n characters, columns counted from 1, every position that
// nothing fills left blank. A section's line count is the number of LF bytes in it, the lines it
// advances the paper.
//
// Paging: a body section that would take the body of the page beyond the page length first
// ends the page (one CR, LF up to the page length, then the footer) and starts the next one (the
// header, with the page counter one higher). A section is never split between pages.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "model/picture.h"
#include "model/variable.h"

namespace reports {

// Every page the reports print is this many lines, each ended by LF and CR, with no form feed.
inline constexpr int kPrintedPageLines = 66;

// A string area of a section that the procedure assigns; it keeps its last value (blanks at
// first).
class TextSlot {
 public:
  explicit TextSlot(int width) : text_(static_cast<size_t>(width), ' ') {}
  // Stores the text, cut or blank padded to the slot's width.
  void assign(std::string_view text);
  const std::string& text() const { return text_; }
  int width() const { return static_cast<int>(text_.size()); }

 private:
  std::string text_;
};

// A number variable's value in whole cents, rounded half away from zero; a value beyond 18
// digits in cents counts as the largest one of its sign (a total of it shows asterisks).
int64_t to_cents(const model::Variable& amount);

// An amount total: it holds its own value in whole cents, so every sum is exact, and prints
// through the amount picture (100,000.00 or more shows as nine asterisks; the value goes on
// counting exactly behind them).
class Total {
 public:
  void set_zero() { cents_ = 0; }
  void add(int64_t cents) { cents_ += cents; }
  // Adds a number variable's value, rounded half away from zero to cents.
  void add(const model::Variable& amount);
  int64_t cents() const { return cents_; }

 private:
  int64_t cents_ = 0;
};

// Something placed on a text line at a column (1-based).
struct Item {
  enum class Kind { kText, kVariable, kCounter, kSlot, kTotal };
  Kind kind = Kind::kText;
  int column = 1;
  std::string text;                             // kText
  model::Picture picture;                       // kVariable, kCounter
  const model::Variable* variable = nullptr;    // kVariable
  const int16_t* counter = nullptr;             // kCounter
  const TextSlot* slot = nullptr;               // kSlot
  const Total* total = nullptr;                 // kTotal

  int width() const;
};

// Fixed text.
Item at(int column, std::string_view text);
// A variable through a picture; a string variable is copied in left-aligned, cut or padded to
// the picture's width (text_picture(n) gives the width of a string field).
Item field(int column, model::Picture picture, const model::Variable* variable);
// A 16-bit counter (the page counter) through a picture.
Item field(int column, model::Picture picture, const int16_t* counter);
// A text slot, as wide as the slot.
Item slot(int column, const TextSlot* slot);
// An amount total, 9 positions.
Item total(int column, const Total* total);

// A run of bytes of a section: control bytes or one text line with its items.
struct Piece {
  std::string bytes;
  std::vector<Item> items;  // columns within bytes (a text line)
};

Piece lf(int count = 1);
Piece cr(int count = 1);
Piece line(int width, std::vector<Item> items = {});

class Section {
 public:
  Section(std::initializer_list<Piece> pieces);

  // Number of LF bytes: the lines the section advances the paper.
  int line_count() const { return line_count_; }
  // The section's bytes as they were last filled (fixed text and blanks before any fill).
  const std::string& bytes() const { return bytes_; }
  // False when an item lies beyond its line, over another item or has nothing to show: a fault
  // of the definition, which its tests catch.
  bool well_formed() const { return well_formed_; }

  // Fills every field from its variable, slot or total and answers the bytes to write.
  const std::string& fill();

 private:
  struct Placed {
    size_t offset;
    Item item;
    // A number field keeps the value it shows, so that a value printed again (the date of the
    // line before, the same page number) is not formatted again.
    bool shown = false;
    int64_t value = 0;
  };
  std::string bytes_;
  std::vector<Placed> fields_;
  int line_count_ = 0;
  bool well_formed_ = true;
};

// A report definition and its run-time state (open or closed, the body lines of the page).
// The device is the print service.
class Report {
 public:
  // page_length: most body lines of a page, 0 for no paging. header and footer may be null (a
  // report without them); so may the counters (the report then keeps its own).
  Report(int page_length, Section* header, Section* footer, int16_t* page_counter,
         int16_t* line_counter);
  // A definition without header, footer or counters.
  explicit Report(int page_length) : Report(page_length, nullptr, nullptr, nullptr, nullptr) {}
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // On a closed report: opens it (body lines 0, line counter 1, page counter 0) and prints the
  // page header. Does nothing on an open report.
  void open();
  // Prints a body section, opening the report first when it is closed and ending the page
  // first when the section would not fit on it.
  void print(Section& section);
  // On an open report: prints the page footer, filling the page, and closes the report.
  void close();

  // Closes the report without printing anything: a run that was ended from inside (Abort in
  // the device-error box) leaves it open, and a fresh program state starts with it closed.
  void forget() { open_ = false; }

  bool is_open() const { return open_; }
  int body_lines() const { return body_lines_; }

 private:
  void print_header();
  void print_footer();

  int page_length_;
  Section* header_;
  Section* footer_;
  int16_t own_page_ = 0;
  int16_t own_line_ = 0;
  int16_t* page_;
  int16_t* line_;
  bool open_ = false;
  int body_lines_ = 0;
};

// Runs one report as one print job, the same way for every report:
//  1. the report starts closed, whatever an earlier run left (a run ended from inside, by Abort
//     in the device-error box, leaves it open);
//  2. the job, named by the title (a printer that shows its jobs shows the name), begins, so
//     that a command printer gets the report whole;
//  3. the single CR that goes out before every report, through a definition of its own that
//     has no header, no footer and page length 66 and is never closed;
//  4. first_read, when given: what the report reads before its first page;
//  5. the report opens, printing the first page header; body prints the sections;
//  6. the report closes, its last page footer filling the page, and the job ends.
// A printer failure is answered in the device-error box (print_job.h); Abort there leaves from
// inside, with the job and the report left as they were.
void print_job(Report& report, std::string_view title, const std::function<void()>& first_read,
               const std::function<void()>& body);

}  // namespace reports
