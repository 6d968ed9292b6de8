// The platform seam: the terminal, the clock and the printer are interfaces with a real
// implementation (built only in app/main.cpp) and test doubles (tests/support). Everything else
// in the runtime reaches them through the one Platform installed for the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

// One character cell of the 80x25 text screen: a CP437 byte and its attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

enum class CursorShape { kHidden, kInsert, kOverwrite };

// The whole visible state handed to the terminal: 25 x 80 cells and the cursor.
struct Frame {
  Cell cells[kScreenRows][kScreenCols];
  int cursor_row = 0;  // 0-based
  int cursor_col = 0;
  CursorShape cursor = CursorShape::kHidden;
  // The bar of the list in hand: its row (-1: none), first column and width (0-based), and its
  // colour. A terminal without colours shows the cells there that still have that colour
  // reversed, so that the bar stands out as its colour makes it stand out.
  int bar_row = -1;
  int bar_col = 0;
  int bar_width = 0;
  uint8_t bar_attr = 0;
  bool is_bar(int row, int col) const {
    return row == bar_row && col >= bar_col && col < bar_col + bar_width &&
           cells[row][col].attr == bar_attr;
  }
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the frame (a real terminal redraws only the cells that changed).
  virtual void present(const Frame& frame) = 0;
  // Waits for the next key and returns its key code (keys.h). Never returns 0.
  virtual int read_key() = 0;
  // Sounds hertz for hundredths of a second (a real terminal rings its bell).
  virtual void beep(int hertz, int hundredths) = 0;
  // Num Lock on or off while a field with the number-lock option is edited; a terminal that
  // cannot switch it ignores the call.
  virtual void set_num_lock(bool /*on*/) {}
  // Puts the terminal back as it was found: called on every way out of the program.
  virtual void restore() {}
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t today() = 0;        // day number of today
  virtual int64_t time_of_day() = 0;  // seconds since midnight
};

// The printer: a byte stream. A report is one job: begin_job, writes, end_job.
class Printer {
 public:
  virtual ~Printer() = default;
  // Each call answers false with a short cause ("PERMISSION DENIED", "DISK FULL") on failure;
  // a failed write has written nothing that a retry would write twice.
  virtual bool begin_job(std::string* cause) = 0;
  virtual bool write(std::string_view bytes, std::string* cause) = 0;
  virtual bool end_job(std::string* cause) = 0;
  // Gives up the job begun (the user chose Ignore): whatever of it has not gone out may be
  // dropped, and nothing may wait for the printer. Never fails. A printer with nothing to
  // release ends the job as end_job does, its failure let go.
  virtual void cancel_job() {
    std::string ignored;
    end_job(&ignored);
  }
  // True when the last call failed because the printer took no byte for its whole patience
  // (a device, FIFO or command that does not read). Trying the job on would wait as long again,
  // so once the user has chosen Ignore for such a failure nothing more of the job is tried.
  virtual bool waited_in_vain() const { return false; }
  // The device name shown in the device-error box ("PRINTER", a path).
  virtual std::string device_name() const = 0;
  // Where the jobs go, as the user named it, for a message that says so ("PRINTOUT.TXT",
  // "|lpr", "/dev/lp0"); "" for a printer that shows its jobs itself or names no place.
  virtual std::string destination() const { return ""; }
  // The name of the next job ("Detailed Expense Report"), given before it begins by whoever
  // prints it; a printer that shows its jobs on the screen shows the name, the others ignore it.
  virtual void set_job_title(std::string_view /*title*/) {}
};

// How the program ends from deep inside (a box, an unhandled file failure): the real one
// restores the terminal, closes the files and exits; a test one throws ProgramEnded.
class Exit {
 public:
  virtual ~Exit() = default;
  [[noreturn]] virtual void exit(int status, const std::string& message) = 0;
};

struct Platform {
  Terminal* terminal = nullptr;
  Clock* clock = nullptr;
  Printer* printer = nullptr;
  Exit* exit = nullptr;
};

// The platform of this run; install() is called once by main() or by a test fixture. The
// platform is one of the program's globals (program.h): installed, and its terminal, clock,
// printer and exit called, by the thread that runs the procedures alone.
Platform& platform();
void install(const Platform& p);

}  // namespace runtime
