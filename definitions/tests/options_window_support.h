// Drives the definitions window through its controls, as a user would.
#pragma once

#include "app/core/datafiles.h"
#include "app/ui/grid/flexgrid.h"
#include "app/core/settings.h"
#include "app/core/program_state.h"
#include "app/ui/entry_list.h"
#include "app/ui/seams/ui_seam.h"
#include "definitions/frm_options.h"
#include "tests/support/real_input.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace optionstest {

// Types each character into the widget as key presses and releases.
inline void typeKeys(QWidget* target, const QString& keys) {
  // Each character becomes a key press and release pair, so the widget handles it as it would
  // handle typing.
  for (const QChar ch : keys) {
    // Digits map to Qt::Key_0 plus their value and '.' maps to Key_Period. Any other character
    // uses its uppercase code, which for Latin letters equals Qt's key code: 'a' gives Key_A,
    // while the event text keeps the lowercase "a".
    const int code = ch.isDigit() ? Qt::Key_0 + ch.digitValue() : ch == QLatin1Char('.') ? int(Qt::Key_Period)
                                                                                        : ch.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(ch));
    // sendEvent delivers the event at once, so each character is handled before the next one is
    // sent.
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(target, &release);
  }
}

// Presses and releases one key that types nothing (Enter, Escape, Backspace).
inline void pressKey(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

// Each test starts from a fresh environment with the customer database open; w holds the window
// under test.
class Window : public testenv::Fresh {
 protected:
  void SetUp() override {
    Fresh::SetUp();
    vel::OpenCustomerDatabase();
    // A failed opening stops the test here, before any test body runs.
    ASSERT_TRUE(vel::state().dbData);
  }
  void TearDown() override { w.reset(); }

  // Opens the window (after the tables hold what the test put there).
  void open() {
    // Calling open again replaces and destroys the previous window, so the new one reads tables
    // and settings afresh.
    w = std::make_unique<vel::FrmOptions>();
    ASSERT_TRUE(realinput::showActive(w.get(), true));
  }

  template <class T = QWidget>
  T* find(const QString& name) {
    T* x = w->findChild<T*>(name);
    // A missing control is recorded as a failure naming it, and null is returned.
    if (!x) ADD_FAILURE() << "no control " << name.toStdString();
    return x;
  }
  void click(const QString& name) {
    find<QPushButton>(name)->click();
    // Processing events lets the work queued by the click, such as focus changes, finish before
    // the test checks anything.
    QApplication::processEvents();
  }
  QLineEdit* box(const QString& name) { return find<QLineEdit>(name); }
  void type(const QString& name, const QString& text) {
    // Combo boxes are looked for first. A non-editable one selects the item whose text matches;
    // findText gives -1 when nothing matches, which leaves no current item.
    if (auto* c = w->findChild<QComboBox*>(name)) {
      if (c->isEditable()) c->setEditText(text);
      else c->setCurrentIndex(c->findText(text));
      return;
    }
    box(name)->setText(text);
  }
  QString text(const QString& name) {
    // A name is tried as a combo box, then as a label, then as a line edit.
    if (auto* c = w->findChild<QComboBox*>(name)) return c->currentText();
    if (auto* l = w->findChild<QLabel*>(name)) return l->text();
    return box(name)->text();
  }
  vel::FlexGrid* grid(const QString& name) { return find<vel::FlexGrid>(name); }
  vel::EntryList* list(const QString& name) { return find<vel::EntryList>(name); }
  // Selects a list entry as a click does.
  void pick(const QString& listName, const QString& entry) {
    vel::EntryList* l = list(listName);
    const int row = l->findEntry(entry);
    ASSERT_GE(row, 0) << entry.toStdString();
    // Clearing first leaves only the picked row selected, as a single click would.
    l->clearSelection();
    l->setCurrentRow(row);
    QApplication::processEvents();
  }
  QString focusName() {
    QWidget* f = w->focusWidget();
    return f ? f->objectName() : QString();
  }
  quint32 backColour(const QString& labelName) {
    const QColor c = find<QLabel>(labelName)->palette().color(QPalette::Window);
    // Packs red into the low byte: (255,0,0) gives 0x0000FF and (0,0,255) gives 0xFF0000.
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
  }

  void exec(const QString& sql) { vel::state().dbData->execute(sql); }
  QStringList column(const QString& table, const QString& field) {
    QStringList out;
    auto rs = vel::state().dbData->openTable(table, store::RecordsetType::Snapshot);
    // Rows come in the order the snapshot returns them, each field read as text.
    for (; !rs->eof(); rs->moveNext()) out << rs->text(field);
    return out;
  }
  store::DatabasePtr passwords() {
    // Each call opens a new connection to the password file in the program folder, using the key
    // from settings.
    return store::Database::open(vel::pathIn(vel::ProgramFolder(), vel::kPasswordDb), vel::settings::passwordDbKey());
  }
  void addUserRow(const QString& user, const QString& stored, const QString& level) {
    passwords()->execute("INSERT INTO Passwords (User, Password, Level) VALUES (?, ?, ?)", {user, stored, level});
  }

  vel::seam::ShownMessage lastMessage() { return vel::seam::last(); }
  // Counts every message box the seam has recorded as shown.
  int messages() { return int(vel::seam::shown().size()); }

  std::unique_ptr<vel::FrmOptions> w;
};

}  // namespace optionstest
