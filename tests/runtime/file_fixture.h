// Test helpers for the keyed file tests: a temporary working directory per test, a small record
// layout of its own, and an Exit that throws instead of ending the test binary.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/core/platform.h"
#include "runtime/files/keyed_file.h"
#include "runtime/record/fields.h"

namespace runtime::testing {

// Runs the test in a fresh temporary directory, the working directory of the data files.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/vnx_files_XXXXXX";
    path_ = ::mkdtemp(pattern);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(path_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path old_;
};

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// ITEMS.DAT, 12 bytes: NUM decimal 5 at 0, GROUP decimal 3 at 3, PRICE decimal 5.2 at 5, NAME
// string 3 at 9. NUM_KEY is a unique key, GROUP_KEY a key with duplicates, GROUP_INDEX an index.
inline FileDef items_layout(bool reclaim = true) {
  FieldDef num = decimal_field("NUM", 0, 5, 0);
  FieldDef group = decimal_field("GROUP", 3, 3, 0);
  FieldDef price = decimal_field("PRICE", 5, 5, 2);
  FieldDef name = string_field("NAME", 9, 3);
  FileDef def{"ITEMS", 12, {num, group, price, name}, {}};
  def.keys.push_back(KeyDef{"NUM_KEY", {component(num)}, true, false});
  def.keys.push_back(KeyDef{"GROUP_KEY", {component(group)}, false, false});
  def.keys.push_back(KeyDef{"GROUP_INDEX", {component(group), component(num)}, false, true});
  def.reclaim = reclaim;
  return def;
}

// One ITEMS file with its fields and keys, made empty in the working directory.
struct Items {
  explicit Items(bool reclaim = true, bool make = true)
      : file(items_layout(reclaim)),
        num(file.buffer(), 0, 5, 0),
        group(file.buffer(), 3, 3, 0),
        price(file.buffer(), 5, 5, 2),
        name(file.buffer(), 9, 3),
        num_key(file, 0),
        group_key(file, 1),
        group_index(file, 2) {
    if (make) {
      create(file);
      EXPECT_EQ(errorcode(), 0) << last_error_detail();
    }
  }
  // Adds a record; answers the error code.
  int add_item(int64_t n, int64_t g = 0, std::string_view item_name = "") {
    clear(file);
    num.set_scaled(n);
    group.set_scaled(g);
    name = item_name;
    runtime::add(file);
    return errorcode();
  }

  KeyedFile file;
  DecimalField num, group, price;
  StringField name;
  Key num_key, group_key, group_index;
};

struct ProgramEnded {
  int status;
  std::string message;
};

class ThrowingExit : public Exit {
 public:
  [[noreturn]] void exit(int status, const std::string& message) override {
    throw ProgramEnded{status, message};
  }
};

// Installs the throwing exit for the life of the object.
class CatchProgramEnd {
 public:
  CatchProgramEnd() : saved_(platform()) {
    Platform p = saved_;
    p.exit = &exit_;
    install(p);
  }
  ~CatchProgramEnd() { install(saved_); }

 private:
  Platform saved_;
  ThrowingExit exit_;
};

}  // namespace runtime::testing
