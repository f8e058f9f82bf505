#include "pg_backend.hpp"

#include <arpa/inet.h>
#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include "server_rewrite.hpp"
#include "ts/platform/messages.hpp"
#include "sql_names.hpp"
#include "ts/byte_buffer.hpp"
#include "ts/db/conversion.hpp"
#include "ts/db/postgres.hpp"
#include "ts/db/wide.hpp"

namespace ts::db {

using ts::platform::formatted;
using ts::platform::tr;

std::string pgErrorText(const std::string& message, const std::string& state) {
  return message + "\nState: " + state + ", Native: 0, Source: libpq";
}

namespace {

class Result;
Result exec(PGconn* c, const std::string& sql);

// The table locked against other writers for the column's transaction; a lock another session
// holds past lock_timeout fails the column as "busy or locked".
void lockTable(PGconn* c, const std::string& table);

// A result that clears itself; a failed command throws with the server's words.
class Result {
 public:
  Result(PGconn* c, PGresult* r) : r_(r) {
    const ExecStatusType s = PQresultStatus(r);
    if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_COPY_IN ||
        s == PGRES_COPY_OUT || s == PGRES_SINGLE_TUPLE)
      return;
    const std::string error = errorOf(c, r);
    const char* state = r != nullptr ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    DbError e(error, 0, state != nullptr ? state : "", DbError::Codes::kPostgres);
    PQclear(r);
    r_ = nullptr;
    throw e;
  }
  ~Result() { PQclear(r_); }
  Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  int rows() const { return PQntuples(r_); }
  bool null(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
  std::string text(int row, int col) const {
    return std::string(PQgetvalue(r_, row, col),
                       static_cast<std::size_t>(PQgetlength(r_, row, col)));
  }
  std::string_view bytes(int row, int col) const {
    return {PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col))};
  }
  PGresult* get() const { return r_; }

  static std::string errorOf(PGconn* c, const PGresult* r) {
    const char* primary = r != nullptr ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string message = primary != nullptr ? primary : PQerrorMessage(c);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    if (r != nullptr)
      if (const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL))
        message += "\n" + std::string(detail);
    const char* state = r != nullptr ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return pgErrorText(message, state != nullptr ? state : "");
  }

 private:
  PGresult* r_;
};

Result exec(PGconn* c, const std::string& sql) { return Result(c, PQexec(c, sql.c_str())); }

void lockTable(PGconn* c, const std::string& table) {
  try {
    exec(c, "LOCK TABLE " + table + " IN EXCLUSIVE MODE");
  } catch (const DbError& e) {
    if (!e.busy()) throw;  // lock_not_available: lock_timeout passed
    throw said::busy(table, e);
  }
}

Result exec(PGconn* c, const std::string& sql, const std::vector<std::string>& params,
            int resultFormat = 0) {
  std::vector<const char*> values;
  for (const std::string& p : params) values.push_back(p.c_str());
  return Result(c, PQexecParams(c, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                values.data(), nullptr, nullptr, resultFormat));
}

constexpr unsigned kText = 25, kBpchar = 1042, kVarchar = 1043;

// The OLE DB name of a type, as the window's property lists show types for every server.
const char* oleDbTypeName(unsigned type, bool singleByte) {
  switch (type) {
    case kText:
    case kBpchar:
    case kVarchar: return singleByte ? "DBTYPE_STR" : "DBTYPE_WSTR";
    case 16: return "DBTYPE_BOOL";
    case 17: return "DBTYPE_BYTES";
    case 20: return "DBTYPE_I8";
    case 21: return "DBTYPE_I2";
    case 23: return "DBTYPE_I4";
    case 700: return "DBTYPE_R4";
    case 701: return "DBTYPE_R8";
    case 1082: return "DBTYPE_DBDATE";
    case 1114:
    case 1184: return "DBTYPE_DBTIMESTAMP";
    case 1700: return "DBTYPE_NUMERIC";
    case 2950: return "DBTYPE_GUID";
    default: return "<No Data>";
  }
}

