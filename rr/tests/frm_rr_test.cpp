// The R&R window: opening a study, typing readings, the choices, saving and
// opening again.
#include "rr/frm_rr.h"
#include "app/ui/textfit.h"

#include "app/core/datafiles.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"
#include "tests/support/customer_db.h"
#include "tests/support/ending.h"
#include "app/ui/input/event_rules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QCryptographicHash>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <csignal>

using namespace vel;

namespace {

class RRWindow : public testenv::WindowTest {
 protected:
  void SetUp() override {
    testenv::WindowTest::SetUp();
    OpenCustomerDatabase();
    ASSERT_TRUE(vel::state().dbData);
  }

  // A window opened on the key as the certificate windows open it, loaded
  // and through its operator chain.
  std::unique_ptr<FrmRR> open(const QString& key) {
    auto w = std::make_unique<FrmRR>(key);
    EXPECT_TRUE(realinput::showActive(w.get(), true));
    w->tmrLoad_Timer();
    for (int i = 0; i < 3; ++i) w->tmrOpt_Timer(i);
    return w;
  }

  static void type(QWidget* box, const QString& keys) {
    box->setFocus();
    QApplication::processEvents();  // entering a cell selects its text
    for (QChar c : keys) {
      const int key = c == QChar('\r') ? int(Qt::Key_Return) : c == QChar(8) ? int(Qt::Key_Backspace) : c.toUpper().unicode();
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
      QApplication::sendEvent(box, &press);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
      QApplication::sendEvent(box, &release);
      QApplication::processEvents();
    }
  }
  static void enter(QLineEdit* cell, const QString& reading) {
    cell->setText(reading);
  }
  static void choose(QComboBox* list, const QString& text, FrmRR& w, bool operators) {
    list->setCurrentIndex(list->findText(text));
    if (operators) w.cmbOperators_Click();
    else w.cmbTrials_Click();
  }
  // Readings of operator o: part p, trial t.
  static QString reading(int o, int t, int p) {
    return QString::number(10.0 + 0.01 * p + 0.002 * t + 0.004 * o, 'f', 4);
  }
  void typeStudy(FrmRR& w) {
    choose(w.cmbOperators, "3", w, true);
    for (int o = 0; o < 3; ++o) {
      w.cmdOperator_Click(o);
      w.txtName->setText(QStringLiteral(" Operator %1 ").arg(o));
      w.txtName->setFocus();
      w.picFocus->setFocus();  // leaving the name box stores it
      for (int t = 0; t < 3; ++t)
        for (int p = 0; p < rr::kParts; ++p) enter(w.txtTrial[size_t(t)][size_t(p)], reading(o, t, p));
    }
    w.txtSig->setText("0.25");
    w.txtDate->setText("14/12/2026");
  }
  // Two operators' readings in the millions: results of many digits.
  static void enterMillions(FrmRR& w) {
    choose(w.cmbOperators, "2", w, true);
    for (int o = 0; o < 2; ++o) {
      w.cmdOperator_Click(o);
      for (int t = 0; t < 3; ++t)
        for (int p = 0; p < rr::kParts; ++p)
          enter(w.txtTrial[size_t(t)][size_t(p)], QString::number(1000000 * (p + 1) + 900000 * t + 4500000 * o));
    }
  }
  static QStringList results(const FrmRR& w) {
    QStringList out;
    for (QLabel* l : w.lblV) out << l->text();
    return out;
  }
};

}  // namespace

