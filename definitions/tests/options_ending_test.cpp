// The system ends the program (SIGTERM, SIGHUP as at log-out, SIGINT) while
// the definitions window asks, works or stands open: nobody answered, so
// nothing asked about is done, no file changes that the user did not save,
// and the program ends as Quit does.
#include "definitions/tests/options_window_support.h"

#include "app/core/password_hash.h"
#include "tests/support/ending.h"

#include <QDirIterator>
#include <QMap>
#include <QMessageBox>

using namespace optionstest;

namespace {

// Every file of the program folder (the password database, the customer
// database, whatever else lies there) by its path, byte for byte.
QMap<QString, QByteArray> programFolderFiles() {
  QMap<QString, QByteArray> files;
  QDirIterator it(testenv::home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files.insert(path, testenv::readFile(path));
  }
  return files;
}

class OptionsEnding : public Window {
 protected:
  void SetUp() override {
    Window::SetUp();
    exec("INSERT INTO MeasurementUnits (Unit) VALUES ('mm')");
    exec("INSERT INTO Standards (Standards) VALUES ('ISO 1')");
    exec("INSERT INTO DataFormats VALUES ('0.01', '1.00000', '2.00000', '3.00000')");
    exec("INSERT INTO InstrumentTypes VALUES ('Caliper', '1', 'mm', '0.000', '1.000', '0.500', '', '', '', '')");
    addUserRow("ann", vel::hashPassword("a"), "User");
  }
  QStringList users() {
    QStringList out;
    auto rs = passwords()->openTable("Passwords", store::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) out << rs->text("User");
    return out;
  }
};

// Each panel's Delete asks OK / Cancel (OK the default button); the system
// ends the program while the real box shows: the entry stays in its table and
// in its list, every file of the program folder is as it was, and the program
// ends once.
TEST_F(OptionsEnding, ADeleteAskedWhenTheSystemEndsTheProgramKeepsTheEntryAndEveryFile) {
  const struct {
    const char* panel;
    const char* del;
    const char* list;
    bool grid;
    const char* table;
    const char* field;
    const char* entry;
    const char* prompt;
  } cases[] = {
      {"optUnits", "cmdMDelete", "lstUnits", false, "MeasurementUnits", "Unit", "mm",
       "To delete the Unit, press the OK button.\rPress the Cancel button if you don't want to delete the Unit."},
      {"optStandards", "cmdSDelete", "lstStandards", false, "Standards", "Standards", "ISO 1",
       "To delete the Standard, press the OK button.\rPress the Cancel button if you don't want to delete the "
       "Standard."},
      {"optFormats", "cmdDDelete", "gridDataFormats", true, "DataFormats", "FormatDescription", "0.01",
       "To delete the Data Format, press the OK button.\r\nPress the Cancel button if you don't want to delete the "
       "Data Format."},
      {"optTypes", "cmdIDelete", "gridTypes", true, "InstrumentTypes", "InstrumentName", "Caliper",
       "To delete the Type, press the OK button.\r\nPress the Cancel button if you don't want to delete the Type."},
  };
  open();
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.panel) + " " + std::to_string(signal));
      realinput::click(find(c.panel));
      if (c.grid) {
        vel::FlexGrid* g = grid(c.list);
        realinput::click(g->viewport(), g->visualRect(g->model()->index(0, 0)).center());
        ASSERT_EQ(g->textMatrix(g->row(), 0), c.entry);
      } else {
        vel::EntryList* l = list(c.list);
        ASSERT_EQ(l->entries().count(QString::fromLatin1(c.entry)), 1);
        const int row = l->findEntry(c.entry);
        realinput::click(l->viewport(), l->entryRect(row).center());
        ASSERT_EQ(l->currentRow(), row);
      }
      const QMap<QString, QByteArray> before = programFolderFiles();
      const int quitsBefore = ending.quits();
      // The button's click as the platform's release runs it: the question is
      // asked before any other event is looked at.
      const QString asked = testenv::endWhileAsked(signal, [&] { find<QPushButton>(c.del)->click(); });
      EXPECT_EQ(asked, c.prompt);
      EXPECT_EQ(ending.quits(), quitsBefore + 1);
      EXPECT_EQ(programFolderFiles(), before);
      EXPECT_EQ(column(c.table, c.field), QStringList{c.entry});
      if (c.grid) EXPECT_EQ(grid(c.list)->textMatrix(1, 0), c.entry);
      else EXPECT_EQ(list(c.list)->count(), 1);
    }
  }
  // No other box, scripted or real, asked anything; each question was
  // answered as Cancel answers it.
  ASSERT_EQ(vel::seam::shown().size(), std::size(cases) * std::size(testenv::kEndingSignals));
  for (const vel::seam::ShownMessage& m : vel::seam::shown()) EXPECT_EQ(m.answer, vel::vbCancel);
}

