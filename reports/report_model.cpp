// Sections built from their pieces, filled from their fields, and printed page by page; the
// print job of a report.
#include "reports/report_model.h"

#include <algorithm>

#include "model/decimal.h"
#include "runtime/print/print_job.h"

namespace reports {
namespace {

// The Section constructor asks this before Item::width, which follows the slot pointer without a
// test of its own. Fixed text carries its own bytes and needs no source.
bool has_source(const Item& item) {
  switch (item.kind) {
    case Item::Kind::kText:
      return true;
    case Item::Kind::kVariable:
      return item.variable != nullptr;
    case Item::Kind::kCounter:
      return item.counter != nullptr;
    case Item::Kind::kSlot:
      return item.slot != nullptr;
    case Item::Kind::kTotal:
      return item.total != nullptr;
  }
  return false;
}

}  // namespace

// number() is the value without its decimal point: 15 with 1 decimal stands for 1.5 and becomes
// 150 cents.
int64_t to_cents(const model::Variable& v) {
  int64_t cents = 0;
  if (model::rescale(v.number(), v.decimals(), 2, &cents)) return cents;
  // A value beyond 18 digits in cents (no field holds one) counts as the largest one of its
  // sign, so that the total shows asterisks.
  const int64_t largest = model::power_of_ten(model::kMaxDigits) - 1;
  return v.number() < 0 ? -largest : largest;
}

// The slot's length is its width and must not change, since fill copies the whole text into the
// area reserved when the section was built. In a slot of 20, a text of 25 characters loses its
// last 5, one of 6 gets 14 blanks, and an empty one leaves the slot blank.
void TextSlot::assign(std::string_view text) {
  size_t width = text_.size();
  text_.assign(text.substr(0, width));
  text_.resize(width, ' ');
}

void Total::add(const model::Variable& amount) { cents_ += to_cents(amount); }

// A total ignores the item's picture and takes the width of the amount picture, the same one fill
// formats it with.
int Item::width() const {
  switch (kind) {
    case Kind::kText:
      return static_cast<int>(text.size());
    case Kind::kVariable:
    case Kind::kCounter:
      return picture.width;
    case Kind::kSlot:
      return slot->width();
    case Kind::kTotal:
      return model::amount_picture().width;
  }
  return 0;
}

Item at(int column, std::string_view text) {
  Item item;
  item.kind = Item::Kind::kText;
  item.column = column;
  item.text = std::string(text);
  return item;
}

Item field(int column, model::Picture picture, const model::Variable* variable) {
  Item item;
  item.kind = Item::Kind::kVariable;
  item.column = column;
  item.picture = picture;
  item.variable = variable;
  return item;
}

Item field(int column, model::Picture picture, const int16_t* counter) {
  Item item;
  item.kind = Item::Kind::kCounter;
  item.column = column;
  item.picture = picture;
  item.counter = counter;
  return item;
}

Item slot(int column, const TextSlot* text_slot) {
  Item item;
  item.kind = Item::Kind::kSlot;
  item.column = column;
  item.slot = text_slot;
  return item;
}

Item total(int column, const Total* amount_total) {
  Item item;
  item.kind = Item::Kind::kTotal;
  item.column = column;
  item.total = amount_total;
  return item;
}

// These are the only pieces that add to a section's line count; carriage returns and blank lines
// of text add nothing.
Piece lf(int count) { return {std::string(static_cast<size_t>(count), '\n'), {}}; }

Piece cr(int count) { return {std::string(static_cast<size_t>(count), '\r'), {}}; }

Piece line(int width, std::vector<Item> items) {
  return {std::string(static_cast<size_t>(width), ' '), std::move(items)};
}

// Joins the pieces into one run of bytes, writes the fixed texts into it and notes where each
// field goes, so that fill has only the fields left to write. An item without a source or outside
// its line is skipped, and the section is marked as not well formed.
Section::Section(std::initializer_list<Piece> pieces) {
  for (const Piece& piece : pieces) {
    size_t start = bytes_.size();
    bytes_ += piece.bytes;
    std::vector<bool> taken(piece.bytes.size(), false);
    for (const Item& item : piece.items) {
      if (!has_source(item)) {
        well_formed_ = false;
        continue;
      }
      int width = item.width();
      size_t first = static_cast<size_t>(item.column - 1);
      // Column 68 with a width of 9 covers offsets 67 to 75 and just fits a line of 76. The test
      // for a column below 1 comes first, because the subtraction above would wrap to a huge
      // offset.
      if (item.column < 1 || first + static_cast<size_t>(width) > piece.bytes.size()) {
        well_formed_ = false;
        continue;
      }
      for (size_t i = first; i < first + static_cast<size_t>(width); ++i) {
        // Overlapping items mark the section but are still placed, so the later one writes over
        // the earlier. The check covers one piece at a time.
        if (taken[i]) well_formed_ = false;
        taken[i] = true;
      }
      if (item.kind == Item::Kind::kText) {
        bytes_.replace(start + first, item.text.size(), item.text);
      } else {
        // The offset is counted from the start of the section, not of the piece.
        fields_.push_back({start + first, item});
      }
    }
  }
  // Counted once, as the page breaks rely on it: fields are written over blanks and are expected
  // to bring no line feed.
  line_count_ = static_cast<int>(std::count(bytes_.begin(), bytes_.end(), '\n'));
}

namespace {

// Whether a number field must be written again: not when it shows the value already (the date
// of the line before, the same page number), which it then keeps.
bool changed(int64_t value, bool* shown, int64_t* shown_value) {
  // A match counts only once something has been written, so a first value of 0 is not mistaken for
  // one already on the line.
  if (*shown && *shown_value == value) return false;
  *shown = true;
  *shown_value = value;
  return true;
}

}  // namespace

// The bytes keep the fields of the last print between calls, which is what lets an unchanged
// number be skipped. The result refers to the section's own bytes and changes with the next fill.
const std::string& Section::fill() {
  // Each field is written straight into its place: every value decoded once, no string made.
  for (Placed& placed : fields_) {
    const Item& item = placed.item;
    char* area = bytes_.data() + placed.offset;
    switch (item.kind) {
      case Item::Kind::kVariable: {
        const model::Variable& v = *item.variable;
        // Text has no number to compare with, so it is written every time.
        if (v.is_text()) {
          model::format_to(item.picture, v, area);
          break;
        }
        // Only the number is compared, so the variable's decimals and the item's picture must stay
        // the same for the life of the section.
        const int64_t value = v.number();
        if (changed(value, &placed.shown, &placed.value)) {
          model::format_value_to(item.picture, value, v.decimals(), area);
        }
        break;
      }
      case Item::Kind::kCounter:
        if (changed(*item.counter, &placed.shown, &placed.value)) {
          model::format_number_to(item.picture, *item.counter, area);
        }
        break;
      case Item::Kind::kTotal:
        if (changed(item.total->cents(), &placed.shown, &placed.value)) {
          model::format_number_to(model::amount_picture(), item.total->cents(), area);
        }
        break;
      case Item::Kind::kSlot:
        item.slot->text().copy(area, item.slot->text().size());
        break;
      case Item::Kind::kText:
        break;  // written into the bytes once, when the section was built
    }
  }
  return bytes_;
}

Report::Report(int page_length, Section* header, Section* footer, int16_t* page_counter,
               int16_t* line_counter)
    : page_length_(page_length),
      header_(header),
      footer_(footer),
      page_(page_counter != nullptr ? page_counter : &own_page_),
      line_(line_counter != nullptr ? line_counter : &own_line_) {}

// Does nothing on a report already open, so print can call it each time. The page counter starts
// at 0 because print_header adds 1 before the header shows it.
void Report::open() {
  if (open_) return;
  open_ = true;
  body_lines_ = 0;
  *line_ = 1;
  *page_ = 0;
  print_header();
}

void Report::print(Section& section) {
  open();
  // A section is never split. With 55 body lines, a group total of 4 still fits after 51 lines,
  // but after 53 it goes to a new page. A page length of 0 turns page breaks off, and a section
  // longer than a page is printed whole after the new header.
  if (page_length_ != 0 && body_lines_ + section.line_count() > page_length_) {
    print_footer();
    print_header();
  }
  // A write that fails without the box ends this print: the counters stay as they were.
  if (!runtime::print(section.fill())) return;
  *line_ = static_cast<int16_t>(*line_ + section.line_count());
  body_lines_ += section.line_count();
}

void Report::close() {
  if (!open_) return;
  print_footer();
  open_ = false;
}

// The page counter moves before the header is filled, since the header prints it through a pointer
// to that same counter.
void Report::print_header() {
  *page_ = static_cast<int16_t>(*page_ + 1);
  *line_ = 1;
  int lines = 0;
  if (header_ != nullptr) {
    if (!runtime::print(header_->fill())) return;
    lines = header_->line_count();
  }
  *line_ = static_cast<int16_t>(lines + 1);
  body_lines_ = 0;
}

void Report::print_footer() {
  int fill_lines = 0;
  // With 52 of 55 lines used, 3 line feeds bring the footer to its place. When one long section
  // has run past the page length, nothing is filled.
  if (page_length_ != 0 && body_lines_ <= page_length_) fill_lines = page_length_ - body_lines_;
  std::string bytes(static_cast<size_t>(fill_lines) + 1, '\n');
  // The string is one byte longer than the fill so that a carriage return leads it. Fill and
  // footer go out in one write, and the counters move only if it succeeds.
  bytes[0] = '\r';
  int lines = 0;
  if (footer_ != nullptr) {
    bytes += footer_->fill();
    lines = footer_->line_count();
  }
  if (!runtime::print(bytes)) return;
  *line_ = static_cast<int16_t>(*line_ + fill_lines + lines);
  body_lines_ += lines;
}

void print_job(Report& report, std::string_view title, const std::function<void()>& first_read,
               const std::function<void()>& body) {
  static Section carriage_return{cr()};
  // A separate report lets the single carriage return go out ahead of the first page without
  // opening the caller's report or moving its counters. The section has no line feed, so its line
  // count stays 0 and never causes a page break, and as it is not closed here, no fill follows.
  static Report carriage_return_report(66);
  report.forget();
  runtime::print_title(title);
  runtime::print_begin();
  carriage_return_report.print(carriage_return);
  if (first_read) first_read();
  // Opened even if the body prints nothing, so a job has at least one page with its header and
  // footer.
  report.open();
  body();
  // Fills the last page and sends its footer, so it must come before the job ends.
  report.close();
  runtime::print_end();
}

}  // namespace reports
