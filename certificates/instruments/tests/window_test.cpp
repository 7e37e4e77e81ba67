#include "app/core/datafiles.h"
#include "app/ui/printing/printing.h"
#include "app/core/settings.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "app/ui/seams/ui_seam.h"
#include "app/ui/seams/window_hooks.h"
#include "button/button.h"
#include "certificates/common/row_as_read.h"
#include "certificates/instruments/frm_instruments.h"
#include "certificates/instruments/instrument_window.h"
#include "certificates/instruments/tests/instrument_db.h"
#include "tests/support/shared_folder.h"
#include "tests/support/real_input.h"
#include "tests/support/customer_db.h"
#include "tests/support/window_test.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>

#include <optional>
#include <utility>

namespace {

using namespace vel;
using namespace vel::inst;

// Puts a text into a list's box as the user's own (marked as typed).
void typeText(QComboBox* list, const QString& text) {
  list->setEditText(text);
  list->lineEdit()->setModified(true);
}


class InstrumentWindow : public insttest::InstrumentDb {
 protected:
  void SetUp() override {
    InstrumentDb::SetUp();
    if (HasFatalFailure()) return;
    db->execute(QStringLiteral("INSERT INTO InstrumentTypes VALUES ('Caliper', '1', 'mm', '0', '150', '10', '20', "
                               "'30', '40', '50'), ('Bore', '2', 'mm', '5', '50', '5', '10', '', '', '')"));
    db->execute(QStringLiteral("INSERT INTO DataFormats VALUES ('0.01', 'A', '0.1', '0.2')"));
    db->execute(QStringLiteral("INSERT INTO Standards VALUES ('ISO 1')"));
    db->execute(QStringLiteral("INSERT INTO Deps VALUES ('Stores')"));
    vel::state().sUserLevel = QStringLiteral("Administrator");
  }
  void TearDown() override { window.reset(); }

  qint64 addInstrument(const QString& number, const QString& memo = QString()) {
    db->execute(QStringLiteral("INSERT INTO Instruments VALUES ('Caliper', ?, '0.01', 'Acme', 'P-1', 'Stores', "
                               "'Ann', 'ISO 1', '12', ?, '01/01/2024', 'FIT FOR USE')"),
                {number, memo.isEmpty() ? QStringLiteral(" ") : memo});
    return db->scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
  }
  void addRow(const QString& number, int page, int row, const QString& date, double one = 1.5) {
    db->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, PageName, GridNum, Date, One, Two, "
                               "Three, Four, Five, Mean, Range) VALUES (?, ?, 'Name', ?, ?, ?, 0, 0, 0, 0, 0.3, ?)"),
                {number, page, row, date, one, one});
  }
  // Opens the window as the main window's Edit / View does, on the first
  // instrument of the number (number empty: Add).
  void open(const QString& number = QString()) {
    request.kind = lists::kInstruments;
    request.rowId = 0;
    if (!number.isEmpty()) {
      request.rowId =
          db->scalar(QStringLiteral("SELECT rowid FROM Instruments WHERE InstrumentNum = ? ORDER BY rowid"), {number})
              .toLongLong();
      ASSERT_NE(request.rowId, 0) << number.toStdString();
    }
    window = std::make_unique<FrmInstruments>(request);
    request.userEntry = false;  // the user-entry mode is for one window only
  }
  template <class T = QWidget>
  T* w(const char* name) {
    auto* c = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
  }
  QLineEdit* cell(const char* col, int row) {
    return window->findChild<QLineEdit*>(QStringLiteral("%1_%2").arg(QLatin1String(col)).arg(row));
  }
  void choosePage(int page) {
    w<QComboBox>("cmbPage")->setCurrentIndex(page - 1);
    window->cmbPage_Click();
  }
  void fillHeader(const QString& number) {
    w<QLineEdit>("txtInstNum")->setText(number);
    typeText(w<QComboBox>("txtInstType"), QStringLiteral("Caliper"));
    typeText(w<QComboBox>("txtInstFormat"), QStringLiteral("0.01"));
    typeText(w<QComboBox>("txtInstStandard"), QStringLiteral("ISO 1"));
  }
  bool closed() const { return window->result() == QDialog::Accepted || window->cancelled(); }
  // Typed through the platform: row 2's date, Tab, its 1st reading; then
  // the page list dropped and the next page highlighted, for the Enter that
  // chooses it. The page list (null when it did not drop).
  QComboBox* typeRowTwoAndHighlightTheNextPage(const char* date, const char* reading) {
    realinput::click(cell("txtDate", 1));
    realinput::ctrl(Qt::Key_A);
    realinput::del();
    realinput::type(QString::fromLatin1(date));
    realinput::tab();
    realinput::type(QString::fromLatin1(reading));
    auto* page = w<QComboBox>("cmbPage");
    realinput::click(page);
    if (!page->view()->isVisible()) realinput::key(Qt::Key_F4);
    if (!page->view()->isVisible()) return nullptr;
    realinput::key(Qt::Key_Down);
    return page;
  }
  // Every stored field of the instruments and their reading rows, with row ids.
  QStringList stored() {
    QStringList out;
    for (const char* sql : {"SELECT rowid, * FROM Instruments", "SELECT rowid, * FROM InstrumentSave ORDER BY rowid"}) {
      auto rs = db->openQuery(QString::fromLatin1(sql));
      for (; !rs->eof(); rs->moveNext())
        for (int i = 0; i < rs->fieldCount(); ++i) out << rs->text(i);
    }
    return out;
  }

  // How the main window would open the next window.
  vel::hooks::CertificateRequest request;
  std::unique_ptr<FrmInstruments> window;
};

TEST_F(InstrumentWindow, EditLoadsHeaderPageOneAndTypeLabels) {
  addInstrument(QStringLiteral("A1"), QStringLiteral("a memo"));
  addRow(QStringLiteral("A1"), 1, 1, QStringLiteral("05/03/2024"));
  addRow(QStringLiteral("A1"), 4, 2, QStringLiteral("06/03/2024"));
  db->execute(QStringLiteral("INSERT INTO Status VALUES ('SCRAP'), ('Scrap')"));
  open(QStringLiteral("A1"));
  EXPECT_EQ(w<QLabel>("lblHeading")->text(), QStringLiteral(" Editing Instrument"));
  EXPECT_FALSE(w<QLineEdit>("txtInstNum")->isEnabled());
  EXPECT_EQ(w<QComboBox>("txtInstDep")->currentText(), QStringLiteral("Stores"));
  EXPECT_EQ(w<QComboBox>("cmbStatus")->count(), 11);  // "SCRAP" once, "Scrap" after the ten
  EXPECT_EQ(w<QComboBox>("cmbStatus")->itemText(10), QStringLiteral("Scrap"));
  EXPECT_EQ(cell("txtDate", 0)->text(), QStringLiteral("05/03/2024"));
  EXPECT_EQ(cell("txt1", 0)->text(), QStringLiteral("1.5000"));
  EXPECT_EQ(w<QLineEdit>("txtPName")->text(), QStringLiteral("Name"));
  EXPECT_EQ(w<QLabel>("lblTotalPages")->text(), QStringLiteral("/4"));
  EXPECT_EQ(w<QLabel>("lblMeasWidth")->text(), QStringLiteral("0 mm to 150 mm"));
  EXPECT_EQ(w<QLabel>("lblNom5")->text(), QStringLiteral("50"));
  EXPECT_TRUE(window->memoBlinking());
  EXPECT_EQ(window->memo(), QStringLiteral("a memo"));

  // A type of two axes labels the rows in pairs; one that names no row clears the labels.
  typeText(w<QComboBox>("txtInstType"), QStringLiteral("Bore"));
  window->txtInstType_Click();
  EXPECT_EQ(w<QPushButton>("cmdNum_4")->text(), QStringLiteral("3x"));
  typeText(w<QComboBox>("txtInstType"), QStringLiteral("Nothing"));
  window->txtInstType_Click();
  EXPECT_TRUE(w<QLabel>("lblMeasWidth")->text().isEmpty());
  EXPECT_TRUE(w<QLabel>("lblNom1")->text().isEmpty());
  // A type is looked up letter case aside, when it is chosen: of two rows of
  // one name, the first stored; a type another station added since the
  // window opened is found too.
  db->execute(QStringLiteral("INSERT INTO InstrumentTypes VALUES ('CALIPER', '1', 'in', '0', '6', '1', '2', '3', '4', "
                             "'5'), ('Depth', '1', 'mm', '0', '25', '', '', '', '', '')"));
  for (const auto& [typed, range] : {std::pair{"caliper", "0 mm to 150 mm"}, std::pair{"Depth", "0 mm to 25 mm"}}) {
    typeText(w<QComboBox>("txtInstType"), QString::fromLatin1(typed));
    window->txtInstType_Click();
    EXPECT_EQ(w<QLabel>("lblMeasWidth")->text(), QString::fromLatin1(range)) << typed;
  }
}

// Nominal standards of nine characters fit their boxes, clear of the next
// column's "2:" caption; a short one keeps the window's size.
// A page name too long for its box, typed and left, shows from its start,
// as a loaded one does.
TEST_F(InstrumentWindow, ALongPageNameTypedAndLeftShowsFromItsStart) {
  addInstrument(QStringLiteral("A1"));
  addRow(QStringLiteral("A1"), 1, 1, QStringLiteral("05/03/2024"));
  open(QStringLiteral("A1"));
  ASSERT_TRUE(realinput::showActive(window.get()));
  auto* box = w<QLineEdit>("txtPName");
  realinput::click(box);
  const QString name = QStringLiteral("Outside jaws, 0 to 150 mm, at 20 degrees, after the repair of March");
  realinput::type(name);
  ASSERT_GT(box->fontMetrics().horizontalAdvance(name), box->width());
  ASSERT_EQ(box->text(), name);
  realinput::tab();
  ASSERT_NE(realinput::focused(), box);
  EXPECT_EQ(box->text(), name);
  EXPECT_EQ(box->cursorPosition(), 0);
}

TEST_F(InstrumentWindow, NineCharacterNominalStandardsShowWhole) {
  db->execute(QStringLiteral("UPDATE InstrumentTypes SET \"1stNomSTD\" = '12345.678', \"2ndNomSTD\" = '-1234.567'"));
  addInstrument(QStringLiteral("A1"), QStringLiteral(" "));
  open(QStringLiteral("A1"));
  const QFont design = w<QLabel>("lblNom5")->font();
  for (const char* name : {"lblNom1", "lblNom2", "lblNom5"}) {
    auto* l = w<QLabel>(name);
    EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << name;
  }
  EXPECT_EQ(w<QLabel>("lblNom1")->text(), QStringLiteral("12345.678"));
  EXPECT_LT(w<QLabel>("lblNom1")->font().pointSizeF(), design.pointSizeF());
}

// Edit of an instrument without a number: one box says so and the window
// closes, instead of opening empty with a Save that fails.
TEST_F(InstrumentWindow, EditWithoutASelectedNumberSaysSoOnceAndClosesWritingNothing) {
  addInstrument(QStringLiteral(" "));
  addRow(QStringLiteral(" "), 1, 1, QStringLiteral("05/03/2024"));
  seam::queueAnswer(vbOK);
  open(QStringLiteral(" "));
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, QStringLiteral("Loading Error"));
  EXPECT_EQ(seam::last().prompt, QStringLiteral("91\nNo instrument is chosen in the list.\nThe item could not be "
                                                "read; nothing was changed."));
  EXPECT_TRUE(window->loadFailed());
  EXPECT_TRUE(window->cancelled());
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Instruments")).toInt(), 1);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM InstrumentSave")).toInt(), 1);
}

