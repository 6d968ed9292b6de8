// The report viewer: its keys, its painting and its window.
#include "runtime/print/report_viewer.h"

#include <algorithm>
#include <optional>

#include "model/cp437.h"
#include "model/keys.h"
#include "model/screen_def.h"
#include "runtime/screen/paint.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"

namespace runtime {
namespace {

using internal::put_cell;
using internal::put_text;

constexpr char kGenericTitle[] = "Printed report";
constexpr char kPrompt[] = "Find: ";
// The keys, with the CP437 arrows up and down.
constexpr char kKeys[] =
    " \x18\x19 PgUp PgDn  ^PgUp ^PgDn page  Home End  / find  n next  p print  Esc close";
// sizeof counts the closing NUL too, so one is taken off: 6 columns for this prompt.
constexpr int kPromptCols = sizeof kPrompt - 1;

std::string number(int64_t n) { return std::to_string(n); }

// The text cut to the width of the screen after `col` columns.
std::string fitted(std::string text, int col) {
  // A longer text loses its end; a shorter one is returned as it is, not padded.
  if (static_cast<int>(text.size()) > kScreenCols - col) text.resize(kScreenCols - col);
  return text;
}

}  // namespace

ReportViewer::ReportViewer(const ReportSpool& spool, std::string_view title, SendCopy send_copy)
    : spool_(spool), title_(title), send_copy_(std::move(send_copy)) {
  // An empty title finds no such character either, so it gets the generic one just as a title of
  // spaces does.
  if (title_.find_first_not_of(' ') == std::string::npos) title_ = kGenericTitle;
}

int64_t ReportViewer::last_top() const {
  return std::max<int64_t>(0, spool_.line_count() - kTextRows);
}

// Callers may pass a line before the start or past the end, as PgUp near the top does; the clamp
// here is what keeps top_ in range.
void ReportViewer::go_to(int64_t line) { top_ = std::clamp<int64_t>(line, 0, last_top()); }

bool ReportViewer::handle(int key) {
  if (prompting_) return handle_prompt(key);
  // A message lasts for one key: it goes before the key acts, so whatever the key sets is what the
  // next draw shows.
  message_.clear();
  switch (key) {
    case keys::kEsc:
    case keys::kCtrlEsc:
      return false;
    case keys::kUp:
      go_to(top_ - 1);
      break;
    case keys::kDown:
      go_to(top_ + 1);
      break;
    case keys::kPgUp:
      go_to(top_ - kTextRows);
      break;
    case keys::kPgDn:
      go_to(top_ + kTextRows);
      break;
    case keys::kCtrlPgUp:
    case '<':
      page_up();
      break;
    case keys::kCtrlPgDn:
    case '>':
      page_down();
      break;
    case keys::kHome:
      go_to(0);
      break;
    case keys::kEnd:
      go_to(last_top());
      break;
    case '/':
      prompting_ = true;
      typed_.clear();
      break;
    case 'n':
    case 'N':
      if (needle_.empty()) {
        message_ = "Press / and type the text to search for";
        beep();
      } else {
        // match_ is tested first because -1 cast to an unsigned offset would be a huge one.
        const bool on_screen = match_ >= 0 &&
                               spool_.line_at(static_cast<uint64_t>(match_)) >= top_ &&
                               spool_.line_at(static_cast<uint64_t>(match_)) < top_ + kTextRows;
        // One byte past a match in view, so that the same place isn't found again: a match at 500
        // searches from 501. Once the user has scrolled away from it, the search starts at the top
        // line shown instead.
        search_from(on_screen ? static_cast<uint64_t>(match_) + 1 : spool_.line_start(top_));
      }
      break;
    case 'p':
    case 'P':
      send();
      break;
    default:
      beep();
  }
  return true;
}

// Ctrl-Esc closes the whole viewer from here, while Esc takes away only the prompt. Enter on an
// empty prompt keeps the earlier needle_ and match_, so "n" can still go on with them.
bool ReportViewer::handle_prompt(int key) {
  switch (key) {
    case keys::kCtrlEsc:
      prompting_ = false;
      return false;
    case keys::kEsc:
      prompting_ = false;
      return true;
    case keys::kEnter:
      prompting_ = false;
      if (!typed_.empty()) {
        needle_ = typed_;
        // draw_line marks needle_.size() bytes from match_, so the old offset must not outlive the
        // old needle: if the new search fails, unrelated bytes would be marked.
        match_ = -1;
        search_from(spool_.line_start(top_));
      }
      return true;
    case keys::kBackspace:
      if (typed_.empty()) {
        beep();
      } else {
        typed_.pop_back();
      }
      return true;
    default:
      if (keys::is_lacked(key)) {
        // A letter the PC set lacks (only the present style has such a key): its search letter,
        // Ô as ô, which the folded search matches in either case.
        const std::optional<uint8_t> letter = model::search_letter(keys::lacked_character(key));
        key = letter ? *letter : 0;
      }
      if (keys::is_printable(key) && static_cast<int>(typed_.size()) < kMostSearchChars) {
        typed_.push_back(static_cast<char>(key));
      } else {
        beep();
      }
      return true;
  }
}

void ReportViewer::page_down() {
  const int64_t next = (top_ / ReportSpool::kPageLines + 1) * ReportSpool::kPageLines;
  if (next < spool_.line_count()) go_to(next);
}

void ReportViewer::page_up() {
  const int64_t start = top_ / ReportSpool::kPageLines * ReportSpool::kPageLines;
  go_to(start < top_ ? start : start - ReportSpool::kPageLines);
}

void ReportViewer::search_from(uint64_t from) {
  const int64_t at = spool_.find(needle_, from);
  // There is no wrap to the start. The view and match_ stay as they were, so an earlier match of
  // the same needle remains marked.
  if (at < 0) {
    message_ = "Not found: " + needle_;
    beep();
    return;
  }
  match_ = at;
  const int64_t line = spool_.line_at(static_cast<uint64_t>(at));
  // A match already in view doesn't move the screen.
  if (line < top_ || line >= top_ + kTextRows) go_to(line);
  message_ = "Found on page " + number(line / ReportSpool::kPageLines + 1) + ", line " +
             number(line % ReportSpool::kPageLines + 1);
}

void ReportViewer::send() {
  if (!send_copy_) {
    message_ = "No second printer is set (see --help)";
    beep();
    return;
  }
  message_ = "Sending the report to the second printer ...";
  // send_copy_ returns only when the copy has ended, and the loop in view_report draws only after
  // the key is handled, so the notice has to be painted and presented here.
  draw();
  internal::present();
  message_ = send_copy_();
}

void ReportViewer::draw() const {
  draw_title();
  for (int row = 0; row < kTextRows; ++row) draw_line(1 + row, top_ + row);
  draw_status();
}

void ReportViewer::draw_title() const {
  internal::fill(0, 0, 1, kScreenCols, ' ', kTitleColour);
  const std::string where = "Page " + number(top_ / ReportSpool::kPageLines + 1) + " of " +
                            number(spool_.page_count()) + "   Line " +
                            number(top_ % ReportSpool::kPageLines + 1) + " ";
  const int where_col = kScreenCols - static_cast<int>(where.size());
  std::string title = " " + title_;
  // The title gives way to the page and line, with a blank column left between them.
  if (static_cast<int>(title.size()) > where_col - 1) title.resize(where_col - 1);
  put_text(0, 0, title, kTitleColour);
  put_text(0, where_col, where, kTitleColour);
}

void ReportViewer::draw_line(int row, int64_t line) const {
  internal::fill(row, 0, 1, kScreenCols, ' ', kPageColour);
  if (line >= spool_.line_count()) return;
  const std::string bytes = spool_.line(line);
  // The bytes of the place last found, counted from the start of this line.
  int64_t match_from = -1, match_to = -1;
  if (match_ >= 0) {
    // For a line at offset 1000 and a match at 1010 of 5 bytes, the range is 10 to 15. For lines
    // before or after the match it falls outside their bytes, so nothing there is marked.
    match_from = match_ - static_cast<int64_t>(spool_.line_start(line));
    match_to = match_from + static_cast<int64_t>(needle_.size());
  }
  int col = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (b == '\r') {
      // The bytes that follow overprint the cells already drawn, and the last one put in a cell is
      // the one seen.
      col = 0;
    } else if (b == '\t') {
      // Column 3 goes to 8, and column 8 to 16.
      col = (col / 8 + 1) * 8;
    } else if (b == '\b') {
      col = std::max(0, col - 1);
    } else if (prints(b)) {
      const auto at = static_cast<int64_t>(i);
      const bool found = at >= match_from && at < match_to;
      // The colour follows the byte's place in the line, not its column, since CR, TAB and BS make
      // the two differ. The column counts on past the right edge so that a later BS steps back
      // from the true position.
      if (col < kScreenCols) put_cell(row, col, b, found ? kMatchColour : kPageColour);
      ++col;
    }
  }
}