// Closes a transaction that was not committed.
class Transaction {
 public:
  explicit Transaction(PGconn* c, const char* begin = "BEGIN") : c_(c) { exec(c_, begin); }
  ~Transaction() {
    if (!done_) PQclear(PQexec(c_, "ROLLBACK"));
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit() {
    exec(c_, "COMMIT");
    done_ = true;
  }

 private:
  PGconn* c_;
  bool done_ = false;
};

void put16(ByteBuffer& b, std::int16_t v) {
  const std::uint16_t n = htons(static_cast<std::uint16_t>(v));
  b.append(reinterpret_cast<const char*>(&n), 2);
}
void put32(ByteBuffer& b, std::int32_t v) {
  const std::uint32_t n = htonl(static_cast<std::uint32_t>(v));
  b.append(reinterpret_cast<const char*>(&n), 4);
}

// Sends rows in COPY's binary format into a table.
void copyIn(PGconn* c, const std::string& table, std::string_view tuples) {
  Result start = exec(c, "COPY " + table + " FROM STDIN (FORMAT binary)");
  static const char kHeader[] = "PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0";
  ByteBuffer data;
  data.append(kHeader, 19);
  data.append(tuples.data(), tuples.size());
  put16(data, -1);
  bool sent = PQputCopyData(c, data.view().data(), static_cast<int>(data.size())) == 1;
  if (sent) sent = PQputCopyEnd(c, nullptr) == 1;
  PGresult* r = PQgetResult(c);
  std::optional<DbError> error;
  if (!sent || PQresultStatus(r) != PGRES_COMMAND_OK) {
    const char* state = r != nullptr ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    error.emplace(Result::errorOf(c, r), 0, state != nullptr ? state : "",
                  DbError::Codes::kPostgres);
  }
  PQclear(r);
  while ((r = PQgetResult(c)) != nullptr) PQclear(r);
  if (error) throw *error;
}

// Rows of COPY's binary format, kept apart so that a failing row can be found by sending each
// alone: the server's account of it is in its own (translated) words only.
struct CopyRows {
  ByteBuffer tuples;
  std::vector<std::size_t> starts;  // where each row begins in `tuples`
  std::vector<std::string> keys;    // each row's key as text, for a failure's message
  void clear() {
    tuples.clear();
    starts.clear();
    keys.clear();
  }
  std::string_view row(std::size_t i) const {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : tuples.size();
    return tuples.view().substr(starts[i], end - starts[i]);
  }
};

// Sends the rows; on failure the first row that fails alone is named in the error.  The
// transaction stays usable only through the savepoints taken here, and a failure ends it.
void copyRows(PGconn* c, const std::string& table, const CopyRows& rows) {
  exec(c, "SAVEPOINT tessaro_rows");
  try {
    copyIn(c, table, rows.tuples.view());
    exec(c, "RELEASE SAVEPOINT tessaro_rows");
    return;
  } catch (DbError& e) {
    exec(c, "ROLLBACK TO SAVEPOINT tessaro_rows");
    for (std::size_t i = 0; i < rows.starts.size(); ++i) {
      try {
        copyIn(c, table, rows.row(i));
        exec(c, "ROLLBACK TO SAVEPOINT tessaro_rows");
      } catch (const DbError&) {
        e.atRow(rows.keys[i]);
        break;
      }
    }
    throw;
  }
}

constexpr int kFetchRows = 10000;

// The rewrite through libpq: the rows read in binary through a cursor, the changed values
// sent with COPY into a temporary table beside their keys, one join writing them all.
class PgRewrite final : public RewriteDriver {
 public:
  // `rows`: the rows to rewrite ("ONLY s.t"); `key`: the columns that address a row, as SQL
  // ("id", "tableoid", "ctid"); `keyText`: an expression giving a row's key as text.
  // `value`: the column as it is read ("v", "v::text"); `back`: the cast that stores the
  // text read so ("::jsonb", or nothing).
  PgRewrite(PGconn* c, std::string table, std::string rows, std::string column,
            std::string value, std::string back, const std::vector<std::string>& key,
            std::string keyText)
      : c_(c),
        table_(std::move(table)),
        rows_(std::move(rows)),
        column_(std::move(column)),
        value_(std::move(value)),
        back_(std::move(back)),
        keyText_(std::move(keyText)),
        key_(key),
        keyCount_(static_cast<int>(key.size())) {
    for (std::size_t i = 0; i < key.size(); ++i) keys_ += ", " + key[i] + " AS k" + std::to_string(i);
  }

  std::uint64_t begin() override {
    transaction_ = std::make_unique<Transaction>(c_);
    // No one else writes the table while its rows are read and written back.
    lockTable(c_, table_);
    const std::uint64_t count = std::stoull(exec(c_, "SELECT count(*) FROM " + rows_).text(0, 0));
    exec(c_, pg_staging::createScratch(scratch_, rows_, value_, key_));
    exec(c_, "DECLARE tessaro_read BINARY NO SCROLL CURSOR FOR SELECT " + value_ + keys_ + ", " +
                 keyText_ + " FROM " + rows_);
    return count;
  }