// The instrument chosen in the list cannot be read when its window opens
// (another user deleted it, or its table cannot be read): one box says so,
// the window is never shown and the edit counts as cancelled.
TEST_F(InstrumentWindow, AnInstrumentThatCannotBeReadIsNamedInOneBoxAndItsWindowStaysShut) {
  for (const bool tableGone : {false, true}) {
    SCOPED_TRACE(tableGone ? "table gone" : "row deleted");
    addInstrument(QStringLiteral("A1"));
    addRow(QStringLiteral("A1"), 1, 1, QStringLiteral("05/03/2024"));
    request.rowId = db->scalar(QStringLiteral("SELECT MAX(rowid) FROM Instruments")).toLongLong();
    if (tableGone) db->execute(QStringLiteral("ALTER TABLE Instruments RENAME TO Gone"));
    else db->execute(QStringLiteral("DELETE FROM Instruments"));
    seam::queueAnswer(vbOK);
    const vel::hooks::CertificateResult result = inst::showInstrumentWindow(request);
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_EQ(seam::last().title, QStringLiteral("Loading Error"));
    if (!tableGone) {
      EXPECT_EQ(seam::last().prompt,
                QStringLiteral("The item chosen is no longer in the data file: another user may have deleted it.\n"
                               "Nothing was changed."));
    }
    EXPECT_TRUE(seam::shownModals().isEmpty());
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM InstrumentSave")).toInt(), 1);
    if (tableGone) db->execute(QStringLiteral("ALTER TABLE Gone RENAME TO Instruments"));
    db->execute(QStringLiteral("DELETE FROM Instruments"));
    db->execute(QStringLiteral("DELETE FROM InstrumentSave"));
    seam::clearShown();
  }
}

// With no customer database open, Add and Edit / View make no window: one
// box says so and the edit counts as cancelled.
TEST_F(InstrumentWindow, NoOpenDatabaseOpensNoWindow) {
  const qint64 opened = addInstrument(QStringLiteral("A1"));
  vel::state().dbData.reset();
  for (const qint64 rowId : {qint64(0), opened}) {
    SCOPED_TRACE(rowId);
    request.rowId = rowId;
    seam::queueAnswer(vbOK);
    EXPECT_TRUE(inst::showInstrumentWindow(request).cancelled);
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_EQ(seam::last().title, QStringLiteral("Loading Error"));
    EXPECT_EQ(seam::last().prompt.section(QLatin1Char('\n'), 0, 0), QStringLiteral("91"));
    EXPECT_TRUE(seam::shownModals().isEmpty());
    seam::clearShown();
  }
}

TEST_F(InstrumentWindow, AddModeShowsNoOtherInstrumentsRows) {
  addInstrument(QStringLiteral("A1"));
  addRow(QStringLiteral("A1"), 1, 1, QStringLiteral("05/03/2024"));
  request.rowId = 0;
  window = std::make_unique<FrmInstruments>(request);
  EXPECT_EQ(w<QLabel>("lblHeading")->text(), QStringLiteral(" Adding a New Instrument"));
  EXPECT_EQ(w<QLabel>("lblTotalPages")->text(), QStringLiteral("/0"));
  EXPECT_EQ(w<QComboBox>("txtInstCalib")->currentText(), QStringLiteral("3"));
  EXPECT_TRUE(w<QLineEdit>("txtInstNum")->isEnabled());
  // Every page change asks; No moves on without writing.
  seam::queueAnswer(vbNo);
  choosePage(2);
  EXPECT_EQ(window->currentPage(), 2);
  EXPECT_TRUE(cell("txtDate", 0)->text().isEmpty());
  seam::queueAnswer(vbNo);
  choosePage(1);
  EXPECT_EQ(window->currentPage(), 1);
  EXPECT_TRUE(cell("txtDate", 0)->text().isEmpty());
  EXPECT_EQ(seam::shown().size(), 2);
  EXPECT_EQ(seam::last().title, QStringLiteral("Save?"));
}

TEST_F(InstrumentWindow, BlocksScrollAndClear) {
  addInstrument(QStringLiteral("A1"));
  open(QStringLiteral("A1"));
  auto* scroll = w<QScrollBar>("Scroll");
  scroll->setValue(3);
  EXPECT_EQ(w<QPushButton>("cmdNum_1")->text(), QStringLiteral("12"));
  cell("txt2", 1)->setText(QStringLiteral("7.0000"));
  scroll->setValue(4);
  EXPECT_TRUE(cell("txt2", 1)->text().isEmpty());
  scroll->setValue(3);
  EXPECT_EQ(cell("txt2", 1)->text(), QStringLiteral("7.0000"));
  EXPECT_EQ(window->pageGrid().at(12, cOne + 1), QStringLiteral("7.0000"));

  scroll->setValue(4);
  seam::queueAnswer(vbNo);
  window->cmdClear_Click();
  EXPECT_EQ(window->pageGrid().at(12, cOne + 1), QStringLiteral("7.0000"));
  seam::queueAnswer(vbYes);
  window->cmdClear_Click();
  EXPECT_EQ(seam::last().title, QStringLiteral("Clear Grid?"));
  EXPECT_TRUE(window->pageGrid().at(12, cOne + 1).isEmpty());
  EXPECT_EQ(window->pageGrid().at(12, cLabel), QStringLiteral("12"));
  EXPECT_EQ(scroll->value(), 1);
  EXPECT_EQ(window->visibleBlock(), 1);
  cell("txt1", 0)->setText(QStringLiteral("3"));
  window->Scroll_Change();
  EXPECT_EQ(window->pageGrid().at(1, cOne), QStringLiteral("3"));
}

TEST_F(InstrumentWindow, PageChangeYesNoAndBlankNumber) {
  addInstrument(QStringLiteral("A1"));
  addRow(QStringLiteral("A1"), 2, 3, QStringLiteral("01/02/2024"));
  open(QStringLiteral("A1"));
  cell("txtDate", 0)->setText(QStringLiteral("05/03/2024"));
  cell("txt1", 0)->setText(QStringLiteral("2.0000"));

  seam::queueAnswer(vbNo);  // nothing written; page 2 shown
  choosePage(2);
  EXPECT_EQ(seam::last().title, QStringLiteral("Save?"));
  EXPECT_EQ(rows(QStringLiteral("A1"), 1), 0);
  EXPECT_EQ(window->currentPage(), 2);
  EXPECT_EQ(window->pageGrid().at(3, cDate), QStringLiteral("01/02/2024"));

  seam::clearShown();
  choosePage(2);  // the page shown: no question
  EXPECT_TRUE(seam::shown().isEmpty());

  cell("txtDate", 0)->setText(QStringLiteral("07/03/2024"));
  w<QLineEdit>("txtPName")->setText(QStringLiteral("Second"));
  seam::queueAnswer(vbYes);
  choosePage(1);
  EXPECT_EQ(rows(QStringLiteral("A1"), 2), 2);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM InstrumentSave WHERE PageName='Second'")).toInt(), 2);
  EXPECT_EQ(window->currentPage(), 1);
  EXPECT_EQ(w<QLabel>("lblTotalPages")->text(), QStringLiteral("/2"));

  // Adding: Yes with a blank number is refused and the page stays.
  window.reset();
  open();
  cell("txtDate", 0)->setText(QStringLiteral("07/03/2024"));
  w<QLineEdit>("txtInstNum")->setText(QStringLiteral("   "));
  seam::queueAnswer(vbYes);
  seam::queueAnswer(vbOK);
  choosePage(3);
  EXPECT_EQ(seam::last().prompt, QStringLiteral("An Instrument Number is required to save the data!"));
  EXPECT_EQ(seam::last().title, QStringLiteral("Instrument Number?"));
  EXPECT_EQ(w<QComboBox>("cmbPage")->currentText(), QStringLiteral("P 1"));
  EXPECT_EQ(window->currentPage(), 1);
  EXPECT_EQ(cell("txtDate", 0)->text(), QStringLiteral("07/03/2024"));
}

// The wheel turns the page only from the page list holding the focus, and
// the focus stays where it was: over the list from a reading cell, nothing
// changes and the next key goes on into the cell; from the list, the page
// changes (its question answered) and the list keeps the focus.
TEST_F(InstrumentWindow, TheWheelTurnsThePageOnlyFromThePageListAndTheFocusStaysWhereItWas) {
  addInstrument(QStringLiteral("A1"));
  addRow(QStringLiteral("A1"), 2, 3, QStringLiteral("01/02/2024"));
  open(QStringLiteral("A1"));
  ASSERT_TRUE(realinput::showActive(window.get(), true));
  auto* page = w<QComboBox>("cmbPage");
  QLineEdit* reading = cell("txt1", 0);
  realinput::click(reading);
  realinput::type(QStringLiteral("7"));
  realinput::wheel(page, 1);
  EXPECT_EQ(page->currentText(), QStringLiteral("P 1"));
  EXPECT_EQ(window->currentPage(), 1);
  EXPECT_TRUE(seam::shown().isEmpty());
  EXPECT_EQ(realinput::focused(), reading);
  realinput::type(QStringLiteral("1"));
  EXPECT_EQ(reading->text(), QStringLiteral("71"));

  realinput::click(page);
  if (page->view()->isVisible()) realinput::escape();
  ASSERT_EQ(realinput::focused(), page);
  seam::queueAnswer(vbNo);
  realinput::wheel(page, 1);
  EXPECT_EQ(seam::last().title, QStringLiteral("Save?"));
  EXPECT_EQ(window->currentPage(), 2);
  EXPECT_EQ(window->pageGrid().at(3, cDate), QStringLiteral("01/02/2024"));
  EXPECT_EQ(realinput::focused(), page);
}