void ReportViewer::draw_status() const {
  const int row = kScreenRows - 1;
  internal::fill(row, 0, 1, kScreenCols, ' ', kStatusColour);
  Frame& frame = internal::frame();
  if (prompting_) {
    put_text(row, 1, fitted(kPrompt + typed_, 1), kStatusColour);
    frame.cursor = CursorShape::kInsert;
    frame.cursor_row = row;
    frame.cursor_col = std::min(kScreenCols - 1, 1 + kPromptCols + static_cast<int>(typed_.size()));
    return;
  }
  // Set on every draw without a prompt, because the frame would otherwise keep the insert cursor
  // after the prompt has gone.
  frame.cursor = CursorShape::kHidden;
  put_text(row, 0, message_.empty() ? std::string(kKeys) : fitted(" " + message_, 0),
           kStatusColour);
}

void view_report(const ReportSpool& spool, std::string_view title, const SendCopy& send_copy) {
  // The cursor as the screen beneath had it, put back after the window has closed.
  struct CursorKept {
    Frame& frame = internal::frame();
    CursorShape shape = frame.cursor;
    int row = frame.cursor_row;
    int col = frame.cursor_col;
    // Locals are destroyed in reverse order, so this object must stay declared before the window
    // for its destructor to run after the window's.
    ~CursorKept() {
      frame.cursor = shape;
      frame.cursor_row = row;
      frame.cursor_col = col;
    }
  } cursor_kept;
  const model::ScreenDef def = model::with_topic(
      {kScreenRows, kScreenCols, 1, 1, ReportViewer::kPageColour, {}}, "REPORT_VIEWER");
  Window window(def);
  ReportViewer viewer(spool, title, send_copy);
  do {
    viewer.draw();
  } while (viewer.handle(internal::read_key()));
}

}  // namespace runtime