  bool read(std::vector<const std::string_view*>& values) override {
    chunk_.reset();
    chunk_ = std::make_unique<Result>(
        exec(c_, "FETCH " + std::to_string(kFetchRows) + " FROM tessaro_read"));
    const int n = chunk_->rows();
    if (n == 0) {
      exec(c_, "CLOSE tessaro_read");
      return false;
    }
    views_.resize(static_cast<std::size_t>(n));
    values.resize(static_cast<std::size_t>(n));
    for (int row = 0; row < n; ++row) {
      const auto r = static_cast<std::size_t>(row);
      views_[r] = chunk_->bytes(row, 0);
      values[r] = chunk_->null(row, 0) ? nullptr : &views_[r];
    }
    return true;
  }

  void stage(const std::vector<Change>& changes) override {
    copy_.clear();
    for (const Change& ch : changes) {
      const int row = static_cast<int>(ch.row);
      ByteBuffer& tuples = copy_.tuples;
      copy_.starts.push_back(tuples.size());
      put16(tuples, static_cast<std::int16_t>(1 + keyCount_));
      put32(tuples, static_cast<std::int32_t>(ch.stored.size()));
      tuples.append(ch.stored.data(), ch.stored.size());
      for (int k = 1; k <= keyCount_; ++k) {
        const std::string_view kb = chunk_->bytes(row, k);
        put32(tuples, static_cast<std::int32_t>(kb.size()));
        tuples.append(kb.data(), kb.size());
      }
      copy_.keys.push_back(chunk_->text(row, keyCount_ + 1));
    }
    copyRows(c_, scratch_, copy_);
  }

  void finish(bool changed) override {
    if (changed) {
      exec(c_, "ANALYZE " + scratch_);
      exec(c_, pg_staging::joinUpdate(scratch_, rows_, table_, column_, back_, key_));
    }
    transaction_->commit();
  }

 private:
  PGconn* c_;
  std::string table_, rows_, column_, value_, back_, keyText_, keys_;
  std::vector<std::string> key_;
  int keyCount_;
  const std::string scratch_ = quoteSqlName("tessaro_column");
  std::unique_ptr<Transaction> transaction_;
  std::unique_ptr<Result> chunk_;
  std::vector<std::string_view> views_;
  CopyRows copy_;
};

}  // namespace

std::unique_ptr<Backend> connectPostgres(const std::string& conninfo) {
  return PgBackend::connect(conninfo);
}

std::string pgConninfo(const std::string& host, const std::string& port,
                       const std::string& database, const std::string& user,
                       const std::string& password) {
  std::string s;
  auto add = [&](const char* key, const std::string& value) {
    if (value.empty()) return;
    std::string quoted = "'";
    for (char c : value) {
      if (c == '\\' || c == '\'') quoted.push_back('\\');
      quoted.push_back(c);
    }
    s += (s.empty() ? "" : " ") + std::string(key) + "=" + quoted + "'";
  };
  add("host", host);
  add("port", port);
  add("dbname", database);
  add("user", user);
  add("password", password);
  return s;
}

std::string pgHidePassword(const std::string& conninfo) {
  std::string s = conninfo;
  if (s.rfind("postgresql://", 0) == 0 || s.rfind("postgres://", 0) == 0) {
    // postgresql://user:secret@host/...: the part between ':' and '@' of the authority
    const std::size_t start = s.find("://") + 3;
    const std::size_t at = s.find('@', start), slash = s.find('/', start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
      const std::size_t colon = s.find(':', start);
      if (colon != std::string::npos && colon < at) s.replace(colon + 1, at - colon - 1, "***");
    }
    const std::size_t p = s.find("password=");
    if (p != std::string::npos) {
      const std::size_t end = s.find('&', p);
      s.replace(p + 9, (end == std::string::npos ? s.size() : end) - p - 9, "***");
    }
    return s;
  }
  // keyword=value, values bare or in single quotes with backslash escapes
  for (std::size_t p = 0; (p = s.find("password", p)) != std::string::npos;) {
    std::size_t i = p + 8;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size() || s[i] != '=' || (p > 0 && s[p - 1] != ' ')) {
      p = i;
      continue;
    }
    ++i;
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t end = i;
    if (end < s.size() && s[end] == '\'') {
      for (++end; end < s.size() && s[end] != '\''; ++end)
        if (s[end] == '\\') ++end;
      end = std::min(end + 1, s.size());
    } else {
      while (end < s.size() && s[end] != ' ') ++end;
    }
    s.replace(i, end - i, "***");
    p = i + 3;
  }
  return s;
}

PgBackend::PgBackend(PGconn* c) : conn_(c), cancel_(PQgetCancel(c)) {
  offerInterrupt(this, [](void* self) noexcept {
    char error[256];
    PQcancel(static_cast<PgBackend*>(self)->cancel_, error, sizeof error);
  });
}
PgBackend::~PgBackend() {
  withdrawInterrupt(this);
  PQfreeCancel(cancel_);
  PQfinish(conn_);
}

