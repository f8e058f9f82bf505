// The database converter's window on the offscreen platform (and under a real X server for the
// screenshots): its controls, a database opened, marks, runs, data and deletion.
#include <gtest/gtest.h>
#include <shapefil.h>
#include <QApplication>
#include <QMap>
#include <QLabel>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>

#include "db_test_util.hpp"
#include "db_window.hpp"
#include "odbc_dialog.hpp"
#include "server_dialog.hpp"
#include "ts/testing/mariadb.hpp"
#include "ts/testing/postgres.hpp"
#include "ts/ui/gradient_progress.hpp"
#include "ts/ui/message_box.hpp"
#include "ts/ui/sort_list.hpp"
#include "ts/ui/ui_font.hpp"
#include "ts/unicode.hpp"

namespace ts::db::window {
namespace {

namespace fs = std::filesystem;
using testing::execSql;
using testing::query;
using Rows = std::vector<std::vector<std::string>>;

// A window whose boxes are recorded and whose questions get the answers given.
struct Window {
  DbMainWindow w;
  QStringList said;
  std::vector<bool> answers;
  int asked = 0;
  Window() {
    DbMainWindow::Talk t;
    t.notice = [this](const QString& s) { said << s; };
    t.box = [this](const QString& s, const QString& c) { said << c + ": " + s; };
    t.ask = [this](const QString& s, const QString&) {
      said << "? " + s;
      return asked < static_cast<int>(answers.size()) ? answers[static_cast<std::size_t>(asked++)]
                                                      : false;
    };
    t.about = [this] { said << "about"; };
    t.retry = [this](const QString& s) {
      said << "retry? " + s;
      return asked < static_cast<int>(answers.size()) ? answers[static_cast<std::size_t>(asked++)]
                                                      : false;
    };
    w.setTalk(t);
    w.show();
    QApplication::processEvents();
  }
  template <class T>
  T* child(int id) const {
    return w.findChild<T*>(DbMainWindow::controlName(id));
  }
  QTreeWidgetItem* item(const std::string& table, const std::string& column = "") {
    const SchemaTree& s = w.schema();
    for (std::size_t i = 0; i < s.size(); ++i) {
      const SchemaItem& it = s.item(static_cast<int>(i));
      if (column.empty() ? it.kind == ItemKind::kTable && it.text == table
                         : it.kind == ItemKind::kColumn && it.text == column &&
                               s.item(s.tableOf(static_cast<int>(i))).text == table)
        return w.treeItem(static_cast<int>(i));
    }
    return nullptr;
  }
  void click(QTreeWidgetItem* item) {
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
  QString cell(int row, int column) const {
    return w.list()->model()->index(row, column).data().toString();
  }
};

class DbWindow : public ts::testing::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // Settings of this test's own: tests that run side by side never read each other's.
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  }
  std::string example() {
    const fs::path copy = dir_ / "legacy.db";
    fs::copy_file(fs::path(EXAMPLES_DIR) / "db" / "legacy.db", copy);
    return copy.string();
  }
  // A fresh copy of the example behind the data source "tessaro example" of the tests'
  // odbc.ini (ODBCINI names it; the driver manager reads it once, so it never changes).
  std::string odbcExample() {
    const fs::path ini = std::getenv("ODBCINI");
    const fs::path db = ini.parent_path() / "odbc-legacy.db";
    ts::testing::writeFile(ini,
                           "[tessaro example]\nDriver=SQLite3\nDatabase=" + db.string() + "\n");
    fs::remove(db);
    fs::copy_file(fs::path(EXAMPLES_DIR) / "db" / "legacy.db", db);
    return db.string();
  }
};

TEST_F(DbWindow, ControlsAndPanelsAreAsDescribed) {
  Window win;
  QTreeWidget* nav = win.w.navigation();
  QStringList texts;
  std::vector<int> panels;
  QTreeWidgetItemIterator it(nav);
  for (; *it; ++it) {
    texts << (*it)->text(0);
    nav->setCurrentItem(*it);
    panels.push_back(win.w.shownPanel());
  }
  EXPECT_EQ(texts,
            (QStringList{"Mở hoặc kết nối với database", "Kết nối thông qua ADO",
                         "Kết nối thông qua DAO", "Kết nối thông qua ODBC", "Chuyển mã tiếng Việt ",
                         "Hỏi đáp -Query- trong Database ", "Thống kê, làm báo cáo nhanh",
                         "Thống kê dữ liệu", "Tổng hợp dữ liệu tra chéo", "Lập báo cáo", "Hệ thống",
                         "Đặt các lựa chọn - Options", "Sửa lỗi trong Database"}));
  EXPECT_EQ(panels,
            (std::vector<int>{100, 161, 144, 160, 140, 100, 100, 100, 100, 100, 100, 100, 100}));
  // 0 starts a group, 2 ends it: items 5 and 6 stand at the top level.
  EXPECT_EQ(nav->topLevelItemCount(), 5);
  EXPECT_EQ(nav->topLevelItem(0)->childCount(), 3);
  EXPECT_EQ(nav->topLevelItem(3)->childCount(), 3);
  EXPECT_EQ(nav->topLevelItem(4)->childCount(), 2);
  auto* source = win.child<QComboBox>(DbMainWindow::kSource);
  auto* destination = win.child<QComboBox>(DbMainWindow::kDestination);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->count(), 44);
  EXPECT_EQ(source->currentText(), " 15   -   TCVN3 - ABC");
  EXPECT_EQ(destination->currentText(), " 39   -   VN Unicode 1");
  EXPECT_EQ(win.child<QComboBox>(DbMainWindow::kDatabaseType)->itemText(1), " 02  -  dBASE III");
  EXPECT_EQ(win.w.windowTitle(), win.w.keptCaption());
  EXPECT_TRUE(win.w.windowTitle().startsWith(" Tessaro Data Tools - Version 1.3"));
  auto* bar = win.child<ui::GradientProgress>(DbMainWindow::kProgress);
  EXPECT_EQ(bar->lower(), 1);
  EXPECT_EQ(bar->upper(), 100);
  // Without a database the commands say so.
  win.w.convertMarked();
  win.w.guessMarked();
  EXPECT_EQ(win.said, (QStringList{"Database chưa được mở.\nHãy vào mục mở Database!",
                                   "Database chưa được mở.\nHãy vào mục mở Database!"}));
}

