// Fixture of the chart tests: books made from a list of transactions (kept, so that every
// expected total is summed here from the list itself), the outside programs that check and draw
// the pictures (xmllint, rsvg-convert, chromium), a PNG reader, and the texts of the drawing
// read back by their ids.
#pragma once

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/dates.h"
#include "tests/tool/tool_fixture.h"

namespace tool_test {

struct Tx {
  int year, month, day;
  int type;
  int account;
  int reference;
  int64_t cents;
};

// A decoded picture, 4 bytes (RGBA) a pixel.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  // Pixels within 3 of the colour "#rrggbb" in each channel.
  int64_t pixels_of(const std::string& hex) const {
    const int r = std::stoi(hex.substr(1, 2), nullptr, 16);
    const int g = std::stoi(hex.substr(3, 2), nullptr, 16);
    const int b = std::stoi(hex.substr(5, 2), nullptr, 16);
    int64_t n = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
      if (std::abs(rgba[i] - r) <= 3 && std::abs(rgba[i + 1] - g) <= 3 &&
          std::abs(rgba[i + 2] - b) <= 3 && rgba[i + 3] == 255) {
        ++n;
      }
    }
    return n;
  }
};

class ChartTest : public ToolTest {
 protected:
  // The colours of the first series and of "other" in the drawing.
  static constexpr const char* kFirstColour = "#2f6db5";
  static constexpr const char* kOtherColour = "#a3a3a3";

  // Adds the transactions to TRANSACT.DAT of dir (made when missing) and keeps them. The
  // accounts need no record: the file services take what the import would refuse.
  void add(const std::vector<Tx>& txs, const std::string& dir = ".") { add_to(txs, dir); }

  static int64_t day_of(const Tx& t) { return data::day_number(t.year, t.month, t.day); }

  // The transactions kept for dir between the two days (both included).
  std::vector<Tx> within(const std::string& dir, int64_t from, int64_t to) const {
    std::vector<Tx> found;
    auto it = kept_.find(dir);
    if (it == kept_.end()) return found;
    for (const Tx& t : it->second) {
      if (day_of(t) >= from && day_of(t) <= to) found.push_back(t);
    }
    return found;
  }

  // Runs a shell command; its exit status (-1 when it did not run to an end).
  static int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static bool have(const std::string& program) {
    return shell("command -v " + program + " >/dev/null 2>&1") == 0;
  }

