// The definitions window as a whole: its opening, menu, company name, lists
// and grids, number texts, keys, and the users that the log-on checks.
#include "app/store/schema.h"
#include "definitions/tests/options_window_support.h"

#include "app/core/password_hash.h"
#include "app/ui/printing/print_system.h"
#include "app/ui/textfit.h"
#include "app/core/program_state.h"
#include "definitions/panel_logic.h"
#include "tests/support/answer_keys.h"

#include <QAbstractItemView>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QValidator>

using namespace optionstest;

namespace {

const QStringList kPanels = {"picSysInfo",   "picStandards", "picDataFormats", "picMeasUnit",
                             "picInstTypes", "picPasswords", "picStatus"};

QStringList visiblePanels(vel::FrmOptions& w) {
  QStringList out;
  for (const QString& n : kPanels)
    if (w.findChild<QWidget*>(n)->isVisible()) out << n;
  return out;
}

// The General panel names the default printer as the print system tells it;
// one that does not answer keeps the window from opening no longer than its
// time limit, and names no printer.
TEST_F(Window, TheGeneralPanelNamesThePrintSystemsDefaultPrinter) {
  auto system = std::make_shared<vel::RecordingPrintSystem>();
  vel::setPrintSystem(system);
  vel::setPrintAnswerLimitMs(1000);
  system->setPrinter("Office", QPageSize(QPageSize::A4), "Room 2");
  open();
  EXPECT_EQ(text("lblPrinterType"), QStringLiteral("Office"));
  EXPECT_EQ(text("lblPrinterPort"), QStringLiteral("Room 2"));
  system->setLookUp(vel::RecordingPrintSystem::Answer::Stall);
  open();
  EXPECT_EQ(text("lblPrinterType"), QStringLiteral("Default"));
  EXPECT_EQ(text("lblPrinterPort"), QStringLiteral("LPT1 (Parallel Port 1)"));
  system->release();
}

TEST_F(Window, OpensOnTheGeneralPanelAndSwitchesPanels) {
  vel::settings::set(vel::settings::kName, "Acme Metrology");
  open();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Veltranor TM - Metrology Services"));
  EXPECT_EQ(visiblePanels(*w), QStringList{"picSysInfo"});
  EXPECT_TRUE(find<QPushButton>("optGeneral")->isChecked());
  EXPECT_EQ(text("txtCompany"), QStringLiteral("Acme Metrology"));
  EXPECT_EQ(text("lblPrinterType"), QStringLiteral("Default"));  // no printer installed
  EXPECT_EQ(text("lblPrinterPort"), QStringLiteral("LPT1 (Parallel Port 1)"));
  // The Status list is never offered.
  EXPECT_FALSE(find("optStatus")->isVisible());
  EXPECT_FALSE(find("Picture40")->isVisible());

  const struct {
    const char* opt;
    const char* panel;
  } switches[] = {{"optStandards", "picStandards"}, {"optFormats", "picDataFormats"}, {"optUnits", "picMeasUnit"},
                  {"optTypes", "picInstTypes"},     {"optPasswords", "picPasswords"}, {"optGeneral", "picSysInfo"}};
  for (const auto& s : switches) {
    click(s.opt);
    EXPECT_EQ(visiblePanels(*w), QStringList{s.panel});
    for (const char* opt : {"optGeneral", "optStandards", "optFormats", "optUnits", "optTypes", "optPasswords"})
      EXPECT_EQ(find<QPushButton>(opt)->isChecked(), QString::fromLatin1(opt) == s.opt) << opt;
    EXPECT_EQ(focusName(), QStringLiteral("Picture1"));
  }
  EXPECT_EQ(vel::seam::shown().size(), 0);

  // Back closes the window; a new one reads the name afresh.
  type("txtCompany", "typed, never saved");
  click("cmdBack");
  EXPECT_FALSE(w->isVisible());
  open();
  EXPECT_EQ(text("txtCompany"), QStringLiteral("Acme Metrology"));
}

TEST_F(Window, CompanyNameIsSavedTrimmedAndTakesTwentyCharacters) {
  open();
  type("txtCompany", "  Calibration Ltd  ");
  click("cmdNameSave");
  EXPECT_EQ(vel::settings::companyName(), QStringLiteral("Calibration Ltd"));
  EXPECT_EQ(text("txtCompany"), QStringLiteral("  Calibration Ltd  "));
  EXPECT_EQ(focusName(), QStringLiteral("Picture1"));


  type("txtCompany", "   ");
  click("cmdNameSave");
  EXPECT_EQ(vel::settings::companyName(), QString());
  EXPECT_TRUE(vel::seam::shown().isEmpty());
}

TEST_F(Window, EveryCaptionFitsItsBoxWithTheFontsFound) {
  open();
  EXPECT_EQ(vel::clippedCaptions(w.get()).join(' ').toStdString(), "");
  // The substitute is made smaller as a whole: the header stays larger than
  // the labels under it.
  EXPECT_GT(find("lblReps")->font().pointSizeF(), find("Label39")->font().pointSizeF());
}

TEST_F(Window, TypingStopsAtEachBoxsLimit) {
  open();
  const struct {
    const char* panel;  // menu button, then Add
    const char* add;
    const char* box;
    int limit;
  } boxes[] = {
      {"optGeneral", nullptr, "txtCompany", 20}, {"optFormats", "cmdDAdd", "txtFAcc", 7},
      {"optFormats", "cmdDAdd", "txtFMean", 7},  {"optFormats", "cmdDAdd", "txtFRange", 7},
      {"optTypes", "cmdIAdd", "txtIDimen", 2},   {"optTypes", "cmdIAdd", "txtIMin", 8},
      {"optTypes", "cmdIAdd", "txtIMax", 8},     {"optTypes", "cmdIAdd", "txtI1", 8},
      {"optTypes", "cmdIAdd", "txtI5", 8},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.box);
    click(b.panel);
    if (b.add) click(b.add);
    QLineEdit* e = box(b.box);
    e->setFocus();
    e->selectAll();
    typeKeys(e, QStringLiteral("2.123456789012345678901234567890"));
    EXPECT_EQ(e->text().toStdString(), QStringLiteral("2.123456789012345678901234567890").left(b.limit).toStdString());
    if (b.add) click(QString::fromLatin1(b.add).replace("Add", "Cancel"));
  }

