// What the master and gauge windows do alike, each case on both windows:
// numbers in use, items another station changed or deleted, items that
// cannot be read, no database, long values.
#include "app/core/program_state.h"
#include "app/ui/seams/window_hooks.h"
#include "certificates/common/row_as_read.h"
#include "certificates/common/tests/certificate_window_fixture.h"
#include "certificates/gauges/frm_gauges.h"
#include "certificates/gauges/gauge_window.h"
#include "certificates/masters/frm_masters.h"
#include "certificates/masters/master_window.h"
#include "tests/support/customer_db.h"
#include "tests/support/real_input.h"
#include "tests/support/shared_folder.h"
#include "tests/support/window_test.h"

#include <QAbstractItemView>
#include <QLineEdit>

using namespace vel;
using certtest::Certificates;

TEST_F(Certificates, ANewGaugeOrMasterMayNotTakeANumberInUseButAnItemKeepsItsOwn) {
  addGauge("G1");
  addRow("G1", 1, "01/01/2021");
  request.rowId = 0;
  {
    FrmGauges w(request);
    set(w, "txtGNum", "G1");
    set(w, "txtDate_0", "1/2/2003");
    vel::seam::queueAnswer(vbYes);
    vel::seam::queueAnswer(vbOK);
    w.optNum_Click(1);  // the page store would mix its rows with G1's
    EXPECT_EQ(vel::seam::last().title, "Duplicate");
    EXPECT_EQ(text(w, "lblNum_0"), "1");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM GaugeSave"), QStringList({"1"}));
  }
  // Items that share a number already (an import) are still saved as they are.
  addGauge("G1");
  editGauge("G1");
  {
    FrmGauges w(request);
    set(w, "txtGDep", "Stores");
    w.cmdSave_Click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
  }
  db().execute("INSERT INTO Masters (InstrumentNumber) VALUES ('M1')");
  request.rowId = 0;
  FrmMasters m(request);
  set(m, "txtInstNum", "m1");
  set(m, "txtCalItem", "Block");
  set(m, "cmbRefStd", "Lab");
  vel::seam::queueAnswer(vbOK);
  m.cmdSave_Click();
  EXPECT_EQ(vel::seam::last().title, "Duplicate");
  EXPECT_EQ(vel::seam::last().prompt, "A Master with this number already exists!\nPlease enter another number.");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM Masters"), QStringList({"1"}));
}