TEST_F(InstrumentWindow, GraphButtonHandsTheStoredPageOnScreenForTheTypesAxes) {
  addInstrument(QStringLiteral("A1"));
  addRow(QStringLiteral("A1"), 1, 1, QStringLiteral("05/03/2024"), 0.05);
  addRow(QStringLiteral("A1"), 1, 2, QStringLiteral("06/03/2024"), 0.07);
  addRow(QStringLiteral("A1"), 2, 3, QStringLiteral("07/03/2024"), 0.09);
  addRow(QStringLiteral("B1"), 1, 4, QStringLiteral("08/03/2024"), 0.11);
  std::vector<graph::GraphFeed> feeds;
  hooks::windowHooks().graph = [&feeds](const graph::GraphFeed& f) { feeds.push_back(f); };
  open(QStringLiteral("A1"));
  cell("txtDate", 2)->setText(QStringLiteral("09/03/2024"));  // typed, not saved: not charted
  cell("txt1", 2)->setText(QStringLiteral("3.0000"));
  window->cmdGraph_Click();
  seam::queueAnswer(vbNo);
  choosePage(2);
  window->cmdGraph_Click();
  typeText(w<QComboBox>("txtInstType"), QStringLiteral("Bore"));
  window->cmdGraph_Click();
  typeText(w<QComboBox>("txtInstType"), QStringLiteral("Nothing"));
  window->cmdGraph_Click();
  ASSERT_EQ(feeds.size(), 4u);

  const graph::GraphFeed& one = feeds[0];
  EXPECT_EQ(one.kind, QStringLiteral("2"));
  EXPECT_EQ(one.instName, QStringLiteral("A1"));
  EXPECT_EQ(one.cal, QStringLiteral("12"));
  EXPECT_EQ(one.dep, QStringLiteral("Stores"));
  EXPECT_EQ(one.user, QStringLiteral("Ann"));
  ASSERT_EQ(one.charts.size(), 2u);
  EXPECT_DOUBLE_EQ(one.charts[0].points[0], 0.3);  // means
  EXPECT_DOUBLE_EQ(one.charts[1].points[1], 0.07);  // ranges
  EXPECT_EQ(one.charts[0].points[2], 0);
  EXPECT_EQ(one.charts[1].points[3], 0);  // B1's row
  EXPECT_EQ(one.charts[0].maximum, 0.1f);
  EXPECT_EQ(one.charts[0].minimum, -0.1f);
  EXPECT_EQ(one.charts[1].maximum, 0.2f);
  EXPECT_DOUBLE_EQ(feeds[1].charts[1].points[2], 0.09);  // page 2, row 3
  EXPECT_EQ(feeds[1].charts[1].points[0], 0);
  EXPECT_EQ(feeds[2].kind, QStringLiteral("4"));  // two axes: row 3 is point 2 of X1
  EXPECT_DOUBLE_EQ(feeds[2].charts[2].points[1], 0.09);
  EXPECT_EQ(feeds[3].kind, QString());  // a type naming no row: no chart set
  EXPECT_TRUE(feeds[3].charts.empty());

  // A new instrument with nothing stored shows its chart set empty.
  window.reset();
  open();
  fillHeader(QStringLiteral("NEW"));
  window->cmdGraph_Click();
  ASSERT_EQ(feeds.size(), 5u);
  EXPECT_EQ(feeds[4].kind, QStringLiteral("2"));
  EXPECT_EQ(feeds[4].instName, QStringLiteral("NEW"));
  for (const auto& c : feeds[4].charts)
    for (double v : c.points) EXPECT_EQ(v, 0);
}

TEST_F(InstrumentWindow, SaveChecksThenStoresEverything) {
  addInstrument(QStringLiteral("A1"));
  open(QStringLiteral("A1"));
  typeText(w<QComboBox>("txtInstType"), QString());
  typeText(w<QComboBox>("txtInstStandard"), QString());
  seam::queueAnswer(vbOK);
  window->cmdSave_Click();
  EXPECT_EQ(seam::last().title, QStringLiteral("No Instrument Type"));
  EXPECT_EQ(seam::shown().size(), 1);
  EXPECT_FALSE(closed());

  typeText(w<QComboBox>("txtInstType"), QStringLiteral("Caliper"));
  typeText(w<QComboBox>("txtInstStandard"), QStringLiteral("ISO 1"));
  cell("txtDate", 0)->setText(QStringLiteral("5/3/2024"));
  cell("txt1", 0)->setText(QStringLiteral("1.0000"));
  typeText(w<QComboBox>("txtInstDep"), QStringLiteral(" Lab "));
  typeText(w<QComboBox>("txtInstMake"), QStringLiteral("Mitu"));
  typeText(w<QComboBox>("cmbStatus"), QStringLiteral("   "));
  window->cmdSave_Click();
  ASSERT_TRUE(closed());
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT InstDate FROM Instruments")).toString(), QStringLiteral("05/03/2024"));
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT Department FROM Instruments")).toString(), QStringLiteral("Lab"));
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT Status FROM Instruments")).toString(), QStringLiteral(" "));
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Deps WHERE Departments='Lab'")).toInt(), 1);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM InstrumentMake WHERE Make='Mitu'")).toInt(), 1);
  EXPECT_EQ(rows(QStringLiteral("A1"), 1), 1);
  EXPECT_EQ(window->certificateResult().savedNumber, QStringLiteral("A1"));
  EXPECT_TRUE(vel::state().bDataChanged);
  EXPECT_EQ(vel::state().sInstrumentsUsed.numbers(), QStringList{"A1"});
  EXPECT_FALSE(window->cancelled());
  EXPECT_TRUE(window->memo().isEmpty());
}

TEST_F(InstrumentWindow, AMistypedDateStopsTheSaveInsteadOfDroppingItsReadings) {
  // An impossible date (30 days in April) on a row of readings: neither Save
  // nor a page change answered Yes may leave the row out without a word.
  addInstrument(QStringLiteral("A1"));
  addRow(QStringLiteral("A1"), 1, 1, QStringLiteral("29/02/2024"));
  open(QStringLiteral("A1"));
  w<QScrollBar>("Scroll")->setValue(3);  // rows 11 to 15
  cell("txtDate", 2)->setText(QStringLiteral("31/04/2024"));
  cell("txt1", 2)->setText(QStringLiteral("-0.1235"));
  w<QScrollBar>("Scroll")->setValue(1);

  seam::queueAnswer(vbOK);
  window->cmdSave_Click();
  EXPECT_EQ(seam::last().title, QStringLiteral("Date Error"));
  EXPECT_EQ(seam::last().prompt, QStringLiteral("The date you have entered is not a\nvalid date. Please re-enter."));
  EXPECT_FALSE(closed());
  EXPECT_EQ(w<QScrollBar>("Scroll")->value(), 3);  // the row is shown
  EXPECT_EQ(cell("txtDate", 2)->text(), QStringLiteral("31/04/2024"));
  EXPECT_EQ(rows(QStringLiteral("A1"), 1), 1);  // the stored page is untouched

  seam::clearShown();
  seam::queueAnswer(vbYes);
  seam::queueAnswer(vbOK);
  choosePage(2);
  EXPECT_EQ(seam::last().title, QStringLiteral("Date Error"));
  EXPECT_EQ(window->currentPage(), 1);
  EXPECT_EQ(w<QComboBox>("cmbPage")->currentText(), QStringLiteral("P 1"));
  EXPECT_EQ(rows(QStringLiteral("A1"), 1), 1);

  // Mended, both rows are stored; a row left without a date is still no row.
  cell("txtDate", 2)->setText(QStringLiteral("30/04/2024"));
  cell("txtDate", 3)->setText(QString());
  cell("txt1", 3)->setText(QStringLiteral("2.0000"));
  window->cmdSave_Click();
  ASSERT_TRUE(closed());
  EXPECT_EQ(rows(QStringLiteral("A1"), 1), 2);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT One FROM InstrumentSave WHERE GridNum=13")).toDouble(), -0.1235);
}

TEST_F(InstrumentWindow, AReadingThatIsNoNumberStopsTheSaveInsteadOfBeingStoredEmpty) {
  // "-" may stand anywhere in a reading cell; "10.02-" reads as no number
  // and would be stored as nothing.
  addInstrument(QStringLiteral("A1"));
  open(QStringLiteral("A1"));
  cell("txtDate", 1)->setText(QStringLiteral("14/12/2026"));
  cell("txt1", 1)->setText(QStringLiteral("10.0100"));
  cell("txt2", 1)->setText(QStringLiteral("10.02-"));
  seam::queueAnswer(vbOK);
  window->cmdSave_Click();
  EXPECT_EQ(seam::last().title, QStringLiteral("Reading Error"));
  EXPECT_FALSE(closed());
  EXPECT_EQ(window->focusWidget(), cell("txt2", 1));
  EXPECT_EQ(rows(QStringLiteral("A1")), 0);
  seam::queueAnswer(vbYes);
  seam::queueAnswer(vbOK);
  choosePage(2);
  EXPECT_EQ(seam::last().title, QStringLiteral("Reading Error"));
  EXPECT_EQ(window->currentPage(), 1);
  EXPECT_EQ(rows(QStringLiteral("A1")), 0);

  cell("txt2", 1)->setText(QStringLiteral("-10.02"));
  window->cmdSave_Click();
  ASSERT_TRUE(closed());
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT Two FROM InstrumentSave")).toDouble(), -10.02);
}

// A page title the box shows otherwise than it is stored (longer than the
// box holds, bytes that are no UTF-8, a zero byte, spaces a typed title
// loses): an untouched Save writes it back byte for byte.
TEST_F(InstrumentWindow, AnUntouchedPageTitleIsWrittenBackAsStored) {
  const QByteArray cases[] = {QByteArray(40000, 'T'), QByteArray::fromHex("5061FF"), QByteArray("A\0B", 3),
                              QByteArray("\xEF\xBB\xBF  Name  ")};
  const QString kept = QStringLiteral("SELECT typeof(PageName) || ' ' || hex(PageName) FROM InstrumentSave");
  for (const QByteArray& title : cases) {
    SCOPED_TRACE(title.left(8).toHex().toStdString());
    db->execute(QStringLiteral("DELETE FROM Instruments"));
    db->execute(QStringLiteral("DELETE FROM InstrumentSave"));
    addInstrument(QStringLiteral("A1"));
    db->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, PageName, GridNum, Date, One) "
                               "VALUES ('A1', 1, CAST(? AS TEXT), 1, '01/01/2020', 1.5)"),
                {title});
    const QString stored = QStringLiteral("text ") + QString::fromLatin1(title.toHex().toUpper());
    ASSERT_EQ(db->scalar(kept).toString(), stored);
    open(QStringLiteral("A1"));
    ASSERT_TRUE(realinput::showActive(window.get(), true));
    EXPECT_LE(w<QLineEdit>("txtPName")->text().size(), 32767);
    realinput::click(w<Button>("cmdSave"));
    ASSERT_TRUE(closed());
    EXPECT_EQ(db->scalar(kept).toString(), stored);
    window.reset();
  }
}