  static bool read_png(const std::string& path, Picture* picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    picture->rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr)) {
      png_image_free(&image);
      return false;
    }
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    return true;
  }

  // The text of every element with an id ("total-1991-03" -> "135,000.00"), entities read.
  static std::map<std::string, std::string> texts_by_id(const std::string& xml) {
    std::map<std::string, std::string> texts;
    for (size_t at = xml.find(" id=\""); at != std::string::npos; at = xml.find(" id=\"", at + 1)) {
      const size_t start = at + 5;
      const std::string id = xml.substr(start, xml.find('"', start) - start);
      const size_t open = xml.find('>', start);
      const size_t close = xml.find('<', open);
      texts[id] = unescaped(xml.substr(open + 1, close - open - 1));
    }
    return texts;
  }
  static std::string unescaped(std::string s) {
    for (auto [entity, c] :
         {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&quot;", "\""},
          std::pair{"&#39;", "'"}, std::pair{"&amp;", "&"}}) {
      for (size_t p = s.find(entity); p != std::string::npos; p = s.find(entity, p + 1)) {
        s.replace(p, std::string(entity).size(), c);
      }
    }
    return s;
  }
  // An amount as the chart writes it ("-1,234.50"): its cents; a text of another form gives a
  // value no sum has, so that the comparison fails and shows the text.
  static int64_t cents_of(const std::string& text) {
    constexpr int64_t kNotAnAmount = INT64_MIN;
    std::string digits;
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const size_t point = text.find('.');
    if (point == std::string::npos || point + 3 != text.size() || point == i) return kNotAnAmount;
    for (size_t k = i; k < point; ++k) {
      const size_t from_point = point - k;
      if (from_point % 4 == 0) {
        if (text[k] != ',' || k == i) return kNotAnAmount;
        continue;
      }
      if (text[k] < '0' || text[k] > '9') return kNotAnAmount;
      digits += text[k];
    }
    digits += text.substr(point + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return kNotAnAmount;
    const int64_t v = std::stoll(digits);
    return i == 1 ? -v : v;
  }

  static size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  // Every rectangle and text of the picture lies on its canvas of 1400 x 990; a text is taken as
  // 0.64 em a character (the digits of the sans-serif font), upwards when it is turned.
  static void expect_on_canvas(const std::string& svg) {
    constexpr double kWidth = 1400.05;
    constexpr double kHeight = 990.05;
    for (size_t at = svg.find("<rect "); at != std::string::npos; at = svg.find("<rect ", at + 1)) {
      const std::string tag = svg.substr(at, svg.find('>', at) - at);
      const double x = attribute(tag, "x"), y = attribute(tag, "y");
      EXPECT_TRUE(x >= 0 && y >= 0 && x + attribute(tag, "width") <= kWidth &&
                  y + attribute(tag, "height") <= kHeight)
          << tag;
    }
    for (size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) {
      const size_t end = svg.find('>', at);
      const std::string tag = svg.substr(at, end - at);
      const std::string text = unescaped(svg.substr(end + 1, svg.find('<', end) - end - 1));
      const Box b = text_box(tag, text);
      EXPECT_TRUE(b.left >= 0 && b.top >= 0 && b.right <= kWidth && b.bottom <= kHeight)
          << tag << ">" << text;
    }
  }
  // Where a text of the picture lies: 0.64 em a character (the digits of the sans-serif font),
  // from its baseline up one em; a turned text reads upwards from (x, y), or ends there with
  // text-anchor end.
  struct Box {
    double left, top, right, bottom;
  };
  static Box text_box(const std::string& tag, const std::string& text) {
    double length = 0;
    for (unsigned char c : text) length += (c & 0xC0) != 0x80 ? 1 : 0;
    length *= 0.64 * attribute(tag, "font-size");
    const double x = attribute(tag, "x"), y = attribute(tag, "y");
    const bool end = tag.find("text-anchor=\"end\"") != std::string::npos;
    if (tag.find("rotate(-90") != std::string::npos) {
      const double left = x - attribute(tag, "font-size");
      return end ? Box{left, y, x, y + length} : Box{left, y - length, x, y};
    }
    const double top = y - attribute(tag, "font-size");
    if (end) return {x - length, top, x, y};
    if (tag.find("text-anchor=\"middle\"") != std::string::npos) {
      return {x - length / 2, top, x + length / 2, y};
    }
    return {x, top, x + length, y};
  }
  static double attribute(const std::string& tag, const std::string& name) {
    const size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos) return -1;
    return std::stod(tag.substr(at + name.size() + 3));
  }

  // "1991-03" of a transaction.
  static std::string month_key(const Tx& t) {
    char key[16];
    std::snprintf(key, sizeof key, "%04d-%02d", t.year, t.month);
    return key;
  }
  static std::string account_id(int account) {
    char id[32];
    std::snprintf(id, sizeof id, "account-%05d", account);
    return id;
  }

 private:
  void add_to(const std::vector<Tx>& txs, const std::string& dir) {
    const std::string saved = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    runtime::open(TRA::FILE);
    if (runtime::errorcode() == runtime::kFileNotFound) runtime::create(TRA::FILE);
    ASSERT_EQ(runtime::errorcode(), 0) << runtime::error();
    for (const Tx& t : txs) {
      runtime::clear(TRA::FILE);
      TRA::DATE.set_scaled(day_of(t));
      TRA::TYPE.set_scaled(t.type);
      TRA::ACCOUNT.set_scaled(t.account);
      TRA::REFERENCE.set_scaled(t.reference);
      TRA::AMOUNT.set_scaled(t.cents);
      TRA::DESC = "Payee";
      runtime::add(TRA::FILE);
      ASSERT_EQ(runtime::errorcode(), 0) << runtime::error();
      kept_[dir].push_back(t);
    }
    runtime::close(TRA::FILE);
    std::filesystem::current_path(saved);
  }

  std::map<std::string, std::vector<Tx>> kept_;
};

}  // namespace tool_test