  // A longer text put there by the program shows whole; typing only shortens it.
  click("optGeneral");
  QLineEdit* company = box("txtCompany");
  const QString stored(25, QLatin1Char('N'));
  company->setText(stored);
  EXPECT_EQ(company->text(), stored);
  company->setFocus();
  company->end(false);
  typeKeys(company, QStringLiteral("x"));
  EXPECT_EQ(company->text(), stored);
  pressKey(company, Qt::Key_Backspace);
  EXPECT_EQ(company->text(), stored.left(24));
  typeKeys(company, QStringLiteral("x"));
  EXPECT_EQ(company->text(), stored.left(24));
}

TEST_F(Window, EscapeNeverLeavesTheWindow) {
  open();
  pressKey(box("txtCompany"), Qt::Key_Escape);
  EXPECT_TRUE(w->isVisible());

  // Not while a panel is busy either: the typed entry stays.
  click("optUnits");
  click("cmdMAdd");
  QLineEdit* unit = box("txtUnits");
  unit->setFocus();
  typeKeys(unit, QStringLiteral("mm"));
  pressKey(unit, Qt::Key_Escape);
  pressKey(w.get(), Qt::Key_Escape);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->result(), 0);
  EXPECT_EQ(unit->text(), QStringLiteral("mm"));
  EXPECT_TRUE(find("cmdMSave")->isEnabled());
  EXPECT_FALSE(find("cmdBack")->isEnabled());
}

TEST_F(Window, EnterPressesTheFocusedButton) {
  open();
  click("optUnits");
  click("cmdMAdd");
  QLineEdit* unit = box("txtUnits");
  unit->setFocus();
  typeKeys(unit, QStringLiteral("mm"));
  // Enter in the box moves on to Save; Enter there saves.
  pressKey(unit, Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(focusName().toStdString(), "cmdMSave");
  EXPECT_TRUE(column("MeasurementUnits", "Unit").isEmpty());
  pressKey(find("cmdMSave"), Qt::Key_Return);
  EXPECT_EQ(column("MeasurementUnits", "Unit"), QStringList{"mm"});
  EXPECT_TRUE(vel::seam::shown().isEmpty());

  // The keypad's Enter on a focused menu button switches the panel.
  find("optFormats")->setFocus();
  pressKey(find("optFormats"), Qt::Key_Enter);
  EXPECT_TRUE(find("picDataFormats")->isVisible());
}

TEST_F(Window, ListsShowTheirTablesStandardsSortedUnitsInTableOrder) {
  exec("INSERT INTO Standards (Standards) VALUES ('beta'), ('Alpha'), ('gamma')");
  exec("INSERT INTO MeasurementUnits (Unit) VALUES ('mm'), ('in'), ('cm')");
  open();
  auto entries = [](vel::EntryList* l) { return l->entries(); };
  click("optStandards");
  EXPECT_EQ(entries(list("lstStandards")), (QStringList{"Alpha", "beta", "gamma"}));
  EXPECT_TRUE(list("lstStandards")->selectionModel()->selectedIndexes().isEmpty());
  EXPECT_EQ(text("txtStandards"), QString());
  pick("lstStandards", "beta");
  EXPECT_EQ(text("txtStandards"), QStringLiteral("beta"));
  EXPECT_FALSE(box("txtStandards")->isEnabled());

  click("optUnits");
  EXPECT_EQ(entries(list("lstUnits")), (QStringList{"mm", "in", "cm"}));

  // Cancel after Add shows the selected value again.
  pick("lstUnits", "in");
  click("cmdMAdd");
  EXPECT_EQ(text("txtUnits"), QString());
  click("cmdMCancel");
  EXPECT_EQ(text("txtUnits"), QStringLiteral("in"));
  EXPECT_EQ(focusName(), QStringLiteral("lstUnits"));

  // After a Save the list is refilled with nothing selected.
  click("cmdMAdd");
  type("txtUnits", " um ");
  click("cmdMSave");
  EXPECT_EQ(entries(list("lstUnits")), (QStringList{"mm", "in", "cm", "um"}));
  EXPECT_EQ(text("txtUnits"), QString());
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdMDelete");
  EXPECT_EQ(vel::seam::last().prompt, QStringLiteral("Please select a Unit to be deleted"));
}

// A list panel's list scrolls sideways to the end of its widest entry,
// wherever that stands: neither first nor last, and narrower entries of
// more characters beside it.
TEST_F(Window, AListScrollsSidewaysToTheEndOfItsWidestEntry) {
  const QString widest(60, QLatin1Char('W'));
  const QString mostCharacters(90, QLatin1Char('i'));
  store::Database& db = *vel::state().dbData;
  for (const char* table : {"Standards", "MeasurementUnits"})
    db.execute(QStringLiteral("INSERT INTO %1 VALUES ('a'), (?), (?), ('z')").arg(QString::fromLatin1(table)),
               {mostCharacters, widest});
  open();
  for (const auto& [opt, name] : {std::pair{"optStandards", "lstStandards"}, std::pair{"optUnits", "lstUnits"}}) {
    SCOPED_TRACE(name);
    realinput::click(find(QString::fromLatin1(opt)));
    QApplication::processEvents();
    vel::EntryList* l = list(QString::fromLatin1(name));
    const QFontMetrics metrics(l->font());
    ASSERT_GT(metrics.horizontalAdvance(widest), metrics.horizontalAdvance(mostCharacters));
    const int row = l->findEntry(widest);
    ASSERT_GT(row, 0);
    ASSERT_LT(row, l->count() - 1);
    QScrollBar* sideways = l->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0) << "the entry is wider than the list";
    sideways->triggerAction(QAbstractSlider::SliderToMaximum);
    QApplication::processEvents();
    // The text starts a focus frame's margin and a pixel into its row.
    const int margin = l->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, l) + 1;
    EXPECT_LE(l->entryRect(row).left() + margin + metrics.horizontalAdvance(widest), l->viewport()->width());
  }
}