// Values another tool or an older file stored, which no reading typed here
// could give (infinity, a text in a number column, -1e308, Null, a mean of 1e300):
// shown and left as they are, Save and the page change's store write them
// back as stored, beside a row the user types.
TEST_F(InstrumentWindow, StoredValuesLeftAsShownAreWrittenBackAsStored) {
  // Row 1 of page 1 as stored, each value quoted with its type.
  auto asStored = [this] {
    return db
        ->scalar(QStringLiteral("SELECT quote(One) || ' ' || quote(Two) || ' ' || quote(Three) || ' ' || quote(Four) "
                                "|| ' ' || quote(Five) || ' ' || quote(Mean) || ' ' || quote(Range) || ' ' || "
                                "typeof(Three) || ' ' || typeof(Range) FROM InstrumentSave WHERE InstrumentNum='A1' "
                                "AND Page=1 AND GridNum=1"))
        .toString();
  };
  const struct {
    const char* name;
    bool pageChange;  // row 2 typed, then page 2 chosen and Yes answered by key, before Save
  } cases[] = {{"Save clicked", false}, {"a page change answered Yes, then Save", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db->execute(QStringLiteral("DELETE FROM Instruments"));
    db->execute(QStringLiteral("DELETE FROM InstrumentSave"));
    addInstrument(QStringLiteral("A1"));
    db->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, PageName, GridNum, Date, One, Two, "
                               "Three, Four, Five, Mean, Range) VALUES ('A1', 1, 'Name', 1, '01/01/2020', 1e999, "
                               "-1e999, 'n/a', -1e308, NULL, 1e300, '12.5 mm')"));
    const QString before = asStored();
    ASSERT_TRUE(before.endsWith(QStringLiteral("text text"))) << before.toStdString();
    open(QStringLiteral("A1"));
    ASSERT_TRUE(realinput::showActive(window.get(), true));
    EXPECT_EQ(cell("txt1", 0)->text(), QStringLiteral("Infinity"));
    EXPECT_EQ(cell("txt3", 0)->text(), QStringLiteral("n/a"));
    if (c.pageChange) {
      ASSERT_TRUE(typeRowTwoAndHighlightTheNextPage("28/02/2026", "4")) << "the page list did not drop";
      seam::queueAnswerByKey(vbYes, Qt::Key_Return);
      realinput::enter();
      ASSERT_EQ(window->currentPage(), 2);
    } else {
      realinput::click(cell("txtDate", 1));
      realinput::type(QStringLiteral("28/02/2026"));
      realinput::tab();
      realinput::type(QStringLiteral("4"));
    }
    realinput::click(w<Button>("cmdSave"));
    ASSERT_TRUE(closed());
    EXPECT_EQ(asStored(), before);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT One FROM InstrumentSave WHERE Page=1 AND GridNum=2")).toDouble(), 4.0);
    window.reset();
  }
}

TEST_F(InstrumentWindow, CancelOfANewInstrumentTakesBackThePagesItStored) {
  // The pages a new instrument stored on a page change belong to no
  // instrument once it is cancelled: they must not wait for the next
  // instrument given that number. An instrument opened keeps its pages.
  open();
  fillHeader(QStringLiteral("NEW1"));
  cell("txtDate", 0)->setText(QStringLiteral("14/12/2026"));
  cell("txt1", 0)->setText(QStringLiteral("7.7700"));
  seam::queueAnswer(vbYes);
  choosePage(3);
  ASSERT_EQ(rows(QStringLiteral("NEW1")), 1);
  window->cmdCancel_Click();
  EXPECT_EQ(rows(QStringLiteral("NEW1")), 0);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Instruments")).toInt(), 0);

  window.reset();
  addInstrument(QStringLiteral("A1"));
  open(QStringLiteral("A1"));
  cell("txtDate", 0)->setText(QStringLiteral("14/12/2026"));
  seam::queueAnswer(vbYes);
  choosePage(2);
  window->cmdCancel_Click();
  EXPECT_EQ(rows(QStringLiteral("A1"), 1), 1);
}

TEST_F(InstrumentWindow, FailedInstrumentsWriteKeepsTheWindowOpen) {
  addInstrument(QStringLiteral("A1"));
  addRow(QStringLiteral("A1"), 1, 1, QStringLiteral("05/03/2024"));
  open(QStringLiteral("A1"));
  testdb::addOwnTrigger(*db, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Instruments BEGIN SELECT "
                                            "RAISE(ABORT, 'disk full'); END"));
  typeText(w<QComboBox>("txtInstUser"), QStringLiteral("Bob"));
  seam::queueAnswer(vbOK);
  window->cmdSave_Click();
  EXPECT_EQ(seam::last().title, QStringLiteral("Error Saving"));
  EXPECT_TRUE(seam::last().prompt.contains(QStringLiteral("disk full")));
  EXPECT_FALSE(closed());
  EXPECT_EQ(w<QComboBox>("txtInstUser")->currentText(), QStringLiteral("Bob"));
  EXPECT_TRUE(window->certificateResult().savedNumber.isEmpty());
  EXPECT_FALSE(vel::state().bDataChanged);
  EXPECT_EQ(vel::state().sInstrumentsUsed.upper(), 0);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Users WHERE Users='Bob'")).toInt(), 0);
}

// The page and the instrument's record are one Save: cut off between the
// two (the record cannot be written), the new readings are not kept with the
// old header and date either; once the cause is gone the same Save stores both.
TEST_F(InstrumentWindow, ASaveCutOffBeforeItsRecordKeepsTheOldReadingsWithTheOldRecord) {
  addInstrument(QStringLiteral("A1"));
  addRow(QStringLiteral("A1"), 1, 1, QStringLiteral("05/03/2024"));
  open(QStringLiteral("A1"));
  const QStringList before = stored();
  testdb::addOwnTrigger(*db, QStringLiteral("CREATE TRIGGER cut BEFORE UPDATE ON Instruments BEGIN SELECT "
                                            "RAISE(ABORT, 'cut off'); END"));
  cell("txtDate", 1)->setText(QStringLiteral("06/03/2024"));
  cell("txt1", 1)->setText(QStringLiteral("2.5"));
  typeText(w<QComboBox>("cmbStatus"), QStringLiteral("SCRAP"));
  seam::queueAnswer(vbOK);
  window->cmdSave_Click();
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, QStringLiteral("Error Saving"));
  EXPECT_TRUE(seam::last().prompt.contains(QStringLiteral("cut off")));
  EXPECT_FALSE(closed());
  EXPECT_EQ(stored(), before);
  db->execute(QStringLiteral("DROP TRIGGER cut"));
  window->cmdSave_Click();
  ASSERT_TRUE(closed());
  EXPECT_EQ(rows(QStringLiteral("A1")), 2);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT InstDate || Status FROM Instruments")).toString(),
            QStringLiteral("06/03/2024SCRAP"));
}

// Cancel keeps the memo in the instrument opened; when that write fails, or
// the instrument is no longer there, a box says so (the window still closes).
TEST_F(InstrumentWindow, CancelSaysSoWhenTheMemoCannotBeKept) {
  for (const bool rowGone : {false, true}) {
    SCOPED_TRACE(rowGone ? "row gone" : "write refused");
    addInstrument(QStringLiteral("A1"), QStringLiteral("old memo"));
    open(QStringLiteral("A1"));
    if (rowGone) db->execute(QStringLiteral("DELETE FROM Instruments"));
    else
      testdb::addOwnTrigger(*db, QStringLiteral("CREATE TRIGGER cut BEFORE UPDATE ON Instruments BEGIN SELECT "
                                                "RAISE(ABORT, 'disk full'); END"));
    window->setMemo(QStringLiteral("new memo"));
    seam::queueAnswer(vbOK);
    window->cmdCancel_Click();
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_EQ(seam::last().title, QStringLiteral("Error Saving"));
    // A row gone is named as another station's change, as Save names it.
    EXPECT_TRUE(rowGone ? seam::last().prompt.startsWith(QStringLiteral("3197\n")) &&
                              seam::last().prompt.contains(QStringLiteral("changed or deleted by another station"))
                        : seam::last().prompt.contains(QStringLiteral("disk full")))
        << seam::last().prompt.toStdString();
    EXPECT_TRUE(window->cancelled());
    window.reset();
    db->execute(QStringLiteral("DROP TRIGGER IF EXISTS cut"));
    db->execute(QStringLiteral("DELETE FROM Instruments"));
    seam::clearShown();
  }
}

// A page whose readings cannot be read is shown empty with one box, and the
// window cannot save it over the stored readings: Save is off and leaving
// the page asks nothing.
TEST_F(InstrumentWindow, APageThatCannotBeReadIsNeverSavedEmpty) {
  addInstrument(QStringLiteral("A1"));
  addRow(QStringLiteral("A1"), 1, 1, QStringLiteral("05/03/2024"));
  addRow(QStringLiteral("A1"), 2, 1, QStringLiteral("06/03/2024"));
  open(QStringLiteral("A1"));
  EXPECT_TRUE(w<Button>("cmdSave")->isEnabled());
  db->execute(QStringLiteral("ALTER TABLE InstrumentSave RENAME TO Gone"));
  seam::queueAnswer(vbNo);  // page 1 is left unsaved
  seam::queueAnswer(vbOK);
  choosePage(2);
  ASSERT_EQ(seam::shown().size(), 2);
  EXPECT_EQ(seam::last().title, QStringLiteral("Loading Error"));
  EXPECT_TRUE(seam::last().prompt.endsWith(QStringLiteral("the stored readings are kept.")));
  EXPECT_FALSE(w<Button>("cmdSave")->isEnabled());
  db->execute(QStringLiteral("ALTER TABLE Gone RENAME TO InstrumentSave"));
  window->cmdSave_Click();  // the handler run anyway writes nothing
  seam::clearShown();
  choosePage(1);  // no question: the empty page is not offered for saving
  EXPECT_TRUE(seam::shown().isEmpty());
  EXPECT_TRUE(w<Button>("cmdSave")->isEnabled());
  EXPECT_EQ(rows(QStringLiteral("A1"), 2), 1);
  EXPECT_EQ(cell("txtDate", 0)->text(), QStringLiteral("05/03/2024"));
}

// Two stations on one file, the other one a second connection: a Save
// writes into the instrument its window read, and only while its row is as
// read; nothing of the Save is written otherwise.
TEST_F(InstrumentWindow, ASaveRefusesAnInstrumentAnotherStationChangedDeletedOrGaveItsRowTo) {
  const std::pair<const char*, const char*> cases[] = {
      {"deleted, its row id given to a new one",
       "DELETE FROM Instruments; INSERT INTO Instruments (InstrumentNum, InstrumentMemo) VALUES ('A2', 'new item')"},
      {"saved meanwhile", "UPDATE Instruments SET Status = 'SCRAP'"},
      {"readings saved meanwhile", "UPDATE InstrumentSave SET Two = 7"},
  };
  for (const auto& [what, otherStation] : cases) {
    SCOPED_TRACE(what);
    const qint64 id = addInstrument(QStringLiteral("A1"));
    addRow(QStringLiteral("A1"), 1, 1, QStringLiteral("05/03/2024"));
    open(QStringLiteral("A1"));
    {
      store::DatabasePtr other = store::Database::open(db->path());
      for (const QString& sql : QString::fromLatin1(otherStation).split(QStringLiteral("; "))) other->execute(sql);
    }
    const QStringList before = stored();
    if (QString::fromLatin1(what).contains(QStringLiteral("row id"))) {
      ASSERT_EQ(before.value(0), QString::number(id));
      ASSERT_EQ(before.value(2), QStringLiteral("A2"));
    }
    cell("txt1", 0)->setText(QStringLiteral("4.5"));
    typeText(w<QComboBox>("txtInstUser"), QStringLiteral("Bob"));
    seam::queueAnswer(vbOK);
    window->cmdSave_Click();
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_EQ(seam::last().title, QStringLiteral("Error Saving"));
    EXPECT_EQ(seam::last().prompt, errorText(3197, certs::changedElsewhereText()));
    EXPECT_FALSE(closed());
    EXPECT_EQ(stored(), before);
    window.reset();
    db->execute(QStringLiteral("DELETE FROM Instruments"));
    db->execute(QStringLiteral("DELETE FROM InstrumentSave"));
    seam::clearShown();
  }
}

