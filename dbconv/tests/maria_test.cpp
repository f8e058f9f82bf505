// The MariaDB back end against a MariaDB server of the tests' own.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "../src/maria_backend.hpp"
#include "db_test_util.hpp"
#include "ts/db/conversion.hpp"
#include "ts/db/wide.hpp"
#include "ts/testing/mariadb.hpp"
#include "ts/testing/process.hpp"

namespace ts::db {
namespace {

ts::testing::ScratchMariadb& server() {
  static ts::testing::ScratchMariadb s;
  return s;
}

using testing::convertBytes;
using testing::tcvn3;

// Bytes as the Windows-1252 characters a utf8mb4 column holds when legacy text went in
// through a latin1 connection.
std::string carried(const std::string& bytes) {
  std::string text;
  WideValues(0, 0).bytesToUtf8(bytes, text);
  return text;
}

using testing::hex;

class Maria : public ::testing::Test {
 protected:
  void SetUp() override {
    database_ = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    database_ = "t_" + std::to_string(getpid()) + "_" + database_.substr(0, 30);
    server().sql("", "CREATE DATABASE `" + database_ + "`");
  }
  void TearDown() override { server().sql("", "DROP DATABASE `" + database_ + "`"); }
  std::string sql(const std::string& s) { return server().sql(database_, s); }
  // A literal of any bytes.
  static std::string literal(const std::string& bytes) { return "X'" + hex(bytes) + "'"; }
  ts::testing::ProgramResult tsdata(std::vector<std::string> args) {
    args.insert(args.begin() + (args.size() >= 2 ? 4 : 0), server().source(database_));
    return ts::testing::runProgram(TSDATA_PATH, args, server().folder(), server().folder());
  }
  std::string database_;
};

// Each value shape of the web sites' databases ends as Unicode text in utf8mb4: TCVN3 bytes in
// latin1 (the column widened first, its type, default, comment and index kept), VNI carried
// in utf8mb4, UTF-8 bytes in latin1; good Unicode beside them is left; names with backticks,
// quotes and newlines are quoted; a table without transactions is refused.
TEST_F(Maria, EveryValueShapeEndsAsUnicodeAndNamesAreQuoted) {
  const std::string prose = "Tiếng Việt là ngôn ngữ chính thức của nước Việt Nam";
  sql("CREATE TABLE latin (id INT PRIMARY KEY, v VARCHAR(80) CHARACTER SET latin1 NOT NULL "
      "DEFAULT 'x' COMMENT 'tên hàng', KEY by_v (v)) ENGINE=InnoDB;"
      "INSERT INTO latin VALUES (1, " + literal(tcvn3(prose)) + "), (2, " +
      literal(tcvn3("Hà Nội")) + ");"
      "CREATE TABLE vni (id INT PRIMARY KEY, v TEXT CHARACTER SET utf8mb4) ENGINE=InnoDB;"
      "INSERT INTO vni VALUES (1, " + literal(carried(convertBytes(prose, kUtf8, kVniWin))) +
      "), (2, " + literal("Đà Nẵng đẹp lắm") + "), (3, NULL);"
      "CREATE TABLE twice (id INT PRIMARY KEY, v VARCHAR(80) CHARACTER SET latin1) ENGINE=InnoDB;"
      "INSERT INTO twice VALUES (1, " + literal(prose) + ");"
      "CREATE TABLE old (id INT PRIMARY KEY, v VARCHAR(80) CHARACTER SET latin1) ENGINE=MyISAM;"
      "INSERT INTO old VALUES (1, " + literal(tcvn3(prose)) + ");"
      "CREATE TABLE `a``b \"c\"\nd` (`k'ey` INT PRIMARY KEY, `v``w` VARCHAR(40) CHARACTER SET "
      "latin1) ENGINE=InnoDB;"
      "INSERT INTO `a``b \"c\"\nd` VALUES (1, " + literal(tcvn3("Huế")) + ")");
  auto r = tsdata({"-f", "tcvn3", "-t", "utf8", "latin.v"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(sql("SELECT v FROM latin ORDER BY id"), prose + "\nHà Nội\n");
  EXPECT_EQ(sql("SELECT COLUMN_TYPE, CHARACTER_SET_NAME, IS_NULLABLE, COLUMN_DEFAULT, "
                "COLUMN_COMMENT FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                "AND TABLE_NAME = 'latin' AND COLUMN_NAME = 'v'"),
            "varchar(80)\tutf8mb4\tNO\t'x'\ttên hàng\n");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                "DATABASE() AND TABLE_NAME = 'latin' AND INDEX_NAME = 'by_v'"),
            "1\n");
  r = tsdata({"-f", "vni", "-t", "utf8", "vni.v"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(sql("SELECT COALESCE(v, 'NULL') FROM vni ORDER BY id"),
            prose + "\nĐà Nẵng đẹp lắm\nNULL\n");
  r = tsdata({"-f", "utf8", "-t", "utf8", "twice.v"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(sql("SELECT v FROM twice"), prose + "\n") << r.out;
  // Run again: converted already, nothing changes.
  r = tsdata({"-f", "tcvn3", "-t", "utf8", "--force", "latin.v"});
  EXPECT_EQ(sql("SELECT v FROM latin ORDER BY id"), prose + "\nHà Nội\n");

  r = tsdata({"-f", "tcvn3", "-t", "utf8", "old.v"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("has no transactions"), std::string::npos) << r.out;
  EXPECT_EQ(sql("SELECT HEX(v) FROM old"), hex(tcvn3(prose)) + "\n");
  // With --backup it is dumped first (its rows' bytes, its generated column and trigger
  // kept), then converted; the dump restores it as it was.
  sql("ALTER TABLE old ADD COLUMN n INT AS (LENGTH(v)) VIRTUAL, ADD COLUMN b BLOB;"
      "UPDATE old SET b = X'00FF27';"
      "CREATE TRIGGER old_stamp BEFORE UPDATE ON old FOR EACH ROW SET NEW.b = OLD.b");
  r = tsdata({"-f", "tcvn3", "-t", "utf8", "--backup", "--collation", "utf8mb4_bin", "old.v"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(sql("SELECT v, COLLATION_NAME FROM old, information_schema.COLUMNS WHERE "
                "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'old' AND COLUMN_NAME = 'v'"),
            prose + "\tutf8mb4_bin\n");
  const std::size_t at = r.out.find("dumped first to ");
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string dumpPath = r.out.substr(at + 16, r.out.find(".sql", at) + 4 - at - 16);
  EXPECT_EQ(dumpPath.rfind(server().folder().string() + "/" + database_ + ".old.", 0), 0u)
      << dumpPath;
  ts::testing::ProgramResult restore = ts::testing::runProgram(
      "/bin/sh", {"-c", "mariadb --no-defaults --socket=" + server().socket() + " -uroot " +
                            database_ + " < '" + dumpPath + "'"},
      server().folder());
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(sql("SELECT HEX(v), n, HEX(b), ENGINE FROM old, information_schema.TABLES WHERE "
                "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'old'"),
            hex(tcvn3(prose)) + "\t" + std::to_string(tcvn3(prose).size()) + "\t00FF27\tMyISAM\n");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = "
                "DATABASE() AND TRIGGER_NAME = 'old_stamp'"),
            "1\n");
  r = tsdata({"-f", "tcvn3", "-t", "utf8", "--collation", "latin1_bin", "old.v"});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("no utf8mb4 collation named 'latin1_bin'"), std::string::npos) << r.err;

  r = tsdata({"--list"});  // a name's control characters escaped: one line a table
  EXPECT_NE(r.out.find("table a`b \"c\"\\nd (1 rows)"), std::string::npos) << r.out;
  r = tsdata({"-f", "tcvn3", "-t", "utf8", "--table", "a`b \"c\"\nd", "--column", "v`w"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(sql("SELECT `v``w` FROM `a``b \"c\"\nd`"), "Huế\n");
}

// A writer's updates during the run wait for it and stand after it; a stop rolls the column
// back; a wrong password is an error that shows no password.
TEST_F(Maria, ConcurrentWritersStopsAndPasswords) {
  std::string rows;
  for (int i = 1; i <= 3000; ++i)
    rows += std::string(rows.empty() ? "" : ", ") + "(" + std::to_string(i) + ", " +
            literal(tcvn3("Việt Nam")) + ")";
  sql("CREATE TABLE busy (id INT PRIMARY KEY, v VARCHAR(40) CHARACTER SET latin1) ENGINE=InnoDB;"
      "INSERT INTO busy VALUES " + rows);
  auto b = MariaBackend::connect(server().source(database_));
  ValueConverter converter(kTcvn3, kVniWin);
  testing::ConcurrentWriter writer(
      [&] {
        std::string updates;
        for (int i = 2901; i <= 3000; ++i)
          updates += "UPDATE busy SET v = 'w' WHERE id = " + std::to_string(i) + ";";
        sql(updates);
      },
      500);
  const ColumnReport r = b->convertColumn({"busy", "v"}, converter, writer);
  EXPECT_FALSE(r.failed) << r.error;
  EXPECT_FALSE(writer.finish());  // it waited for the run
  EXPECT_EQ(sql("SELECT COUNT(*) FROM busy WHERE v = 'w'"), "100\n");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM busy WHERE v = " +
                literal(convertBytes("Việt Nam", kUtf8, kVniWin))),
            "2900\n");

  struct Stop : RunObserver {
    bool stopRequested() override { return true; }
  } stop;
  ValueConverter back(kVniWin, kTcvn3);
  const ColumnReport stopped = b->convertColumn({"busy", "v"}, back, stop);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(sql("SELECT COUNT(*) FROM busy WHERE v = " +
                literal(convertBytes("Việt Nam", kUtf8, kVniWin))),
            "2900\n");

  sql("CREATE USER 'ann'@'localhost' IDENTIFIED BY 'Se;cr\\'e\\\\t@1';"
      "GRANT ALL ON `" + database_ + "`.* TO 'ann'@'localhost'");
  const std::string socket = "?socket=" + server().socket();
  auto wrong = ts::testing::runProgram(
      TSDATA_PATH, {"--list", "mysql://ann:nope@localhost/" + database_ + socket},
      server().folder());
  EXPECT_NE(wrong.status, 0);
  EXPECT_NE(wrong.err.find("Access denied"), std::string::npos) << wrong.err;
  EXPECT_EQ(wrong.err.find("nope"), std::string::npos) << wrong.err;
  auto right = ts::testing::runProgram(
      TSDATA_PATH, {"--list", "mariadb://ann:Se%3Bcr'e%5Ct%401@localhost/" + database_ + socket},
      server().folder());
  EXPECT_EQ(right.status, 0) << right.err;
  EXPECT_NE(right.out.find("table busy (3000 rows)"), std::string::npos) << right.out;
  sql("DROP USER 'ann'@'localhost'");
  EXPECT_EQ(mariaHidePassword("mysql://ann:Se%3Bcr@db:3306/shop?password=x&socket=/s"),
            "mysql://ann:***@db:3306/shop?password=***&socket=/s");
}

// Killed at three moments (widening the column, reading, writing), or its server gone, the
// column is each time wholly old or wholly new; the same command run again converts it.
TEST_F(Maria, KillsLeaveTheColumnWholeAndARerunCompletesIt) {
  sql("CREATE TABLE big (id INT PRIMARY KEY, v VARCHAR(60) CHARACTER SET latin1) ENGINE=InnoDB;"
      "INSERT INTO big SELECT seq, " + literal(tcvn3("Việt Nam, dòng ")) +
      " FROM seq_1_to_200000");
  const std::vector<std::string> args{TSDATA_PATH, "-f", "tcvn3", "-t", "utf8",
                                      server().source(database_), "big.v"};
  for (const int ms : {30, 400, 1200}) {
    ts::testing::Program run(TSDATA_PATH, {args.begin() + 1, args.end()}, server().folder());
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    run.signal(SIGKILL);
    run.wait();
    // The server notices the lost connection and rolls its transaction back.
    // Old: the bytes in latin1, or carried in utf8mb4 once widened; new: the Unicode text.
    const std::string old = hex(tcvn3("Việt Nam, dòng ")),
                      widened = hex(carried(tcvn3("Việt Nam, dòng ")));
    const std::string counts = sql("SELECT SUM(HEX(v) IN ('" + old + "', '" + widened +
                                   "')), SUM(HEX(v) = '" + hex("Việt Nam, dòng ") +
                                   "') FROM big");
    EXPECT_TRUE(counts == "200000\t0\n" || counts == "0\t200000\n") << ms << " ms: " << counts;
  }
  // The server gone from under the run (its connection killed there): the run fails, says
  // so, and the column is wholly old still.
  {
    ts::testing::Program run(TSDATA_PATH, {args.begin() + 1, args.end()}, server().folder());
    std::string id;
    for (int tries = 0; tries < 200 && id.empty(); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      id = sql("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" + database_ +
               "' AND ID <> CONNECTION_ID() AND COMMAND <> 'Sleep' LIMIT 1");
    }
    ASSERT_FALSE(id.empty());
    sql("KILL CONNECTION " + id.substr(0, id.find('\n')));
    const ts::testing::ProgramResult gone = run.wait();
    EXPECT_EQ(gone.status, 1) << gone.out << gone.err;
    EXPECT_NE((gone.out + gone.err).find("Source: MariaDB"), std::string::npos) << gone.out << gone.err;
    const std::string counts = sql("SELECT COUNT(*) FROM big WHERE v = 'Việt Nam, dòng '");
    EXPECT_TRUE(counts == "0\n" || counts == "200000\n") << counts;
  }
  const auto done = ts::testing::runProgram(TSDATA_PATH, {args.begin() + 1, args.end()},
                                            server().folder());
  EXPECT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_EQ(sql("SELECT COUNT(*) FROM big WHERE v = 'Việt Nam, dòng '"), "200000\n");
}

}  // namespace
}  // namespace ts::db