// A list panel's entry is chosen by real clicks and keys (the arrows, Page
// Down, End, Home, a letter typed), and Edit and Delete act on the entry
// chosen so.
TEST_F(Window, KeysAndClicksInAListChooseTheEntryThatEditAndDeleteActOn) {
  QStringList names{"Gauge block", "Zero ring"};
  for (int i = 0; i < 30; ++i) names << QStringLiteral("Std %1").arg(i, 2, 10, QLatin1Char('0'));
  for (const QString& n : names) vel::state().dbData->execute("INSERT INTO Standards VALUES (?)", {n});
  open();
  realinput::click(find("optStandards"));
  vel::EntryList* l = list("lstStandards");
  // A click on the entry, brought into view first.
  const auto clickOn = [l](const QString& entry) {
    const int row = l->findEntry(entry);
    ASSERT_GE(row, 0) << entry.toStdString();
    l->scrollTo(l->model()->index(row, 0));
    realinput::click(l->viewport(), l->entryRect(row).center());
  };
  clickOn("Std 00");
  ASSERT_EQ(focusName(), QStringLiteral("lstStandards"));
  EXPECT_EQ(text("txtStandards"), QStringLiteral("Std 00"));
  const struct {
    int key;
    QString chosen;
  } moves[] = {{Qt::Key_Down, "Std 01"}, {Qt::Key_End, "Zero ring"}, {Qt::Key_Home, "Gauge block"}};
  for (const auto& m : moves) {
    realinput::key(m.key);
    EXPECT_EQ(text("txtStandards"), m.chosen);
  }
  realinput::key(Qt::Key_PageDown);
  EXPECT_GT(l->currentRow(), 1);
  EXPECT_EQ(text("txtStandards"), l->text(l->currentRow()));
  realinput::type("z");
  EXPECT_EQ(text("txtStandards"), QStringLiteral("Zero ring"));
  realinput::key(Qt::Key_Up);
  EXPECT_EQ(text("txtStandards"), QStringLiteral("Std 29"));

  realinput::click(find("cmdSEdit"));
  ASSERT_EQ(focusName(), QStringLiteral("txtStandards"));
  realinput::key(Qt::Key_End);
  realinput::type("X");
  realinput::click(find("cmdSSave"));
  EXPECT_TRUE(column("Standards", "Standards").contains("Std 29X"));
  EXPECT_FALSE(column("Standards", "Standards").contains("Std 29"));

  clickOn("Std 05");
  realinput::key(Qt::Key_Down);
  ASSERT_EQ(text("txtStandards"), QStringLiteral("Std 06"));
  const testenv::KeyedBoxes boxes =
      testenv::answerByKey(Qt::Key_Return, false, [&] { realinput::click(find("cmdSDelete")); });
  EXPECT_EQ(boxes.asked, QStringList{"To delete the Standard, press the OK button.\rPress the Cancel button if you "
                                     "don't want to delete the Standard."});
  EXPECT_FALSE(column("Standards", "Standards").contains("Std 06"));
  EXPECT_EQ(l->findEntry("Std 06"), -1);
  EXPECT_EQ(l->findEntry("Std 05") + 1, l->findEntry("Std 07"));
  EXPECT_EQ(messages(), 1);
}