// A page change answered Yes whose save is refused (another station saved
// the page's readings meanwhile) says so in the window's saving-error box, as the
// same refusal at Save does; nothing is written and the window stays on the
// page.
TEST_F(InstrumentWindow, APageChangesRefusedSaveIsTheWindowsSavingError) {
  addInstrument(QStringLiteral("A1"));
  addRow(QStringLiteral("A1"), 1, 1, QStringLiteral("05/03/2024"));
  open(QStringLiteral("A1"));
  ASSERT_TRUE(realinput::showActive(window.get(), true));
  store::Database::open(db->path())->execute(QStringLiteral("UPDATE InstrumentSave SET Two = 7"));
  const QStringList before = stored();
  auto* page = typeRowTwoAndHighlightTheNextPage("28/02/2026", "4");
  ASSERT_TRUE(page) << "the page list did not drop";
  seam::queueAnswerByKey(vbYes, Qt::Key_Return);
  seam::queueAnswer(vbOK);
  realinput::enter();
  ASSERT_EQ(seam::shown().size(), 2);
  EXPECT_EQ(seam::last().title, QStringLiteral("Error Saving"));
  EXPECT_EQ(seam::last().style, vbCritical | vbOKOnly);
  EXPECT_EQ(seam::last().prompt, errorText(3197, certs::changedElsewhereText()));
  EXPECT_EQ(window->currentPage(), 1);
  EXPECT_EQ(stored(), before);
}

// An instrument whose frequency is stored as Null (another tool wrote it)
// shows the window's "3"; a Save that leaves the box as shown stores the 3
// it showed, so the item has the due date its user saw.
TEST_F(InstrumentWindow, ANullFrequencyShownAsThreeIsStoredAsThreeByAnUntouchedSave) {
  addInstrument(QStringLiteral("A1"));
  addRow(QStringLiteral("A1"), 1, 1, QStringLiteral("05/03/2024"));
  db->execute(QStringLiteral("UPDATE Instruments SET CalibrationFrequency = NULL"));
  open(QStringLiteral("A1"));
  ASSERT_TRUE(realinput::showActive(window.get(), true));
  EXPECT_EQ(w<QComboBox>("txtInstCalib")->currentText(), QStringLiteral("3"));
  realinput::click(w<Button>("cmdSave"));
  ASSERT_TRUE(closed());
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT quote(CalibrationFrequency) FROM Instruments")).toString(),
            QStringLiteral("'3'"));
}

// Two stations add one number while the other holds its write lock: the
// Save waits for the lock before it checks the number, and refuses.
TEST_F(InstrumentWindow, TwoStationsAddingOneNumberMakeOneInstrument) {
  store::DatabasePtr other = store::Database::open(db->path());
  other->execute(QStringLiteral("BEGIN IMMEDIATE"));
  other->execute(QStringLiteral("INSERT INTO Instruments (InstrumentNum) VALUES ('N09')"));
  testdb::OtherStationCommitsWhenMet station(*other, *db);
  open();
  fillHeader(QStringLiteral("N09"));
  cell("txtDate", 0)->setText(QStringLiteral("05/03/2024"));
  seam::queueAnswer(vbOK);
  window->cmdSave_Click();
  EXPECT_EQ(station.met(), 1);
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, QStringLiteral("Duplicate"));
  EXPECT_FALSE(closed());
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Instruments")).toInt(), 1);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM InstrumentSave")).toInt(), 0);
}

// Two stations add I09 with readings. The other station's page change has
// stored its rows first: this window's Save, clicked, says "Duplicate" and
// stores nothing; its Cancel leaves the other's rows. Then this window is
// first: the other's page change is refused, and this window's Cancel
// takes back only its own rows.
TEST_F(InstrumentWindow, ANewNumberIsClaimedByTheFirstStationThatStoresUnderIt) {
  const store::DatabasePtr other = store::Database::open(db->path());
  InstrumentSession first(other, false, false, QStringLiteral("Administrator"));
  PageGrid theirs;
  theirs.at(1, cDate) = QStringLiteral("01/03/2024");
  theirs.at(2, cDate) = QStringLiteral("02/03/2024");
  ASSERT_EQ(first.savePage(QStringLiteral("I09"), 1, QString(), theirs), InstrumentSession::Outcome::Done);
  open();
  ASSERT_TRUE(realinput::showActive(window.get(), true));
  fillHeader(QStringLiteral("I09"));
  cell("txtDate", 0)->setText(QStringLiteral("05/03/2024"));
  seam::queueAnswer(vbOK);
  realinput::click(w("cmdSave"));
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, QStringLiteral("Duplicate"));
  EXPECT_FALSE(closed());
  realinput::click(w("cmdCancel"));
  EXPECT_TRUE(closed());
  EXPECT_EQ(rows(QStringLiteral("I09")), 2);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM InstrumentSave WHERE Date = '05/03/2024'")).toInt(), 0);

  window.reset();
  seam::clearShown();
  open();
  ASSERT_TRUE(realinput::showActive(window.get(), true));
  fillHeader(QStringLiteral("I10"));
  cell("txtDate", 0)->setText(QStringLiteral("05/03/2024"));
  seam::queueAnswer(vbYes);
  choosePage(2);
  ASSERT_EQ(rows(QStringLiteral("I10")), 1);
  InstrumentSession second(other, false, false, QStringLiteral("Administrator"));
  EXPECT_EQ(second.savePage(QStringLiteral("I10"), 1, QString(), theirs), InstrumentSession::Outcome::Duplicate);
  // A row an older program stored under the number meanwhile stays at this window's Cancel.
  other->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, GridNum, Date) VALUES ('I10', 4, 1, "
                                "'09/03/2024')"));
  realinput::click(w("cmdCancel"));
  EXPECT_EQ(rows(QStringLiteral("I10")), 1);
  EXPECT_EQ(rows(QStringLiteral("I10"), 4), 1);
}

TEST_F(InstrumentWindow, AddInUserEntryModeStoresPrefixedNumberWithItsPages) {
  vel::state().sUserLevel = QStringLiteral("User");
  request.userEntry = true;
  open();
  fillHeader(QStringLiteral("123"));
  seam::queueAnswer(vbOK);
  window->cmdSave_Click();  // no dated row anywhere
  EXPECT_EQ(seam::last().title, QStringLiteral("No Entries."));
  EXPECT_FALSE(closed());
  cell("txtDate", 0)->setText(QStringLiteral("05/03/2024"));
  seam::queueAnswer(vbYes);
  choosePage(2);
  cell("txtDate", 1)->setText(QStringLiteral("06/03/2024"));
  window->cmdSave_Click();
  ASSERT_TRUE(closed());
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT InstrumentNum FROM Instruments")).toString(), QStringLiteral("[X]-123"));
  EXPECT_EQ(rows(QStringLiteral("[X]-123")), 2);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT InstDate FROM Instruments")).toString(), QStringLiteral("06/03/2024"));
  EXPECT_EQ(window->certificateResult().savedNumber, QStringLiteral("123"));
  EXPECT_FALSE(vel::state().bDataChanged);  // the "User" level
}

// Leaving the first date cell empty hands its empty text to the
// instrument's date: that is no date, so there are no entries to save.
TEST_F(InstrumentWindow, AnInstrumentWithNoReadingsIsRefusedNotDatedToday) {
  open();
  fillHeader(QStringLiteral("N1"));
  ASSERT_TRUE(realinput::showActive(window.get(), true));
  realinput::click(cell("txtDate", 0));
  realinput::tab();
  EXPECT_EQ(realinput::focusedName(), QStringLiteral("txt1_0"));
  seam::queueAnswer(vbOK);
  realinput::click(w("cmdSave"));
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, QStringLiteral("No Entries."));
  EXPECT_FALSE(closed());
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Instruments")).toInt(), 0);

  // A reading dated with a two-digit year: the row keeps the date as typed,
  // the instrument's date is that date in full.
  realinput::click(cell("txtDate", 0));
  realinput::type(QStringLiteral("25/12/20"));
  realinput::tab();
  realinput::type(QStringLiteral("1.5"));
  realinput::tab();
  realinput::click(w("cmdSave"));
  ASSERT_TRUE(closed());
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT InstDate FROM Instruments")).toString(), QStringLiteral("25/12/2020"));
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT Date FROM InstrumentSave")).toString(), QStringLiteral("25/12/20"));
}

// A busy machine may let the platform activate the window before the work
// the window queued for its opening has run: the first keys still go whole
// into the first date cell and no list drops down on the way.
TEST_F(InstrumentWindow, TheFirstKeysGoToTheFirstDateCellWhenTheWindowIsActivatedAtOnce) {
  open();
  fillHeader(QStringLiteral("N1"));
  ASSERT_TRUE(realinput::showActivatedBeforeTimers(window.get()));
  EXPECT_EQ(realinput::focusedName(), QStringLiteral("txtDate_0"));
  realinput::type(QStringLiteral("5/12/2026"));
  realinput::tab();
  realinput::type(QStringLiteral("1.5"));
  realinput::tab();
  EXPECT_EQ(cell("txtDate", 0)->text(), QStringLiteral("5/12/2026"));
  EXPECT_EQ(cell("txt1", 0)->text(), QStringLiteral("1.5000"));
  EXPECT_EQ(w<QComboBox>("txtInstType")->currentText(), QStringLiteral("Caliper"));
  EXPECT_FALSE(w<QComboBox>("txtInstType")->view()->isVisible());
}

TEST_F(InstrumentWindow, EditOutsideUserEntryDropsThePrefixAndKeepsEveryPage) {
  addInstrument(QStringLiteral("[X]-12"));
  for (int page = 1; page <= 10; ++page) addRow(QStringLiteral("[X]-12"), page, page, QStringLiteral("05/03/2024"));
  open(QStringLiteral("[X]-12"));
  seam::queueAnswer(vbNo);
  choosePage(3);
  window->cmdSave_Click();  // stores page 3 under the old number, then moves all ten
  ASSERT_TRUE(closed());
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT InstrumentNum FROM Instruments")).toString(), QStringLiteral("12"));
  EXPECT_EQ(rows(QStringLiteral("12")), 10);
  EXPECT_EQ(rows(QStringLiteral("[X]-12")), 0);
  // The result names the number as typed and the row opened.
  EXPECT_EQ(window->certificateResult().savedNumber, QStringLiteral("[X]-12"));
  EXPECT_EQ(window->certificateResult().rowId, request.rowId);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT InstDate FROM Instruments")).toString(), QStringLiteral("05/03/2024"));
}

TEST_F(InstrumentWindow, ViewOnlyWritesNothing) {
  addInstrument(QStringLiteral("A1"));
  addRow(QStringLiteral("A1"), 1, 1, QStringLiteral("05/03/2024"));
  vel::state().sUserLevel = QStringLiteral("User");
  db->close();
  vel::state().dbData.reset();
  auto fileHash = [] {
    QFile f(pathIn(ProgramFolder(), QString::fromLatin1(kCustomerDb)));
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
  };
  const QByteArray before = fileHash();
  OpenCustomerDatabase();
  db = vel::state().dbData;
  open(QStringLiteral("A1"));
  EXPECT_FALSE(w<Button>("cmdSave")->isEnabled());
  EXPECT_FALSE(w<Button>("cmdClear")->isEnabled());
  EXPECT_TRUE(w<QPushButton>("cmdCopy")->isHidden());
  EXPECT_TRUE(w<Button>("cmdSaveMake")->isHidden());
  EXPECT_FALSE(w<Button>("cmdSaveDep")->isHidden());
  cell("txtDate", 0)->setText(QStringLiteral("09/09/2024"));
  choosePage(2);  // behaves as No, and asks nothing
  EXPECT_TRUE(seam::shown().isEmpty());
  typeText(w<QComboBox>("txtInstDep"), QStringLiteral("Stores"));
  w<Button>("cmdSaveDep")->click();  // listed already; the record is not written
  window->setMemo(QStringLiteral("typed memo"));
  window->cmdCancel_Click();
  EXPECT_TRUE(window->cancelled());
  window.reset();
  db->close();
  vel::state().dbData.reset();
  EXPECT_EQ(fileHash(), before);
}