TEST_F(RRWindow, FirstOpeningCreatesTheTablesAndShowsABlankStudy) {
  vel::state().dbData->execute("DROP TABLE IF EXISTS RRList");
  vel::state().dbData->execute("DROP TABLE IF EXISTS RRDetails");
  auto w = open("GA-1G");
  EXPECT_EQ(vel::state().dbData->scalar("SELECT COUNT(*) FROM RRDetails WHERE Instrument = 'GA-1G'").toInt(), 15);
  EXPECT_EQ(w->cmbOperators->currentText(), "2");
  EXPECT_EQ(w->cmbTrials->currentText(), "3");
  EXPECT_EQ(w->txtSig->text(), "0.5");
  EXPECT_EQ(w->txtDate->text(), "00/00/0000");
  for (const auto& column : w->txtTrial)
    for (int p = 0; p < rr::kParts; ++p) EXPECT_EQ(column[size_t(p)]->text(), "0");
  EXPECT_EQ(w->CurOperator, 0);
  EXPECT_EQ(w->fraOperator->title(), QString::fromUtf8("\u00B7\u00B7[Operator A]\u00B7\u00B7"));
  EXPECT_EQ(w->cmdOperator[0]->borderStyle(), 3);
  EXPECT_EQ(w->cmdOperator[1]->borderStyle(), 6);
  EXPECT_TRUE(w->cmdOperator[1]->isEnabled());
  EXPECT_FALSE(w->cmdOperator[2]->isEnabled());
  EXPECT_TRUE(w->txtTrial[2][0]->isEnabled());
  EXPECT_FALSE(w->txtTrial[3][0]->isEnabled());
  EXPECT_EQ(w->lblV[rr::kD4]->text(), "2.58");
  EXPECT_EQ(w->lblV[rr::kK1]->text(), "3.54");
  EXPECT_EQ(w->lblV[rr::kK2]->text(), "4.26");
  EXPECT_EQ(w->lblV[rr::kRbar]->text(), "0.0000");
  EXPECT_FALSE(w->findChild<QGroupBox*>("fraWorking")->isVisible());
  EXPECT_FALSE(w->Loading);
  EXPECT_TRUE(seam::shown().isEmpty());
  w->cmdCancel_Click();
  EXPECT_FALSE(w->isVisible());
  // Cancel leaves the blank study stored.
  EXPECT_EQ(vel::state().dbData->scalar("SELECT COUNT(*) FROM RRList WHERE Instrument = 'GA-1G'").toInt(), 1);
}

TEST_F(RRWindow, ThreeOperatorsTypedSavedAndOpenedAgain) {
  const QString key = "O'Hara 7I";
  auto w = open(key);
  typeStudy(*w);
  w->cmdOperator_Click(0);
  const QStringList shown = results(*w);
  EXPECT_EQ(w->txtRange[11]->text(), "0.0040");  // three trials 0.002 apart
  EXPECT_EQ(w->txtTrial[0][10]->text(), "100.0000");
  EXPECT_EQ(shown[rr::kRbar], "0.0040");
  EXPECT_EQ(shown[rr::kXbarDiff], "0.0080");
  EXPECT_EQ(shown[rr::kK2], "3.14");
  w->cmdSave_Click();
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(seam::shown().isEmpty());
  w.reset();

  auto again = open(key);
  EXPECT_EQ(again->cmbOperators->currentText(), "3");
  EXPECT_EQ(again->txtSig->text(), "0.25");
  EXPECT_EQ(again->txtDate->text(), "14/12/2026");
  EXPECT_EQ(again->txtName->text(), "Operator 0");
  EXPECT_EQ(results(*again), shown);
  again->cmdOperator_Click(2);
  EXPECT_EQ(again->txtName->text(), "Operator 2");
  EXPECT_EQ(again->txtTrial[1][9]->text(), reading(2, 1, 9));
  EXPECT_EQ(vel::state().dbData->scalar("SELECT COUNT(*) FROM RRList").toInt(), 1);
}

// Results of many digits are shown whole in their boxes and keep clear of
// their captions.
TEST_F(RRWindow, LongResultsAreShownWholeBesideTheirCaptions) {
  auto w = open("Big 1I");
  enterMillions(*w);
  w->txtSig->setText("0.01");
  w->cmdOperator_Click(0);
  int longest = 0;
  for (int i = 0; i < 15; ++i) {
    QLabel* v = w->lblV[size_t(i)];
    longest = std::max(longest, int(v->text().size()));
    EXPECT_LE(v->fontMetrics().horizontalAdvance(v->text()), v->contentsRect().width()) << v->text().toStdString();
    // The value's text starts right of where its caption ends.
    EXPECT_GT(v->geometry().left() + v->contentsRect().left(), w->lblH[size_t(i)]->geometry().right()) << i;
  }
  EXPECT_GE(longest, 12);

  // A shrunk value stands on its caption's line; with a tolerance of 1e-12
  // no value goes below the least size, and one that cannot fit even then is
  // cut with an ellipsis and shown whole in its tool tip.
  for (const char* tolerance : {"0.01", "1e-12"}) {
    SCOPED_TRACE(tolerance);
    w->txtSig->setText(tolerance);
    w->cmdOperator_Click(0);
    for (int i = 0; i < 15; ++i) {
      QLabel* v = w->lblV[size_t(i)];
      QLabel* h = w->lblH[size_t(i)];
      const int valueLine = v->geometry().top() + v->contentsRect().top() + v->fontMetrics().ascent();
      const int captionLine = h->geometry().top() + h->contentsRect().top() + h->fontMetrics().ascent();
      EXPECT_LE(std::abs(valueLine - captionLine), 1) << i << " " << v->text().toStdString();
      EXPECT_GE(v->font().pointSizeF(), vel::kLeastPoints) << i;
      if (!v->toolTip().isEmpty()) { EXPECT_TRUE(v->text().endsWith(QChar(0x2026))) << i; }
    }
  }
}

