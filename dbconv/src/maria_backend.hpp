// MariaDB and MySQL servers through MariaDB Connector/C.
//
// A value's bytes are what the source charset names: a latin1 (or binary, or other
// single-byte) column's stored bytes; a utf8/utf8mb4 column's characters are the legacy bytes
// they stand for as Windows-1252 (carried), or its UTF-8 bytes where `-f utf8` says the
// text was encoded twice.  A Unicode destination on a single-byte column first changes the
// column to utf8mb4 (losslessly: every latin1 byte has its character), then converts the
// carried text in one transaction: a run killed between the two leaves the column in
// utf8mb4 with its old text carried, which the same command run again converts.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ts/db/backend.hpp"

struct st_mysql;

namespace ts::db {

class MariaBackend final : public Backend {
 public:
  // SOURCE: mysql://USER[:PASSWORD]@HOST[:PORT]/DATABASE (or mariadb://), user and password
  // percent-encoded, ?socket=PATH and ?ssl-mode=...; the [client] group of the user's option
  // files (~/.my.cnf) fills in what it does not say, as the mariadb client reads them.
  static std::unique_ptr<MariaBackend> connect(const std::string& source);
  ~MariaBackend() override;

  Capabilities capabilities() const override { return {}; }
  std::string name() const override { return database_; }
  bool readOnly() const override { return false; }
  void fillSchema(SchemaTree& tree) override;
  std::vector<TableInfo> tables(bool countRows) override;
  bool convertible(const ColumnRef& column) override;
  ColumnReport convertColumn(const ColumnRef& column, ValueConverter& converter,
                             RunObserver& observer) override;
  void readColumn(const ColumnRef& column,
                  const std::function<bool(const StoredValue&)>& visit) override;
  TableData tableData(const std::string& table, std::size_t maxRows) override;
  PropertyTable properties(const SchemaTree& tree, int item) override;
  bool deleteObject(const SchemaTree&, int) override { return false; }
  ValueLimit valueLimit(const ColumnRef& ref) override;
  void setLockTimeout(int milliseconds) override;
  bool dumpBeforeConverting(const std::string& folder) override {
    dumpFolder_ = folder;
    return true;
  }
  // Throws DbError where the server has no utf8mb4 collation of that name.
  bool useCollation(const std::string& name) override;

  struct Column {
    std::string name, type, dataType, charset, collation, nullable, comment, extra;
    bool hasDefault = false;
    std::string defaultValue;  // as the server gives it (an expression)
    long long length = -1;     // characters
    bool generated() const;
    bool text() const;
    bool wide() const { return charset.rfind("utf8", 0) == 0 || charset == "ucs2" || charset == "utf16" || charset == "utf32"; }
  };
  struct Table {
    std::string name, engine, collation, comment;
    bool view = false;
  };

 private:
  explicit MariaBackend(st_mysql* c);
  void refresh();
  const Table& table(const std::string& name);
  std::vector<Column> columns(const std::string& table);
  Column column(const ColumnRef& ref);
  std::vector<std::string> primaryKey(const std::string& table);
  // Changes a single-byte column to utf8mb4, keeping its type, length, nullability, default
  // and comment (its indexes stay); the text is the same characters after it.  Returns the
  // collation it took.
  std::string widen(const Table& t, const Column& c);
  // Writes the table (its definition, triggers and rows) as a script that restores it into a
  // new file of the dump folder; returns the file's path.
  std::string dump(const Table& t);

  st_mysql* conn_;
  std::string database_, server_;
  std::map<std::string, Table> tables_;
  std::vector<std::string> order_;
  bool named_ = false;
  std::string dumpFolder_, collation_;
};

// A source's password as "***" (mysql://ann:***@host/db, ?password=***).
std::string mariaHidePassword(const std::string& source);

}  // namespace ts::db