TEST_F(DbWindow, OpensMarksConvertsAndShowsData) {
  Window win;
  const std::string db = example();
  ASSERT_TRUE(win.w.openDatabase(QString::fromStdString(db))) << win.said.join("\n").toStdString();
  QTreeWidget* tree = win.w.daoTree();
  QTreeWidgetItem* root = tree->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "legacy.db");
  EXPECT_EQ(root->child(0)->text(0), "Tables");
  EXPECT_EQ(root->child(1)->text(0), "Relations");
  EXPECT_EQ(root->child(2)->text(0), "QueryDefs");
  EXPECT_EQ(root->child(2)->child(0)->text(0), "danh bạ");
  // A table's properties.
  tree->setCurrentItem(win.item("khách hàng"));
  EXPECT_EQ(win.cell(0, 1), "khách hàng");
  EXPECT_EQ(win.cell(8, 0), "Record Count");
  EXPECT_EQ(win.cell(8, 1), "5");

  // The first table's box marks its own text columns, not the next table's; a column's own
  // box, its own.
  win.click(win.item("khách hàng"));
  EXPECT_EQ(win.item("khách hàng", "họ tên")->checkState(0), Qt::Checked);
  EXPECT_TRUE(win.item("khách hàng", "họ tên")->font(0).bold());
  EXPECT_EQ(win.item("sản phẩm [vni]", "tên \"hàng\"")->checkState(0), Qt::Unchecked);
  EXPECT_EQ(win.item("sản phẩm [vni]")->checkState(0), Qt::Unchecked);
  EXPECT_EQ(win.item("khách hàng", "id")->checkState(0), Qt::Unchecked);
  // The second table's own box is still clear: one click marks its columns, the next clears.
  win.click(win.item("sản phẩm [vni]"));
  win.click(win.item("sản phẩm [vni]"));
  EXPECT_EQ(win.item("sản phẩm [vni]", "tên \"hàng\"")->checkState(0), Qt::Unchecked);
  win.click(win.item("khách hàng", "điện thoại"));
  EXPECT_EQ(win.item("khách hàng", "điện thoại")->checkState(0), Qt::Unchecked);

  // Convert the marked columns TCVN3 -> UTF-8 (41).
  win.child<QComboBox>(DbMainWindow::kDestination)->setCurrentIndex(40);
  win.w.convertMarked();
  // One box at the end: each column as tsdata prints it, then the time.
  ASSERT_EQ(win.said.size(), 1) << win.said.join("\n").toStdString();
  EXPECT_EQ(win.said[0],
            "khách hàng.họ tên: 5 converted, 0 unchanged, 0 NULL, 0 skipped (not text)\n"
            "khách hàng.địa chỉ; ghi chú: 4 converted, 0 unchanged, 1 NULL, 0 skipped (not "
            "text)\n\nTime taken: 00:00:00.");
  EXPECT_EQ(win.w.windowTitle(), win.w.keptCaption());
  EXPECT_EQ(win.child<ui::GradientProgress>(DbMainWindow::kProgress)->position(), 100);
  EXPECT_EQ(query(db, "SELECT \"họ tên\", \"địa chỉ; ghi chú\" FROM \"khách hàng\" WHERE id = 1"),
            (Rows{{"Nguyễn Văn Đức", "12 phố Hàng Bạc, Hà Nội"}}));
  win.w.showTableData("khách hàng");
  EXPECT_EQ(win.cell(0, 1), "Nguyễn Văn Đức");

  // A second run is asked about first, column by column; "No" leaves that column and the
  // run goes on with the others (here: none); the end says which were left so.
  win.said.clear();
  win.w.convertMarked();
  ASSERT_EQ(win.said.size(), 3) << win.said.join("\n").toStdString();
  EXPECT_EQ(win.said[2],
            "Các cột để nguyên theo trả lời Không: khách hàng.họ tên, khách hàng.địa chỉ; ghi chú");
  EXPECT_TRUE(win.said[0].startsWith(
      "? Cột khách hàng.họ tên không có vẻ là mã TCVN3 - ABC: có vẻ là mã Ucode1 UTF-8"))
      << win.said[0].toStdString();
  EXPECT_TRUE(win.said[1].startsWith("? Cột khách hàng.địa chỉ; ghi chú không có vẻ là mã"));
  EXPECT_EQ(query(db, "SELECT \"họ tên\" FROM \"khách hàng\" WHERE id = 1"),
            (Rows{{"Nguyễn Văn Đức"}}));
}