// A tolerance typed and left shows from its start: left at its end,
// 0.000000000001 would read 0000001, another number. The percentages it
// makes huge show in their tool tips the three figures their labels are
// made from, not the binary remainder of a double (52400000000000004194304
// for 5.24E+22).
TEST_F(RRWindow, ATinyToleranceShowsFromItsStartAndHugePercentagesTheirThreeFigures) {
  auto w = open("Tiny 1I");
  enterMillions(*w);
  ASSERT_TRUE(realinput::activate(w.get()));
  realinput::click(w->txtSig);
  realinput::key(Qt::Key_End);
  for (int i = 0; i < 3; ++i) realinput::backspace();
  const QString tolerance = QStringLiteral("0.000000000001");
  realinput::type(tolerance);
  ASSERT_EQ(w->txtSig->text(), tolerance);
  ASSERT_GT(w->txtSig->fontMetrics().horizontalAdvance(tolerance), w->txtSig->width());
  realinput::tab();
  ASSERT_NE(realinput::focused(), w->txtSig);
  EXPECT_EQ(w->txtSig->text(), tolerance);
  EXPECT_EQ(w->txtSig->cursorPosition(), 0);

  const QRegularExpression threeFigures(QStringLiteral("^-?[1-9][0-9]{2}0*\\.0000$"));
  int huge = 0;  // tips of figures beyond the whole numbers a double holds exactly
  for (QLabel* v : w->lblV) {
    if (v->toolTip().isEmpty()) continue;
    if (v->toolTip().size() > 22) ++huge;
    EXPECT_TRUE(threeFigures.match(v->toolTip()).hasMatch()) << v->toolTip().toStdString();
  }
  EXPECT_GE(huge, 1);
}