// Two stations on one file, the other one a second connection: a Save
// writes into the row its window read, and only while that row is as read.
TEST_F(Certificates, ASaveRefusesAnItemAnotherStationChangedDeletedOrGaveItsRowTo) {
  struct Case {
    const char* what;
    bool gauge;
    const char* otherStation;  // what the other station does once the window is open
  };
  const Case cases[] = {
      {"master deleted, its row id given to a new one", false,
       "DELETE FROM Masters; INSERT INTO Masters (InstrumentNumber, MasterMemo) VALUES ('X02', 'new item')"},
      {"master saved meanwhile", false, "UPDATE Masters SET \"Procedure\" = 'CB'"},
      {"gauge deleted, its row id given to a new one", true,
       "DELETE FROM FixedGauges; INSERT INTO FixedGauges (FixedGaugeNum, GaugeMemo) VALUES ('X02', 'new item')"},
      {"gauge saved meanwhile", true, "UPDATE FixedGauges SET \"Procedure\" = 'CB'"},
      {"gauge readings saved meanwhile", true, "UPDATE GaugeSave SET LeadGo = '9.0000'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString table = c.gauge ? "FixedGauges" : "Masters";
    qint64 id = 0;
    if (c.gauge) {
      id = addGauge("X01");
      addRow("X01", 1, "01/01/2021");
      editGauge("X01");
    } else {
      db().execute("INSERT INTO Masters VALUES ('X01', 'Block', 'Lab', 'C1', 'mm', '1', '2', '12', '01/02/2020', "
                   "'FIT FOR USE', 'kept')");
      id = db().scalar("SELECT last_insert_rowid()").toLongLong();
      editMaster("X01");
    }
    std::unique_ptr<QDialog> w;
    if (c.gauge) w = std::make_unique<FrmGauges>(request);
    else w = std::make_unique<FrmMasters>(request);
    {
      store::DatabasePtr other = store::Database::open(path_);
      for (const QString& sql : QString(c.otherStation).split("; ")) other->execute(sql);
    }
    const QStringList stored = rows("SELECT rowid, * FROM " + table);
    const QStringList readings = rows("SELECT rowid, * FROM GaugeSave");
    if (QString(c.what).contains("row id given")) { ASSERT_TRUE(stored.first().startsWith(QString::number(id) + "|X02|")); }
    set(*w, c.gauge ? "txtGProc" : "txtProc", "CA");
    vel::seam::queueAnswer(vbOK);
    if (c.gauge) static_cast<FrmGauges&>(*w).cmdSave_Click();
    else static_cast<FrmMasters&>(*w).cmdSave_Click();
    ASSERT_EQ(vel::seam::shown().size(), 1);
    EXPECT_EQ(vel::seam::last().title, "Saving Error");
    EXPECT_EQ(vel::seam::last().prompt, errorText(3197, certs::changedElsewhereText()));
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_EQ(rows("SELECT rowid, * FROM " + table), stored);
    EXPECT_EQ(rows("SELECT rowid, * FROM GaugeSave"), readings);
    w.reset();
    for (const char* t : {"Masters", "FixedGauges", "GaugeSave"}) db().execute(QString("DELETE FROM ") + t);
    vel::seam::clearShown();
  }
}

// Two stations add one number while the other holds its write lock: the
// number check and the insert are one transaction that waits for the lock
// first, so the second Save sees the first one's item and refuses.
TEST_F(Certificates, TwoStationsAddingOneNumberMakeOneItem) {
  for (const bool gauge : {false, true}) {
    SCOPED_TRACE(gauge ? "gauge" : "master");
    const QString table = gauge ? "FixedGauges" : "Masters";
    const QString field = gauge ? "FixedGaugeNum" : "InstrumentNumber";
    store::DatabasePtr other = store::Database::open(path_);
    other->execute("BEGIN IMMEDIATE");
    other->execute("INSERT INTO " + table + " (" + field + ") VALUES ('N09')");
    testdb::OtherStationCommitsWhenMet station(*other, db());
    request.rowId = 0;
    std::unique_ptr<QDialog> w;
    if (gauge) {
      auto g = std::make_unique<FrmGauges>(request);
      for (const auto& [box, value] : {std::pair{"txtGNum", "N09"}, {"cmbRefStd", "STD"}, {"cmbMeas", "mm"},
                                        {"txtGNomMeas", "10"}, {"txtGGoMax", "1"}, {"txtGGoMin", "1"},
                                        {"txtGNoGoMax", "1"}, {"txtGNoGoMin", "1"}, {"txtDate_0", "01/02/2003"}})
        set(*g, box, value);
      vel::seam::queueAnswer(vbOK);
      g->cmdSave_Click();
      w = std::move(g);
    } else {
      auto m = std::make_unique<FrmMasters>(request);
      for (const auto& [box, value] : {std::pair{"txtInstNum", "N09"}, {"txtCalItem", "Ring"}, {"cmbRefStd", "Lab"}})
        set(*m, box, value);
      vel::seam::queueAnswer(vbOK);
      m->cmdSave_Click();
      w = std::move(m);
    }
    EXPECT_EQ(station.met(), 1);  // the lock was met, and waited for
    ASSERT_EQ(vel::seam::shown().size(), 1);
    EXPECT_EQ(vel::seam::last().title, "Duplicate");
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_EQ(rows("SELECT " + field + " FROM " + table), QStringList({"N09"}));
    vel::seam::clearShown();
  }
}

TEST_F(Certificates, NoWindowOpensWithoutADatabase) {
  vel::state().dbData.reset();
  vel::seam::queueAnswer(vbOK);
  vel::seam::queueAnswer(vbOK);
  EXPECT_TRUE(gauges::showGaugeWindow(request).cancelled);
  EXPECT_TRUE(masters::showMasterWindow(request).cancelled);
  EXPECT_EQ(vel::seam::shown().size(), 2);
  EXPECT_EQ(vel::seam::last().title, "Loading Error");
  EXPECT_TRUE(vel::seam::shownModals().isEmpty());
}

// The item chosen in the list cannot be read when its window opens (another
// user deleted it, or its table cannot be read): one box says so, the window
// is never shown, the edit counts as cancelled and the file is untouched.
TEST_F(Certificates, AnItemThatCannotBeReadIsNamedInOneBoxAndItsWindowStaysShut) {
  struct Case {
    bool gauge;
    bool tableGone;
  };
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "gauge " << c.gauge << " table gone " << c.tableGone);
    const QString table = c.gauge ? "FixedGauges" : "Masters";
    if (c.gauge) {
      addGauge("G1");
      editGauge("G1");
    } else {
      db().execute("INSERT INTO Masters VALUES ('M1', 'Block', 'Lab', 'C1', 'mm', '1', '2', '12', '01/02/2020', "
                   "'FIT FOR USE', 'kept')");
      editMaster("M1");
    }
    if (c.tableGone) db().execute("ALTER TABLE " + table + " RENAME TO Gone");
    else db().execute("DELETE FROM " + table);
    const QByteArray before = fileHash();
    vel::seam::queueAnswer(vbOK);
    const vel::hooks::CertificateResult result =
        c.gauge ? gauges::showGaugeWindow(request) : masters::showMasterWindow(request);
    ASSERT_EQ(vel::seam::shown().size(), 1);
    EXPECT_EQ(vel::seam::last().title, "Loading Error");
    if (c.tableGone) {
      EXPECT_TRUE(vel::seam::last().prompt.endsWith("\nThe item could not be read; nothing was changed."))
          << vel::seam::last().prompt.toStdString();
    } else {
      EXPECT_EQ(vel::seam::last().prompt,
                "The item chosen is no longer in the data file: another user may have deleted it.\n"
                "Nothing was changed.");
    }
    EXPECT_TRUE(vel::seam::shownModals().isEmpty());
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(fileHash(), before);
    if (c.tableGone) db().execute("ALTER TABLE Gone RENAME TO " + table);
    db().execute("DELETE FROM " + table);
    vel::seam::clearShown();
  }
}

