#include "admin/frm_duplicates.h"
#include "admin/frm_recycle.h"
#include "admin/frm_update.h"

#include "app/core/datafiles.h"
#include "app/core/program_state.h"
#include "app/store/schema.h"
#include "app/ui/grid/flexgrid.h"
#include "app/ui/textfit.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "tests/support/answer_keys.h"
#include "tests/support/customer_db.h"
#include "tests/support/hostile_files.h"
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace vel;

namespace {

class ToolWindows : public testenv::WindowTest {
 protected:
  void SetUp() override {
    testenv::WindowTest::SetUp();
    OpenCustomerDatabase();
    ASSERT_TRUE(vel::state().dbData);
  }
  store::Database& db() { return *vel::state().dbData; }
  int count(const QString& sql) { return db().scalar(sql).toInt(); }
  template <class T>
  static T* child(QWidget& w, const QString& name) {
    T* c = w.findChild<T*>(name);
    EXPECT_TRUE(c) << name.toStdString();
    return c;
  }
};

}  // namespace

TEST_F(ToolWindows, RecycleListsSearchesAndMovesAnItemBack) {
  FrmRecycle none(lists::kMasters);
  none.loadList();
  EXPECT_EQ(none.windowTitle(), "Recycle - No Data");
  EXPECT_EQ(child<QPushButton>(none, "cmdRecycle")->text(), "Recycle");
  none.cmdRecycle_Click();
  EXPECT_TRUE(seam::shown().isEmpty());

  const QString arc = archivePathIn(DataFolder(vel::state().customer));
  store::createTemplate(arc);
  {
    store::DatabasePtr a = store::Database::open(arc);
    for (const char* n : {"B-2", "a-1", "Ab-3"})
      a->execute("INSERT INTO Instruments (InstrumentNum, Status, CalibrationFrequency) VALUES (?, 'SCRAP', '99')",
                 {QString(n)});
  }
  FrmRecycle w(lists::kInstruments);
  w.loadList();
  EXPECT_EQ(w.windowTitle(), "Recycle - Instruments");
  EXPECT_EQ(child<QPushButton>(w, "cmdRecycle")->text(), "Recycle back to - INSTRUMENTS");
  auto* grid = child<FlexGrid>(w, "gridData");
  ASSERT_EQ(grid->rows(), 4);
  EXPECT_EQ(grid->textMatrix(0, 0), "Inst. Number");
  EXPECT_EQ(grid->textMatrix(1, 0), "a-1");
  EXPECT_EQ(grid->colWidth(0), 4000);

  child<QLineEdit>(w, "txtSearch")->setText("AB");
  EXPECT_EQ(grid->row(), 2);
  child<QLineEdit>(w, "txtSearch")->setText("zz");
  EXPECT_EQ(grid->row(), 2);

  w.cmdRecycle_Click();
  w.loadList();
  EXPECT_EQ(count("SELECT COUNT(*) FROM Instruments WHERE InstrumentNum = 'Ab-3'"), 1);
  EXPECT_EQ(grid->rows(), 3);
  EXPECT_EQ(w.restored(), QStringList{"Ab-3"});

  // With no customer database the item stays in the archive and the box says why.
  vel::state().dbData.reset();
  seam::queueAnswer(vbOK);
  w.cmdRecycle_Click();
  EXPECT_EQ(seam::last().title, "Recycle Error");
  w.loadList();
  EXPECT_EQ(grid->rows(), 3);
  EXPECT_EQ(w.restored(), QStringList{"Ab-3"});
}