TEST_F(RRWindow, ReadingCellsTakeDigitsAndOnePointAndGiveBlankCellsZero) {
  auto w = open("K1G");
  QLineEdit* cell = w->txtTrial[0][0];
  type(cell, "12a- 3.4.5");
  EXPECT_EQ(cell->text(), "123.45");
  EXPECT_EQ(w->txtRange[0]->text(), "123.0000");
  type(cell, "\r");
  EXPECT_EQ(QApplication::focusWidget(), w->txtTrial[0][1]);
  cell->clear();
  EXPECT_EQ(w->OperatorData[0].Values[0][0], "");
  w->cmdHeader[0]->click();  // parks the focus; the emptied cell gets "0"
  w->txtTrial[0][0]->setFocus();
  w->picFocus->setFocus();
  EXPECT_EQ(cell->text(), "0");
  EXPECT_EQ(w->OperatorData[0].Values[0][0], "0");

  // Ctrl+D in the date box enters today's date.
  w->txtDate->setFocus();
  QKeyEvent ctrlD(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x04"));
  QApplication::sendEvent(w->txtDate, &ctrlD);
  EXPECT_EQ(w->txtDate->text(), fmt::today());
}

// Typed through the platform: Tab and Shift+Tab move along the readings, and
// the editing keys (Delete, Backspace, Home, End, Ctrl+A) edit the cell.
TEST_F(RRWindow, TabLeavesAReadingCellAndEditingKeysWork) {
  auto w = open("K3G");
  ASSERT_TRUE(realinput::activate(w.get()));
  QLineEdit* first = w->txtTrial[0][0];
  QLineEdit* second = w->txtTrial[0][1];
  realinput::click(first);
  ASSERT_EQ(realinput::focused(), first);
  realinput::type("9.9994");
  realinput::tab();
  EXPECT_EQ(realinput::focused(), second);
  realinput::type("7");
  EXPECT_EQ(first->text(), "9.9994");
  EXPECT_EQ(second->text(), "7");
  realinput::backtab();
  EXPECT_EQ(realinput::focused(), first);

  realinput::key(Qt::Key_Home);
  realinput::del();
  EXPECT_EQ(first->text(), ".9994");
  realinput::key(Qt::Key_End);
  realinput::backspace();
  EXPECT_EQ(first->text(), ".999");
  realinput::type(".");  // still one point at most
  EXPECT_EQ(first->text(), ".999");
  realinput::ctrl(Qt::Key_A);
  realinput::del();
  EXPECT_EQ(first->text(), "");
  realinput::type("5");
  realinput::enter();
  EXPECT_EQ(realinput::focused(), second);
  EXPECT_EQ(first->text(), "5");
}

// Under a locale that writes "10,25", the comma key or the keypad's decimal
// key (which then sends ",") is the decimal point, never dropped.
// With the Operators or # Trials list dropped, Tab and Shift+Tab take the
// entry highlighted (as Enter does, the window following the choice) and
// move on; Save and Cancel by their access keys close it, keeping its value
// (an entry only highlighted is not chosen), and then do what they do with
// it closed.
TEST_F(RRWindow, KeysOfTheWindowWorkWhileItsListsAreDropped) {
  const struct {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    const char* closes;  // "" when the window stays, else the Sig stored
    bool takes;          // the entry highlighted is chosen
  } ways[] = {{"Tab", Qt::Key_Tab, Qt::NoModifier, "", true},
              {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "", true},
              {"Alt+S", Qt::Key_S, Qt::AltModifier, "0.25", false},
              {"Alt+C", Qt::Key_C, Qt::AltModifier, "0.5", false}};
  int study = 0;
  for (const bool operators : {true, false}) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(operators ? "Operators, " : "# Trials, ") + way.name);
      const QString key = QStringLiteral("GA-%1G").arg(++study);
      auto w = open(key);
      w->txtSig->setText("0.25");
      QComboBox* list = operators ? w->cmbOperators : w->cmbTrials;
      const QString value = list->currentText();
      realinput::click(list);
      if (!list->view()->isVisible()) realinput::key(Qt::Key_F4);
      ASSERT_TRUE(list->view()->isVisible());
      realinput::key(list->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);  // highlighted, not chosen
      const QString highlighted = list->view()->currentIndex().data().toString();
      ASSERT_NE(highlighted, value);
      realinput::key(way.key, way.mods);
      EXPECT_FALSE(list->view()->isVisible());
      EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
      EXPECT_EQ(list->currentText(), way.takes ? highlighted : value);
      // The window followed the choice.
      const size_t last = size_t(highlighted.toInt() - 1);
      const bool followed = operators ? w->cmdOperator[last]->isEnabled() : w->txtTrial[last][0]->isEnabled();
      EXPECT_TRUE(!way.takes || followed);
      if (*way.closes) {
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(vel::state().dbData->scalar("SELECT Sig FROM RRList WHERE Instrument = ?", {key}).toString(),
                  QString::fromLatin1(way.closes));
      } else {
        EXPECT_TRUE(w->isVisible());
        QWidget* focus = realinput::focused();
        EXPECT_TRUE(focus && focus != list && !list->isAncestorOf(focus)) << realinput::focusedName().toStdString();
        w->cmdCancel_Click();
      }
    }
  }
}

TEST_F(RRWindow, ACommaTypedIsTheDecimalPointInTheReadingsAndTheTolerance) {
  auto w = open("K4G");
  ASSERT_TRUE(realinput::activate(w.get()));
  QLineEdit* cell = w->txtTrial[0][0];
  realinput::click(cell);
  realinput::type("10,2,5");
  EXPECT_EQ(cell->text(), "10.25");
  realinput::tab();
  realinput::type("9");
  realinput::key(Qt::Key_Comma, Qt::KeypadModifier);
  realinput::type("5");
  EXPECT_EQ(w->txtTrial[0][1]->text(), "9.5");
  const QStringList before = results(*w);
  realinput::click(w->txtSig);
  realinput::key(Qt::Key_End);
  for (int i = 0; i < 3; ++i) realinput::backspace();
  realinput::type("0,05");
  EXPECT_EQ(w->txtSig->text(), "0.05");
  EXPECT_NE(results(*w), before);  // the percentages follow the tolerance
}

