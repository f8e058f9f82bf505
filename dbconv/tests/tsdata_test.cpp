// tsdata as users run it, on copies of the example database and on files made here; and the
// engine loaded into the sqlite3 shell as an extension.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "db_test_util.hpp"
#include "ts/converter.hpp"
#include "ts/testing/process.hpp"

namespace ts::db {
namespace {

namespace fs = std::filesystem;
using testing::execSql;
using testing::query;
using testing::quoteText;
using ts::db::testing::tcvn3;
using ts::testing::ProgramResult;
using ts::testing::readFile;
using ts::testing::writeFile;
using Rows = std::vector<std::vector<std::string>>;

class Tsdata : public ts::testing::ScratchTest {
 protected:
  ProgramResult run(std::vector<std::string> args) {
    return ts::testing::runProgram(TSDATA_PATH, std::move(args), dir_);
  }
  std::string example() {
    const fs::path copy = dir_ / "legacy.db";
    fs::copy_file(fs::path(EXAMPLES_DIR) / "db" / "legacy.db", copy);
    return copy.string();
  }
};

// A source tsdata cannot open is named without its password, in whatever form it comes.
TEST_F(Tsdata, NoPasswordInTheMessageOfASourceItCannotOpen) {
  for (const std::string source :
       {"mysql://ann:Sekr3tPw@127.0.0.1:1/shop", "shop.db;PWD=Sekr3tPw", "x;password=Sekr3tPw&y=1"}) {
    const auto r = run({"--list", source});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err.find("Sekr3tPw"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("***"), std::string::npos) << r.err;
  }
}

TEST_F(Tsdata, RefusesWhatItCannotUseAndSaysWhy) {
  const std::string db = example();
  writeFile(dir_ / "plain.txt", "not a database");
  writeFile(dir_ / "plain.dbf", "not a table either");
  writeFile(dir_ / "old.mdb", std::string("\0\1\0\0Standard Jet DB\0\0\0\0", 23));
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  for (const Case& c : std::vector<Case>{
           {{"-f", "tcvn3", "-t", "utf8", (dir_ / "none.db").string(), "t"},
            "none.db: No such file"},
           {{"-f", "tcvn3", "-t", "utf8", (dir_ / "plain.txt").string(), "t"},
            "not a SQLite database"},
           {{"--list", (dir_ / "old.mdb").string()}, "mdb-export"},
           {{"--list", (dir_ / "x.dbf").string()}, "x.dbf: No such file"},
           {{"--list", (dir_ / "plain.dbf").string()}, "plain.dbf as a dBASE table"},
           {{"-f", "tcvn3", "-t", "utf8", db, "nowhere"}, "no table 'nowhere'"},
           {{"-f", "tcvn3", "-t", "utf8", db, "khách hàng.tuổi"},
            "no column 'tuổi' in table 'khách hàng'"},
           {{"-f", "tcvn3", "-t", "utf8", db, "danh bạ"}, "is a view"},
           {{"-f", "tcvn3", "-t", "nope", db, "khách hàng"}, "unknown charset 'nope'"},
           {{"-f", "-1", "-t", "41", db, "khách hàng"}, "unknown charset '-1'"},
           {{"--dry-run", "3", db, "-f", "1", "-t", "2"},
            "give --dry-run its count as --dry-run=3"},
           {{"-f", "tcvn3", db, "khách hàng"}, "name the charsets"},
           {{"-f", "1", "-t", "2", "--dry-run=x", db, "khách hàng"}, "--dry-run takes a count"},
       }) {
    const ProgramResult r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST_F(Tsdata, ConvertsTheExampleOnceAndRefusesASecondRun) {
  const std::string db = example();
  const std::string before = readFile(db);
  ProgramResult r = run({"-f", "tcvn3", "-t", "utf8", "--dry-run=2", db, "khách hàng.họ tên"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("5 of 5 values would change"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-> Nguyễn Văn Đức"), std::string::npos) << r.out;
  EXPECT_EQ(readFile(db), before);  // the dry run wrote nothing

  r = run({"--detect", db, "sản phẩm [vni]"});
  EXPECT_NE(r.out.find("sản phẩm [vni].tên \"hàng\": 29 \"VNI - WIN\""), std::string::npos)
      << r.out;

  r = run({"-f", "tcvn3", "-t", "utf8", "--backup", db, "khách hàng"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("khách hàng.địa chỉ; ghi chú: 4 converted, 0 unchanged, 1 NULL"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Time taken: 00:00:"), std::string::npos);
  r = run({"-f", "vni", "-t", "utf8", "--table", "sản phẩm [vni]", "--column", "tên \"hàng\"",
           "--column", "ghi chú", db});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      query(db, "SELECT \"họ tên\", \"địa chỉ; ghi chú\" FROM \"khách hàng\" WHERE id IN (1, 4)"),
      (Rows{{"Nguyễn Văn Đức", "12 phố Hàng Bạc, Hà Nội"}, {"Phạm Thu Hương  ", "NULL"}}));
  EXPECT_EQ(
      query(db,
            "SELECT \"tên \"\"hàng\"\"\", \"ghi chú\" FROM \"sản phẩm [vni]\" WHERE mã = 'SP04'"),
      (Rows{{"Nước mắm Phú Quốc", "Độ đạm 40 độ N"}}));
  // The copy holds the legacy text.
  EXPECT_EQ(query(db + ".bak", "SELECT \"họ tên\" FROM \"khách hàng\" WHERE id = 1"),
            query((fs::path(EXAMPLES_DIR) / "db" / "legacy.db").string(),
                  "SELECT \"họ tên\" FROM \"khách hàng\" WHERE id = 1"));

  // A second run over converted text changes nothing: its values are good Unicode, left and
  // counted as converted already (no --force is advised, which would convert them twice).
  const Rows converted = query(db, "SELECT * FROM \"khách hàng\" ORDER BY id");
  r = run({"-f", "tcvn3", "-t", "utf8", db, "khách hàng.họ tên"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("already converted"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("--force"), std::string::npos) << r.err;
  EXPECT_EQ(query(db, "SELECT * FROM \"khách hàng\" ORDER BY id"), converted);
  EXPECT_FALSE(fs::exists(db + ".bak.1"));
  // --force converts it anyway; a second copy never replaces the first.
  r = run({"-f", "tcvn3", "-t", "utf8", "--force", "--backup", db, "khách hàng.họ tên"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(db + ".bak.1"));
  EXPECT_NE(query(db, "SELECT \"họ tên\" FROM \"khách hàng\" WHERE id = 1")[0][0],
            "Nguyễn Văn Đức");
}

// Into a pipe whose reader has stopped reading (tsdata ... | head -1): every column is still
// converted, the run ends well, and standard error says what standard output could not.
TEST_F(Tsdata, AReaderThatStopsReadingStopsNothing) {
  const std::string db = example();
  const auto r = ts::testing::runProgram(
      "/bin/bash",
      {"-c", "set -o pipefail; '" + std::string(TSDATA_PATH) + "' -f tcvn3 -t utf8 '" + db +
                 "' 'khách hàng' | { exec 0<&-; sleep 0.5; }"},
      dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("standard output was closed"), std::string::npos) << r.err;
  EXPECT_EQ(query(db, "SELECT \"địa chỉ; ghi chú\" FROM \"khách hàng\" WHERE id = 1"),
            (Rows{{"12 phố Hàng Bạc, Hà Nội"}}));
}

TEST_F(Tsdata, MixedColumnsUnicodeDestinationsNamesAndABusyDatabase) {
  const std::string db = (dir_ / "mixed.db").string();
  std::string rows;
  for (const char* name : {"Nguyễn Văn Đức", "Trần Thị Hoa", "Lê Văn Tám", "Phạm Ngọc Thạch",
                           "Hoàng Văn Thụ", "Đặng Thùy Trâm"})
    rows += ", ('" + tcvn3(name) + "')";
  execSql(db, "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('Việt Nam đã có')" + rows +
                  ";"
                  "CREATE TABLE \"a\nb\" (\"Name\" TEXT, \"name2\" TEXT);");
  // The dry run shows the value converted already, and what the run would store: with the
  // destination 39 the text itself, as UTF-8.
  ProgramResult r = run({"-f", "tcvn3", "-t", "39", "--dry-run=1", db, "t"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("t.v: 6 of 7 values would change (0 unchanged, 0 NULL, 0 skipped (not "
                       "text), 1 already converted (left as they are))"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("rowid 1: Việt Nam đã có\n    (already converted: left)"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("-> Nguyễn Văn Đức"), std::string::npos) << r.out;
  r = run({"-f", "tcvn3", "-t", "39", db, "t"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(query(db, "SELECT v FROM t WHERE rowid IN (1, 2) ORDER BY rowid"),
            (Rows{{"Việt Nam đã có"}, {"Nguyễn Văn Đức"}}));

  // Names: a newline is shown escaped; an exact name wins over one that differs in case.
  execSql(db, "INSERT INTO \"a\nb\" VALUES ('" + tcvn3("Huế") + "', '" + tcvn3("Huế") + "')");
  r = run({"-f", "tcvn3", "-t", "utf8", "--table", "a\nb", "--column", "NAME2", db});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("a\\nb.name2: 1 converted"), std::string::npos) << r.out;

  // A database another connection holds locked: status 1, and it says so.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  r = run({"-f", "tcvn3", "-t", "utf8", "--force", db, "t"});
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE((r.out + r.err).find("locked"), std::string::npos) << r.out << r.err;
}

TEST_F(Tsdata, ListsWhatItCanReadAndSaysWhatItCannot) {
  const std::string db = (dir_ / "t.db").string();
  execSql(db,
          "CREATE TABLE gone (a TEXT); CREATE VIEW old AS SELECT a FROM gone; DROP TABLE gone;"
          "CREATE TABLE \"v1.2\" (\"n.o\" NVARCHAR(5), n INTEGER); INSERT INTO \"v1.2\" "
          "VALUES ('\xB8', 1);");
  ProgramResult r = run({"--list", db});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("view old (cannot be read: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("table v1.2 (1 rows)\n  n.o                     NVARCHAR(5)     text\n"
                       "  n                       INTEGER         not converted\n"),
            std::string::npos)
      << r.out;
  // A dotted name splits where a table and its column are found.
  r = run({"-f", "tcvn3", "-t", "utf8", db, "v1.2.n.o"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(query(db, "SELECT \"n.o\" FROM \"v1.2\"")[0][0], "á");
  // A database that stores UTF-16 is refused, not mangled.
  const std::string wide = (dir_ / "wide.db").string();
  execSql(wide,
          "PRAGMA encoding = 'UTF-16le'; CREATE TABLE t (c TEXT); INSERT INTO t VALUES ('x');");
  r = run({"-f", "tcvn3", "-t", "utf8", wide, "t"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("t.c: failed: wide.db stores its text as UTF-16le"), std::string::npos)
      << r.out;
}

TEST_F(Tsdata, AFailedColumnIsLeftWholeAndNamesItsRow) {
  const std::string db = (dir_ / "t.db").string();
  const std::string v = quoteText("Vi\xD6t Nam");
  execSql(db, "CREATE TABLE t (a TEXT, b TEXT); INSERT INTO t VALUES (" + v + ", " + v + "), (" +
                  v + ", " + v +
                  ");"
                  "CREATE TRIGGER stop_b BEFORE UPDATE OF b ON t WHEN old.rowid = 2 "
                  "BEGIN SELECT RAISE(ABORT, 'row 2 is archived'); END;");
  const ProgramResult r = run({"-f", "15", "-t", "41", db, "t"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("t.b: failed at rowid 2: row 2 is archived; nothing in this column was "
                       "changed"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(query(db, "SELECT a, b FROM t"),
            (Rows{{"Việt Nam", "Vi\xD6t Nam"}, {"Việt Nam", "Vi\xD6t Nam"}}));
}

TEST_F(Tsdata, AKilledRunLeavesTheColumnUnconverted) {
  const std::string db = (dir_ / "big.db").string();
  // Each row's update reads a table of 3,000 rows first: the conversion takes long enough to
  // be caught in the middle on a loaded machine.
  execSql(db,
          "CREATE TABLE t (c TEXT);"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
          "INSERT INTO t SELECT 'Ng\xCB' || 'n h\xB5ng ' || i || ' Vi\xD6t Nam \xAE\xE3 l\xB5 "
          "m\xE9t d\xE2ng v\xB8n b\xB6n d\xB5i' FROM n;"
          "CREATE TABLE pad (x TEXT);"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
          "INSERT INTO pad SELECT hex(randomblob(20)) FROM n;"
          "CREATE TRIGGER slow BEFORE UPDATE ON t BEGIN SELECT max(x) FROM pad; END;");
  const auto before = query(db, "SELECT count(*), sum(length(c)), max(c) FROM t");
  // A conversion is under way once it writes the journal (a killed one may leave a journal it
  // had not begun to fill; readers ignore that, and the next writer removes it).
  const std::string journal = db + "-journal";
  auto startConverting = [&] {
    const auto started = fs::file_time_type::clock::now();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::error_code ec;
    while (std::chrono::steady_clock::now() < give_up &&
           !(fs::exists(journal) && fs::last_write_time(journal, ec) > started &&
             fs::file_size(journal, ec) > 512))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  };
  ts::testing::Program p(TSDATA_PATH, {"-f", "tcvn3", "-t", "utf8", db, "t.c"}, dir_);
  startConverting();
  p.signal(SIGKILL);
  const ProgramResult r = p.wait();
  ASSERT_EQ(r.status, 128 + SIGKILL) << "the conversion ended before it was killed:\n" << r.out;
  ASSERT_TRUE(fs::exists(journal));
  // A reader rolls the journal back first.
  const ProgramResult detect = run({"--detect", db, "t"});
  EXPECT_EQ(detect.status, 0) << detect.err;
  EXPECT_NE(detect.out.find("t.c: 15 \"TCVN3 - ABC\""), std::string::npos) << detect.out;
  EXPECT_EQ(query(db, "SELECT count(*), sum(length(c)), max(c) FROM t"), before);
  EXPECT_EQ(query(db, "SELECT count(*) FROM t WHERE c LIKE '%Việt%'")[0][0], "0");

  // Ctrl-C: the column is rolled back and the run says so.
  ts::testing::Program q(TSDATA_PATH, {"-f", "tcvn3", "-t", "utf8", db, "t.c"}, dir_);
  startConverting();
  q.signal(SIGINT);
  const ProgramResult stopped = q.wait();
  ASSERT_EQ(stopped.status, 1) << stopped.out;
  EXPECT_NE(stopped.out.find("t.c: stopped; nothing in this column was changed"), std::string::npos)
      << stopped.out;
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(query(db, "SELECT count(*), sum(length(c)), max(c) FROM t"), before);
}

const char* const kExtensionScript =
    "CREATE TABLE t (c);\n"
    "INSERT INTO t VALUES ('Vi\xD6t Nam'), (NULL), (7), ('Tie\xE1ng Vie\xE4t co\xF9 da\xE1u');\n"
    "SELECT quote(ts_convert(c, 'tcvn3', 'utf8')) FROM t WHERE rowid < 4;\n"
    "SELECT ts_convert(c, 'auto', 41), ts_detect(c) FROM t WHERE rowid = 4;\n"
    "SELECT ts_convert('Vi\xD6t', 15, 'vni'), ts_detect('plain'), ts_detect(3);\n";
const char* const kExtensionOutput =
    "'Việt Nam'\nNULL\n7\n"
    "Tiếng Việt có dấu|VNI - WIN\n"
    "Vie\xE4t||\n";

TEST_F(Tsdata, TheEngineLoadsAsASqliteExtension) {
  // In this process (under the sanitizers too) ...
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_enable_load_extension(db, 1);
  char* error = nullptr;
  ASSERT_EQ(sqlite3_load_extension(db, TS_SQLITE_EXTENSION, nullptr, &error), SQLITE_OK) << error;
  std::string out;
  auto collect = [](void* o, int n, char** values, char**) {
    auto& text = *static_cast<std::string*>(o);
    for (int i = 0; i < n; ++i) text += std::string(i ? "|" : "") + (values[i] ? values[i] : "");
    text += "\n";
    return 0;
  };
  EXPECT_EQ(sqlite3_exec(db, kExtensionScript, collect, &out, &error), SQLITE_OK) << error;
  EXPECT_EQ(out, kExtensionOutput);
  EXPECT_NE(sqlite3_exec(db, "SELECT ts_convert('x', 'nope', 41)", nullptr, nullptr, &error),
            SQLITE_OK);
  EXPECT_STREQ(error, "ts_convert: unknown charset 'nope'");
  sqlite3_free(error);
  EXPECT_NE(sqlite3_exec(db, "SELECT ts_convert('x', 15, 6)", nullptr, nullptr, &error),
            SQLITE_OK);
  EXPECT_STREQ(error, "ts_convert: charset 6 \"Bked 56\" has no letter table");
  sqlite3_free(error);
  // 40 stores Unicode text as 39 does.
  std::string unicode;
  sqlite3_exec(
      db, "SELECT ts_convert(CAST(X'5669D674' AS TEXT), 15, 40)",
      [](void* to, int, char** values, char**) {
        *static_cast<std::string*>(to) = values[0];
        return 0;
      },
      &unicode, nullptr);
  EXPECT_EQ(unicode, "Việt");
  sqlite3_close(db);

  // ... and in the sqlite3 shell, which an instrumented module cannot go into.
#ifndef TS_SANITIZED
  if (system("command -v sqlite3 > /dev/null") != 0) GTEST_SKIP() << "no sqlite3 shell";
  writeFile(dir_ / "script.sql",
            ".load " + std::string(TS_SQLITE_EXTENSION) + "\n" + kExtensionScript);
  const ProgramResult r = ts::testing::runProgram(
      "/bin/sh", {"-c", "sqlite3 :memory: < \"$0\"", (dir_ / "script.sql").string()}, dir_);
  EXPECT_EQ(r.out, kExtensionOutput) << r.err;
#endif
}

}  // namespace
}  // namespace ts::db