// An archive whose last commit was cut off by a crash is rolled back when
// Recycle opens it: its items are listed and one moves back at a click.
TEST_F(ToolWindows, RecycleListsAnArchiveLeftByACutOffCommit) {
  const QString arc = archivePathIn(DataFolder(vel::state().customer));
  store::createTemplate(arc);
  store::Database::open(arc)->execute(
      "INSERT INTO Masters (InstrumentNumber, Status, CalibrationFrequency) VALUES (?, 'SCRAP', '99')", {"M-9"});
  testdb::leaveHotJournal(arc);

  QStringList listed;
  int rowsAfter = -1;
  seam::pushModalHandler(QStringLiteral("frmRecycle"), [&](QWidget* w) {
    auto* grid = w->findChild<FlexGrid*>(QStringLiteral("gridData"));
    // The list is loaded once the window is up; its caption tells when.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->windowTitle() == QLatin1String("Recycle - Masters"); }));
    for (int r = 1; r < grid->rows(); ++r) listed << grid->textMatrix(r, 0);
    realinput::activate(w);
    realinput::click(w->findChild<QPushButton*>(QStringLiteral("cmdRecycle")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 1; }));
    rowsAfter = grid->rows();
    return 0;
  });
  const hooks::RecycleResult closed = FrmRecycle::ShowData(0);
  EXPECT_EQ(listed, QStringList{"M-9"});
  EXPECT_EQ(rowsAfter, 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Masters WHERE InstrumentNumber = 'M-9'"), 1);
  EXPECT_TRUE(seam::shown().isEmpty());
  EXPECT_EQ(closed.kind, lists::kMasters);
  EXPECT_EQ(closed.restored, QStringList{"M-9"});
}

// An archived AI-2 whose number a live instrument made since carries: the
// click on Recycle names the number in a box and moves nothing.
TEST_F(ToolWindows, RecycleRefusesANumberInUseByName) {
  const QString arc = archivePathIn(DataFolder(vel::state().customer));
  store::createTemplate(arc);
  store::Database::open(arc)->execute(
      "INSERT INTO Instruments (InstrumentNum, Status, CalibrationFrequency) VALUES ('AI-2', 'SCRAP', '99')");
  store::Database::open(arc)->execute("INSERT INTO InstrumentSave (InstrumentNum, Page, GridNum, One) VALUES ('AI-2', 1, 1, 7.5)");
  db().execute("INSERT INTO Instruments (InstrumentNum, CalibrationFrequency) VALUES ('AI-2', '12')");
  int rowsAfter = -1;
  seam::pushModalHandler(QStringLiteral("frmRecycle"), [&](QWidget* w) {
    auto* grid = w->findChild<FlexGrid*>(QStringLiteral("gridData"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 2; }));
    realinput::activate(w);
    seam::queueAnswer(vbOK);
    realinput::click(w->findChild<QPushButton*>(QStringLiteral("cmdRecycle")));
    EXPECT_EQ(seam::shown().size(), 1);
    rowsAfter = grid->rows();
    return 0;
  });
  const hooks::RecycleResult closed = FrmRecycle::ShowData(2);
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, "Duplicate");
  EXPECT_EQ(seam::last().prompt, admintools::recycleNumberInUseText(2, "AI-2"));
  EXPECT_TRUE(closed.restored.isEmpty());
  EXPECT_EQ(rowsAfter, 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Instruments"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM InstrumentSave"), 0);
  EXPECT_EQ(store::Database::open(arc)->scalar("SELECT COUNT(*) FROM Instruments").toInt(), 1);
}

