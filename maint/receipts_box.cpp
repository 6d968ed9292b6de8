// The receipts of a transaction in the present style: F6 on the table of transactions lists them
// in a box, and Enter on one opens it. The receipt's bytes (held to their hash) are written into
// a file of their own name in a new private directory under $TMPDIR (/tmp without it); the file
// then opens with the viewer $EXPENSE_VIEWER names, else with the desktop's (xdg-open, where a
// desktop is there to show it), run as a program with the file as its one argument, never
// through a shell, and the copy is removed when the program ends. Without a viewer, or when it
// cannot be run, the status line of the box names the file, which stays. A transaction without
// receipts, or receipts that cannot be read, are said on the table's message line instead.
#include "maint/receipts_box.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/beside_books.h"
#include "data/receipts.h"
#include "data/transaction_key.h"
#include "maint/list_pages.h"
#include "model/cp437.h"
#include "model/keys.h"
#include "runtime/core/program.h"
#include "runtime/core/start_program.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/note.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "screens/receipts_box_screen.h"

namespace maint {
namespace {

constexpr int kListField = 2;

std::string size_text(int64_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<size_t>(at), ",");
  }
  return digits;
}

// The characters a status line shows, a margin short of the box's border.
constexpr size_t kStatusRoom = static_cast<size_t>(screens::kReceiptStatusWidth) - 1;

// The status lines: what happened (cut with "..." past the room), and the file (in the PC
// character set, cut at its start when it is too long: the end of a path is what tells it).
void show_status(const std::string& what, const std::string& path = "") {
  const size_t width = kStatusRoom;
  std::string file = model::cp437_plain(path);
  if (file.size() > width) file = "..." + file.substr(file.size() - (width - 3));
  std::string said = model::cp437_plain(what);
  if (said.size() > width) said = said.substr(0, width - 3) + "...";
  screens::receipt_status().set_text(said);
  screens::receipt_path().set_text(file);
  runtime::show_variable(&screens::receipt_status(), 1);
  runtime::show_variable(&screens::receipt_path(), 1);
}

// What became of a receipt opened: what the first status line says, and the file.
struct Opened {
  std::string what;
  std::string path;
};

void show_page(const std::vector<data::Receipt>& receipts, size_t top) {
  const screens::ReceiptRow row = screens::receipt_row();
  const int area_row = runtime::field_row(kListField);
  const int area_col = runtime::field_col(kListField);
  for (int k = 1; k <= screens::kReceiptRows; ++k) {
    const size_t i = top + static_cast<size_t>(k - 1);
    if (i >= receipts.size()) {
      runtime::blank(area_row + k - 1, area_col, 1, 62);
      continue;
    }
    row.name.set_text(model::cp437_plain(receipts[i].name));
    row.size.set_text(size_text(receipts[i].size));
    runtime::show_variable(&row.name, k);
    runtime::show_variable(&row.size, k);
  }
}

// Whether a program of that name is on PATH.
bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The viewer of receipts: $EXPENSE_VIEWER when it is set, else xdg-open where a desktop is there
// to show a file; "" for none.
std::string viewer() {
  const char* own = std::getenv("EXPENSE_VIEWER");
  if (own != nullptr && *own != '\0') return own;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool desktop = (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
  return desktop && on_path("xdg-open") ? "xdg-open" : "";
}

// Writes the bytes into a new file of the receipt's name in a directory of its own. "" with the
// path in *path, else why not.
std::string write_out(const data::Receipt& receipt, const std::string& bytes, std::string* path) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/expense-receipt-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) return std::strerror(errno);
  const std::string name =
      data::receipt_name_problem(receipt.name).empty() ? receipt.name : "receipt";
  *path = dir + "/" + name;
  const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::strerror(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = errno;
      ::close(fd);
      return std::strerror(err);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return std::strerror(errno);
  return "";
}

// The copies opened with a viewer that was started, removed when the program ends.
std::vector<std::string>& opened_files() {
  static std::vector<std::string> files;
  return files;
}

// Removes the copies of receipts a viewer was started on, and their directories, when the
// program ends: financial documents are not left behind in $TMPDIR. A copy no viewer took
// stays: the box named it for the user to open.
void remove_opened() {
  for (const std::string& path : opened_files()) {
    ::unlink(path.c_str());
    ::rmdir(path.substr(0, path.rfind('/')).c_str());
  }
  opened_files().clear();
}

// Opens the receipt; answers what the status lines say of it.
Opened open_receipt(const data::Receipt& receipt) {
  std::string bytes;
  if (!data::receipt_bytes(receipt, &bytes)) {
    if (runtime::errorcode() == runtime::kInvalidDataFile) {
      return {"The receipt is damaged: expense-tool check names it", ""};
    }
    return {"The receipt cannot be read: " + runtime::error(), ""};
  }
  std::string path;
  if (std::string why = write_out(receipt, bytes, &path); !why.empty()) {
    return {"The receipt cannot be written out: " + why, ""};
  }
  const std::string program = viewer();
  if (program.empty()) return {"Written to:", path};
  std::string why;
  const std::string name = program.substr(program.rfind('/') + 1);
  if (!runtime::start_program(program, path, &why)) {
    // The viewer's name, not its path, so that the reason and the end fit the line.
    const std::string head = "Cannot run " + name, tail = "; written to:";
    std::string reason = " (" + why + ")";
    if (head.size() + reason.size() + tail.size() > kStatusRoom) {
      const size_t room =
          kStatusRoom > head.size() + tail.size() + 6 ? kStatusRoom - head.size() - tail.size() : 6;
      reason = reason.substr(0, room - 4) + "...)";
    }
    return {head + reason + tail, path};
  }
  if (opened_files().empty()) runtime::at_end(remove_opened);
  opened_files().push_back(path);
  return {"Opened with " + name + ":", path};
}

}  // namespace

void show_receipts() {
  const data::TransactionKey key = data::transaction_key();
  std::vector<data::Receipt> receipts;
  if (!data::read_beside_books(RCP::FILE)) {
    runtime::note("No receipt is attached to this transaction");
    return;
  }
  if (!data::receipts_of(key, &receipts)) {
    runtime::note("RECEIPTS.DAT cannot be read: " + runtime::error());
    return;
  }
  if (receipts.empty()) {
    runtime::note("No receipt is attached to this transaction");
    return;
  }
  int64_t bar_row = 1;
  model::NumberVariable bar(&bar_row);
  const model::ScreenDef def = screens::receipts_box_screen(&bar);
  runtime::Window window(def);
  runtime::hide_cursor();
  const size_t rows = static_cast<size_t>(screens::kReceiptRows);
  const size_t last_top = receipts.size() > rows ? receipts.size() - rows : 0;
  size_t top = 0;
  show_page(receipts, top);
  show_status(receipts.size() == 1
                  ? "1 receipt; Enter opens it"
                  : std::to_string(receipts.size()) + " receipts; Enter opens one");
  for (;;) {
    const runtime::Accepted step = runtime::accept_pass();
    if (step.leave()) return;
    if (step.field != kListField) continue;  // field 1, passed over at first
    const size_t chosen = top + static_cast<size_t>(bar_row - 1);
    switch (step.key) {
      case keys::kEnter:
      case keys::kCtrlEnter:
        if (chosen < receipts.size()) {
          const Opened opened = open_receipt(receipts[chosen]);
          show_status(opened.what, opened.path);
        }
        break;
      default:
        move_list_page(step.key, rows, last_top, &top);
        break;
    }
    show_page(receipts, top);
    runtime::select(kListField);
  }
}

}  // namespace maint
