// A second handle on a file of the books, for reading alone.
#include "data/side_file.h"

namespace data {

SideFile::SideFile(const runtime::KeyedFile& of) : file_(of.definition()) {
  file_.set_location(of.location());
  runtime::open_read_only(file_);
}

SideFile::~SideFile() {
  const int code = runtime::errorcode();
  const std::string detail = runtime::last_error_detail();
  runtime::close(file_);
  runtime::set_error(code, detail);  // closing a handle read from leaves the reader's error
}

}  // namespace data