// An archived gauge whose number begins with a byte order mark
// ('\ufeffG01') is an item of its own beside a gauge G01 in use: Recycle
// moves it back with its reading row, refusing nothing, and G01 stays as it
// was.
TEST_F(ToolWindows, RecycleOfANumberBeginningWithAByteOrderMarkBesideItsPlainTwinMovesIt) {
  const QString marked = QStringLiteral("\ufeffG01");
  const QString arc = archivePathIn(DataFolder(vel::state().customer));
  store::createTemplate(arc);
  {
    const store::DatabasePtr archive = store::Database::open(arc);
    archive->execute("INSERT INTO FixedGauges (FixedGaugeNum, Status, CalibrationFrequency) VALUES (?, 'SCRAP', '99')",
                     {marked});
    archive->execute("INSERT INTO GaugeSave (FixedGaugeNum, GridNum, LeadGo) VALUES (?, 1, '7.5')", {marked});
  }
  db().execute("INSERT INTO FixedGauges (FixedGaugeNum, CalibrationFrequency) VALUES ('G01', '12')");
  seam::pushModalHandler(QStringLiteral("frmRecycle"), [&](QWidget* w) {
    auto* grid = w->findChild<FlexGrid*>(QStringLiteral("gridData"));
    // The list is read once the window is up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 2 && !grid->textMatrix(1, 0).isEmpty(); }));
    EXPECT_EQ(grid->textMatrix(1, 0), marked);
    realinput::activate(w);
    realinput::click(w->findChild<QPushButton*>(QStringLiteral("cmdRecycle")));
    return 0;
  });
  const hooks::RecycleResult closed = FrmRecycle::ShowData(1);
  EXPECT_TRUE(seam::shown().isEmpty());
  EXPECT_EQ(closed.restored, QStringList{marked});
  EXPECT_EQ(testdb::column(db(), "FixedGauges", "FixedGaugeNum"), QStringList({"G01", marked}));
  EXPECT_EQ(testdb::column(db(), "GaugeSave", "FixedGaugeNum"), QStringList{marked});
  EXPECT_EQ(store::Database::open(arc)->scalar("SELECT COUNT(*) FROM FixedGauges").toInt(), 0);
}

