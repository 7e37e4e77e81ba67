// The fixture of the master and gauge window tests: a customer database of
// its own, the request the main window would hand over, and the ways an
// operator reads, types into and saves a window.
#pragma once

#include "app/core/program_state.h"
#include "app/ui/seams/window_hooks.h"
#include "button/button.h"
#include "certificates/common/tests/certificate_ending.h"
#include "tests/support/customer_db.h"
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>

namespace certtest {

using namespace vel;

class Certificates : public testenv::WindowTest {
 protected:
  // How the main window would open the next window.
  vel::hooks::CertificateRequest request;
  void SetUp() override {
    WindowTest::SetUp();
    dir_ = testenv::scratch();
    path_ = dir_->filePath("Veltranor.mdb");
    vel::state().dbData = testdb::createEmpty(path_);
    vel::state().sUserLevel = "Administrator";
  }
  store::Database& db() { return *vel::state().dbData; }
  qint64 addGauge(const QString& number, const QString& memo = " ", const QString& status = "FIT FOR USE") {
    db().execute("INSERT INTO FixedGauges VALUES (?, 'Dep', 'Usr', 'Plug', 'P1', 'STD', 'mm', 12, '10.000', "
                 "'5', '12.3456', '9.99', ' ', ?, '01/01/2020', ?)",
                 {number, memo, status});
    return db().scalar("SELECT last_insert_rowid()").toLongLong();
  }
  void addRow(const QString& number, int grid, const QString& date, const QString& leadGo = "1") {
    db().execute("INSERT INTO GaugeSave VALUES (?, ?, ?, ?, '2', '3', '4', '5', '6')", {number, grid, date, leadGo});
  }
  // The main list's click on a gauge, then Edit / View: the request names
  // the first item of the number.
  void editGauge(const QString& number) { editRow(lists::kGauges, "FixedGauges", "FixedGaugeNum", number); }
  void editMaster(const QString& number) { editRow(lists::kMasters, "Masters", "InstrumentNumber", number); }
  void editRow(lists::Kind kind, const QString& table, const QString& field, const QString& number) {
    request.kind = kind;
    request.rowId =
        db().scalar(QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ? ORDER BY rowid").arg(table, field), {number})
            .toLongLong();
    ASSERT_NE(request.rowId, 0) << number.toStdString();
  }
  QStringList rows(const QString& sql, const store::Params& p = {}) {
    QStringList out;
    auto rs = db().openQuery(sql, p);
    for (; !rs->eof(); rs->moveNext()) {
      QStringList f;
      for (int i = 0; i < rs->fieldCount(); ++i) f << rs->text(i);
      out << f.join('|');
    }
    return out;
  }
  QByteArray fileHash() {
    QFile f(path_);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
  }
  template <class T = QLineEdit>
  static T* get(QWidget& w, const QString& name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  static QString text(QWidget& w, const QString& name) {
    if (auto* e = w.findChild<QLineEdit*>(name)) return e->text();
    if (auto* c = w.findChild<QComboBox*>(name)) return c->currentText();
    if (auto* l = w.findChild<QLabel*>(name)) return l->text();
    ADD_FAILURE() << "no " << name.toStdString();
    return {};
  }
  // Puts a text into a box as the user's own (marked as typed).
  static void set(QWidget& w, const QString& name, const QString& value) {
    if (auto* e = w.findChild<QLineEdit*>(name)) {
      e->setText(value);
      return e->setModified(true);
    }
    if (auto* c = w.findChild<QComboBox*>(name)) {
      c->setEditText(value);
      if (c->lineEdit()) c->lineEdit()->setModified(true);
      return;
    }
    ADD_FAILURE() << "no " << name.toStdString();
  }
  // Clicks into a box, empties it with End and Backspace, types the text and
  // leaves the box with Tab, as an operator does.
  static void retype(QLineEdit* box, const QString& text) { retypeBox(box, text); }
  static void clickSave(QWidget& w) { realinput::click(w.findChild<Button*>("cmdSave")); }
  static void leave(QWidget* box, Qt::FocusReason reason = Qt::TabFocusReason) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(box, &out);
    QApplication::processEvents();
  }
  std::unique_ptr<QTemporaryDir> dir_;
  QString path_;
};

}  // namespace certtest