TEST_F(RRWindow, TwoTrialsDropTheThirdColumnFromTheRangesButKeepItsReadings) {
  auto w = open("K2G");
  enter(w->txtTrial[0][0], "1.000");
  enter(w->txtTrial[1][0], "1.001");
  enter(w->txtTrial[2][0], "1.009");
  EXPECT_EQ(w->txtRange[0]->text(), "0.0090");
  choose(w->cmbTrials, "2", *w, false);
  EXPECT_FALSE(w->txtTrial[2][0]->isEnabled());
  EXPECT_FALSE(w->cmdHeader[2]->isEnabled());
  EXPECT_EQ(w->txtRange[0]->text(), "0.0010");
  EXPECT_EQ(w->lblV[rr::kD4]->text(), "3.27");
  EXPECT_EQ(w->lblV[rr::kK1]->text(), "5.32");
  EXPECT_EQ(w->CountReadings(0), 3);
  w->cmdSave_Click();
  EXPECT_EQ(vel::state().dbData->scalar("SELECT Value1 FROM RRDetails WHERE Instrument = 'K2G' AND Trial = 2 AND Operator = 0")
                .toString(),
            "1.009");
  choose(w->cmbTrials, "3", *w, false);
  EXPECT_EQ(w->txtRange[0]->text(), "0.0090");
}

TEST_F(RRWindow, EachOperatorKeepsItsOwnName) {
  auto w = open("N1I");
  w->txtName->setFocus();
  w->txtName->setText("Ann");
  w->cmdOperator_Click(1);  // the name box still has the focus
  EXPECT_EQ(w->txtName->text(), "");
  w->txtName->setText("Bob");
  w->txtName->setFocus();
  w->cmdOperator_Click(0);
  EXPECT_EQ(w->txtName->text(), "Ann");
  w->cmdOperator_Click(1);
  EXPECT_EQ(w->txtName->text(), "Bob");
}

// Another station saves the study while this window is open: a click on Save
// is refused in the save's box and the other station's study stays.
TEST_F(RRWindow, ASaveAfterAnotherStationsSaveIsRefusedAndKeepsTheirStudy) {
  auto w = open("AN1G");
  ASSERT_TRUE(realinput::activate(w.get()));
  realinput::click(w->txtTrial[0][0]);
  realinput::type("5.5");
  {
    const store::DatabasePtr other = store::Database::open(vel::state().dbData->path());
    rr::StudyStore theirs(*other);
    rr::Study seen;
    ASSERT_TRUE(theirs.load("AN1G", seen));
    seen.data[0].Name = "BOB";
    seen.data[0].Values[0][0] = "7.7";
    theirs.save("AN1G", seen.header, seen.data);
  }
  seam::queueAnswer(vbOK);
  realinput::click(w->cmdSave);
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, "Save Error");
  EXPECT_EQ(seam::last().prompt, QStringLiteral("Error: 3197\r\n") + rr::studyChangedText());
  EXPECT_EQ(vel::state().dbData->scalar("SELECT OName FROM RRDetails WHERE Instrument = 'AN1G' AND Operator = 0 "
                                        "AND Trial = 0").toString(),
            "BOB");
  EXPECT_EQ(vel::state().dbData->scalar("SELECT COUNT(*) FROM RRDetails WHERE Value1 = '5.5'").toInt(), 0);
  EXPECT_EQ(vel::state().dbData->scalar("SELECT COUNT(*) FROM RRDetails WHERE Value1 = '7.7'").toInt(), 1);
}