TEST_F(InstrumentWindow, CancelKeepsMemoOfTheOpenedRow) {
  addInstrument(QStringLiteral("A1"));
  const qint64 second = addInstrument(QStringLiteral("A1"));
  request.rowId = second;
  window = std::make_unique<FrmInstruments>(request);
  window->setMemo(QStringLiteral(" note "));
  window->cmdCancel_Click();
  EXPECT_TRUE(window->cancelled());
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Instruments WHERE InstrumentMemo='note'")).toInt(), 1);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT InstrumentMemo FROM Instruments WHERE rowid=?"), {second}).toString(),
            QStringLiteral("note"));
  // The main list did not reload; opening the same instrument again shows the memo kept.
  window = std::make_unique<FrmInstruments>(request);
  EXPECT_EQ(window->memo(), QStringLiteral("note"));
  EXPECT_TRUE(window->memoBlinking());
}

TEST_F(InstrumentWindow, CopyPasteAcrossTwoInstruments) {
  addInstrument(QStringLiteral("A1"), QStringLiteral("memo A"));
  open(QStringLiteral("A1"));
  typeText(w<QComboBox>("cmbStatus"), QStringLiteral("MISSING"));
  window->cmdCopy_Click();
  window->cmdCancel_Click();
  window.reset();
  open();
  EXPECT_TRUE(window->memo().isEmpty());
  w<QLineEdit>("txtInstNum")->setText(QStringLiteral("B2"));
  window->cmdPaste_Click();
  EXPECT_EQ(w<QLineEdit>("txtInstNum")->text(), QStringLiteral("B2"));
  EXPECT_EQ(w<QComboBox>("txtInstType")->currentText(), QStringLiteral("Caliper"));
  EXPECT_EQ(w<QComboBox>("cmbStatus")->currentText(), QStringLiteral("MISSING"));
  EXPECT_EQ(w<QComboBox>("txtInstDep")->currentText(), QStringLiteral("Stores"));
  EXPECT_EQ(w<QComboBox>("txtInstCalib")->currentText(), QStringLiteral("12"));
  EXPECT_EQ(w<QLineEdit>("txtInstProc")->text(), QStringLiteral("P-1"));
  EXPECT_EQ(window->memo(), QStringLiteral("memo A"));
  EXPECT_FALSE(window->memoBlinking());
}

TEST_F(InstrumentWindow, DuplicateNumberWarning) {
  addInstrument(QStringLiteral("[X]-7"));
  addInstrument(QStringLiteral("A1"));
  request.userEntry = true;
  open();
  auto* num = w<QLineEdit>("txtInstNum");
  num->setText(QStringLiteral(" a1 "));
  seam::queueAnswer(vbOK);
  window->txtInstNum_LostFocus();
  EXPECT_EQ(seam::last().title, QStringLiteral("Duplicate"));
  EXPECT_EQ(num->palette().color(QPalette::Text), QColor(255, 0, 0));
  seam::clearShown();
  num->setText(QStringLiteral("7"));  // stored as [X]-7 in user-entry mode
  seam::queueAnswer(vbOK);
  window->txtInstNum_LostFocus();
  EXPECT_EQ(seam::shown().size(), 1);
  seam::clearShown();
  num->setText(QStringLiteral("B9"));
  window->txtInstNum_LostFocus();
  EXPECT_TRUE(seam::shown().isEmpty());
  EXPECT_EQ(num->palette().color(QPalette::Text), QColor(0, 0, 0));

  // Save refuses a number another instrument carries.
  fillHeader(QStringLiteral("7"));
  cell("txtDate", 0)->setText(QStringLiteral("05/03/2024"));
  seam::queueAnswer(vbOK);
  window->cmdSave_Click();
  EXPECT_EQ(seam::last().title, QStringLiteral("Duplicate"));
  EXPECT_FALSE(closed());
  EXPECT_EQ(rows(QStringLiteral("[X]-7")), 0);
}

// Alt+S with another instrument's number: the number box is left first and
// says so once; the Save does not run behind it with a second box. Alt+C
// still cancels.
TEST_F(InstrumentWindow, AltSWithADuplicateNumberSaysSoOnce) {
  addInstrument(QStringLiteral("A1"));
  open();
  fillHeader(QString());
  cell("txtDate", 0)->setText(QStringLiteral("05/03/2024"));
  ASSERT_TRUE(realinput::showActive(window.get(), true));
  realinput::click(w("txtInstNum"));
  realinput::type(QStringLiteral("A1"));
  seam::queueAnswer(vbOK);
  realinput::key(Qt::Key_S, Qt::AltModifier);
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, QStringLiteral("Duplicate"));
  EXPECT_FALSE(closed());
  EXPECT_EQ(rows(QStringLiteral("A1")), 0);
  realinput::key(Qt::Key_C, Qt::AltModifier);
  EXPECT_TRUE(window->cancelled());
  EXPECT_EQ(seam::shown().size(), 1);
}

TEST_F(InstrumentWindow, PickListButtonsInEditModeWriteTheRecord) {
  addInstrument(QStringLiteral("A1"));
  open(QStringLiteral("A1"));
  typeText(w<QComboBox>("txtInstUser"), QStringLiteral("  Zed "));
  w<Button>("cmdSaveUser")->click();
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT User FROM Instruments")).toString(), QStringLiteral("Zed"));
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Users WHERE Users='Zed'")).toInt(), 1);
  typeText(w<QComboBox>("txtInstMake"), QStringLiteral("Acme"));
  seam::queueAnswer(vbYes);
  w<Button>("cmdDelMake")->click();
  EXPECT_EQ(seam::last().prompt, QStringLiteral("Are you sure you want to delete the\r\ninstrument make 'Acme' ?"));
  EXPECT_TRUE(w<QComboBox>("txtInstMake")->currentText().isEmpty());
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT InstrumentMake FROM Instruments")).toString(), QStringLiteral("Acme"));
}

// Another station works on the same lists and instrument as this window.
// The green button stores a department that station added since this
// window read the list once, and lists it; it writes the instrument only as
// this window read it, as Save does (a change saved there since is kept,
// and the box says nothing was written), and the window's own Save then
// finds the instrument as the button left it. Delete passes over an entry
// that station deleted. Each button is clicked where it stands.
TEST_F(InstrumentWindow, TheListButtonsFollowTheRulesOfTwoStations) {
  const qint64 id = addInstrument(QStringLiteral("A1"));
  open(QStringLiteral("A1"));
  ASSERT_TRUE(realinput::showActive(window.get(), true));
  const store::DatabasePtr other = store::Database::open(db->path());
  other->execute(QStringLiteral("INSERT INTO Deps VALUES ('DEPZ')"));
  typeText(w<QComboBox>("txtInstDep"), QStringLiteral("depz"));
  realinput::click(w<Button>("cmdSaveDep"));
  EXPECT_TRUE(seam::shown().isEmpty());
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT group_concat(Departments, '|') FROM Deps WHERE Departments = 'DEPZ'"))
                .toString(),
            QStringLiteral("DEPZ"));
  EXPECT_GE(w<QComboBox>("txtInstDep")->findText(QStringLiteral("DEPZ")), 0);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT Department FROM Instruments WHERE rowid = ?"), {id}).toString(),
            QStringLiteral("depz"));

  // The other station saves the instrument: the button writes no field over it.
  other->execute(QStringLiteral("UPDATE Instruments SET User = 'Saved', Department = 'Saved' WHERE rowid = ?"), {id});
  typeText(w<QComboBox>("txtInstUser"), QStringLiteral("Zed"));
  seam::queueAnswer(vbOK);
  realinput::click(w<Button>("cmdSaveUser"));
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, QStringLiteral("Saving Error"));
  EXPECT_EQ(seam::last().prompt, errorText(3197, certs::changedElsewhereText()));
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT User || '|' || Department FROM Instruments WHERE rowid = ?"), {id})
                .toString(),
            QStringLiteral("Saved|Saved"));

  // The other station deletes a department this window lists.
  seam::clearShown();
  other->execute(QStringLiteral("DELETE FROM Deps WHERE Departments = 'Stores'"));
  typeText(w<QComboBox>("txtInstDep"), QStringLiteral("DEPZ"));
  seam::queueAnswer(vbYes);
  realinput::click(w<Button>("cmdDelDep"));
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, QStringLiteral("Delete?"));
  EXPECT_EQ(w<QComboBox>("txtInstDep")->count(), 0);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Deps")).toInt(), 0);
}

TEST_F(InstrumentWindow, TheWindowsSaveFindsTheInstrumentAsTheListButtonLeftIt) {
  const qint64 id = addInstrument(QStringLiteral("A1"));
  addRow(QStringLiteral("A1"), 1, 1, QStringLiteral("01/01/2024"));
  open(QStringLiteral("A1"));
  ASSERT_TRUE(realinput::showActive(window.get(), true));
  typeText(w<QComboBox>("txtInstUser"), QStringLiteral("Zed"));
  realinput::click(w<Button>("cmdSaveUser"));
  window->cmdSave_Click();
  EXPECT_TRUE(seam::shown().isEmpty());
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT User FROM Instruments WHERE rowid = ?"), {id}).toString(),
            QStringLiteral("Zed"));
}