// Archived items whose numbers differ in letter case only (G01, g01), and two
// archived items of one number (G02): the row chosen in the list moves back
// alone, by a click and Recycle, by an arrow key and Space on Recycle, or by
// a double click, with the reading rows that are its own; every other row
// stays in the archive byte for byte. Readings under G02 are both its items'
// and stay with the one left in the archive.
TEST_F(ToolWindows, RecycleMovesTheChosenArchiveRowAloneBesideItsTwins) {
  const QString arc = archivePathIn(DataFolder(vel::state().customer));
  enum class Way { ClickAndButton, ArrowAndSpace, DoubleClick };
  struct Case {
    const char* name;
    int listRow;  // 1 G01, 2 g01, 3 and 4 G02
    Way way;
    QString movedItem;      // the status of the row that moves
    QStringList movedRows;  // LeadGo of the readings that move with it
  };
  const Case cases[] = {
      {"G01 clicked", 1, Way::ClickAndButton, "C-G01", {"1.1", "1.2"}},
      {"g01 reached by an arrow key", 2, Way::ArrowAndSpace, "C-g01", {"2.1"}},
      {"the second G02 double clicked", 4, Way::DoubleClick, "C-G02b", {}},
      {"the first G02 clicked", 3, Way::ClickAndButton, "C-G02a", {}},
  };
  const Case* current = nullptr;
  QString chosen;
  seam::pushModalHandler(QStringLiteral("frmRecycle"), [&](QWidget* w) {
    const Case& c = *current;
    auto* grid = w->findChild<FlexGrid*>(QStringLiteral("gridData"));
    auto* recycle = w->findChild<QPushButton*>(QStringLiteral("cmdRecycle"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 5 && !grid->textMatrix(4, 0).isEmpty(); }));
    EXPECT_TRUE(realinput::activate(w));
    // The model holds the rows below the heading.
    const auto rowPoint = [&](int row) { return grid->visualRect(grid->gridModel()->index(row - 1, 0)).center(); };
    switch (c.way) {
      case Way::ClickAndButton:
        realinput::click(grid->viewport(), rowPoint(c.listRow));
        chosen = grid->textMatrix(grid->row(), 1);
        realinput::click(recycle);
        break;
      case Way::ArrowAndSpace:
        realinput::click(grid->viewport(), rowPoint(c.listRow - 1));
        realinput::key(Qt::Key_Down);
        chosen = grid->textMatrix(grid->row(), 1);
        realinput::backtab();
        EXPECT_EQ(realinput::focused(), recycle);
        realinput::key(Qt::Key_Space);
        break;
      case Way::DoubleClick:
        chosen = grid->textMatrix(c.listRow, 1);
        realinput::doubleClick(grid->viewport(), rowPoint(c.listRow));
        break;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 4; }));
    return 0;
  });
  const auto withoutRowIds = [](const QString& bytes) {
    QStringList rows;
    for (const QString& row : bytes.split('\n', Qt::SkipEmptyParts)) rows << row.section(' ', 1);
    return rows;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    current = &c;
    QFile::remove(arc);
    db().execute("DELETE FROM FixedGauges");
    db().execute("DELETE FROM GaugeSave");
    store::createTemplate(arc);
    {
      const store::DatabasePtr a = store::Database::open(arc);
      for (const auto& [n, status] : {std::pair{"G01", "C-G01"}, {"g01", "C-g01"}, {"G02", "C-G02a"}, {"G02", "C-G02b"}})
        a->execute("INSERT INTO FixedGauges (FixedGaugeNum, Status, CalibrationFrequency) VALUES (?, ?, 99)",
                   {QString(n), QString(status)});
      for (const auto& [n, lead] : {std::pair{"G01", "1.1"}, {"G01", "1.2"}, {"g01", "2.1"}, {"G02", "3.1"}})
        a->execute("INSERT INTO GaugeSave (FixedGaugeNum, GridNum, LeadGo) VALUES (?, 1, ?)",
                   {QString(n), QString(lead)});
    }
    const store::DatabasePtr before = store::Database::open(arc, QString(), true);
    const QString statusOf = QStringLiteral("Status = ? COLLATE BINARY");
    const QString leadOf = QStringLiteral("LeadGo IN ('%1')").arg(c.movedRows.join("', '"));
    const QString itemsMoved = testdb::tableBytes(*before, "FixedGauges", statusOf, {c.movedItem});
    const QString itemsKept = testdb::tableBytes(*before, "FixedGauges", "NOT " + statusOf, {c.movedItem});
    const QString rowsMoved = testdb::tableBytes(*before, "GaugeSave", leadOf);
    const QString rowsKept = testdb::tableBytes(*before, "GaugeSave", "NOT " + leadOf);

    const hooks::RecycleResult closed = FrmRecycle::ShowData(1);
    EXPECT_TRUE(seam::shown().isEmpty());
    EXPECT_EQ(chosen, c.movedItem);
    EXPECT_EQ(closed.restored.size(), 1);
    // What moved arrived whole; what stayed is as it was, row ids included.
    EXPECT_EQ(withoutRowIds(testdb::tableBytes(db(), "FixedGauges")), withoutRowIds(itemsMoved));
    EXPECT_EQ(withoutRowIds(testdb::tableBytes(db(), "GaugeSave")), withoutRowIds(rowsMoved));
    const store::DatabasePtr after = store::Database::open(arc, QString(), true);
    EXPECT_EQ(testdb::tableBytes(*after, "FixedGauges"), itemsKept);
    EXPECT_EQ(testdb::tableBytes(*after, "GaugeSave"), rowsKept);
  }
}