Backend::ValueLimit PgBackend::valueLimit(const ColumnRef& ref) {
  const Column& c = column(ref);
  // char(n) is padded with blanks, and a value with more drops them when it is stored.
  return {c.size, !singleByte_, c.baseType == kBpchar};
}

void PgBackend::setLockTimeout(int milliseconds) {
  lockTimeout_ = milliseconds;
  exec(conn_, "SET lock_timeout = " + std::to_string(milliseconds));
}

std::unique_ptr<PgBackend> PgBackend::connect(const std::string& conninfo) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  if (c == nullptr) throw DbError(tr("libpq could not allocate a connection"));
  if (PQstatus(c) != CONNECTION_OK) {
    std::string message = PQerrorMessage(c);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    PQfinish(c);
    throw DbError(pgErrorText(message, "08001"), 0, "08001", DbError::Codes::kPostgres);
  }
  std::unique_ptr<PgBackend> b(new PgBackend(c));
  b->name_ = PQdb(c);
  const int lib = PQlibVersion();
  b->provider_ = "libpq " + std::to_string(lib / 10000) + "." + std::to_string(lib % 10000);
  b->dbms_ = exec(c, "SELECT version()").text(0, 0);
  b->encoding_ = exec(c, "SHOW server_encoding").text(0, 0);
  b->singleByte_ = b->encoding_ != "UTF8";
  if (!b->singleByte_ ||
      exec(c, "SELECT pg_encoding_max_length(pg_char_to_encoding($1))", {b->encoding_})
              .text(0, 0) != "1")
    b->singleByte_ = false;
  // Values travel in the database's own encoding: bytes as they are stored.
  if (PQsetClientEncoding(c, b->encoding_.c_str()) != 0)
    throw DbError(pgErrorText(PQerrorMessage(c), ""));
  // The tessaro extension's function, where the search path reaches it.
  b->extension_ =
      exec(c, "SELECT to_regprocedure('ts_convert(text,text,text)') IS NOT NULL").text(0, 0) == "t";
  return b;
}

std::string PgBackend::qualified(const Table& t) const {
  return quoteSqlName(t.schema) + "." + quoteSqlName(t.name);
}

std::string PgBackend::ownRows(const Table& t) const {
  return pg_staging::ownRows(t.kind, qualified(t));
}

std::vector<std::string> PgBackend::related(const Table& t, const char* query,
                                            const std::string& column) {
  std::vector<std::string> params{std::to_string(t.oid)};
  if (!column.empty()) params.push_back(column);
  Result r = exec(conn_, query, params);
  std::vector<std::string> names;
  for (int i = 0; i < r.rows(); ++i) {
    const unsigned oid = static_cast<unsigned>(std::stoul(r.text(i, 0)));
    const auto it = std::find_if(tables_.begin(), tables_.end(),
                                 [&](const auto& e) { return e.second.oid == oid; });
    names.push_back(it != tables_.end() ? it->first : r.text(i, 1));
  }
  return names;
}

std::string PgBackend::readAs(const Column& c) {
  return quoteSqlName(c.name) + (c.shape == ValueShape::kScalar ? "" : "::text");
}

void PgBackend::noteViews(const Table& t, const Column& column, ColumnReport& report) {
  if (report.converted == 0) return;
  // The materialized views whose query reads the column (or the whole row).
  const std::vector<std::string> views =
      related(t,
              "SELECT DISTINCT c.oid, n.nspname || '.' || c.relname "
              "FROM pg_catalog.pg_depend d "
              "JOIN pg_catalog.pg_rewrite w ON w.oid = d.objid "
              "JOIN pg_catalog.pg_class c ON c.oid = w.ev_class "
              "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
              "WHERE d.classid = 'pg_catalog.pg_rewrite'::regclass AND d.refobjid = $1 "
              "AND c.relkind = 'm' AND c.oid <> $1 AND (d.refobjsubid = 0 OR d.refobjsubid = "
              "(SELECT attnum FROM pg_catalog.pg_attribute WHERE attrelid = $1 AND attname = $2)) "
              "ORDER BY 2",
              column.name);
  for (const std::string& view : views) {
    std::string sql = "REFRESH MATERIALIZED VIEW ";
    try {
      sql += qualified(table(view));
    } catch (const DbError&) {  // a view the user may not read: named as the catalogue has it
      sql += view;
    }
    if (!refreshViews_) {
      report.notes.push_back(formatted(tr("the materialized view '%s' shows the old text until it "
                                          "is refreshed (%s; --refresh-views does it)"),
                                       view.c_str(), sql.c_str()));
      continue;
    }
    try {
      exec(conn_, sql);
      report.notes.push_back(formatted(tr("the materialized view '%s' was refreshed"), view.c_str()));
    } catch (const DbError& e) {
      report.notes.push_back(formatted(tr("the materialized view '%s' could not be refreshed: %s"),
                                       view.c_str(), e.what()));
    }
  }
}