// The window's own boxes, each answered with Enter: a question whose Yes changes data
// answers No.
TEST_F(DbWindow, EnterOnAQuestionChangesNoData) {
  DbMainWindow w;
  w.show();
  const std::string db = example();
  ASSERT_TRUE(w.openDatabase(QString::fromStdString(db)));
  QStringList seen;
  QTimer enter;
  QObject::connect(&enter, &QTimer::timeout, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      seen << box->metaObject()->className();
      QTest::keyClick(box, Qt::Key_Return);
    }
  });
  enter.start(50);
  // VNI text taken for TCVN3 (the source the window starts with): "convert anyway?" with
  // Enter leaves it.
  const std::string vni = "SELECT \"tên \"\"hàng\"\"\" FROM \"sản phẩm [vni]\"";
  const Rows before = query(db, vni);
  auto* table = w.treeItem(w.schema().find(w.schema().item(w.schema().root()).children[0],
                                           ItemKind::kTable, "sản phẩm [vni]"));
  ASSERT_NE(table, nullptr);
  table->setCheckState(0, Qt::Checked);
  w.findChild<QComboBox*>(DbMainWindow::controlName(DbMainWindow::kDestination))->setCurrentIndex(40);
  w.convertMarked();
  EXPECT_EQ(query(db, vni), before);
  // Changing the case ("are these changes right?") likewise.
  w.changeMarked(ValueConverter::Operation::kUpper);
  EXPECT_EQ(query(db, vni), before);
  EXPECT_GE(seen.size(), 2);  // the two questions (and the reports after them)
}

// Each mnemonic (Alt+letter) of a window or dialog is its own among what shows at once: the
// buttons of the main window and the controls of the PostgreSQL dialog.
QStringList repeatedMnemonics(const QWidget& w) {
  QMap<QChar, QStringList> by;
  auto take = [&](const QString& text) {
    const int amp = text.indexOf('&');
    if (amp >= 0 && amp + 1 < text.size() && text[amp + 1] != '&')
      by[text[amp + 1].toLower()] << text;
  };
  // What shows at once: the panels on top of each other are shown one at a time.
  for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
    if (b->isVisibleTo(&w)) take(b->text());
  for (const QLabel* l : w.findChildren<QLabel*>())
    if (l->buddy() != nullptr && l->isVisibleTo(&w)) take(l->text());
  QStringList repeated;
  for (auto it = by.begin(); it != by.end(); ++it)
    if (it.value().size() > 1) repeated << it.value().join(" / ");
  return repeated;
}

TEST_F(DbWindow, EveryMnemonicIsItsOwn) {
  Window win;
  EXPECT_EQ(repeatedMnemonics(win.w), QStringList());
  for (const int panel : {DbMainWindow::kVersionPanel, DbMainWindow::kConversionPanel,
                          DbMainWindow::kOpenPanel, DbMainWindow::kOdbcPanel,
                          DbMainWindow::kAdoPanel}) {
    const auto* p = win.w.findChild<QWidget*>(DbMainWindow::controlName(panel));
    ASSERT_NE(p, nullptr) << panel;
    EXPECT_EQ(repeatedMnemonics(*p), QStringList()) << panel;
  }
  ServerDialog dialog({});
  EXPECT_EQ(repeatedMnemonics(dialog), QStringList());
}