// Recycle run by Enter or Space on its focused button, on an archived item
// whose number is in use: the box that says so opens while the key is down,
// and the rest of the keystroke is no answer to it. It stays on the screen
// until the user answers it, and nothing moves.
TEST_F(ToolWindows, TheKeyThatRanRecycleNeverAnswersTheBoxItShows) {
  const QString arc = archivePathIn(DataFolder(vel::state().customer));
  store::createTemplate(arc);
  store::Database::open(arc)->execute(
      "INSERT INTO Instruments (InstrumentNum, Status, CalibrationFrequency) VALUES ('AI-2', 'SCRAP', '99')");
  db().execute("INSERT INTO Instruments (InstrumentNum, CalibrationFrequency) VALUES ('AI-2', '12')");
  const auto& keys = testenv::kAnswerKeys;
  const testenv::AnswerKey* k = &keys[0];
  testenv::KeyedBoxes boxes;
  int rowsAfter = -1;
  // Each key in a window of its own.
  seam::pushModalHandler(QStringLiteral("frmRecycle"), [&](QWidget* w) {
    auto* grid = w->findChild<FlexGrid*>(QStringLiteral("gridData"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 2; }));
    EXPECT_TRUE(realinput::activate(w));
    if (k == &keys[0]) {
      // Enter in the search box presses no button: nothing moves and no box
      // shows.
      auto* search = w->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
      realinput::click(search);
      realinput::type(QStringLiteral("AI"));
      realinput::enter();
      EXPECT_EQ(grid->rows(), 2);
    }
    auto* recycle = w->findChild<QPushButton*>(QStringLiteral("cmdRecycle"));
    if (!testenv::runsBy(*k, recycle)) return 0;  // no access key to run it by
    boxes = testenv::runByKey(k->key, k->held, recycle);
    rowsAfter = grid->rows();
    return 0;
  });
  for (const auto& key : keys) {
    SCOPED_TRACE(key.how);
    k = &key;
    rowsAfter = -1;
    boxes = {};
    const hooks::RecycleResult closed = FrmRecycle::ShowData(2);
    if (rowsAfter == -1 && key.key == testenv::kAccessKey) continue;  // Recycle has no access key
    EXPECT_EQ(boxes.asked, QStringList{admintools::recycleNumberInUseText(2, "AI-2")});
    EXPECT_EQ(boxes.stayed, QList<bool>{true}) << "the key that ran Recycle closed the box it showed";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(closed.restored.isEmpty());
    EXPECT_EQ(rowsAfter, 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Instruments"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Instruments WHERE CalibrationFrequency = '12'"), 1);
    EXPECT_EQ(store::Database::open(arc)->scalar("SELECT COUNT(*) FROM Instruments").toInt(), 1);
  }
}