void PgBackend::noteChildren(const Table& t, ColumnReport& report) {
  if (t.kind != 'r') return;
  const std::vector<std::string> children =
      related(t,
              "SELECT c.oid, n.nspname || '.' || c.relname FROM pg_catalog.pg_inherits i "
              "JOIN pg_catalog.pg_class c ON c.oid = i.inhrelid "
              "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
              "WHERE i.inhparent = $1 ORDER BY 2");
  if (children.empty()) return;
  std::string list;
  for (const std::string& c : children) list += (list.empty() ? "'" : ", '") + c + "'";
  report.notes.push_back(formatted(tr("its own rows only: the rows of its child tables (%s) are "
                                      "converted when those tables are named"),
                                   list.c_str()));
}

std::vector<std::string> PgBackend::partsOf(const std::string& name) {
  const Table t = table(name);
  if (t.kind != 'p') return {};
  return related(t,
                 "SELECT p.relid::oid, n.nspname || '.' || c.relname "
                 "FROM pg_catalog.pg_partition_tree($1::regclass) p "
                 "JOIN pg_catalog.pg_class c ON c.oid = p.relid "
                 "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                 "WHERE p.relid <> $1::regclass ORDER BY p.level, 2");
}

void PgBackend::refreshNames() {
  tables_.clear();
  order_.clear();
  columns_.clear();
  Result r = exec(conn_,
                  "SELECT c.oid, n.nspname, c.relname, c.relkind, "
                  "pg_catalog.pg_table_is_visible(c.oid), "
                  "coalesce(pg_catalog.obj_description(c.oid, 'pg_class'), '') "
                  "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                  "ON n.oid = c.relnamespace "
                  "WHERE c.relkind IN ('r', 'p', 'f', 'v', 'm') "
                  "AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
                  "AND n.nspname NOT LIKE 'pg\\_toast%' AND n.nspname NOT LIKE 'pg\\_temp%' "
                  "AND pg_catalog.has_schema_privilege(n.oid, 'USAGE') "
                  "AND pg_catalog.has_table_privilege(c.oid, 'SELECT') "
                  "ORDER BY c.relkind IN ('v', 'm'), n.nspname, c.relname");
  std::map<std::string, int> uses;
  for (int i = 0; i < r.rows(); ++i) ++uses[r.text(i, 2)];
  for (int i = 0; i < r.rows(); ++i) {
    Table t;
    t.oid = static_cast<unsigned>(std::stoul(r.text(i, 0)));
    t.schema = r.text(i, 1);
    t.name = r.text(i, 2);
    t.kind = r.text(i, 3)[0];
    t.view = t.kind == 'v' || t.kind == 'm';
    t.description = r.text(i, 5);
    const bool plain = r.text(i, 4) == "t" && uses[t.name] == 1;
    // A part holding a dot (or starting with a quote) is quoted, so that public."sales.orders"
    // and the table orders of the schema sales are told apart ("sales.orders", sales.orders).
    auto part = [](const std::string& name) {
      const bool plainPart =
          name.find('.') == std::string::npos && !name.empty() && name.front() != '"';
      return plainPart ? name : quoteSqlName(name);
    };
    const std::string shown = plain ? part(t.name) : part(t.schema) + "." + part(t.name);
    if (tables_.emplace(shown, std::move(t)).second) order_.push_back(shown);
  }
  named_ = true;
}

const PgBackend::Table& PgBackend::table(const std::string& name) {
  if (!named_) refreshNames();
  const auto it = tables_.find(name);
  if (it == tables_.end()) throw said::noTable(name);
  return it->second;
}

std::vector<PgBackend::Column> PgBackend::columns(const Table& t) {
  Result r = exec(conn_,
                  "SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), "
                  "CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE a.atttypid END, "
                  "CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END, "
                  "a.attnotnull, coalesce(pg_catalog.col_description(a.attrelid, a.attnum), ''), "
                  "a.attgenerated <> '', b.typname, coalesce(e.typname, '') "
                  "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
                  "JOIN pg_catalog.pg_type b ON b.oid = "
                  "CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE a.atttypid END "
                  "LEFT JOIN pg_catalog.pg_type e ON e.oid = b.typelem AND b.typcategory = 'A' "
                  "WHERE a.attrelid = $1 AND a.attnum > 0 AND NOT a.attisdropped "
                  "ORDER BY a.attnum",
                  {std::to_string(t.oid)});
  std::vector<Column> list;
  for (int i = 0; i < r.rows(); ++i) {
    Column c;
    c.name = r.text(i, 0);
    c.type = r.text(i, 1);
    c.baseType = static_cast<unsigned>(std::stoul(r.text(i, 2)));
    const int typmod = std::stoi(r.text(i, 3));
    if ((c.baseType == kBpchar || c.baseType == kVarchar) && typmod > 4) c.size = typmod - 4;
    c.notNull = r.text(i, 4) == "t";
    c.description = r.text(i, 5);
    c.generated = r.text(i, 6) == "t";
    // citext is text whose comparisons ignore case; arrays of text and JSON hold texts.
    auto textual = [](const std::string& type) {
      return type == "text" || type == "varchar" || type == "bpchar" || type == "citext";
    };
    const std::string base = r.text(i, 7), element = r.text(i, 8);
    c.text = textual(base) || textual(element) || base == "json" || base == "jsonb";
    if (textual(element)) c.shape = ValueShape::kArray;
    if (base == "json" || base == "jsonb") c.shape = ValueShape::kJson;
    list.push_back(std::move(c));
  }
  return list;
}

const PgBackend::Column& PgBackend::column(const ColumnRef& ref) {
  const Table& t = table(ref.table);
  auto it = columns_.find(ref.table);
  if (it == columns_.end()) it = columns_.emplace(ref.table, columns(t)).first;
  for (const Column& c : it->second)
    if (c.name == ref.column) return c;
  throw said::noColumn(ref);
}

void PgBackend::fillSchema(SchemaTree& tree) {
  refreshNames();
  std::vector<ServerObject> objects;  // the tables, then the views, each by schema and name
  for (const std::string& shown : order_) {
    const Table& t = tables_.at(shown);
    ServerObject o{shown, t.view, {}};
    if (!t.view)
      for (const Column& c : columns_[shown] = columns(t)) o.columns.push_back(c.name);
    objects.push_back(std::move(o));
  }
  fillServerTree(tree, "ADO Data Source", objects);
}

std::vector<TableInfo> PgBackend::tables(bool countRows) {
  refreshNames();
  std::vector<TableInfo> list;
  for (const std::string& shown : order_) {
    const Table& t = tables_.at(shown);
    TableInfo info;
    info.name = shown;
    info.view = t.view;
    try {
      for (const Column& c : columns(t)) {
        info.columns.push_back(serverColumn(c.name, c.type, c.text && !c.generated && !t.view,
                                            !singleByte_, c.generated));
      }
      // Its own rows: a child table's rows are counted with that table (as they are
      // converted with it); a partitioned table's rows are its partitions'.
      if (countRows)
        info.rows = std::stoll(exec(conn_, "SELECT count(*) FROM " + ownRows(t)).text(0, 0));
    } catch (const DbError& e) {
      info.problem = e.what();
    }
    list.push_back(std::move(info));
  }
  return list;
}

bool PgBackend::convertible(const ColumnRef& ref) {
  // In a UTF8 database text is wide: marked by hand only, never by a spreading mark.
  try {
    const Column& c = column(ref);
    return singleByte_ && c.text && !c.generated && !table(ref.table).view;
  } catch (const DbError&) {
    return false;
  }
}

std::vector<std::string> PgBackend::primaryKey(const Table& t) {
  Result r = exec(conn_,
                  "SELECT a.attname FROM pg_catalog.pg_index i JOIN pg_catalog.pg_attribute a "
                  "ON a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) "
                  "WHERE i.indrelid = $1 AND i.indisprimary "
                  "ORDER BY array_position(i.indkey::int2[], a.attnum)",
                  {std::to_string(t.oid)});
  std::vector<std::string> key;
  for (int i = 0; i < r.rows(); ++i) key.push_back(r.text(i, 0));
  return key;
}

std::string PgBackend::keyText(const std::vector<std::string>& key) const {
  if (key.empty()) return "'ctid ' || ctid::text";
  std::string e;
  for (const std::string& k : key) {
    std::string label = k;  // a literal of the name, quotes doubled
    std::string quoted = "'";
    for (char ch : label) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
    e += (e.empty() ? "" : " || ', ' || ") + quoted + " = ' || coalesce(" + quoteSqlName(k) +
         "::text, 'NULL')";
  }
  return e;
}

ColumnReport PgBackend::convertInServer(const Table& t, const Column& c,
                                        ValueConverter& converter) {
  ColumnReport report;
  const std::string q = qualified(t), col = quoteSqlName(c.name), rows = ownRows(t);
  const std::string call = "ts_convert(" + col + ", '" + std::to_string(converter.from()) + "', '" +
                           std::to_string(converter.to()) + "')";
  Transaction transaction(conn_);
  lockTable(conn_, q);
  Result counts = exec(conn_, "SELECT count(*), count(" + col + ") FROM " + rows);
  report.records = std::stoull(counts.text(0, 0));
  report.nulls = report.records - std::stoull(counts.text(0, 1));
  Result done = exec(conn_, "UPDATE " + rows + " SET " + col + " = " + call + " WHERE " + col +
                                " IS NOT NULL AND " + call + " IS DISTINCT FROM " + col);
  report.converted = std::stoull(PQcmdTuples(done.get()));
  report.unchanged = report.records - report.nulls - report.converted;
  transaction.commit();
  return report;
}

ColumnReport PgBackend::convertColumn(const ColumnRef& ref, ValueConverter& converter,
                                      RunObserver& observer) {
  ColumnReport report;
  report.column = ref;
  try {
    const Table t = table(ref.table);
    const Column c = column(ref);
    if (t.view) throw said::aView(ref.table);
    if (!c.text) {
      // Marked by hand: its values are not text, and they are never replaced by display texts.
      Result counts =
          exec(conn_, "SELECT count(*), count(" + quoteSqlName(c.name) + ") FROM " + ownRows(t));
      report.records = std::stoull(counts.text(0, 0));
      report.skipped = std::stoull(counts.text(0, 1));
      report.nulls = report.records - report.skipped;
      return report;
    }
    // A single-byte database (but SQL_ASCII, which holds bytes) holds characters of its own
    // charset: UTF-8 bytes stored there would read as that charset's characters to every
    // client ("Viá»t Nam").
    if (singleByte_ && encoding_ != "SQL_ASCII" && converter.to() == kUtf8 &&
        converter.operation() == ValueConverter::Operation::kConvert)
      throw DbError(formatted(tr("the database's encoding is %s: it cannot hold Unicode text "
                                 "(convert to a legacy charset, or move the database to UTF8 "
                                 "first)"),
                              encoding_.c_str()));
    const bool wide = !singleByte_;
    // The server converts by itself where it can: plain conversions of single-byte text.
    if (extension_ && !wide && converter.operation() == ValueConverter::Operation::kConvert &&
        converter.from() != kAutomatic && c.shape == ValueShape::kScalar) {
      ColumnReport r = convertInServer(t, c, converter);
      r.column = ref;
      noteChildren(t, r);
      noteViews(t, c, r);
      return r;
    }
    if (t.kind == 'p' && !partitionMoves_) {
      // The partitioned tables of its tree (itself, its sub-partitioned partitions) whose
      // key holds the column: converting it would move rows between partitions.
      Result keyed = exec(conn_,
                          "SELECT c.relname FROM pg_catalog.pg_partition_tree($1::regclass) p "
                          "JOIN pg_catalog.pg_partitioned_table k ON k.partrelid = p.relid "
                          "JOIN pg_catalog.pg_class c ON c.oid = p.relid "
                          "JOIN pg_catalog.pg_attribute a ON a.attrelid = p.relid "
                          "AND a.attnum = ANY(k.partattrs::int2[]) "
                          "WHERE a.attname = $2 ORDER BY p.level, 1",
                          {std::to_string(t.oid), c.name});
      if (keyed.rows() > 0) {
        std::string parts;
        for (const std::string& p : partsOf(ref.table)) parts += (parts.empty() ? "" : ", ") + p;
        throw DbError(formatted(tr("the column %s is the partition key of %s (partitions %s): "
                                   "converting it would move rows between partitions; it is "
                                   "left as it is (--allow-partition-move converts it anyway)"),
                                c.name.c_str(), keyed.text(0, 0).c_str(), parts.c_str()));
      }
    }
    const std::vector<std::string> key = primaryKey(t);
    if (key.empty() && t.kind != 'r' && t.kind != 'p')
      throw said::noRowKey(ref.table);
    // An ordinary table's own rows only: its child tables are tables of their own.  A
    // partitioned table's rows are those of its partitions.
    const std::string q = qualified(t), col = quoteSqlName(c.name), from = ownRows(t);

    // A row without a key is where it lies: its physical place within its own table (rows of
    // two partitions may lie at the same place).
    std::vector<std::string> keyColumns{"tableoid", "ctid"};
    if (!key.empty()) keyColumns.clear();
    for (const std::string& k : key) keyColumns.push_back(quoteSqlName(k));
    // Arrays and JSON travel as their text and are cast back to their type.
    const std::string back = c.shape == ValueShape::kScalar ? "" : "::" + c.type;
    PgRewrite driver(conn_, q, from, col, readAs(c), back, keyColumns, keyText(key));
    const ValueShape shape =
        c.shape == ValueShape::kJson && jsonKeys_ ? ValueShape::kJsonKeys : c.shape;
    rewriteColumn(driver, converter, observer,
                  wide ? ColumnPass::Storage::kUtf8 : ColumnPass::Storage::kBytes, report, shape);
    if (report.stopped) return report;
    noteChildren(t, report);
    noteViews(t, c, report);
  } catch (const DbError& e) {
    report.fail(e);
  }
  return report;
}

void PgBackend::readColumn(const ColumnRef& ref,
                           const std::function<bool(const StoredValue&)>& visit) {
  const Table t = table(ref.table);
  const Column c = column(ref);
  const std::vector<std::string> key = primaryKey(t);
  std::string order;
  for (const std::string& k : key) order += (order.empty() ? " ORDER BY " : ", ") + quoteSqlName(k);
  Transaction transaction(conn_, "BEGIN READ ONLY");
  exec(conn_, "DECLARE tessaro_sample NO SCROLL CURSOR FOR SELECT " + readAs(c) + ", " +
                  (t.view ? std::string("''") : keyText(key)) + " FROM " + ownRows(t) + order);
  const WideValues carrier(0, 0);
  std::string bytes;
  for (;;) {
    Result chunk = exec(conn_, "FETCH 1000 FROM tessaro_sample");
    if (chunk.rows() == 0) return;
    for (int row = 0; row < chunk.rows(); ++row) {
      StoredValue v;
      v.key = chunk.text(row, 1);
      if (chunk.null(row, 0)) {
        v.type = StoredValue::Type::kNull;
      } else {
        v.type = c.text ? StoredValue::Type::kText : StoredValue::Type::kOther;
        v.shape = c.shape == ValueShape::kJson && jsonKeys_ ? ValueShape::kJsonKeys : c.shape;
        if (singleByte_) {
          v.bytes = chunk.bytes(row, 0);
        } else {
          v.unicode = chunk.bytes(row, 0);
          v.uncarried = !carrier.utf8ToBytes(v.unicode, bytes);
          v.bytes = bytes;
        }
      }
      if (!visit(v)) return;
    }
  }
}

TableData PgBackend::tableData(const std::string& name, std::size_t maxRows) {
  const Table t = table(name);
  TableData d;
  d.total = std::stoull(exec(conn_, "SELECT count(*) FROM " + qualified(t)).text(0, 0));
  Result r = exec(conn_, "SELECT * FROM " + qualified(t) + " LIMIT " + std::to_string(maxRows));
  for (int i = 0; i < PQnfields(r.get()); ++i) d.headers.emplace_back(PQfname(r.get(), i));
  for (int row = 0; row < r.rows(); ++row) {
    std::vector<std::string> cells;
    for (int i = 0; i < PQnfields(r.get()); ++i)
      cells.push_back(r.null(row, i) ? std::string("NULL") : r.text(row, i));
    d.rows.push_back(std::move(cells));
  }
  return d;
}

namespace {

const char* kTableHeaders = "Name,Type,Schema,Catalog,Description";
const char* kColumnHeaders = "Name,Type,Size,Allow Zero Length,Description";

}  // namespace

PropertyTable PgBackend::properties(const SchemaTree& tree, int item) {
  PropertyTable p;
  const SchemaItem& it = tree.item(item);
  auto row = [&](const Column& c) {
    return std::vector<std::string>{c.name, oleDbTypeName(c.baseType, singleByte_),
                                    c.size < 0 ? std::string() : std::to_string(c.size),
                                    c.text ? "True" : "False", c.description};
  };
  switch (it.kind) {
    case ItemKind::kDatabase:  // what the connection reached
      p = PropertyTable::ofProperties(
          {"Provider Name", "DBMS Name", "Database", "Encoding", "Converts in the server"},
          {provider_, dbms_, name_, encoding_, extension_ ? "Yes" : "No"});
      break;
    case ItemKind::kTable:
      p = PropertyTable::ofObjects(kColumnHeaders);
      for (const Column& c : columns(table(it.text))) p.rows.push_back(row(c));
      break;
    case ItemKind::kTables:
      p = PropertyTable::ofObjects(kTableHeaders);
      if (!named_) refreshNames();
      for (const std::string& shown : order_) {
        const Table& t = tables_.at(shown);
        if (!t.view) p.rows.push_back({t.name, "TABLE", t.schema, name_, t.description});
      }
      break;
    case ItemKind::kColumn:
      p = PropertyTable::ofColumn(tree, item, kColumnHeaders,
                                  [&](const ColumnRef& ref) { return row(column(ref)); });
      break;
    default: break;
  }
  return p;
}

}  // namespace ts::db