// Values longer than their boxes show their start (where a number, a
// customer or a department is told apart), not their end.
TEST_F(Certificates, LongValuesShowTheirStartInTheBoxes) {
  const QString longText =
      "000000123456789-&-\"Müller\"-Süd Müller & Söhne Präzisionsmesstechnik GmbH & Co. KG \"Werk Süd\"";
  db().execute("INSERT INTO Masters (InstrumentNumber, CalibrationItem, ReferenceSTD, \"Procedure\", "
               "CalibrationFrequency, LastTest, Status, MasterMemo) VALUES (?, ?, ?, ?, '12', '01/01/2020', ?, ' ')",
               {longText, longText, longText, longText, longText});
  addGauge(longText);
  db().execute("UPDATE FixedGauges SET Department = ?, User = ?, CalibrationItem = ?", {longText, longText, longText});
  auto check = [&](QWidget& w) {
    ASSERT_TRUE(realinput::showActive(&w));
    int seen = 0;
    for (QLineEdit* box : w.findChildren<QLineEdit*>()) {
      if (box->hasFocus() || box->text() != longText) continue;
      ++seen;
      EXPECT_EQ(box->cursorPosition(), 0) << box->objectName().toStdString() << " "
                                          << box->parentWidget()->objectName().toStdString();
    }
    EXPECT_GE(seen, 3);
  };
  editMaster(longText);
  {
    FrmMasters w(request);
    check(w);
  }
  editGauge(longText);
  {
    FrmGauges w(request);
    check(w);
  }
}

// Down and Up on a list of the window step from the value it shows, the one
// the item was stored with, not from the list's first entry; what is stored
// is what a click on Save stores.
TEST_F(Certificates, ArrowKeysOnAListStepFromTheValueTheItemShows) {
  db().execute("INSERT INTO Masters (InstrumentNumber, CalibrationItem, ReferenceSTD, \"Procedure\", "
               "CalibrationFrequency, LastTest, Status, MasterMemo) "
               "VALUES ('M1', 'Block', 'Lab', 'P1', '12', '01/01/2020', 'SCRAP', ' ')");
  addGauge("G1", " ", "SCRAP");  // every 12 months
  addRow("G1", 1, "01/01/2021");
  const struct {
    lists::Kind kind;
    const char* list;
    int key;
    const char* column;
    const char* stored;
  } cases[] = {
      {lists::kMasters, "cmbStatus", Qt::Key_Down, "Status", "LIMITATION (SEE MEMO)"},
      {lists::kMasters, "cmbStatus", Qt::Key_Up, "Status", "REMOVE FROM SYSTEM"},
      {lists::kMasters, "txtCalFreq", Qt::Key_Down, "CalibrationFrequency", "1"},
      {lists::kMasters, "txtCalFreq", Qt::Key_Up, "CalibrationFrequency", "6"},
      {lists::kGauges, "cmbStatus", Qt::Key_Down, "Status", "LIMITATION (SEE MEMO)"},
      {lists::kGauges, "cmbStatus", Qt::Key_Up, "Status", "REMOVE FROM SYSTEM"},
      {lists::kGauges, "txtGCalib", Qt::Key_Down, "CalibrationFrequency", "1"},
      {lists::kGauges, "txtGCalib", Qt::Key_Up, "CalibrationFrequency", "6"},
  };
  for (const auto& c : cases) {
    const bool master = c.kind == lists::kMasters;
    SCOPED_TRACE(std::string(master ? "master " : "gauge ") + c.list + (c.key == Qt::Key_Down ? " Down" : " Up"));
    db().execute("UPDATE Masters SET Status = 'SCRAP', CalibrationFrequency = '12'");
    db().execute("UPDATE FixedGauges SET Status = 'SCRAP', CalibrationFrequency = 12");
    std::unique_ptr<QDialog> w;
    if (master) {
      editMaster("M1");
      w = std::make_unique<FrmMasters>(request);
    } else {
      editGauge("G1");
      w = std::make_unique<FrmGauges>(request);
    }
    ASSERT_TRUE(realinput::showActive(w.get()));
    auto* list = get<QComboBox>(*w, c.list);
    realinput::click(list->lineEdit());
    ASSERT_FALSE(list->view()->isVisible());
    realinput::key(c.key);
    EXPECT_EQ(list->currentText(), c.stored);
    clickSave(*w);
    EXPECT_EQ(rows(QStringLiteral("SELECT %1 FROM %2").arg(c.column, master ? "Masters" : "FixedGauges")),
              QStringList({c.stored}));
  }
  EXPECT_TRUE(vel::seam::shown().isEmpty());
}