// A double click on a row moves that item back, as the button does.
TEST_F(ToolWindows, RecycleMovesTheRowDoubleClickedBack) {
  const QString arc = archivePathIn(DataFolder(vel::state().customer));
  store::createTemplate(arc);
  for (const char* n : {"M-1", "M-2"})
    store::Database::open(arc)->execute(
        "INSERT INTO Masters (InstrumentNumber, Status, CalibrationFrequency) VALUES (?, 'SCRAP', '99')", {QString(n)});
  QStringList left;
  seam::pushModalHandler(QStringLiteral("frmRecycle"), [&](QWidget* w) {
    auto* grid = w->findChild<FlexGrid*>(QStringLiteral("gridData"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 3; }));
    realinput::activate(w);
    realinput::doubleClick(grid->viewport(), grid->visualRect(grid->gridModel()->index(1, 0)).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 2; }));
    for (int r = 1; r < grid->rows(); ++r) left << grid->textMatrix(r, 0);
    return 0;
  });
  const hooks::RecycleResult closed = FrmRecycle::ShowData(0);
  EXPECT_EQ(closed.restored, QStringList{"M-2"});
  EXPECT_EQ(left, QStringList{"M-1"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM Masters WHERE InstrumentNumber = 'M-2'"), 1);
}

// Closed without a recycle, the window moved nothing back and still names
// the kind whose list is shown again; a kind outside 0 to 2 names none.
TEST_F(ToolWindows, RecycleClosedAtOnceMovedNothingBack) {
  const struct {
    int mData;
    lists::Kind showAgain;
  } cases[] = {{0, lists::kMasters}, {1, lists::kGauges}, {2, lists::kInstruments}, {3, lists::kNoKind},
               {-1, lists::kNoKind}};
  seam::pushModalHandler(QStringLiteral("frmRecycle"), [](QWidget*) { return 0; });
  for (const auto& c : cases) {
    const hooks::RecycleResult closed = FrmRecycle::ShowData(c.mData);
    EXPECT_EQ(closed.kind, c.showAgain) << c.mData;
    EXPECT_TRUE(closed.restored.isEmpty()) << c.mData;
  }
  EXPECT_EQ(seam::shownModals().size(), 5);
}

// An archive that cannot be read is not shown as an empty archive: one box
// names the cause as Arc 99 names it, nothing can be moved back, and the
// file is left as it was.
TEST_F(ToolWindows, RecycleSaysWhyAnArchiveCannotBeRead) {
  const QString arc = archivePathIn(DataFolder(vel::state().customer));
  store::createTemplate(arc);
  store::Database::open(arc)->execute(
      "INSERT INTO Masters (InstrumentNumber, Status, CalibrationFrequency) VALUES (?, 'SCRAP', '99')", {"M-9"});
  const QByteArray good = testenv::readFile(arc);
  auto write = [&arc](const QByteArray& bytes) { testenv::writeFile(arc, bytes); };
  QByteArray random(8192, 0);
  for (int i = 0; i < random.size(); ++i) random[i] = char((i * 7919 + 13) % 251);
  struct Case {
    std::string name;
    std::function<void()> make;
  };
  std::vector<Case> cases = {
      {"truncated", [&] { write(good.left(good.size() / 3)); }},
      {"random", [&] { write(random); }},
      {"foreign", [&] {
         QFile::remove(arc);
         store::Database::create(arc)->execute("CREATE TABLE Notes (Body TEXT)");
       }},
  };
  // A master number that is no text (binary data, a zero byte, Latin-1),
  // which no Recycle could find again.
  for (const testdb::NumberNoText& number : testdb::numbersNoText())
    cases.push_back({number.name, [&, number] {
                       write(good);
                       testdb::addNumberNoText(*store::Database::open(arc), "Masters", "InstrumentNumber", number);
                     }});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const QByteArray before = testenv::readFile(arc);
    // What Arc 99 says of the same file.
    QString arcSays;
    try {
      store::checkCustomerFile(arc);
    } catch (const store::StoreError& e) {
      arcSays = e.description();
    }
    ASSERT_FALSE(arcSays.isEmpty());
    FrmRecycle w(lists::kMasters);
    seam::queueAnswer(vbOK);
    w.loadList();
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_EQ(seam::last().title, "Recycle Error");
    EXPECT_TRUE(seam::last().prompt.contains(arcSays)) << seam::last().prompt.toStdString();
    EXPECT_TRUE(seam::last().prompt.startsWith("The archive " + arc + " could not be read"))
        << seam::last().prompt.toStdString();
    EXPECT_TRUE(seam::last().prompt.contains("the archive is kept")) << seam::last().prompt.toStdString();
    EXPECT_FALSE(child<QPushButton>(w, "cmdRecycle")->isEnabled());
    EXPECT_EQ(child<FlexGrid>(w, "gridData")->rows(), 1);
    EXPECT_EQ(testenv::readFile(arc), before);
    seam::reset();
  }
  // Mended: listed again, and Recycle works.
  write(good);
  FrmRecycle w(lists::kMasters);
  w.loadList();
  EXPECT_TRUE(seam::shown().isEmpty());
  EXPECT_EQ(child<FlexGrid>(w, "gridData")->textMatrix(1, 0), "M-9");
  EXPECT_TRUE(child<QPushButton>(w, "cmdRecycle")->isEnabled());
}