TEST_F(InstrumentWindow, EnterMovesOnAndKeysFilterCells) {
  addInstrument(QStringLiteral("A1"));
  open(QStringLiteral("A1"));
  ASSERT_TRUE(realinput::showActive(window.get(), true));
  // The window opens with the focus in the first date cell.
  EXPECT_EQ(QApplication::focusWidget(), cell("txtDate", 0));
  auto key = [](QWidget* target, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
  };
  auto* proc = w<QLineEdit>("txtInstProc");
  proc->setFocus();
  key(proc, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::processEvents();
  // The status list has the focus and has dropped down.
  EXPECT_TRUE(w<QComboBox>("cmbStatus")->view()->isVisible());
  w<QComboBox>("cmbStatus")->hidePopup();

  QLineEdit* reading = cell("txt1", 2);
  reading->setFocus();
  QApplication::processEvents();
  reading->clear();
  for (const char* ch : {"1", "a", ".", "2", " ", "."}) key(reading, ch[0] == '.' ? Qt::Key_Period : Qt::Key_A, {}, QString::fromLatin1(ch));
  EXPECT_EQ(reading->text(), QStringLiteral("1.2"));
  QLineEdit* date = cell("txtDate", 2);
  date->setFocus();
  EXPECT_FALSE(reading->hasFocus());
  EXPECT_EQ(reading->text(), QStringLiteral("1.2000"));
  EXPECT_EQ(cell("txtMean", 2)->text(), QStringLiteral("0.240"));
  date->clear();
  key(date, Qt::Key_X, {}, QStringLiteral("x"));
  key(date, Qt::Key_D, Qt::ControlModifier, QStringLiteral("\x04"));
  EXPECT_EQ(date->text(), fmt::today());
}

// A reading cell takes 9 characters by typing; a reading of 10000 or more
// with its four decimals (stored, or as the cell's format writes it) is
// shown and stored whole.
TEST_F(InstrumentWindow, LongReadingsAreShownAndStoredWholeAndOnlyTypingIsLimited) {
  addInstrument(QStringLiteral("A1"));
  addRow(QStringLiteral("A1"), 1, 1, QStringLiteral("05/03/2024"), 12345.6789);
  open(QStringLiteral("A1"));
  ASSERT_TRUE(realinput::showActive(window.get(), true));
  EXPECT_EQ(cell("txt1", 0)->text(), QStringLiteral("12345.6789"));

  realinput::click(cell("txt2", 0));
  realinput::type(QStringLiteral("10000.123"));
  realinput::type(QStringLiteral("4"));  // a tenth character is refused
  EXPECT_EQ(cell("txt2", 0)->text(), QStringLiteral("10000.123"));
  realinput::tab();
  EXPECT_EQ(cell("txt2", 0)->text(), QStringLiteral("10000.1230"));
  EXPECT_EQ(realinput::focused(), cell("txt3", 0));
  realinput::type(QStringLiteral("1234567890"));
  EXPECT_EQ(cell("txt3", 0)->text(), QStringLiteral("123456789"));
  realinput::tab();
  EXPECT_EQ(cell("txt3", 0)->text(), QStringLiteral("123456789.0000"));
  // A longer text may have a character replaced, but not grow.
  realinput::click(cell("txt1", 0));
  realinput::key(Qt::Key_End);
  realinput::key(Qt::Key_Left, Qt::ShiftModifier);
  realinput::type(QStringLiteral("8"));
  realinput::type(QStringLiteral("7"));
  EXPECT_EQ(cell("txt1", 0)->text(), QStringLiteral("12345.6788"));

  realinput::click(w<Button>("cmdSave"));
  ASSERT_TRUE(closed());
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT One FROM InstrumentSave WHERE GridNum=1")).toDouble(), 12345.6788);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT Two FROM InstrumentSave WHERE GridNum=1")).toDouble(), 10000.123);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT Three FROM InstrumentSave WHERE GridNum=1")).toDouble(), 123456789.0);
}

// Typed through the platform: the filters refuse typed characters only, so
// Delete ("\x7f"), Backspace, Home, End and Ctrl+A edit the reading and date
// cells as in any text box.
TEST_F(InstrumentWindow, DeleteAndEditingKeysWorkInReadingAndDateCells) {
  addInstrument(QStringLiteral("A1"));
  open(QStringLiteral("A1"));
  ASSERT_TRUE(realinput::showActive(window.get(), true));
  const struct {
    const char* column;
    const char* typed;
    const char* afterDelete;    // Home, Delete
    const char* afterBackspace;  // End, Backspace
  } cases[] = {
      {"txt2", "1a2.5", "2.5", "2."},
      {"txtDate", "01/x02/2026", "1/02/2026", "1/02/202"},
  };
  for (const auto& c : cases) {
    QLineEdit* box = cell(c.column, 1);
    realinput::click(box);
    ASSERT_EQ(realinput::focused(), box) << c.column;
    realinput::ctrl(Qt::Key_A);
    realinput::del();
    EXPECT_EQ(box->text(), QString()) << c.column;
    realinput::type(QString::fromLatin1(c.typed));
    realinput::key(Qt::Key_Home);
    realinput::del();
    EXPECT_EQ(box->text(), QString::fromLatin1(c.afterDelete)) << c.column;
    realinput::key(Qt::Key_End);
    realinput::backspace();
    EXPECT_EQ(box->text(), QString::fromLatin1(c.afterBackspace)) << c.column;
  }
  realinput::tab();  // the reading cell leaves formatted; the date stays as typed
  EXPECT_EQ(cell("txt2", 1)->text(), QStringLiteral("2.0000"));
  EXPECT_EQ(cell("txtDate", 1)->text(), QStringLiteral("1/02/202"));
}

// Save refused for a missing number puts the focus in the number box; the
// Enter that closes the refusal box stays with the box.
TEST_F(InstrumentWindow, EnterThatClosesASaveRefusalLeavesTheFocusInTheMissingBox) {
  open();
  ASSERT_TRUE(realinput::showActive(window.get(), true));
  seam::queueAnswerByKey(vbOK, Qt::Key_Return);
  realinput::click(w("cmdSave"));
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, QStringLiteral("No Number"));
  EXPECT_EQ(realinput::focusedName(), QStringLiteral("txtInstNum"));
  EXPECT_FALSE(closed());
}

// A page change refused: its question answered Yes and the refusal closed,
// by a key (Enter, Space, Escape, an access key) or by a click. The rest of
// each keystroke stays with its box (the Enter that chose the page too), so
// the focus is where the refusal put it, what the user types next lands
// there, and once that is mended Save stores what was typed where it was
// typed.
TEST_F(InstrumentWindow, TheKeyThatClosesAPageChangeRefusalLeavesTheFocusWhereTheRefusalPutIt) {
  const struct {
    const char* name;
    bool withNumber;      // an instrument opened (else one being added, its number left empty)
    const char* date;     // typed into row 2's date cell
    const char* reading;  // typed into its 1st reading, after a Tab
    const char* refusal;  // the refusal's title
    const char* focus;    // where it puts the focus
    const char* retyped;  // typed there then (Ctrl+A first), mending what was refused
    int yesKey;           // the key that answers "Save?" Yes (0: a click)
    int okKey;            // the key that closes the refusal (0: a click)
  } cases[] = {
      {"a date that is none", true, "31/02/2026", "4", "Date Error", "txtDate_1", "28/02/2026", Qt::Key_Return,
       Qt::Key_Return},
      {"a reading that is no number", true, "28/02/2026", "4-", "Reading Error", "txt1_1", "4", Qt::Key_Return,
       Qt::Key_Return},
      {"no number", false, "28/02/2026", "4", "Instrument Number?", "txtInstNum", "N1", Qt::Key_Return,
       Qt::Key_Return},
      {"a date that is none, Space on both boxes", true, "31/02/2026", "4", "Date Error", "txtDate_1", "28/02/2026",
       Qt::Key_Space, Qt::Key_Space},
      {"a date that is none, the refusal closed by Escape", true, "31/02/2026", "4", "Date Error", "txtDate_1",
       "28/02/2026", Qt::Key_Return, Qt::Key_Escape},
      {"a reading that is no number, Yes by its access key", true, "28/02/2026", "4-", "Reading Error", "txt1_1", "4",
       Qt::Key_Y, Qt::Key_Return},
      {"a date that is none, both boxes clicked", true, "31/02/2026", "4", "Date Error", "txtDate_1", "28/02/2026", 0,
       0},
  };
  auto answer = [](int result, int key) {
    if (key) seam::queueAnswerByKey(result, key);
    else seam::queueAnswer(result);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.withNumber) {
      addInstrument(QStringLiteral("A1"));
      open(QStringLiteral("A1"));
    } else {
      open();
      fillHeader(QString());
    }
    ASSERT_TRUE(realinput::showActive(window.get(), true));
    QComboBox* page = typeRowTwoAndHighlightTheNextPage(c.date, c.reading);
    ASSERT_TRUE(page) << "the page list did not drop";
    answer(vbYes, c.yesKey);
    answer(vbOK, c.okKey);
    realinput::enter();
    ASSERT_EQ(seam::shown().size(), 2);
    EXPECT_EQ(seam::shown()[0].title, QStringLiteral("Save?"));
    EXPECT_EQ(seam::shown()[1].title, QString::fromLatin1(c.refusal));
    EXPECT_EQ(page->currentText(), QStringLiteral("P 1"));
    EXPECT_EQ(realinput::focusedName(), QString::fromLatin1(c.focus));
    QLineEdit* retyped = w<QLineEdit>(c.focus);
    realinput::ctrl(Qt::Key_A);
    realinput::type(QString::fromLatin1(c.retyped));
    EXPECT_EQ(retyped->text(), QString::fromLatin1(c.retyped));
    EXPECT_EQ(rows(QStringLiteral("A1")) + rows(QStringLiteral("N1")), 0);  // nothing stored yet
    realinput::click(w<Button>("cmdSave"));
    EXPECT_TRUE(closed());
    EXPECT_EQ(seam::shown().size(), 2);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT InstrumentNum || ' ' || Date || ' ' || One FROM InstrumentSave "
                                        "WHERE Page = 1 AND GridNum = 2"))
                  .toString(),
              QStringLiteral("%1 28/02/2026 4.0").arg(QLatin1String(c.withNumber ? "A1" : "N1")));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM InstrumentSave")).toInt(), 1);
    seam::clearShown();
    window.reset();
    db->execute(QStringLiteral("DELETE FROM Instruments"));
    db->execute(QStringLiteral("DELETE FROM InstrumentSave"));
  }
}

