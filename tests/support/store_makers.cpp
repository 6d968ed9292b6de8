// The kinds of store of the store suite.
#include "tests/support/store_makers.h"

#include "runtime/pg_store.h"
#include "tests/support/pg_server.h"

namespace testing_support {

std::string data_file_name(const runtime::FileDef& def) {
  const size_t slash = def.name.find_last_of('/');
  const std::string last = slash == std::string::npos ? def.name : def.name.substr(slash + 1);
  return last.find('.') == std::string::npos ? def.name + ".DAT" : def.name;
}

std::string PgStoreMaker::prepare(bool* skip) {
  std::string why;
  bool installed = false;
  PgServer* server = PgServer::get(&why, &installed);
  *skip = !installed;
  if (server == nullptr) return why;
  static int databases = 0;
  const std::string name = "store_" + std::to_string(++databases);
  why = server->fresh_database(name);
  if (why.empty()) uri_ = server->uri(name);
  return why;
}

int PgStoreMaker::create(const runtime::FileDef& def, std::string* detail) {
  return runtime::pg::PgStore::create(uri_, data_file_name(def), def, detail);
}

int PgStoreMaker::open(const runtime::FileDef& def, bool read_only,
                       std::unique_ptr<runtime::store::Store>* store, std::string* detail) {
  std::unique_ptr<runtime::pg::PgStore> pg;
  runtime::pg::StoreOptions options;
  options.read_only = read_only;
  const int code = runtime::pg::PgStore::open(uri_, data_file_name(def), def, &pg, detail, options);
  *store = std::move(pg);
  return code;
}

std::vector<StoreKind> store_kinds() {
  return {
      {"PostgreSQL", [] { return std::unique_ptr<StoreMaker>(new PgStoreMaker); }},
  };
}

}  // namespace testing_support