// The button's caption, each kind's own, shows whole with room at both ends
// of the button, in the window as shown.
TEST_F(ToolWindows, RecycleButtonCaptionsHaveRoomAtBothEnds) {
  const QString arc = archivePathIn(DataFolder(vel::state().customer));
  store::createTemplate(arc);
  for (int kind : {lists::kMasters, lists::kGauges, lists::kInstruments}) {
    FrmRecycle w(kind);
    ASSERT_TRUE(realinput::showActive(&w));
    w.loadList();
    auto* button = child<QPushButton>(w, "cmdRecycle");
    const QString caption = button->text();
    ASSERT_TRUE(caption.startsWith("Recycle back to - ")) << caption.toStdString();
    // The button draws its caption centred: what is left of its width on
    // each side of the caption, inside its frame.
    QStyleOptionButton option;
    option.initFrom(button);
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QFontMetricsF metrics(button->font());
    const double spare = (contents.width() - metrics.horizontalAdvance(caption)) / 2;
    EXPECT_GE(spare, metrics.horizontalAdvance(' ')) << caption.toStdString();
    EXPECT_GE(button->font().pointSizeF(), kLeastPoints);
  }
}

TEST_F(ToolWindows, DuplicatesDeleteTheChosenEntryAndUpdateASingleOne) {
  db().execute("INSERT INTO FixedGauges (FixedGaugeNum) VALUES ('G-1'), ('G-2')");
  for (const char* date : {"02/01/2024", "01/01/2024"})
    db().execute("INSERT INTO GaugeSave (FixedGaugeNum, GridNum, Date, LeadGo, LeadNoGo) VALUES ('G-1', 1, ?, '1', '2')",
                 {QString(date)});
  db().execute("INSERT INTO GaugeSave (FixedGaugeNum, GridNum, Date) VALUES ('G-2', 3, '05/05/2024')");

  FrmDuplicates w;
  w.chooseKind(admintools::ReadingKind::Gauges);
  auto* items = child<QComboBox>(w, "cmbItem");
  ASSERT_EQ(items->count(), 2);
  w.cmdNext_Click();  // none chosen: the first
  EXPECT_EQ(items->currentText(), "G-1");
  EXPECT_TRUE(child<QPushButton>(w, "optRow_1")->isEnabled());
  EXPECT_FALSE(child<QPushButton>(w, "optRow_2")->isEnabled());
  auto* grid = child<FlexGrid>(w, "gridEntries");
  ASSERT_EQ(grid->rows(), 3);
  EXPECT_EQ(grid->textMatrix(1, 1), "01/01/2024");
  EXPECT_EQ(child<QLineEdit>(w, "txtDate")->text(), "01/01/2024");

  seam::queueAnswer(vbOK);
  w.cmdUpdate_Click();
  EXPECT_EQ(seam::last().title, "Duplicates Exist");

  grid->setRow(2);
  seam::queueAnswer(vbYes);
  w.cmdDelete_Click();
  EXPECT_EQ(seam::last().prompt, "Are you sure you wan to delete the entry: G-1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM GaugeSave WHERE FixedGaugeNum = 'G-1' AND Date = '02/01/2024'"), 0);
  ASSERT_EQ(grid->rows(), 2);

  // An impossible date is refused with a message and stores nothing.
  child<QLineEdit>(w, "txtDate")->setText("31/02/2024");
  seam::queueAnswer(vbOK);
  w.cmdUpdate_Click();
  EXPECT_EQ(seam::last().title, "Date Error");
  EXPECT_EQ(count("SELECT COUNT(*) FROM GaugeSave WHERE FixedGaugeNum = 'G-1' AND Date = '01/01/2024'"), 1);

  child<QLineEdit>(w, "txtDate")->setText(" 09/09/2024 ");
  w.cmdUpdate_Click();
  EXPECT_EQ(count("SELECT COUNT(*) FROM GaugeSave WHERE FixedGaugeNum = 'G-1' AND Date = '09/09/2024'"), 1);

  // The next item has no entry in row 1: nothing of G-1 stays on view.
  w.cmdNext_Click();
  EXPECT_EQ(items->currentText(), "G-2");
  EXPECT_TRUE(child<QPushButton>(w, "optRow_3")->isEnabled());
  EXPECT_EQ(grid->textMatrix(1, 0), "");
  seam::clearShown();
  seam::queueAnswer(vbOK);
  w.cmdDelete_Click();
  EXPECT_EQ(seam::last().title, "No Entries");
  w.cmdNext_Click();  // the last: nothing happens
  EXPECT_EQ(items->currentText(), "G-2");
}