TEST_F(DbWindow, TheOpenPanelAndTheDataViewAsAUserNeedsThem) {
  Window win;
  // From the build tree the example of the sources is offered.
  EXPECT_TRUE(QFileInfo::exists(samplePath())) << samplePath().toStdString();
  // Types Linux has no reader for are shown, disabled, with the reason.
  auto* types = win.child<QComboBox>(DbMainWindow::kDatabaseType);
  auto* model = qobject_cast<QStandardItemModel*>(types->model());
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->item(0)->isEnabled());
  EXPECT_TRUE(model->item(1)->isEnabled());   // dBASE III
  EXPECT_FALSE(model->item(4)->isEnabled());  // Paradox
  EXPECT_TRUE(model->item(4)->toolTip().contains("cannot be opened on Linux"));
  // Enter in the path opens it.
  const std::string db = example();
  auto* path = win.child<QLineEdit>(DbMainWindow::kPath);
  path->setText(QString::fromStdString(db));
  QTest::keyClick(path, Qt::Key_Return);
  ASSERT_EQ(win.w.mode(), BackendMode::kDao);
  // The data view reads the values as the source charset, and after a run as the destination;
  // its columns hold their values whole.
  win.w.showTableData("khách hàng");
  EXPECT_EQ(win.cell(0, 1), "Nguyễn Văn Đức");
  const QFontMetrics fm(win.w.daoList()->font());
  EXPECT_GE(win.w.daoList()->columnWidth(1), fm.horizontalAdvance("Nguyễn Văn Đức"));
  win.click(win.item("khách hàng", "họ tên"));
  win.child<QComboBox>(DbMainWindow::kDestination)->setCurrentIndex(28);  // VNI
  win.w.convertMarked();
  win.said.clear();
  win.w.showTableData("khách hàng");
  EXPECT_EQ(win.cell(0, 1), "Nguyễn Văn Đức");
  EXPECT_EQ(query(db, "SELECT \"họ tên\" FROM \"khách hàng\" WHERE id = 1")[0][0],
            testing::convertBytes("Nguyễn Văn Đức", kUtf8, kVniWin));
}

TEST_F(DbWindow, ResizingGivesTheSpaceToTheTreesListsAndDataView) {
  Window win;
  const QSize design = win.w.size();
  EXPECT_EQ(win.w.minimumSize(), design);
  const QRect tree = win.w.daoTree()->geometry(), list = win.w.daoList()->geometry();
  auto* exit = win.child<QPushButton>(DbMainWindow::kExit);
  auto* navigation = win.child<QTreeWidget>(DbMainWindow::kNavigation);
  const QRect button = exit->geometry(), steps = navigation->geometry();
  win.w.resize(design + QSize(500, 400));
  QApplication::processEvents();
  // Three quarters of the height to the trees and lists, the rest to the navigation tree.
  EXPECT_EQ(win.w.daoTree()->height(), tree.height() + 300);
  EXPECT_EQ(win.w.daoList()->geometry(), list.adjusted(150, 0, 500, 300));
  EXPECT_EQ(navigation->geometry(), steps.adjusted(0, 300, 150, 400));
  EXPECT_EQ(exit->geometry(), button.translated(500, 400));
  EXPECT_LE(win.w.daoList()->geometry().bottom(), win.w.panel(DbMainWindow::kConversionPanel)->y());
  win.w.resize(design);
  QApplication::processEvents();
  EXPECT_EQ(win.w.daoTree()->geometry(), tree);
}