// Studies G03G and g03G, each of its own gauge; G03 renamed to G09 at
// another station while g03's study is open. Nobody changed g03's study: a
// click on Save is not refused, and writes g03G's rows only; G03G's stay as
// stored, row for row.
TEST_F(RRWindow, AStudyIsSavedWhenItsLetterCaseTwinIsRenamedAtAnotherStation) {
  store::Database& db = *vel::state().dbData;
  db.execute("INSERT INTO FixedGauges (FixedGaugeNum) VALUES ('G03'), ('g03')");
  for (const char* key : {"G03G", "g03G"}) {
    auto w = open(key);
    w->txtSig->setText(QLatin1String(key) == QLatin1String("G03G") ? "0.3" : "0.4");
    w->cmdSave_Click();
  }
  rr::StudyStore studies(db);
  const rr::StudyRows upper = studies.storedRows("G03G");
  ASSERT_EQ(upper.size(), 16u);
  seam::clearShown();

  auto w = open("g03G");
  ASSERT_TRUE(realinput::activate(w.get()));
  EXPECT_EQ(w->txtSig->text(), "0.4");
  {
    const store::DatabasePtr other = store::Database::open(db.path());
    other->execute("UPDATE FixedGauges SET FixedGaugeNum = 'G09' WHERE FixedGaugeNum = 'G03' COLLATE BINARY");
  }
  realinput::click(w->txtTrial[0][0]);
  realinput::type("5.5");
  realinput::click(w->cmdSave);
  EXPECT_TRUE(seam::shown().empty()) << (seam::shown().empty() ? "" : seam::last().prompt.toStdString());
  EXPECT_EQ(studies.storedRows("G03G"), upper);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RRDetails WHERE Instrument = 'g03G' COLLATE BINARY AND Value1 = '5.5'")
                .toInt(),
            1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM RRList").toInt(), 2);
}

TEST_F(RRWindow, AFailedSaveShowsItsBoxClosesAndKeepsTheStoredStudy) {
  auto w = open("F1G");
  enter(w->txtTrial[0][0], "5");
  testdb::addOwnTrigger(*vel::state().dbData,
                        "CREATE TRIGGER refuse BEFORE INSERT ON RRDetails WHEN NEW.Operator = 1 "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  seam::queueAnswer(vbOK);
  w->cmdSave_Click();
  EXPECT_FALSE(w->isVisible());
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, "Save Error");
  EXPECT_TRUE(seam::last().prompt.startsWith("Error: "));
  EXPECT_TRUE(seam::last().prompt.contains("disk full"));
  EXPECT_EQ(vel::state().dbData->scalar("SELECT COUNT(*) FROM RRDetails WHERE Instrument = 'F1G'").toInt(), 15);
  EXPECT_EQ(vel::state().dbData->scalar("SELECT COUNT(*) FROM RRDetails WHERE Value1 = '5'").toInt(), 0);
}

TEST_F(RRWindow, AStudyThatCannotBeReadReportsAndLeavesTheWindowUsable) {
  vel::state().dbData->execute("CREATE TABLE RRList (Instrument TEXT, Trials INTEGER, Operators INTEGER, Sig TEXT, RRDate TEXT)");
  vel::state().dbData->execute("CREATE TABLE RRDetails (Instrument TEXT, Operator INTEGER, OName TEXT, Trial INTEGER, "
                           "Value1 TEXT, Value2 TEXT, Value3 TEXT, Value4 TEXT, Value5 TEXT, Value6 TEXT, Value7 TEXT, "
                           "Value8 TEXT, Value9 TEXT, Value10 TEXT)");
  vel::state().dbData->execute("INSERT INTO RRList VALUES ('E1G', 3, 2, '0.5', '')");
  seam::queueAnswer(vbOK);
  auto w = open("E1G");
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::shown().first().title, "Error Loading RR Data");
  EXPECT_EQ(seam::shown().first().prompt, "Error: -2\r\nUnable to append records to the database - RRDetails.");
  EXPECT_FALSE(w->Loading);
  EXPECT_FALSE(w->findChild<QGroupBox*>("fraWorking")->isVisible());
}

TEST_F(RRWindow, SaveAfterAFailedLoadStoresNothingAndCancelCloses) {
  const QString key = "S1G";
  auto first = open(key);
  typeStudy(*first);
  first->cmdSave_Click();
  first.reset();
  // A count the window cannot take: the load fails before any reading.
  vel::state().dbData->execute("UPDATE RRList SET Operators = 4 WHERE Instrument = ?", {key});
  auto stored = [] {
    QStringList out;
    for (const char* sql : {"SELECT * FROM RRList ORDER BY rowid", "SELECT * FROM RRDetails ORDER BY rowid"}) {
      auto rs = vel::state().dbData->openQuery(QString::fromLatin1(sql));
      for (; !rs->eof(); rs->moveNext()) {
        QStringList row;
        for (int i = 0; i < rs->fieldCount(); ++i) row << rs->text(i);
        out << row.join('|');
      }
    }
    return out;
  };
  const QStringList before = stored();
  ASSERT_EQ(before.size(), 16);

  auto w = std::make_unique<FrmRR>(key);
  ASSERT_TRUE(realinput::showActive(w.get()));
  seam::queueAnswer(vbOK);
  w->tmrLoad_Timer();
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, "Error Loading RR Data");
  // Save is off: a user cannot press it.
  EXPECT_EQ(realinput::unclickable(w->cmdSave), "\"cmdSave\" is disabled");
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(stored(), before);
  realinput::click(w->cmdCancel);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(seam::shown().size(), 1);
}

