// Removing a keyed file from a PostgreSQL database: its schema and every table in it, only when
// the schema is a data file of this program (its meta table bears the program's mark).
#include "runtime/files/keyed_file.h"
#include "runtime/pg/pg_store.h"

namespace runtime::pg {

int PgStore::remove_file(const std::string& uri, const std::string& file_name,
                         std::string* detail) {
  std::string why;
  std::unique_ptr<Connection> conn = Connection::connect(uri, &why);
  if (conn == nullptr) {
    *detail = why;
    return kDiskError;
  }
  const std::string where = file_name + " on " + conn->where();
  const std::string schema = conn->identifier(file_name);
  auto fail = [&](const Result& r) {
    *detail = where + ": cannot be removed (" + r.message() + ")";
    const bool denied = r.sqlstate() == "42501";
    if (!conn->broken() && conn->in_transaction()) conn->rollback();
    return denied ? kAccessDenied : kDiskError;
  };
  Result r = conn->begin();
  if (!r.ok()) return fail(r);
  // The same lock as the making of the file: never removed while another program makes it.
  r = conn->query("SELECT pg_advisory_xact_lock(hashtext($1))",
                  Params().add_text("expense keyed file " + file_name), Format::kText);
  if (!r.ok()) return fail(r);
  r = conn->query("SELECT count(*) FROM pg_namespace WHERE nspname = $1",
                  Params().add_text(file_name), Format::kText);
  if (!r.ok()) return fail(r);
  if (r.bytes(0, 0) == "0") {
    conn->rollback();
    return 0;
  }
  r = conn->query("SELECT to_regclass($1) IS NOT NULL", Params().add_text(schema + ".meta"),
                  Format::kText);
  if (!r.ok()) return fail(r);
  bool ours = r.bytes(0, 0) == "t";
  if (ours) {
    r = conn->query("SELECT value FROM " + schema + ".meta WHERE name = $1",
                    Params().add_text("application"), Format::kText);
    if (!r.ok()) return fail(r);
    ours = r.rows() == 1 && r.bytes(0, 0) == kApplicationMark;
  }
  if (!ours) {
    conn->rollback();
    *detail = where +
              ": the schema of that name is no data file of this program; it was left as"
              " it is";
    return kInvalidDataFile;
  }
  r = conn->run("DROP SCHEMA " + schema + " CASCADE");
  if (!r.ok()) return fail(r);
  r = conn->commit();
  if (!r.ok()) return fail(r);
  return 0;
}

}  // namespace runtime::pg