TEST_F(Window, GridsAreSortedAndShowTheCurrentRow) {
  exec("INSERT INTO DataFormats VALUES ('beta', '0.5', '1', '2'), ('Alpha', '1.25', 'wide', '0.1'), "
       "('gamma', '3', '3', '3')");
  open();
  click("optFormats");
  vel::FlexGrid* g = grid("gridDataFormats");
  EXPECT_EQ(g->rows(), 4);
  EXPECT_EQ(g->textMatrix(0, 0), QStringLiteral("Description"));
  EXPECT_EQ(g->textMatrix(0, 1), QStringLiteral("Accuracy Class"));
  EXPECT_EQ(g->colWidth(0), 3000);
  EXPECT_EQ(g->colWidth(1), 2175);
  EXPECT_EQ((QStringList{g->textMatrix(1, 0), g->textMatrix(2, 0), g->textMatrix(3, 0)}),
            (QStringList{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(g->textMatrix(2, 1), QStringLiteral("0.50000"));
  EXPECT_EQ(g->row(), 1);
  EXPECT_EQ(g->colSel(), 1);
  EXPECT_EQ(text("txtFDescrip"), QStringLiteral("Alpha"));
  EXPECT_EQ(text("txtFAcc"), QStringLiteral("1.25000"));
  EXPECT_EQ(text("txtFMean"), QStringLiteral("wide"));

  // A move by keys shows the stored values; a click formats them.
  g->setRow(2);
  g->setCol(1);
  EXPECT_EQ(text("txtFDescrip"), QStringLiteral("beta"));
  EXPECT_EQ(text("txtFAcc"), QStringLiteral("0.5"));
  emit g->Click();
  EXPECT_EQ(text("txtFAcc"), QStringLiteral("0.50000"));

  // After a Save the grid is rebuilt with its first row current.
  click("cmdDAdd");
  type("txtFDescrip", "aardvark");
  type("txtFAcc", "1.5");
  type("txtFMean", ".25");
  // A number column takes no other text: the engine's conversion error naming
  // the box, the panel still busy with what was typed and the focus on that box.
  type("txtFRange", "1x5");
  vel::seam::clearShown();
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdDSave");
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().prompt,
            QStringLiteral("Error number: 3421\r\nDescription :Data type conversion error: the Range is no number."));
  EXPECT_EQ(vel::seam::last().title, QStringLiteral("Veltranor Error"));
  EXPECT_TRUE(text("lblData").contains(QStringLiteral("Busy")));
  EXPECT_EQ(w->focusWidget(), box(QStringLiteral("txtFRange")));
  EXPECT_EQ(text("txtFDescrip"), QStringLiteral("aardvark"));
  type("txtFRange", "2");
  click("cmdDSave");
  EXPECT_EQ(column("DataFormats", "AccuracyClass").last(), QStringLiteral("1.50000"));
  EXPECT_EQ(column("DataFormats", "GraphRangeMean").last(), QStringLiteral("0.25000"));
  EXPECT_EQ(column("DataFormats", "GraphRangeRange").last(), QStringLiteral("2.00000"));
  EXPECT_EQ(g->row(), 1);
  EXPECT_EQ(g->textMatrix(1, 0), QStringLiteral("aardvark"));
  EXPECT_EQ(text("txtFDescrip"), QStringLiteral("aardvark"));
}

// Another station sets the Mean of the Data Format this window has open for
// Edit; the Accuracy Class typed here and saved with a click goes in beside
// it, and the other's Mean stays. Their both changing the Mean is refused in
// one box, the other's value kept.
TEST_F(Window, AnEditSavesOnlyWhatItChangedBesideAnotherStationsChange) {
  exec("INSERT INTO DataFormats VALUES ('0.01 mm', '0.00100', '0.50000', '0.20000')");
  open();
  const auto retypeBox = [this](const char* name, const QString& typed) {
    realinput::click(find(QString::fromLatin1(name)));
    realinput::key(Qt::Key_End);
    for (qsizetype i = box(QString::fromLatin1(name))->text().size(); i > 0; --i) realinput::backspace();
    realinput::type(typed);
  };
  const auto row = [this] {
    return QStringList{column("DataFormats", "FormatDescription").value(0), column("DataFormats", "AccuracyClass").value(0),
                       column("DataFormats", "GraphRangeMean").value(0), column("DataFormats", "GraphRangeRange").value(0)}
        .join('|');
  };
  const store::DatabasePtr other = store::Database::open(vel::state().dbData->path());
  realinput::click(find("optFormats"));
  ASSERT_EQ(text("txtFDescrip"), QStringLiteral("0.01 mm"));
  realinput::click(find("cmdDEdit"));
  other->execute("UPDATE DataFormats SET GraphRangeMean = '2.00000'");
  retypeBox("txtFAcc", "0.002");
  realinput::click(find("cmdDSave"));
  EXPECT_TRUE(vel::seam::shown().isEmpty()) << vel::seam::last().prompt.toStdString();
  EXPECT_EQ(row(), QStringLiteral("0.01 mm|0.00200|2.00000|0.20000"));

  realinput::click(find("cmdDEdit"));
  other->execute("UPDATE DataFormats SET GraphRangeMean = '3.00000'");
  retypeBox("txtFMean", "4");
  vel::seam::queueAnswer(vel::vbOK);
  realinput::click(find("cmdDSave"));
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().prompt, vel::defs::saveErrorText(3197, vel::defs::entryChangedText("0.01 mm")));
  EXPECT_EQ(row(), QStringLiteral("0.01 mm|0.00200|3.00000|0.20000"));
}

// A decimal comma typed into a number box (either comma key) is its decimal
// point, as in the reading cells: "0,05" is stored as 0.05, never refused.
TEST_F(Window, ADecimalCommaTypedIntoANumberBoxIsItsPoint) {
  open();
  realinput::click(find("optFormats"));
  realinput::click(find("cmdDAdd"));
  const struct {
    const char* box;
    const char* typed;
  } typing[] = {{"txtFDescrip", "Comma"}, {"txtFAcc", "0,05"}, {"txtFMean", "1,5"}, {"txtFRange", "2"}};
  for (const auto& t : typing) {
    realinput::click(find(QString::fromLatin1(t.box)));
    realinput::key(Qt::Key_End);
    for (qsizetype i = box(QString::fromLatin1(t.box))->text().size(); i > 0; --i) realinput::backspace();
    realinput::type(QString::fromLatin1(t.typed));
  }
  EXPECT_EQ(text("txtFAcc"), QStringLiteral("0.05"));
  realinput::click(find("cmdDSave"));
  ASSERT_TRUE(vel::seam::shown().isEmpty()) << vel::seam::last().prompt.toStdString();
  ASSERT_FALSE(column("DataFormats", "AccuracyClass").isEmpty());
  EXPECT_EQ(column("DataFormats", "AccuracyClass").last(), QStringLiteral("0.05000"));
  EXPECT_EQ(column("DataFormats", "GraphRangeMean").last(), QStringLiteral("1.50000"));
}

TEST_F(Window, EmptyGridsShowOneEmptyRowAndKeepTheBoxes) {
  open();
  click("optFormats");
  EXPECT_EQ(grid("gridDataFormats")->rows(), 2);
  EXPECT_EQ(grid("gridDataFormats")->textMatrix(1, 0), QString());
  click("optTypes");
  EXPECT_EQ(grid("gridTypes")->rows(), 2);
  EXPECT_EQ(text("txtIDimen"), QStringLiteral("0"));
  EXPECT_EQ(text("txtI1"), QStringLiteral("0.000"));
  click("cmdIAdd");
  EXPECT_EQ(text("txtIMin"), QStringLiteral("0000.000"));
  click("cmdICancel");
  EXPECT_EQ(text("txtIMin"), QStringLiteral("0000.000"));
  EXPECT_TRUE(vel::seam::shown().isEmpty());
}

TEST_F(Window, InstrumentTypesKeepTheirUnitsAndNumberTexts) {
  exec("INSERT INTO MeasurementUnits (Unit) VALUES ('mm'), ('in')");
  exec("INSERT INTO InstrumentTypes VALUES ('Gauge', '2', 'furlong', '1', '', '0.5', '', '', '', '')");
  open();
  click("optTypes");
  auto* unit = find<QComboBox>("cmbIUnit");
  EXPECT_EQ(grid("gridTypes")->textMatrix(1, 1), QStringLiteral("2"));
  EXPECT_EQ(text("txtIDimen"), QStringLiteral("2"));
  EXPECT_EQ(unit->currentText(), QStringLiteral("furlong"));  // not in the list, still shown
  EXPECT_EQ(text("txtIMin"), QStringLiteral("1.000"));
  EXPECT_EQ(text("txtI1"), QStringLiteral("0.500"));
  click("optTypes");
  ASSERT_EQ(unit->count(), 2);
  EXPECT_EQ(unit->itemText(0), QStringLiteral("mm"));
  EXPECT_EQ(unit->itemText(1), QStringLiteral("in"));

  click("cmdIAdd");
  type("txtIName", "Micrometer");
  type("txtIDimen", "1");
  unit->setCurrentIndex(1);
  type("txtIMin", "2");
  type("txtIMax", "");
  type("txtI1", "1.5");
  type("txtI2", "abc");  // refused: the nominal standards are numbers
  vel::seam::clearShown();
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdISave");
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().title, QStringLiteral("Veltranor Error"));
  EXPECT_EQ(w->focusWidget(), box(QStringLiteral("txtI2")));
  type("txtI2", "2.5");
  click("cmdISave");
  auto rs = vel::state().dbData->openTable("InstrumentTypes", store::RecordsetType::Snapshot, "InstrumentName = ?",
                                       {QStringLiteral("Micrometer")});
  ASSERT_EQ(rs->recordCount(), 1);
  // The boxes left as Add preset them hold a number too.
  const QStringList stored = {"Micrometer", "1", "in", "2.000", "", "1.500", "2.500", "0.000", "0.000", "0.000"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(rs->text(i), stored[i]) << i;
}

// A type's name too long for its box, typed and saved, shows from its start
// once the panel is back in browse mode, as the grid's rows show it.
TEST_F(Window, ALongInstrumentTypeNameTypedAndSavedShowsFromItsStart) {
  exec("INSERT INTO MeasurementUnits (Unit) VALUES ('mm')");
  open();
  realinput::click(find<QPushButton>("optTypes"));
  realinput::click(find<QPushButton>("cmdIAdd"));
  QLineEdit* name = box("txtIName");
  realinput::click(name);
  const QString typed = QStringLiteral("Outside micrometer with interchangeable anvils from 0 to 300 mm");
  realinput::type(typed);
  ASSERT_GT(name->fontMetrics().horizontalAdvance(typed), name->width());
  realinput::click(box("txtIDimen"));
  realinput::type(QStringLiteral("1"));
  type("cmbIUnit", "mm");
  realinput::click(find<QPushButton>("cmdISave"));
  ASSERT_EQ(column("InstrumentTypes", "InstrumentName"), QStringList{typed});
  EXPECT_EQ(name->text(), typed);
  EXPECT_EQ(name->cursorPosition(), 0);
}

TEST_F(Window, AUserAddedHereLogsOnWithItsLevelAndNoClearPassword) {
  open();
  click("optPasswords");
  EXPECT_EQ(grid("gridPass")->rows(), 2);
  EXPECT_EQ(grid("gridPass")->textMatrix(0, 1), QStringLiteral("User Password"));
  click("cmdPassAdd");
  EXPECT_EQ(text("cmbPassLevel"), QStringLiteral("User"));
  EXPECT_EQ(box("txtPassPassword")->echoMode(), QLineEdit::Password);
  type("txtPassName", " Inspector ");
  type("txtPassPassword", "  Cal1bration!  ");
  type("cmbPassLevel", "Administrator");
  click("cmdPassSave");
  EXPECT_TRUE(vel::seam::shown().isEmpty());

  auto db = passwords();
  auto rs = db->openTable("Passwords", store::RecordsetType::Snapshot);
  ASSERT_EQ(rs->recordCount(), 1);
  EXPECT_EQ(rs->text("User"), QStringLiteral("Inspector"));
  EXPECT_EQ(rs->text("Level"), QStringLiteral("Administrator"));
  EXPECT_TRUE(vel::verifyPassword(rs->text("Password"), "Cal1bration!"));
  EXPECT_FALSE(vel::verifyPassword(rs->text("Password"), "cal1bration!"));
  rs.reset();
  db.reset();
  QFile file(vel::pathIn(vel::ProgramFolder(), vel::kPasswordDb));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains("Cal1bration"));

  // The grid and the box never show it.
  EXPECT_EQ(grid("gridPass")->textMatrix(1, 0), QStringLiteral("Inspector"));
  EXPECT_EQ(grid("gridPass")->textMatrix(1, 1), QStringLiteral("********"));
  EXPECT_EQ(grid("gridPass")->textMatrix(1, 2), QStringLiteral("Administrator"));
  EXPECT_NE(text("txtPassPassword"), QStringLiteral("Cal1bration!"));

  // Edit asks for a new password.
  click("cmdPassEdit");
  EXPECT_EQ(text("txtPassPassword"), QString());
  type("cmbPassLevel", "User");
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdPassSave");
  EXPECT_EQ(vel::seam::last().prompt, QStringLiteral("Please Enter a Password"));
  EXPECT_EQ(focusName(), QStringLiteral("txtPassPassword"));
  type("txtPassPassword", "n3w");
  click("cmdPassSave");
  auto after = passwords()->openTable("Passwords", store::RecordsetType::Snapshot);
  EXPECT_EQ(after->text("Level"), QStringLiteral("User"));
  EXPECT_TRUE(vel::verifyPassword(after->text("Password"), "n3w"));
}