TEST_F(RRWindow, DuplicateStudyRowsAreReportedAndTheFirstIsShown) {
  auto first = open("D1G");
  first->txtSig->setText("0.3");
  first->cmdSave_Click();
  vel::state().dbData->execute("INSERT INTO RRList (Instrument, Trials, Operators, Sig, RRDate) VALUES ('D1G', 2, 3, '9', '')");
  seam::clearShown();
  seam::queueAnswer(vbOK);
  auto w = open("D1G");
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, "Duplicates?");
  EXPECT_EQ(seam::last().style, vbExclamation | vbOKOnly);
  EXPECT_EQ(w->txtSig->text(), "0.3");
  EXPECT_EQ(w->CurOperator, 0);
}

namespace {

// A reading or a tolerance typed beyond the range of numbers: the figures
// worked out from it say "Out of range", whole in their boxes, and never
// show other inputs' figures in its place (an average of 0, the figures of
// the tolerance typed before).
TEST_F(RRWindow, AnInputBeyondTheRangeOfNumbersSaysSo) {
  auto w = open("Range 1I");
  enterMillions(*w);
  w->cmdOperator_Click(0);
  ASSERT_TRUE(realinput::activate(w.get()));
  const QString out = QString::fromLatin1(rr::kOutOfRange);
  const auto showsWhole = [](QWidget* box, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(box))
      return label->text() == text && label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width();
    auto* cell = qobject_cast<QLineEdit*>(box);
    return cell && cell->text() == text && cell->fontMetrics().horizontalAdvance(text) < cell->width() - 4;
  };

  realinput::click(w->txtSig);
  realinput::key(Qt::Key_End);
  for (int i = 0; i < 3; ++i) realinput::backspace();
  realinput::type("1e-32");
  const QString reprod = w->lblV[rr::kAvPct]->text();
  ASSERT_NE(reprod, out);
  realinput::type("3");  // 1e-323
  for (int row : {rr::kEvPct, rr::kAvPct, rr::kRRPct, 12, 13, 14})
    EXPECT_TRUE(showsWhole(w->lblV[size_t(row)], out)) << row << " " << w->lblV[size_t(row)]->text().toStdString();
  EXPECT_NE(w->lblV[rr::kEv]->text(), out);
  realinput::backspace();
  EXPECT_EQ(w->lblV[rr::kAvPct]->text(), reprod);

  // A reading of 320 digits in operator A's part 4.
  realinput::click(w->txtTrial[0][3]);
  realinput::type(QString(320, '9'));
  ASSERT_EQ(w->txtTrial[0][3]->text().size(), 320);
  EXPECT_TRUE(showsWhole(w->txtRange[3], out));
  EXPECT_TRUE(showsWhole(w->txtTrial[0][rr::kParts], out));
  EXPECT_TRUE(showsWhole(w->txtRange[11], out));
  EXPECT_NE(w->txtRange[2]->text(), out);
  for (int row : {rr::kRbar, rr::kXbarDiff, rr::kAvPct})
    EXPECT_TRUE(showsWhole(w->lblV[size_t(row)], out)) << row << " " << w->lblV[size_t(row)]->text().toStdString();
}

}  // namespace

namespace {

// The customer database's files as they are on the disk.
QByteArray rrStoredBytes() {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  const QString path = vel::state().dbData->path();
  for (const QString& file : {path, path + "-wal", path + "-journal"}) {
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) hash.addData(f.readAll());
    hash.addData(file.toUtf8());
  }
  return hash.result();
}