// Answers each real box as it shows with the next key, as a user does: a
// key that closes its box on the press is released only once the next box
// shows, or by release() once the boxes are over; Space, which closes on
// its release, is pressed and released.
class KeysForRealBoxes : public QObject {
 public:
  struct Key {
    int key;
    Qt::KeyboardModifiers mods;
  };
  explicit KeysForRealBoxes(QList<Key> keys) : keys_(std::move(keys)) { qApp->installEventFilter(this); }
  ~KeysForRealBoxes() override { qApp->removeEventFilter(this); }
  KeysForRealBoxes(const KeysForRealBoxes&) = delete;
  KeysForRealBoxes& operator=(const KeysForRealBoxes&) = delete;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && qobject_cast<QMessageBox*>(o)) {
      QPointer<QMessageBox> box(static_cast<QMessageBox*>(o));
      QMetaObject::invokeMethod(this, [this, box] { answer(box); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(o, e);
  }
  // The release of the key still held.
  void release() {
    if (!held_) return;
    realinput::release(held_->key, held_->mods);
    held_.reset();
  }
  QStringList titles;

 private:
  // A box no key was meant for, or one that never comes to the front, is
  // closed unanswered (the test fails), so that the test never waits on it.
  void answer(QMessageBox* box) {
    if (!box) return;
    titles << box->windowTitle();
    if (keys_.isEmpty() || !realinput::activate(box)) {
      ADD_FAILURE() << "the box \"" << box->windowTitle().toStdString() << "\" was not answered";
      box->done(0);
      return;
    }
    release();
    const Key k = keys_.takeFirst();
    if (k.key == Qt::Key_Space) {
      realinput::key(k.key, k.mods);
    } else {
      realinput::press(k.key, k.mods);
      held_ = k;
    }
  }
  QList<Key> keys_;
  std::optional<Key> held_;
};

// The same refusal through the real boxes, each closed by a key a user
// closes it with (Enter, Space, Escape, Yes's access key) and the key
// released after its box has gone: the focus is in the date cell the
// refusal put it in, and the date typed again is stored with the reading.
TEST_F(InstrumentWindow, RealBoxesClosedByKeysLeaveTheFocusWhereTheRefusalPutIt) {
  const struct {
    const char* name;
    KeysForRealBoxes::Key yes;
    KeysForRealBoxes::Key ok;
  } cases[] = {{"Enter", {Qt::Key_Return, {}}, {Qt::Key_Return, {}}},
               {"Space", {Qt::Key_Space, {}}, {Qt::Key_Space, {}}},
               {"Escape", {Qt::Key_Return, {}}, {Qt::Key_Escape, {}}},
               {"Alt+Y", {Qt::Key_Y, Qt::AltModifier}, {Qt::Key_Return, {}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    addInstrument(QStringLiteral("A1"));
    open(QStringLiteral("A1"));
    ASSERT_TRUE(realinput::showActive(window.get(), true));
    QComboBox* page = typeRowTwoAndHighlightTheNextPage("31/02/2026", "4");
    ASSERT_TRUE(page) << "the page list did not drop";
    {
      KeysForRealBoxes keys({c.yes, c.ok});
      seam::setScripted(false);
      realinput::enter();
      seam::setScripted(true);
      ASSERT_TRUE(realinput::activate(window.get()));
      keys.release();
      realinput::settle();
      EXPECT_EQ(keys.titles, QStringList({"Save?", "Date Error"}));
    }
    EXPECT_EQ(page->currentText(), QStringLiteral("P 1"));
    EXPECT_EQ(realinput::focusedName(), QStringLiteral("txtDate_1"));
    realinput::ctrl(Qt::Key_A);
    realinput::type(QStringLiteral("28/02/2026"));
    EXPECT_EQ(cell("txtDate", 1)->text(), QStringLiteral("28/02/2026"));
    realinput::click(w<Button>("cmdSave"));
    EXPECT_TRUE(closed());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT Date || ' ' || One FROM InstrumentSave WHERE GridNum = 2")).toString(),
              QStringLiteral("28/02/2026 4.0"));
    window.reset();
    db->execute(QStringLiteral("DELETE FROM Instruments"));
    db->execute(QStringLiteral("DELETE FROM InstrumentSave"));
  }
}

// Typed through the platform: "fit" completes to the status's own text once
// the list is left, so the status is not shown as one that is not fit for use.
TEST_F(InstrumentWindow, ACompletedStatusTakesTheStatusesOwnText) {
  addInstrument(QStringLiteral("A1"));
  db->execute(QStringLiteral("UPDATE Instruments SET Status='MISSING'"));
  open(QStringLiteral("A1"));
  ASSERT_TRUE(realinput::showActive(window.get(), true));
  auto* status = w<QComboBox>("cmbStatus");
  typeText(status, QString());
  realinput::click(status->lineEdit());
  realinput::type(QStringLiteral("fit"));
  EXPECT_EQ(status->currentText(), QStringLiteral("fit FOR USE"));
  realinput::tab();
  EXPECT_EQ(status->currentText(), QStringLiteral("FIT FOR USE"));
  EXPECT_FALSE(status->property("highlighted").toBool());
}

// The status box shows its value from the first letter, the long one too,
// as the window opens and once the box is left.
TEST_F(InstrumentWindow, TheStatusBoxShowsALongStatusFromItsStart) {
  addInstrument(QStringLiteral("A1"));
  db->execute(QStringLiteral("UPDATE Instruments SET Status='NOT AVAIBLE FOR CALIBRATION'"));
  open(QStringLiteral("A1"));
  auto* status = w<QComboBox>("cmbStatus");
  ASSERT_TRUE(realinput::showActive(window.get()));
  EXPECT_EQ(status->lineEdit()->cursorPosition(), 0);
  EXPECT_TRUE(status->font().bold());
  realinput::click(status->lineEdit());
  realinput::key(Qt::Key_End);
  realinput::tab();
  EXPECT_EQ(status->currentText(), QStringLiteral("NOT AVAIBLE FOR CALIBRATION"));
  EXPECT_EQ(status->lineEdit()->cursorPosition(), 0);
}

// The longest status shows whole in its bold, as loaded and as chosen by
// typing; "FIT FOR USE" goes back to the box's own font.
TEST_F(InstrumentWindow, TheLongestStatusShowsWholeInBold) {
  addInstrument(QStringLiteral("A1"));
  db->execute(QStringLiteral("UPDATE Instruments SET Status='NOT AVAIBLE FOR CALIBRATION'"));
  open(QStringLiteral("A1"));
  auto* status = w<QComboBox>("cmbStatus");
  const double designSize = w<QComboBox>("txtInstDep")->font().pointSizeF();  // the boxes' own size
  ASSERT_TRUE(realinput::showActive(window.get()));
  auto whole = [status] {
    const QLineEdit* edit = status->lineEdit();
    return QFontMetricsF(edit->font()).horizontalAdvance(status->currentText()) <= edit->contentsRect().width() - 4;
  };
  EXPECT_TRUE(status->font().bold());
  EXPECT_TRUE(whole());
  realinput::click(status->lineEdit());
  realinput::type(QStringLiteral("fit"));
  realinput::tab();
  ASSERT_EQ(status->currentText(), QStringLiteral("FIT FOR USE"));
  EXPECT_FALSE(status->font().bold());
  EXPECT_EQ(status->font().pointSizeF(), designSize);
  realinput::escape();  // the next list dropped as Tab entered it
  realinput::click(status->lineEdit());
  realinput::type(QStringLiteral("not av"));
  realinput::tab();
  ASSERT_EQ(status->currentText(), QStringLiteral("NOT AVAIBLE FOR CALIBRATION"));
  EXPECT_TRUE(status->font().bold());
  EXPECT_TRUE(whole());
}

// A long status pasted into a new instrument shows whole, in the look the
// box has: Paste does not redo the status highlighting.
TEST_F(InstrumentWindow, ALongStatusPastedShowsWhole) {
  addInstrument(QStringLiteral("INS-1"));
  db->execute(QStringLiteral("UPDATE Instruments SET Status='NOT AVAIBLE FOR CALIBRATION'"));
  open(QStringLiteral("INS-1"));
  ASSERT_TRUE(realinput::showActive(window.get()));
  realinput::click(w<QPushButton>("cmdCopy"));
  window->cmdCancel_Click();
  window.reset();
  open();
  auto* status = w<QComboBox>("cmbStatus");
  ASSERT_TRUE(realinput::showActive(window.get()));
  const bool bold = status->font().bold();
  realinput::click(w<QPushButton>("cmdPaste"));
  ASSERT_EQ(status->currentText(), QStringLiteral("NOT AVAIBLE FOR CALIBRATION"));
  EXPECT_EQ(status->font().bold(), bold);
  const QLineEdit* edit = status->lineEdit();
  EXPECT_LE(QFontMetricsF(edit->font()).horizontalAdvance(status->currentText()), edit->contentsRect().width() - 4);
  EXPECT_EQ(edit->cursorPosition(), 0);
}

TEST_F(InstrumentWindow, PrintsTheSheetToPdf) {
  auto dir = testenv::scratch();
  settings::set(QString::fromLatin1(settings::kPdfFolder), dir->path());
  setPrinter(std::make_shared<DevicePrinter>(DevicePrinter::Target::PdfFile));
  addInstrument(QStringLiteral("A1"));
  addRow(QStringLiteral("A1"), 1, 1, QStringLiteral("05/03/2024"));
  open(QStringLiteral("A1"));
  cell("txt2", 1)->setText(QStringLiteral("2.5000"));  // unsaved edits print
  cell("txtDate", 1)->setText(QStringLiteral("06/03/2024"));
  seam::queueAnswer(vbOK);
  window->cmdPrint_Click();
  const QString file = Printer().destination();
  setPrinter(nullptr);
  const QString text = testenv::printedToPdf(file);
  EXPECT_TRUE(text.contains(QStringLiteral("Instrument Number   :      A1"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("1\\s+05/03/2024\\s+001\\.5000\\s+000\\.0000"))))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("06/03/2024"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("002.5000"))) << text.toStdString();
  EXPECT_FALSE(w<QLabel>("lblPrinting")->isVisible());
}

}  // namespace

#include "app/ui/grid/flexgrid.h"

#include <QPlainTextEdit>

namespace {

class InstrumentCommands : public InstrumentWindow {};

TEST_F(InstrumentCommands, CtrlRHandsTheStoredNumberToTheStudy) {
  addInstrument(QStringLiteral("[X]-5"));
  QStringList studies;
  hooks::windowHooks().rr = [&](const QString& key) { studies << key; };
  open(QStringLiteral("[X]-5"));
  ASSERT_TRUE(realinput::showActive(window.get(), true));
  ASSERT_EQ(QApplication::focusWidget(), cell("txtDate", 0));
  auto ctrl = [](QWidget* target, int key, Qt::KeyboardModifiers mods) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &press);
  };
  ctrl(cell("txtDate", 0), Qt::Key_R, Qt::NoModifier);
  EXPECT_TRUE(studies.isEmpty());
  cell("txtDate", 0)->setFocus();
  ctrl(cell("txtDate", 0), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(studies, QStringList{"[X]-5I"});

  // A new instrument has no study yet.
  window.reset();
  open();
  window->cmdRR_Click();
  EXPECT_EQ(studies.size(), 1);
}

TEST_F(InstrumentCommands, ProcedureListMemoAndStatusLook) {
  QFile proc(pathIn(ProgramFolder(), QString::fromLatin1(kProcFile)));
  ASSERT_TRUE(proc.open(QIODevice::WriteOnly));
  proc.write("P-01,Caliper check\r\nP-02,\"Bore, inside\"\r\n");
  proc.close();
  addInstrument(QStringLiteral("A1"));
  db->execute(QStringLiteral("UPDATE Instruments SET Status='MISSING'"));
  open(QStringLiteral("A1"));
  EXPECT_TRUE(w<QComboBox>("cmbStatus")->property("highlighted").toBool());
  typeText(w<QComboBox>("cmbStatus"), QStringLiteral("FIT FOR USE"));
  window->cmbStatus_Click();
  EXPECT_FALSE(w<QComboBox>("cmbStatus")->property("highlighted").toBool());

  auto* grid = w<FlexGrid>("gridProc");
  EXPECT_EQ(grid->rows(), 2);
  EXPECT_EQ(grid->textMatrix(1, 1), QStringLiteral("Bore, inside"));
  window->cmdProc_Click();
  EXPECT_FALSE(grid->isHidden());
  grid->setRow(1);
  window->gridProc_DblClick();
  EXPECT_TRUE(grid->isHidden());
  EXPECT_EQ(w<QLineEdit>("txtInstProc")->text(), QStringLiteral("P-02"));

  // The memo dialog hands back the edited memo; a memo makes the button blink.
  EXPECT_FALSE(window->memoBlinking());
  seam::pushModalHandler(QStringLiteral("frmMemo"), [](QWidget* dialog) {
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("txtMemo"))->setPlainText(QStringLiteral("  checked  "));
    dialog->findChild<Button*>(QStringLiteral("cmdClose"))->click();
    return 0;
  });
  window->cmdMemo_Click();
  EXPECT_EQ(window->memo(), QStringLiteral("checked"));
  EXPECT_TRUE(window->memoBlinking());
}

}  // namespace