// The Passwords panel's Delete asks nothing: it runs at once on the click.
// When the system ends the program as it runs, the user is deleted whole (as
// by a run without the signal: the password database opens and lists the
// others), no box waits for anybody and the program ends once.
TEST_F(OptionsEnding, AUserDeleteRunningWhenTheSystemEndsTheProgramIsWholeAndNothingWaits) {
  addUserRow("bob", vel::hashPassword("b"), "Administrator");
  open();
  realinput::click(find("optPasswords"));
  const testenv::EndingRecorder ending;
  QStringList left = users();
  for (const int signal : testenv::kEndingSignals) {
    SCOPED_TRACE(signal);
    vel::FlexGrid* g = grid("gridPass");
    realinput::click(g->viewport(), g->visualRect(g->model()->index(0, 0)).center());
    const QString user = g->textMatrix(1, 0);
    ASSERT_EQ(text("txtPassName"), user);
    const int quitsBefore = ending.quits();
    testenv::endWhileRunning(signal, [&] { find<QPushButton>("cmdPAssDelete")->click(); });
    EXPECT_EQ(ending.quits(), quitsBefore + 1);
    left.removeOne(user);
    EXPECT_EQ(users(), left);
    EXPECT_TRUE(vel::seam::shown().isEmpty());
    addUserRow(user, vel::hashPassword("again"), "User");  // the next case deletes one more
    left << user;
    realinput::click(find("optPasswords"));
  }
}

// The window stands open with an entry typed into each panel and not saved
// when the system ends the program: its loop ends as it stands, nothing typed
// is written, every file of the program folder is as it was, and the program
// ends once.
TEST_F(OptionsEnding, TheWindowOpenWhenTheSystemEndsTheProgramWritesNothingTyped) {
  open();
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    SCOPED_TRACE(signal);
    realinput::click(find("optUnits"));
    realinput::click(find("cmdMAdd"));
    ASSERT_TRUE(box("txtUnits")->isEnabled());
    realinput::click(box("txtUnits"));
    realinput::type("cm");
    const QMap<QString, QByteArray> before = programFolderFiles();
    const int quitsBefore = ending.quits();
    vel::seam::setScripted(false);
    testenv::endWhileRunning(signal, [&] { vel::ShowModal(w.get()); });
    vel::seam::setScripted(true);
    EXPECT_EQ(ending.quits(), quitsBefore + 1);
    EXPECT_EQ(programFolderFiles(), before);
    EXPECT_EQ(column("MeasurementUnits", "Unit"), QStringList{"mm"});
    EXPECT_TRUE(vel::seam::shown().isEmpty());
    // Opened again for the next case, as the main window's Options opens it.
    w.reset();
    open();
  }
}

// The system ends the program as a panel reads its table (the signal comes
// while no event loop runs, as it does during the long read of a table of
// millions): the reading stops there and the panel's list or grid, and the
// types panel's units, are left as they were, no box shows, and the program
// ends once. Chosen again, the panel shows its table.
TEST_F(OptionsEnding, TheSystemEndingTheProgramStopsAPanelsReading) {
  open();
  const struct {
    const char* button;
    const char* list;
    QString entry;
  } panels[] = {{"optStandards", "lstStandards", "ISO 1"},
                {"optUnits", "lstUnits", "mm"},
                {"optFormats", "gridDataFormats", "0.01"},
                {"optTypes", "gridTypes", "Caliper"}};
  auto shown = [this](const char* name) {
    QStringList out;
    if (auto* l = w->findChild<vel::EntryList*>(name)) {
      out << l->entries();
    } else {
      vel::FlexGrid* g = grid(name);
      for (int r = 1; r < g->rows(); ++r) out << g->textMatrix(r, 0);
    }
    return out << QStringLiteral("units:") << QString::number(find<QComboBox>("cmbIUnit")->count());
  };
  const testenv::EndingRecorder ending;
  for (const auto& p : panels) {
    SCOPED_TRACE(p.button);
    for (const int signal : testenv::kEndingSignals) {
      SCOPED_TRACE(signal);
      const QStringList before = shown(p.list);
      const int quitsBefore = ending.quits();
      testenv::endWhileRunning(signal, [&] { find<QPushButton>(p.button)->click(); });
      EXPECT_EQ(ending.quits(), quitsBefore + 1);
      EXPECT_EQ(shown(p.list), before);
      EXPECT_TRUE(vel::seam::shown().isEmpty());
      click("optGeneral");
      click(p.button);
      EXPECT_TRUE(shown(p.list).contains(p.entry));
      click("optGeneral");
    }
  }
}

}  // namespace