// Raises a signal once the first message box shows, and keeps its text.
class RaiseWhenRRBoxShows : public QObject {
 public:
  explicit RaiseWhenRRBoxShows(int signal) : signal_(signal) { qApp->installEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && asked.isEmpty())
      if (auto* box = qobject_cast<QMessageBox*>(o)) {
        asked = box->text();
        EXPECT_EQ(::raise(signal_), 0);
      }
    return QObject::eventFilter(o, e);
  }
  QString asked;

 private:
  int signal_;
};

class RREnded : public RRWindow {
 protected:
  // Opens the study's window as a certificate window does (its own modal
  // loop, the real boxes) and runs `work` in it once it is loaded and
  // active; `work` raises the signal that ends the program. Returns once
  // the window's loop has returned.
  void openAndEnd(const QString& key, const std::function<void(FrmRR&)>& work) {
    bool ran = false;
    QObject context;
    seam::setScripted(false);
    QTimer::singleShot(0, &context, [&] {
      auto* w = qobject_cast<FrmRR*>(QApplication::activeModalWidget());
      ASSERT_TRUE(w) << "no R+R window";
      ASSERT_TRUE(realinput::activate(w));
      ran = true;
      work(*w);
    });
    ShowRR(key);
    seam::setScripted(true);
    EXPECT_TRUE(ran);
  }
  // Operator A's name and first readings, typed as a user types them.
  static void typeSomeStudy(FrmRR& w) {
    realinput::click(w.txtName);
    realinput::type("Ann");
    realinput::tab();
    ASSERT_EQ(realinput::focused(), w.txtTrial[0][0]);
    realinput::type("10.5");
    realinput::tab();
    realinput::type("10.25");
    ASSERT_EQ(w.txtTrial[0][1]->text(), "10.25");
    ASSERT_EQ(w.txtName->text(), "Ann");
  }
};

// A study typed and not saved when the system ends the program: the window
// closes as Cancel does, the customer database byte for byte as before the
// typing, the program ended once.
TEST_F(RREnded, AStudyTypedAndNotSavedWhenTheSystemEndsTheProgramWritesNothing) {
  vel::installEventRules();
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    SCOPED_TRACE(signal);
    const int quitsBefore = ending.quits();
    QByteArray before;
    openAndEnd("END" + QString::number(signal) + "G", [&](FrmRR& w) {
      before = rrStoredBytes();
      typeSomeStudy(w);
      ASSERT_EQ(::raise(signal), 0);
    });
    EXPECT_TRUE(seam::shown().isEmpty());
    EXPECT_EQ(rrStoredBytes(), before);
    EXPECT_EQ(ending.quits(), quitsBefore + 1);
    testenv::runLoopsAgain();
    EXPECT_EQ(rrStoredBytes(), before);
    EXPECT_EQ(vel::state().dbData->scalar("SELECT COUNT(*) FROM RRDetails WHERE OName = 'Ann'").toInt(), 0);
  }
}

// The same while the window's "Save Error" box asks (the study changed by
// another station since it was read): the box answers as nobody chose,
// nothing of the window's study is written, the other station's study stays.
TEST_F(RREnded, TheSaveRefusalAskedWhenTheSystemEndsTheProgramWritesNothing) {
  vel::installEventRules();
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    SCOPED_TRACE(signal);
    const QString key = "ASK" + QString::number(signal) + "G";
    const int quitsBefore = ending.quits();
    QByteArray before;
    RaiseWhenRRBoxShows boxes(signal);
    openAndEnd(key, [&](FrmRR& w) {
      typeSomeStudy(w);
      {
        const store::DatabasePtr other = store::Database::open(vel::state().dbData->path());
        rr::StudyStore theirs(*other);
        rr::Study seen;
        ASSERT_TRUE(theirs.load(key, seen));
        seen.data[0].Name = "BOB";
        theirs.save(key, seen.header, seen.data);
      }
      before = rrStoredBytes();
      realinput::click(w.cmdSave);
    });
    EXPECT_EQ(boxes.asked, QStringLiteral("Error: 3197\r\n") + rr::studyChangedText());
    EXPECT_EQ(rrStoredBytes(), before);
    EXPECT_EQ(ending.quits(), quitsBefore + 1);
    testenv::runLoopsAgain();
    EXPECT_EQ(rrStoredBytes(), before);
    EXPECT_EQ(vel::state().dbData->scalar("SELECT COUNT(*) FROM RRDetails WHERE OName = 'Ann'").toInt(), 0);
  }
}

}  // namespace
