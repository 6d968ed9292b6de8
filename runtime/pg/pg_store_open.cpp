// Opening and making a keyed file in a PostgreSQL database: the tables of an empty file, the
// checks that a schema of that name is a file of this program with this layout (made by reading
// only), and the statements every order reads by.
#include <algorithm>

#include "runtime/pg/internal/pg_file_lock.h"
#include "runtime/pg/pg_store.h"
#include "runtime/storage/store_sql.h"

namespace runtime::pg {
namespace {

using store::Status;

std::string column_of(const std::vector<KeyComponent>& columns, const KeyComponent& c) {
  const auto at = std::find(columns.begin(), columns.end(), c);
  return "c" + std::to_string(at - columns.begin());
}

// The columns an order's entries compare, in the records table.
std::vector<std::string> key_cols(const std::vector<KeyComponent>& columns, const KeyDef& key) {
  std::vector<std::string> cols;
  for (const KeyComponent& c : key.components) cols.push_back(column_of(columns, c));
  if (!key.unique || key.is_index) cols.push_back("recno");
  return cols;
}

// A file name that can name a schema: printable ASCII (valid in every encoding of a database),
// and short enough that the server keeps it whole (it cuts longer names, which could make two
// files one).
bool valid_name(const std::string& name) {
  if (name.empty() || name.size() > 63) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The status of a failed statement while opening or making a file.
Status status_of(const Result& result, const Connection& conn) {
  if (conn.broken()) return Status::kLost;
  const std::string& state = result.sqlstate();
  if (state == "42501" || state == "25006") return Status::kDenied;
  if (state.starts_with("42") || state.starts_with("XX")) return Status::kDamaged;
  return Status::kFailed;
}

// The meta row of that name ("" when missing).
std::string meta_value(const Result& meta, std::string_view name) {
  for (int r = 0; r < meta.rows(); ++r) {
    if (meta.bytes(r, 0) == name) return std::string(meta.bytes(r, 1));
  }
  return "";
}

// Checks the meta rows: the format version (into *format), record length and layout. kOk or the
// refusal with *why.
Status check_meta(Connection& conn, const std::string& schema, const FileDef& def, int* format,
                  std::string* why) {
  Result meta = conn.query("SELECT name, value FROM " + schema + ".meta", Params(), Format::kText);
  if (!meta.ok()) {
    *why = meta.message();
    return status_of(meta, conn);
  }
  const std::string version = meta_value(meta, "format_version");
  if (version == std::to_string(kPgFormatVersion)) {
    *format = kPgFormatVersion;
  } else if (version == std::to_string(kPgOldestFormat)) {
    *format = kPgOldestFormat;
  } else {
    *why = "format version " + version + ", this program reads version " +
           std::to_string(kPgFormatVersion);
    return Status::kOtherLayout;
  }
  const std::string length = meta_value(meta, "record_length");
  if (length != std::to_string(def.record_length)) {
    *why = "record length " + std::to_string(def.record_length) + " expected, file has " + length;
    return Status::kOtherLayout;
  }
  const std::string layout = meta_value(meta, "layout");
  if (layout != layout_text(def)) {
    *why = "layout differs: expected \"" + layout_text(def) + "\", file has \"" + layout + "\"";
    return Status::kOtherLayout;
  }
  return Status::kOk;
}

// Checks that every table of the file and both counts are there. kOk or the refusal
// with *why.
Status check_tables(Connection& conn, const std::string& schema, std::string* why) {
  const std::vector<std::string> tables = {"records", "counts", "free_numbers"};
  for (const std::string& table : tables) {
    Result there = conn.query("SELECT to_regclass($1) IS NOT NULL",
                              Params().add_text(schema + "." + table), Format::kText);
    if (!there.ok()) {
      *why = there.message();
      return status_of(there, conn);
    }
    if (there.bytes(0, 0) != "t") {
      *why = "the file is damaged (its table " + table + " is missing)";
      return Status::kDamaged;
    }
  }
  Result counts =
      conn.query("SELECT count(*) FROM " + schema + ".counts WHERE name = ANY($1::text[])",
                 Params().add_text("{records,next}"), Format::kText);
  if (!counts.ok()) {
    *why = counts.message();
    return status_of(counts, conn);
  }
  if (counts.bytes(0, 0) != "2") {
    *why = "the file is damaged (its counts are missing)";
    return Status::kDamaged;
  }
  return Status::kOk;
}

// Checks that the user may read the records (and write every table). kOk or kDenied
// (or the failure of asking) with *why.
Status check_privileges(Connection& conn, const std::string& schema, bool read_only,
                        std::string* why) {
  std::vector<std::string> tables = {"records"};
  if (!read_only) tables = {"records", "counts", "free_numbers", "meta"};
  for (const std::string& table : tables) {
    Result may = conn.query(
        "SELECT bool_and(has_table_privilege($1, p)) FROM unnest(string_to_array($2, ',')) AS p",
        Params()
            .add_text(schema + "." + table)
            .add_text(read_only ? "SELECT" : "SELECT,INSERT,UPDATE,DELETE"),
        Format::kText);
    if (!may.ok()) {
      *why = may.message();
      return status_of(may, conn);
    }
    if (may.bytes(0, 0) != "t") {
      *why = read_only ? "may not be read" : "may not be read and written";
      return Status::kDenied;
    }
  }
  return Status::kOk;
}

// Checks that the schema is a file of this program with this layout, all there and open to the
// user; *format is its format version. kOk or the refusal with *why.
Status check_ours(Connection& conn, const std::string& schema, const FileDef& def, bool read_only,
                  int* format, std::string* why) {
  Result failure;
  const int ours = holds_our_file(conn, schema, &failure);
  if (ours < 0) {
    *why = failure.message();
    return status_of(failure, conn);
  }
  if (ours == 0) {
    *why = "not a data file of this program (the schema holds something else)";
    return Status::kDamaged;
  }
  if (Status status = check_meta(conn, schema, def, format, why); status != Status::kOk) {
    return status;
  }
  if (Status status = check_tables(conn, schema, why); status != Status::kOk) return status;
  return check_privileges(conn, schema, read_only, why);
}

// Connects for a file; kOk, or kBadName or kFailed with *detail.
Status connect_for(const std::string& uri, const std::string& file_name, bool read_only,
                   int lock_wait_ms, std::unique_ptr<Connection>* conn, std::string* detail) {
  if (!valid_name(file_name)) {
    *detail = "\"" + file_name + "\" cannot name a data file in a database";
    return Status::kBadName;
  }
  std::string why;
  *conn = Connection::connect(uri, &why, read_only, lock_wait_ms);
  if (*conn == nullptr) {
    *detail = why;
    return Status::kFailed;
  }
  return Status::kOk;
}

// Brings a file of format 2 up to date in one transaction: its history table is made. Another
// program may have done so meanwhile (the meta row tells, read under the lock); should the
// transaction fail (the user may not make tables there, say), the file stays as it was and is
// used as it is: *format keeps the old version, and every write that keeps an entry is refused.
void upgrade(Connection& conn, const std::string& schema, int* format) {
  auto give_up = [&] {
    if (!conn.broken() && conn.in_transaction()) conn.rollback();
  };
  if (!conn.begin().ok()) return;
  if (!conn.run("LOCK TABLE " + schema + ".meta IN EXCLUSIVE MODE").ok()) return give_up();
  Result meta = conn.query("SELECT value FROM " + schema + ".meta WHERE name = 'format_version'",
                           Params(), Format::kText);
  if (!meta.ok() || meta.rows() != 1) return give_up();
  if (meta.bytes(0, 0) != std::to_string(kPgFormatVersion)) {
    if (!conn.run(pg_history_sql(schema)).ok()) return give_up();
    Result set =
        conn.query("UPDATE " + schema + ".meta SET value = $1 WHERE name = 'format_version'",
                   Params().add_text(std::to_string(kPgFormatVersion)));
    if (!set.ok()) return give_up();
  }
  if (conn.commit().ok()) *format = kPgFormatVersion;
  give_up();
}

}  // namespace

std::vector<KeyComponent> pg_key_columns(const FileDef& def) {
  std::vector<KeyComponent> columns;
  for (const KeyDef& k : def.keys) {
    for (const KeyComponent& c : k.components) {
      if (std::find(columns.begin(), columns.end(), c) == columns.end()) columns.push_back(c);
    }
  }
  return columns;
}

std::string pg_schema_sql(const std::string& schema, const FileDef& def) {
  const std::vector<KeyComponent> columns = pg_key_columns(def);
  const std::string in = " CREATE TABLE " + schema + ".";
  std::string sql = "CREATE SCHEMA " + schema + ";" + in +
                    "meta(name text PRIMARY KEY, value text NOT NULL);" + in +
                    "counts(name text PRIMARY KEY, n bigint NOT NULL);" + in +
                    "free_numbers(recno bigint PRIMARY KEY);" + in +
                    "records(recno bigint PRIMARY KEY, data bytea NOT NULL";
  for (size_t c = 0; c < columns.size(); ++c) sql += ", c" + std::to_string(c) + " bigint NOT NULL";
  sql += ");";
  // A key is an index of the server, kept current; an index of the definition is built in
  // memory by the keyed files and has nothing here.
  for (size_t k = 0; k < def.keys.size(); ++k) {
    const KeyDef& key = def.keys[k];
    if (key.is_index) continue;
    sql += std::string(" CREATE ") + (key.unique ? "UNIQUE " : "") + "INDEX key_" +
           std::to_string(k) + " ON " + schema + ".records(" +
           store::sql_list(key_cols(columns, key)) + ");";
  }
  return sql;
}

PgStore::PgStore(std::unique_ptr<Connection> conn, std::string file_name, const FileDef& def,
                 StoreOptions options)
    : store::Store(def),
      conn_(std::move(conn)),
      file_name_(std::move(file_name)),
      options_(options),
      columns_(pg_key_columns(def)) {
  schema_ = conn_->identifier(file_name_);
  const std::string records = schema_ + ".records";
  orders_.push_back(Order{records, {"recno"}, "recno", "data"});
  for (const KeyDef& key : def_.keys) {
    // An index has no order of the server's (find refuses it).
    orders_.push_back(key.is_index ? Order{}
                                   : Order{records, key_cols(columns_, key), "recno", "data"});
  }
  std::string cols = "recno, data", values = "$1, $2", sets = "data = $2";
  for (size_t c = 0; c < columns_.size(); ++c) {
    const std::string name = "c" + std::to_string(c), param = "$" + std::to_string(c + 3);
    cols += ", " + name;
    values += ", " + param;
    sets += ", " + name + " = " + param;
  }
  insert_sql_ =
      "INSERT INTO " + records + "(" + cols + ") VALUES(" + values + ") ON CONFLICT DO NOTHING";
  update_sql_ = "UPDATE " + records + " SET " + sets + " WHERE recno = $1 AND data = $" +
                std::to_string(columns_.size() + 3);
}

PgStore::~PgStore() {
  bulk_drop();
  if (conn_ != nullptr && conn_->in_transaction() && !conn_->broken()) conn_->rollback();
}

std::string PgStore::where() const { return file_name_ + " on " + conn_->where(); }

std::string PgStore::column_of(const KeyComponent& c) const {
  const auto at = std::find(columns_.begin(), columns_.end(), c);
  return at == columns_.end() ? "" : "c" + std::to_string(at - columns_.begin());
}

int PgStore::exists(const std::string& uri, const std::string& file_name, std::string* detail) {
  std::unique_ptr<Connection> conn;
  if (connect_for(uri, file_name, true, store::kDefaultLockWaitMs, &conn, detail) != Status::kOk) {
    return -1;
  }
  Result there = conn->query("SELECT count(*) FROM pg_namespace WHERE nspname = $1",
                             Params().add_text(file_name), Format::kText);
  if (!there.ok()) {
    *detail = there.message();
    return -1;
  }
  return there.bytes(0, 0) == "0" ? 0 : 1;
}

int PgStore::file_beside(const std::string& file_name) {
  if (conn_ == nullptr || conn_->broken()) return -1;
  Result there = conn_->query("SELECT count(*) FROM pg_namespace WHERE nspname = $1",
                              Params().add_text(file_name), Format::kText);
  if (!there.ok() || there.rows() != 1) return -1;
  return there.bytes(0, 0) == "0" ? 0 : 1;
}

Status PgStore::open(const std::string& uri, const std::string& file_name, const FileDef& def,
                     std::unique_ptr<PgStore>* store, std::string* detail, StoreOptions options) {
  std::unique_ptr<Connection> conn;
  if (Status status =
          connect_for(uri, file_name, options.read_only, options.lock_wait_ms, &conn, detail);
      status != Status::kOk) {
    return status;
  }
  const std::string where = file_name + " on " + conn->where();
  Result there = conn->query("SELECT count(*) FROM pg_namespace WHERE nspname = $1",
                             Params().add_text(file_name), Format::kText);
  if (!there.ok()) {
    *detail = there.message();
    return status_of(there, *conn);
  }
  if (there.bytes(0, 0) == "0") {
    *detail = where + ": the database holds no such data file";
    return Status::kNotFound;
  }
  std::string why;
  int format = 0;
  const std::string schema = conn->identifier(file_name);
  if (Status status = check_ours(*conn, schema, def, options.read_only, &format, &why);
      status != Status::kOk) {
    *detail = where + ": " + why;
    return status;
  }
  if (!options.read_only && format < kPgFormatVersion) upgrade(*conn, schema, &format);
  store->reset(new PgStore(std::move(conn), file_name, def, options));
  (*store)->uri_ = uri;
  (*store)->format_ = format;
  return Status::kOk;
}

Status PgStore::create(const std::string& uri, const std::string& file_name, const FileDef& def,
                       std::string* detail) {
  std::unique_ptr<Connection> conn;
  if (Status status = connect_for(uri, file_name, false, 10000, &conn, detail);
      status != Status::kOk) {
    return status;
  }
  const std::string where = file_name + " on " + conn->where();
  const std::string schema = conn->identifier(file_name);
  auto fail = [&](const Result& r) {
    *detail = where + ": cannot be made (" + r.message() + ")";
    const Status status = status_of(r, *conn);
    if (conn->in_transaction() && !conn->broken()) conn->rollback();
    return status == Status::kDamaged ? Status::kFailed : status;
  };
  Standing standing = Standing::kNone;
  Result r;
  if (!hold_file_name(*conn, file_name, &standing, &r)) return fail(r);
  if (standing == Standing::kOther) {
    conn->rollback();
    *detail = where + kLeftAsItIs;
    return Status::kDamaged;
  }
  if (standing == Standing::kOurs) {
    r = conn->run("DROP SCHEMA " + schema + " CASCADE");
    if (!r.ok()) return fail(r);
  }
  r = conn->run(pg_schema_sql(schema, def) + pg_history_sql(schema));
  if (!r.ok()) return fail(r);
  Params meta;
  meta.add_text("application").add_text(kApplicationMark);
  meta.add_text("format_version").add_text(std::to_string(kPgFormatVersion));
  meta.add_text("record_length").add_text(std::to_string(def.record_length));
  meta.add_text("layout").add_text(layout_text(def));
  r = conn->query("INSERT INTO " + schema +
                      ".meta(name, value) VALUES($1, $2), ($3, $4), ($5, $6),"
                      " ($7, $8)",
                  meta);
  if (!r.ok()) return fail(r);
  r = conn->query("INSERT INTO " + schema + ".counts(name, n) VALUES('records', 0), ('next', 1)",
                  Params());
  if (!r.ok()) return fail(r);
  r = conn->commit();
  if (!r.ok()) return fail(r);
  return Status::kOk;
}

}  // namespace runtime::pg