TEST_F(Window, MissingPasswordDatabaseIsToldOnceAndNothingIsSaidToBeSaved) {
  QFile::remove(vel::pathIn(vel::ProgramFolder(), vel::kPasswordDb));
  open();
  EXPECT_FALSE(w->rsPasswords());
  vel::seam::queueAnswer(vel::vbOK);
  click("optPasswords");
  EXPECT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(grid("gridPass")->rows(), 2);
  click("optPasswords");
  EXPECT_EQ(vel::seam::shown().size(), 1);
  click("cmdPassAdd");
  type("txtPassName", "x");
  type("txtPassPassword", "y");
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdPassSave");
  EXPECT_EQ(vel::seam::last().title, QStringLiteral("Veltranor Error"));
  EXPECT_TRUE(vel::seam::last().prompt.startsWith("Error number: "));
}

TEST_F(Window, UnknownLevelShowsNoLevelAndDraggingKeepsOneRow) {
  addUserRow("ann", vel::hashPassword("a"), "Administrator");
  addUserRow("odd", vel::hashPassword("b"), "Supervisor");
  addUserRow("cy", vel::hashPassword("c"), "User");
  open();
  click("optPasswords");
  EXPECT_EQ(text("cmbPassLevel"), QStringLiteral("Administrator"));
  vel::FlexGrid* g = grid("gridPass");
  g->setRow(2);
  EXPECT_EQ(text("txtPassName"), QStringLiteral("odd"));
  EXPECT_EQ(text("cmbPassLevel"), QString());  // never the level of the row before

  // A drag from row 1 to row 3 leaves row 1 selected across its columns.
  g->resize(500, 200);
  QApplication::processEvents();
  auto at = [g](int row, int col) { return g->visualRect(g->gridModel()->index(row - 1, col)).center(); };
  auto send = [g](QEvent::Type type, const QPoint& p) {
    QMouseEvent e(type, QPointF(p), QPointF(g->viewport()->mapToGlobal(p)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &e);
  };
  send(QEvent::MouseButtonPress, at(1, 0));
  send(QEvent::MouseMove, at(3, 0));
  send(QEvent::MouseButtonRelease, at(3, 0));
  EXPECT_EQ(g->row(), 1);
  EXPECT_EQ(g->rowSel(), 1);
  EXPECT_EQ(g->colSel(), 2);
  EXPECT_EQ(text("txtPassName"), QStringLiteral("ann"));
}

TEST_F(Window, EnterMovesOnAndTheLevelListTakesNoTyping) {
  open();
  QLineEdit* company = box("txtCompany");
  company->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(focusName(), QStringLiteral("txtCompany"));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(company, &release);
  QApplication::processEvents();
  EXPECT_EQ(focusName(), QStringLiteral("cmdNameSave"));
  EXPECT_EQ(vel::settings::companyName(), QString());

  click("optPasswords");
  click("cmdPassAdd");
  auto* level = find<QComboBox>("cmbPassLevel");
  level->setFocus();
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("A"));
  QApplication::sendEvent(level, &letter);
  EXPECT_EQ(level->currentText(), QStringLiteral("User"));
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(level, &down);
  EXPECT_EQ(level->currentText(), QStringLiteral("Administrator"));
}