TEST_F(DbWindow, DataDeletionAndTheOtherButtons) {
  Window win;
  const std::string db = (dir_ / "t.db").string();
  execSql(db,
          "CREATE TABLE big (n INTEGER, s TEXT);"
          "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000) "
          "INSERT INTO big SELECT i, 'x' FROM c;"
          "CREATE TABLE small (n INTEGER); INSERT INTO small SELECT n FROM big WHERE n < 100;"
          "CREATE TABLE words (w TEXT); INSERT INTO words VALUES ('Vi\xD6t Nam \xAE\xABng'), "
          "('H\xB5 N\xE9i');");
  ASSERT_TRUE(win.w.openDatabase(QString::fromStdString(db)));
  win.w.showTableData("big");
  EXPECT_EQ(win.w.daoList()->model()->rowCount(), 100);
  // In the window's language (its own, Vietnamese, here), the counts in the locale's form.
  EXPECT_EQ(win.said, QStringList{QString::fromUtf8("TSdata: Đã nạp 100 trong tổng số %1 bản ghi")
                                      .arg(QLocale().toString(1000))});
  win.said.clear();
  win.w.showTableData("small");
  EXPECT_EQ(win.w.daoList()->model()->rowCount(), 99);
  EXPECT_TRUE(win.said.isEmpty());

  // The Delete key asks, naming the item; "No" keeps the table, "Yes" drops it.  The other
  // marks and the open branches stay.
  win.click(win.item("big", "s"));
  win.item("big")->setExpanded(true);
  win.answers = {false, true};
  win.w.daoTree()->setCurrentItem(win.item("small"));
  QTest::keyClick(win.w.daoTree(), Qt::Key_Delete);
  EXPECT_NE(win.item("small"), nullptr);
  QTest::keyClick(win.w.daoTree(), Qt::Key_Delete);
  EXPECT_EQ(win.item("small"), nullptr);
  EXPECT_EQ(query(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'small'")[0][0], "0");
  EXPECT_EQ(win.said.count(QString::fromUtf8("? Bạn có chắc muốn xoá mục này?\n\nbảng \"small\"")), 2);
  EXPECT_EQ(win.item("big", "s")->checkState(0), Qt::Checked);
  EXPECT_TRUE(win.item("big")->isExpanded());
  win.click(win.item("big", "s"));

  // Guess, then upper case and the marks taken off, each asked first.
  win.said.clear();
  win.click(win.item("words", "w"));
  win.answers = {true, true, true};
  win.asked = 0;
  win.child<QComboBox>(DbMainWindow::kSource)->setCurrentIndex(0);
  win.w.guessMarked();
  EXPECT_EQ(win.child<QComboBox>(DbMainWindow::kSource)->currentIndex(), 14)
      << win.said.join("\n").toStdString();
  win.w.changeMarked(ValueConverter::Operation::kUpper);
  // TCVN3 writes no capital with a tone mark: those letters keep their small form.
  auto read = [&] {
    std::vector<std::string> r;
    for (const auto& row : query(db, "SELECT w FROM words")) r.push_back(tcvn3ToUtf8(row[0]));
    return r;
  };
  EXPECT_EQ(read(), (std::vector<std::string>{"VIệT NAM ĐÔNG", "Hà NộI"}));
  win.w.changeMarked(ValueConverter::Operation::kStripMarks);
  EXPECT_EQ(read(), (std::vector<std::string>{"VIeT NAM DONG", "Ha NoI"}));
}

TEST_F(DbWindow, OpensDbaseTablesByTheirTypes) {
  const std::string dbf = (dir_ / "people.dbf").string();
  execSql((dir_ / "x.db").string(), "CREATE TABLE x (v TEXT)");
  DBFHandle h = DBFCreate(dbf.c_str());
  DBFAddField(h, "NAME", FTString, 20, 0);
  DBFWriteStringAttribute(h, 0, 0, "Vi\xD6t Nam");
  DBFClose(h);
  Window win;
  auto* type = win.child<QComboBox>(DbMainWindow::kDatabaseType);
  type->setCurrentIndex(8);  // FoxPro 2.5
  EXPECT_FALSE(win.w.openDatabase(QString::fromStdString((dir_ / "x.db").string())));
  ASSERT_TRUE(win.w.openDatabase(QString::fromStdString(dbf))) << win.said.join("\n").toStdString();
  EXPECT_EQ(win.w.daoTree()->topLevelItem(0)->text(0), "people.dbf");
  win.click(win.item("people"));
  EXPECT_EQ(win.item("people", "NAME")->checkState(0), Qt::Checked);
  win.said.clear();
  win.child<QComboBox>(DbMainWindow::kDestination)->setCurrentIndex(40);
  win.w.convertMarked();
  win.w.showTableData("people");
  EXPECT_EQ(win.cell(0, 0), "Việt Nam");
}

TEST_F(DbWindow, OdbcPanelConnectsMarksConvertsAndShowsData) {
  const std::string db = odbcExample();
  Window win;
  QWidget* panel = win.w.panel(DbMainWindow::kOdbcPanel);
  auto edit = [&](int id) { return panel->findChild<QLineEdit*>(DbMainWindow::controlName(id)); };
  ASSERT_NE(edit(DbMainWindow::kDsn), nullptr);
  EXPECT_EQ(edit(DbMainWindow::kPassword)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(panel->findChild<QCheckBox*>(DbMainWindow::controlName(DbMainWindow::kCursorLibrary))->text(),
            QString::fromUtf8("Dùng thư viện con trỏ"));
  EXPECT_EQ(panel->findChild<QPushButton*>(DbMainWindow::controlName(DbMainWindow::kOdbcSources))->text(),
            "ODBC Data Sources");

  // A data source that does not exist: the driver manager's words in a box; nothing changes.
  edit(DbMainWindow::kDsn)->setText("no such source");
  EXPECT_FALSE(win.w.connectOdbcPanel());
  ASSERT_EQ(win.said.size(), 1);
  EXPECT_TRUE(win.said[0].contains("[unixODBC][Driver Manager]")) << win.said[0].toStdString();
  EXPECT_EQ(win.w.mode(), BackendMode::kNone);

  win.said.clear();
  edit(DbMainWindow::kDsn)->setText("tessaro example");
  ASSERT_TRUE(win.w.connectOdbcPanel()) << win.said.join("\n").toStdString();
  EXPECT_EQ(win.w.mode(), BackendMode::kOdbc);
  EXPECT_TRUE(win.w.odbcTree()->isVisible());
  EXPECT_FALSE(win.w.daoTree()->isVisible());
  QTreeWidgetItem* root = win.w.odbcTree()->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "Data Source");
  EXPECT_EQ(root->child(0)->text(0), "Tables");
  EXPECT_EQ(root->child(1)->text(0), "Views");
  EXPECT_EQ(root->child(1)->child(0)->text(0), "danh bạ");

  // A table's box marks its own text columns only, and the table takes the mark.
  win.click(win.item("khách hàng"));
  EXPECT_EQ(win.item("khách hàng")->checkState(0), Qt::Checked);
  EXPECT_EQ(win.item("khách hàng", "họ tên")->checkState(0), Qt::Checked);
  EXPECT_TRUE(win.item("khách hàng", "họ tên")->font(0).bold());
  EXPECT_EQ(win.item("khách hàng", "id")->checkState(0), Qt::Unchecked);
  EXPECT_EQ(win.item("sản phẩm [vni]", "tên \"hàng\"")->checkState(0), Qt::Unchecked);
  // A column's properties, and the columns of a table.
  win.w.odbcTree()->setCurrentItem(win.item("khách hàng", "họ tên"));
  EXPECT_EQ(win.cell(0, 0), "Name");
  EXPECT_EQ(win.cell(0, 1), "họ tên");
  win.w.odbcTree()->setCurrentItem(win.item("khách hàng"));
  EXPECT_EQ(win.w.odbcList()->model()->headerData(6, Qt::Horizontal).toString(), "Nullable");

  win.child<QComboBox>(DbMainWindow::kDestination)->setCurrentIndex(40);
  win.w.convertMarked();
  ASSERT_EQ(win.said.size(), 1) << win.said.join("\n").toStdString();
  EXPECT_TRUE(win.said[0].startsWith("khách hàng.họ tên: ")) << win.said[0].toStdString();
  EXPECT_TRUE(win.said[0].contains("\n\nTime taken: "));
  EXPECT_EQ(query(db, "SELECT \"họ tên\" FROM \"khách hàng\" WHERE id = 1"),
            (Rows{{"Nguyễn Văn Đức"}}));
  win.child<QPushButton>(DbMainWindow::kShowData)->click();
  EXPECT_EQ(win.w.odbcList()->model()->headerData(1, Qt::Horizontal).toString(), "họ tên");
  EXPECT_EQ(win.cell(0, 1), "Nguyễn Văn Đức");

  // The data-source dialog: the source chosen there, the panel's user and password carried.
  edit(DbMainWindow::kPassword)->setText("p;w");
  QString built;
  EXPECT_TRUE(win.w.chooseOdbcSource([&](OdbcSourceDialog& d) {
    EXPECT_TRUE(d.chooseSource("tessaro example"));
    EXPECT_EQ(d.field("PWD")->echoMode(), QLineEdit::Password);
    built = d.connectionString();
    return true;
  }));
  EXPECT_EQ(built, "DSN=tessaro example;PWD={p;w}");
  EXPECT_EQ(win.item("khách hàng", "họ tên")->checkState(0), Qt::Unchecked);  // a new tree
  // Cancelled, it changes nothing.
  EXPECT_FALSE(win.w.chooseOdbcSource([](OdbcSourceDialog&) { return false; }));
}

ts::testing::ScratchPostgres& cluster() {
  static ts::testing::ScratchPostgres server;
  return server;
}

// A database of the scratch server with the customers of the example, in TCVN3.
std::string pgExample(const std::string& name) {
  cluster().createDatabase(name, "SQL_ASCII");
  cluster().psql(name,
                 "CREATE TABLE \"khách hàng\" (id integer PRIMARY KEY, \"họ tên\" "
                 "varchar(60), n integer); CREATE VIEW names AS SELECT \"họ tên\" FROM "
                 "\"khách hàng\"; INSERT INTO \"khách hàng\" VALUES (1, 'Nguy\xD4n V\xA8n \xA7\xF8"
                 "c', 7)");
  return name;
}

TEST_F(DbWindow, AdoPanelConnectsToPostgresqlWithRetryAndConverts) {
  const std::string db = pgExample("window_ado_" + std::to_string(getpid()));
  Window win;
  QWidget* panel = win.w.panel(DbMainWindow::kAdoPanel);
  EXPECT_EQ(panel->findChild<QPushButton*>(DbMainWindow::controlName(DbMainWindow::kAdoDialog))->text(),
            "ADO Dialog");
  EXPECT_EQ(panel->findChild<QPushButton*>(DbMainWindow::controlName(DbMainWindow::kOdbcConnect))->text(),
            "&OK");
  // Cancelled, the dialog changes nothing.
  EXPECT_FALSE(win.w.connectServerDialog(ServerDialog::Server::kPostgres,
                                         [](ServerDialog&) { return false; }));
  EXPECT_EQ(win.w.mode(), BackendMode::kNone);
  EXPECT_TRUE(win.said.isEmpty());

  // A wrong port fails; Retry opens the dialog again on the settings that failed.
  win.answers = {true};
  int opened = 0;
  QString portSeen;
  ASSERT_TRUE(win.w.connectServerDialog(ServerDialog::Server::kPostgres, [&](ServerDialog& d) {
    if (opened++ == 0) {
      d.field("host")->setText("127.0.0.1");
      d.field("port")->setText("1");
      d.field("dbname")->setText(QString::fromStdString(db));
      d.field("user")->setText("postgres");
      return true;
    }
    portSeen = d.field("port")->text();
    d.field("port")->setText(QString::number(cluster().port()));
    EXPECT_TRUE(d.test());
    return true;
  })) << win.said.join("\n").toStdString();
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(portSeen, "1");
  ASSERT_EQ(win.said.size(), 1);
  EXPECT_TRUE(win.said[0].startsWith("retry? ")) << win.said[0].toStdString();
  EXPECT_TRUE(win.said[0].contains("State: 08001, Native: 0, Source: libpq"));

  EXPECT_EQ(win.w.mode(), BackendMode::kAdo);
  EXPECT_TRUE(win.w.adoTree()->isVisible());
  QTreeWidgetItem* root = win.w.adoTree()->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "ADO Data Source");
  EXPECT_EQ(root->child(1)->child(0)->text(0), "names");
  win.click(win.item("khách hàng"));
  EXPECT_EQ(win.item("khách hàng", "họ tên")->checkState(0), Qt::Checked);
  EXPECT_EQ(win.item("khách hàng", "n")->checkState(0), Qt::Unchecked);
  win.w.adoTree()->setCurrentItem(win.item("khách hàng", "họ tên"));
  EXPECT_EQ(win.cell(1, 1), "DBTYPE_STR");
  win.said.clear();
  win.child<QComboBox>(DbMainWindow::kDestination)->setCurrentIndex(40);
  win.w.convertMarked();
  ASSERT_EQ(win.said.size(), 1) << win.said.join("\n").toStdString();
  EXPECT_TRUE(win.said[0].startsWith("khách hàng.họ tên: ")) << win.said[0].toStdString();
  EXPECT_TRUE(win.said[0].contains("\n\nTime taken: "));
  EXPECT_EQ(cluster().psql(db, "SELECT \"họ tên\" FROM \"khách hàng\""), "Nguyễn Văn Đức\n");
  win.w.adoTree()->setCurrentItem(win.item("khách hàng"));
  win.child<QPushButton>(DbMainWindow::kShowData)->click();
  EXPECT_EQ(win.cell(0, 1), "Nguyễn Văn Đức");
}

// A MariaDB server through its own dialog beside PostgreSQL's: the fields make the source
// (the password percent-encoded), the tree shows the database, a marked column converts.
TEST_F(DbWindow, MariaDbThroughItsDialogConverts) {
  static ts::testing::ScratchMariadb server;
  const std::string db = "window_" + std::to_string(getpid());
  server.sql("", "CREATE DATABASE " + db + " CHARACTER SET latin1");
  server.sql(db, "CREATE TABLE names (id INT PRIMARY KEY, v VARCHAR(40)) ENGINE=InnoDB;"
                 "INSERT INTO names VALUES (1, X'" + testing::hex(testing::tcvn3("Việt Nam")) + "')");
  Window win;
  auto* maria = win.child<QPushButton>(DbMainWindow::kMariaDialog);
  ASSERT_NE(maria, nullptr);
  ServerDialog shown({}, &win.w, ServerDialog::Server::kMariaDb);
  shown.field("user")->setText("ann");
  shown.field("password")->setText("p@ss;w/rd");
  shown.field("dbname")->setText("shop");
  EXPECT_EQ(shown.source(), "mysql://ann:p%40ss%3Bw%2Frd@localhost/shop");
  ASSERT_TRUE(win.w.connectServerDialog(ServerDialog::Server::kMariaDb, [&](ServerDialog& d) {
    d.field("host")->setText("127.0.0.1");
    d.field("port")->setText(QString::number(server.port()));
    d.field("dbname")->setText(QString::fromStdString(db));
    d.field("user")->setText("root");
    EXPECT_TRUE(d.test());
    return true;
  })) << win.said.join("\n").toStdString();
  ASSERT_NE(win.item("names"), nullptr);
  win.click(win.item("names", "v"));
  win.child<QComboBox>(DbMainWindow::kDestination)->setCurrentIndex(40);
  win.w.convertMarked();
  ASSERT_EQ(win.said.size(), 1) << win.said.join("\n").toStdString();
  EXPECT_TRUE(win.said[0].startsWith("names.v: 1 converted")) << win.said[0].toStdString();
  EXPECT_EQ(server.sql(db, "SELECT v FROM names"), "Việt Nam\n");
  server.sql("", "DROP DATABASE " + db);
}

// Saves PNGs of the window when TSDATA_SHOTS names a folder (under a real X server).
TEST_F(DbWindow, Screenshots) {
  const char* folder = std::getenv("TSDATA_SHOTS");
  if (folder == nullptr) GTEST_SKIP() << "TSDATA_SHOTS names no folder";
  fs::create_directories(folder);
  // In Vietnamese throughout: the window's texts and the names the database core gives
  // (properties, folders) alike.
  ASSERT_TRUE(ui::installTranslation(QLocale(QLocale::Vietnamese)));
  Window win;
  // At double scale the text is drawn in a scalable face, not the bitmap one at its own size.
  EXPECT_EQ(win.w.font().family(), qApp->devicePixelRatio() > 1.25 ? QString("DejaVu Sans")
                                                                    : QString(ui::kUiFontFamily));
  ASSERT_TRUE(win.w.openDatabase(QString::fromStdString(example())));
  win.w.daoTree()->expandAll();
  win.click(win.item("khách hàng"));
  win.w.navigation()->setCurrentItem(win.w.navigation()->topLevelItem(1));  // the conversion panel
  win.w.daoTree()->setCurrentItem(win.item("khách hàng", "họ tên"));
  QTest::qWait(200);
  auto save = [&](QWidget* w, const char* name) {
    QApplication::processEvents();
    const QString path = QString("%1/%2.png").arg(folder, name);
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
  };
  save(&win.w, "window-database-open");
  win.w.resize(1400, 900);
  QTest::qWait(100);
  save(&win.w, "window-database-open-1400x900");
  win.w.resize(win.w.minimumSize());
  // The same in English.
  ASSERT_TRUE(ui::installTranslation(QLocale(QLocale::English, QLocale::UnitedKingdom)));
  {
    Window english;
    ASSERT_TRUE(english.w.openDatabase(QString::fromStdString((dir_ / "legacy.db").string())));
    english.w.daoTree()->expandAll();
    english.w.navigation()->setCurrentItem(english.w.navigation()->topLevelItem(1));
    QTest::qWait(200);
    save(&english.w, "window-database-open-en");
    english.w.resize(1400, 900);
    QTest::qWait(100);
    save(&english.w, "window-database-open-en-1400x900");
    ServerDialog pg({"db.example", "5432", "shop", "ann", "secret", ""}, &english.w);
    pg.show();
    QTest::qWait(100);
    save(&pg, "pg-dialog-en");
  }
  ASSERT_TRUE(ui::installTranslation(QLocale(QLocale::Vietnamese)));
  save(win.w.panel(DbMainWindow::kConversionPanel), "conversion-panel");
  win.w.showTableData("sản phẩm [vni]");
  QTest::qWait(100);
  save(&win.w, "window-table-data");

  // The ODBC view, connected to the example through the SQLite ODBC driver.
  odbcExample();
  QTreeWidgetItemIterator nav(win.w.navigation());
  for (int i = 0; *nav && i < 3; ++i) ++nav;
  win.w.navigation()->setCurrentItem(*nav);  // the ODBC panel
  win.w.panel(DbMainWindow::kOdbcPanel)
      ->findChild<QLineEdit*>(DbMainWindow::controlName(DbMainWindow::kDsn))
      ->setText("tessaro example");
  ASSERT_TRUE(win.w.connectOdbcPanel());
  win.w.odbcTree()->expandAll();
  win.click(win.item("khách hàng"));
  win.w.odbcTree()->setCurrentItem(win.item("khách hàng"));
  QTest::qWait(100);
  save(&win.w, "window-odbc");
  OdbcSourceDialog dialog("ann", "secret", &win.w);
  dialog.chooseSource("tessaro example");
  dialog.show();
  QTest::qWait(100);
  save(&dialog, "odbc-dialog");

  // The ADO view, connected to a PostgreSQL database of the tests' own.
  const std::string db = pgExample("window_shots_" + std::to_string(getpid()));
  ASSERT_TRUE(win.w.connectServer(QString::fromStdString(
      "pg:host=127.0.0.1 port=" + std::to_string(cluster().port()) + " user=postgres dbname=" + db)));
  nav = QTreeWidgetItemIterator(win.w.navigation());
  ++nav;
  win.w.navigation()->setCurrentItem(*nav);  // the ADO panel
  win.w.adoTree()->expandAll();
  win.click(win.item("khách hàng"));
  win.w.adoTree()->setCurrentItem(win.item("khách hàng"));
  QTest::qWait(100);
  save(&win.w, "window-ado");
  ServerDialog pg({"db.example", "5432", "shop", "ann", "secret", ""}, &win.w);
  pg.show();
  QTest::qWait(100);
  save(&pg, "pg-dialog");
}

}  // namespace
}  // namespace ts::db::window