// Another station deletes the reading shown and saves one of another gauge,
// which takes its row id: Delete and Update, clicked, say the entry is gone
// and leave the other gauge's reading as it is.
TEST_F(ToolWindows, DuplicatesLeaveAReadingThatTookTheRowIdOfTheOneShown) {
  db().execute("INSERT INTO FixedGauges (FixedGaugeNum) VALUES ('AG-2'), ('G01')");
  for (const char* button : {"cmdDelete", "cmdUpdate"}) {
    SCOPED_TRACE(button);
    db().execute("DELETE FROM GaugeSave");
    db().execute("INSERT INTO GaugeSave (FixedGaugeNum, GridNum, Date, LeadGo, LeadNoGo) VALUES ('AG-2', 1, '02/01/2024', "
                 "'1', '2')");
    FrmDuplicates w;
    ASSERT_TRUE(realinput::showActive(&w, true));
    w.chooseKind(admintools::ReadingKind::Gauges);
    w.cmdNext_Click();
    ASSERT_EQ(child<QComboBox>(w, "cmbItem")->currentText(), "AG-2");
    auto* grid = child<FlexGrid>(w, "gridEntries");
    ASSERT_EQ(grid->textMatrix(1, 1), "02/01/2024");
    {
      const store::DatabasePtr other = store::Database::open(db().path());
      other->execute("DELETE FROM GaugeSave");
      other->execute("INSERT INTO GaugeSave (FixedGaugeNum, GridNum, Date, LeadGo, LeadNoGo) VALUES ('G01', 1, "
                     "'03/03/2024', '1', '2')");
    }
    if (QLatin1String(button) == QLatin1String("cmdDelete")) seam::queueAnswer(vbYes);
    seam::queueAnswer(vbOK);
    realinput::click(child<QWidget>(w, QString::fromLatin1(button)));
    EXPECT_EQ(seam::last().prompt, admintools::entryGoneText());
    EXPECT_EQ(count("SELECT COUNT(*) FROM GaugeSave WHERE FixedGaugeNum = 'G01' AND Date = '03/03/2024'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GaugeSave"), 1);
    EXPECT_EQ(grid->textMatrix(1, 0), "");  // shown again: AG-2 has no entry left in row 1
    seam::clearShown();
  }
}

TEST_F(ToolWindows, UpdateDataChecksItsBoxesAndKeepsThemWhenItFails) {
  db().execute("INSERT INTO Instruments (InstrumentNum, DataFormat) VALUES ('I', 'fmt-a')");
  FrmUpdate w;
  auto* oldBox = child<QLineEdit>(w, "txtS1_1");
  auto* newBox = child<QLineEdit>(w, "txtS2_1");
  seam::queueAnswer(vbOK);
  w.cmdUpdate_Click(1);
  EXPECT_EQ(seam::last().prompt, "You have to enter an old Value to replace with the new one.");
  oldBox->setText("  FMT-A ");
  seam::queueAnswer(vbOK);
  w.cmdUpdate_Click(1);
  EXPECT_EQ(seam::last().prompt, "You have to enter a new Value to replace the old one.");
  newBox->setText(" Fmt B ");
  seam::queueAnswer(vbOK);
  w.cmdUpdate_Click(1);
  EXPECT_EQ(seam::last().prompt, "Finished updating.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Instruments WHERE DataFormat = 'Fmt B'"), 1);
  EXPECT_TRUE(oldBox->text().isEmpty());

  db().execute("DROP TABLE Instruments");
  oldBox->setText("x");
  newBox->setText("y");
  seam::queueAnswer(vbOK);
  w.cmdUpdate_Click(1);
  EXPECT_EQ(seam::last().title, "Update Error");
  EXPECT_EQ(oldBox->text(), "x");
  EXPECT_TRUE(child<Button>(w, "cmdUpdate_1")->isEnabled());
}