// An administrator opens the window from the main window, adds one entry to
// every list and a user, and leaves; the user can then log on.
TEST_F(Window, AdministratorAddsOneOfEverythingAndAUser) {
  vel::seam::pushModalHandler("frmOptions", [](QWidget* window) {
    auto button = [window](const char* name) {
      window->findChild<QPushButton*>(name)->click();
      QApplication::processEvents();
    };
    auto type = [window](const char* name, const QString& text) {
      if (auto* c = window->findChild<QComboBox*>(name)) c->setCurrentIndex(c->findText(text));
      else window->findChild<QLineEdit*>(name)->setText(text);
    };
    button("optUnits");
    button("cmdMAdd");
    type("txtUnits", "mm");
    button("cmdMSave");
    button("optStandards");
    button("cmdSAdd");
    type("txtStandards", "ISO 3650");
    button("cmdSSave");
    button("optFormats");
    button("cmdDAdd");
    type("txtFDescrip", "Vernier");
    type("txtFAcc", "0.02");
    type("txtFMean", "0.01");
    type("txtFRange", "0.005");
    button("cmdDSave");
    button("optTypes");
    button("cmdIAdd");
    type("txtIName", "Micrometer");
    type("txtIDimen", "1");
    type("cmbIUnit", "mm");
    type("txtI1", "25");
    button("cmdISave");
    button("optPasswords");
    button("cmdPassAdd");
    type("txtPassName", "Tester");
    type("txtPassPassword", "Gauge-42");
    button("cmdPassSave");
    button("cmdBack");
    return 0;
  });
  vel::ShowOptionsWindow();
  EXPECT_EQ(vel::seam::shownModals(), QStringList{"frmOptions"});
  EXPECT_TRUE(vel::seam::shown().isEmpty());
  EXPECT_EQ(column("MeasurementUnits", "Unit"), QStringList{"mm"});
  EXPECT_EQ(column("Standards", "Standards"), QStringList{"ISO 3650"});
  EXPECT_EQ(column("DataFormats", "GraphRangeRange"), QStringList{"0.00500"});
  EXPECT_EQ(column("InstrumentTypes", "UnitType"), QStringList{"mm"});
  EXPECT_EQ(column("InstrumentTypes", "1stNomSTD"), QStringList{"25.000"});
  auto users = passwords()->openTable("Passwords", store::RecordsetType::Snapshot, "User = ?", {QStringLiteral("tester")});
  ASSERT_EQ(users->recordCount(), 1);
  EXPECT_EQ(users->text("Level"), QStringLiteral("User"));
  EXPECT_TRUE(vel::verifyPassword(users->text("Password"), "Gauge-42"));
}

}  // namespace

namespace {

// The row of the password grid that names user.
int passRow(vel::FlexGrid* g, const QString& user) {
  for (int r = 1; r < g->rows(); ++r)
    if (g->textMatrix(r, 0) == user) return r;
  return -1;
}

void clickRow(vel::FlexGrid* g, int row) {
  realinput::click(g->viewport(), g->visualRect(g->gridModel()->index(row - 1, 0)).center());
}

QString storedLevel(const store::DatabasePtr& db, const QString& user) {
  auto rs = db->openTable("Passwords", store::RecordsetType::Snapshot);
  for (; !rs->eof(); rs->moveNext())
    if (rs->text("User") == user) return rs->text("Level");
  return "<none>";
}

}  // namespace

// A user whose stored level is neither of the list's (written by another
// tool: "Supervisor", or none) shows no level, never the level of the row
// clicked before it; the level then chosen with the keys is saved.
TEST_F(Window, ALevelNotInTheListShowsAsNoneAndTheLevelChosenIsSaved) {
  addUserRow("ann", vel::hashPassword("a"), "User");
  addUserRow("odd", vel::hashPassword("b"), "Supervisor");
  addUserRow("nil", vel::hashPassword("c"), "");
  open();
  realinput::click(find("optPasswords"));
  vel::FlexGrid* g = grid("gridPass");
  for (const QString user : {"odd", "nil"}) {
    SCOPED_TRACE(user.toStdString());
    clickRow(g, passRow(g, "ann"));
    ASSERT_EQ(text("cmbPassLevel"), QStringLiteral("User"));
    clickRow(g, passRow(g, user));
    ASSERT_EQ(text("txtPassName"), user);
    EXPECT_EQ(text("cmbPassLevel"), QString());
    realinput::click(find("cmdPassEdit"));
    realinput::click(box("txtPassPassword"));
    realinput::type("n3w");
    realinput::click(find("cmbPassLevel"));  // drops the list
    realinput::key(Qt::Key_Down);
    realinput::key(Qt::Key_Down);
    realinput::enter();
    EXPECT_EQ(text("cmbPassLevel"), QStringLiteral("User"));
    realinput::click(find("cmdPassSave"));
    EXPECT_EQ(storedLevel(passwords(), user), QStringLiteral("User"));
  }
  EXPECT_TRUE(vel::seam::shown().isEmpty());
}

// Tab on a dropped list of the window takes the entry the user highlighted
// and moves on, as Enter takes it: the level of a user and the unit of an
// instrument type, saved as a click on Save saves them.
TEST_F(Window, TabOnADroppedListTakesTheHighlightedEntry) {
  exec("INSERT INTO MeasurementUnits (Unit) VALUES ('mm')");
  exec("INSERT INTO MeasurementUnits (Unit) VALUES ('inch')");
  open();
  // Passwords: Add shows "User"; Up to "Administrator", Tab.
  realinput::click(find("optPasswords"));
  realinput::click(find("cmdPassAdd"));
  realinput::type("ina");
  realinput::click(box("txtPassPassword"));
  realinput::type("pw");
  realinput::click(find("cmbPassLevel"));
  ASSERT_TRUE(find<QComboBox>("cmbPassLevel")->view()->isVisible());
  realinput::key(Qt::Key_Up);
  realinput::tab();
  EXPECT_FALSE(find<QComboBox>("cmbPassLevel")->view()->isVisible());
  EXPECT_EQ(text("cmbPassLevel"), QStringLiteral("Administrator"));
  EXPECT_NE(focusName(), QStringLiteral("cmbPassLevel"));
  realinput::click(find("cmdPassSave"));
  EXPECT_EQ(storedLevel(passwords(), "ina"), QStringLiteral("Administrator"));

  // Instrument types: the unit list, dropped, Down to its first entry, Tab.
  realinput::click(find("optTypes"));
  realinput::click(find("cmdIAdd"));
  realinput::type("Caliper");
  realinput::click(box("txtIDimen"));
  realinput::key(Qt::Key_End);
  realinput::backspace();
  realinput::type("1");
  auto* unit = find<QComboBox>("cmbIUnit");
  realinput::click(unit);
  if (!unit->view()->isVisible()) realinput::key(Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(unit->view()->isVisible());
  realinput::key(Qt::Key_Down);
  const QString highlighted = unit->view()->currentIndex().data().toString();
  ASSERT_FALSE(highlighted.isEmpty());
  realinput::tab();
  EXPECT_FALSE(unit->view()->isVisible());
  EXPECT_EQ(text("cmbIUnit"), highlighted);
  EXPECT_EQ(focusName(), QStringLiteral("txtIMin"));
  realinput::click(find("cmdISave"));
  EXPECT_EQ(column("InstrumentTypes", "UnitType"), QStringList({highlighted}));
  EXPECT_TRUE(vel::seam::shown().isEmpty());
}

// On the General panel Alt+S saves the company name: the menu's
// "&Standards" leaves its access key to the panel's "&Save" while the panel
// shows, and takes it again on the other panels.
TEST_F(Window, AltSOnTheGeneralPanelSavesTheCompanyName) {
  open();
  realinput::click(box("txtCompany"));
  realinput::type("Acme Calibration");
  realinput::key(Qt::Key_S, Qt::AltModifier);
  // An access key clicks its button as the click's picture ends.
  EXPECT_TRUE(QTest::qWaitFor([] { return vel::settings::companyName() == QStringLiteral("Acme Calibration"); }));
  EXPECT_TRUE(find<QWidget>("picSysInfo")->isVisible());
  EXPECT_EQ(focusName(), QStringLiteral("Picture1"));
  EXPECT_EQ(find<QPushButton>("optStandards")->text(), QStringLiteral("&Standards"));
  EXPECT_EQ(find<QPushButton>("cmdNameSave")->text(), QStringLiteral("&Save"));
  // From another panel, Alt+S is the menu's again.
  realinput::click(find("optUnits"));
  realinput::key(Qt::Key_S, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([this] { return find<QWidget>("picStandards")->isVisible(); }));
}

// The customer database refused at its opening as a newer version's file:
// every list and grid of the window that reads it says that refusal, naming
// the file and the version, not "no database is open".
TEST_F(Window, AListOfANewerVersionsDatabaseGivesTheRefusal) {
  const int newer = store::customerLayoutVersion() + 1;
  const QString path = vel::state().dbData->path();
  exec(QStringLiteral("PRAGMA user_version = %1").arg(newer));
  vel::state().dbData.reset();
  ASSERT_TRUE(vel::OpenCustomerDatabase());
  ASSERT_FALSE(vel::state().dbData);
  const QString refusal = store::newerLayoutWriteRefusal(path, newer, store::customerLayoutVersion()).description();
  open();
  for (const char* panel : {"optStandards", "optUnits", "optFormats", "optTypes"}) {
    SCOPED_TRACE(panel);
    vel::seam::clearShown();
    vel::seam::expectBoxes();
    click(QString::fromLatin1(panel));
    ASSERT_FALSE(vel::seam::shown().isEmpty());
    for (const auto& box : vel::seam::shown()) {
      EXPECT_TRUE(box.prompt.contains(refusal)) << box.prompt.toStdString();
      EXPECT_FALSE(box.prompt.contains(QStringLiteral("No customer database"))) << box.prompt.toStdString();
    }
  }
}
