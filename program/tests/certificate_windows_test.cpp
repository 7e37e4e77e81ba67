// The edge the three certificate windows share, each opened as the main
// window opens it (through the certificate hook) and worked with real
// clicks and keys: a window that cannot load says so once and stays shut,
// Cancel keeps a memo edited in the item opened, a Save the store refuses
// says so once and keeps the window open with what was typed, a pick list's
// Delete the store cannot make says so in a box that the key agreeing to it
// leaves on the screen, and the memo button blinks alike.
#include "app/core/datafiles.h"
#include "app/core/program_state.h"
#include "app/store/database.h"
#include "app/ui/seams/ui_seam.h"
#include "app/ui/seams/window_hooks.h"
#include "button/button.h"
#include "program/startup.h"
#include "tests/support/answer_keys.h"
#include "tests/support/customer_db.h"
#include "tests/support/hostile_files.h"
#include "tests/support/real_input.h"
#include "tests/support/shared_folder.h"
#include "tests/support/window_test.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace vel;
namespace ri = realinput;

namespace {

struct ItemKind {
  const char* name;
  lists::Kind kind;
  const char* window;
  const char* table;
  const char* numberField;
  const char* memoField;
  const char* typedBox;     // a text box of the header Save writes
  const char* savingTitle;  // the title of the window's saving errors
};

const ItemKind kKinds[] = {
    {"master", lists::kMasters, "frmMasters", "Masters", "InstrumentNumber", "MasterMemo", "txtProc", "Saving Error"},
    {"gauge", lists::kGauges, "frmGauges", "FixedGauges", "FixedGaugeNum", "GaugeMemo", "txtGProc", "Saving Error"},
    {"instrument", lists::kInstruments, "frmInstruments", "Instruments", "InstrumentNum", "InstrumentMemo",
     "txtInstProc", "Error Saving"},
};

class CertificateWindows : public testenv::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    OpenCustomerDatabase();
    installWindowHooks();
  }

  static store::Database& db() { return *vel::state().dbData; }

  // An item of the kind numbered `number`, with one dated reading row; its row id.
  static qint64 addItem(const ItemKind& k, const QString& number) {
    switch (k.kind) {
      case lists::kMasters: testdb::addRow(db(), "Masters", testdb::master(number, "12")); break;
      case lists::kGauges:
        testdb::addRow(db(), "FixedGauges", testdb::gauge(number, "12"));
        testdb::addRow(db(), "GaugeSave", testdb::gaugeReading(number, 1));
        break;
      default:
        testdb::addRow(db(), "Instruments", testdb::instrument(number, "12"));
        testdb::addRow(db(), "InstrumentSave", testdb::instrumentReading(number, 1, 1));
        break;
    }
    return db().scalar("SELECT MAX(rowid) FROM " + QString::fromLatin1(k.table)).toLongLong();
  }
  // The item chosen in the main list, as Edit / View opens it.
  void choose(const ItemKind& k, qint64 rowId) { chosen_ = {k.kind, rowId}; }
  static QString memoOf(const ItemKind& k, qint64 rowId) {
    return db()
        .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(k.memoField, k.table), {rowId})
        .toString();
  }
  // Opens the chosen item through the certificate hook; `work` runs on the
  // window once it is in front.
  hooks::CertificateResult open(const ItemKind& k, const std::function<void(QWidget*)>& work) {
    seam::pushModalHandler(QString::fromLatin1(k.window), [work](QWidget* w) {
      EXPECT_TRUE(ri::activate(w));
      work(w);
      return qobject_cast<QDialog*>(w)->result();
    });
    const hooks::CertificateResult result = hooks::windowHooks().certificate(chosen_);
    seam::clearModalHandlers();
    return result;
  }
  hooks::CertificateRequest chosen_;
  template <class T = QWidget>
  static T* in(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // Types "-2" at the end of the kind's typed box, clicked, and clicks Save.
  static void typeAndSave(QWidget* w, const ItemKind& k) {
    ri::click(in<QLineEdit>(w, k.typedBox));
    ri::key(Qt::Key_End);
    ri::type("-2");
    ri::click(in(w, "cmdSave"));
  }
  // Types and clicks Save, which the row check refuses in one box.
  static void saveRefusedAsChangedElsewhere(QWidget* w, const ItemKind& k) {
    seam::queueAnswer(vbOK);
    typeAndSave(w, k);
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_EQ(seam::last().title, k.savingTitle);
    EXPECT_TRUE(seam::last().prompt.contains("changed or deleted by another station"))
        << seam::last().prompt.toStdString();
  }
  // The memo button shows the picture held by the hidden image `picture`.
  static bool shows(QWidget* w, const char* picture) {
    auto* image = in<QLabel>(w, picture);
    if (!image) return false;
    const QPixmap p = image->pixmap();
    const QImage shown = in<QPushButton>(w, "cmdMemo")->icon().pixmap(p.size()).toImage();
    return shown.convertToFormat(QImage::Format_ARGB32) == p.toImage().convertToFormat(QImage::Format_ARGB32);
  }
};

}  // namespace

// The item chosen is deleted by another user before its window opens; or no
// customer database is open at all.
TEST_F(CertificateWindows, AWindowThatCannotLoadSaysSoOnceAndStaysShut) {
  for (const ItemKind& k : kKinds) {
    SCOPED_TRACE(k.name);
    choose(k, addItem(k, "A1"));
    db().execute("DELETE FROM " + QString::fromLatin1(k.table));
    seam::queueAnswer(vbOK);
    EXPECT_TRUE(hooks::windowHooks().certificate(chosen_).cancelled);
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_EQ(seam::last().title, "Loading Error");
    EXPECT_TRUE(seam::shownModals().isEmpty());
    seam::clearShown();
  }
  vel::state().dbData.reset();
  for (const ItemKind& k : kKinds) {
    SCOPED_TRACE(k.name);
    seam::queueAnswer(vbOK);
    EXPECT_TRUE(hooks::windowHooks().certificate({.kind = k.kind}).cancelled);
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_EQ(seam::last().title, "Loading Error");
    EXPECT_TRUE(seam::shownModals().isEmpty());
    seam::clearShown();
  }
}

// An item whose number another program stored, in the open file, as no
// text (Latin-1 bytes, binary data spelling "G01", a zero byte before other
// bytes): its window says so naming the number, and never shows or saves
// readings under what the number reads as; the item whose number is that
// text is not touched.
TEST_F(CertificateWindows, AnItemWhoseNumberIsNoTextIsNotOpened) {
  for (const ItemKind& k : kKinds) {
    for (const testdb::NumberNoText& number : testdb::numbersNoText()) {
      SCOPED_TRACE(std::string(k.name) + ", " + number.name);
      // The text the number reads as: its bytes as UTF-8, up to a zero byte.
      const QString lookalike = QString::fromUtf8(number.bytes.left(number.bytes.indexOf('\0') < 0
                                                                        ? number.bytes.size()
                                                                        : number.bytes.indexOf('\0')));
      addItem(k, lookalike);
      const qint64 id = addItem(k, "Stored");
      testdb::setNumberNoText(db(), k.table, k.numberField, id, number);
      const QString before = testdb::tableBytes(db(), k.table);
      const QString readingsBefore =
          k.kind == lists::kMasters ? QString()
                                    : testdb::tableBytes(db(), k.kind == lists::kGauges ? "GaugeSave" : "InstrumentSave");
      choose(k, id);
      seam::queueAnswer(vbOK);
      EXPECT_TRUE(hooks::windowHooks().certificate(chosen_).cancelled);
      ASSERT_EQ(seam::shown().size(), 1);
      EXPECT_EQ(seam::last().title, "Loading Error");
      EXPECT_TRUE(seam::last().prompt.contains(QStringLiteral("stored as the bytes %1 (").arg(number.bytesHex)))
          << seam::last().prompt.toStdString();
      EXPECT_TRUE(seam::last().prompt.contains(number.said)) << seam::last().prompt.toStdString();
      EXPECT_TRUE(seam::shownModals().isEmpty());
      EXPECT_EQ(testdb::tableBytes(db(), k.table), before);
      if (k.kind != lists::kMasters) {
        EXPECT_EQ(testdb::tableBytes(db(), k.kind == lists::kGauges ? "GaugeSave" : "InstrumentSave"), readingsBefore);
      }
      db().execute("DELETE FROM " + QString::fromLatin1(k.table));
      seam::clearShown();
    }
  }
}

// An item whose stored number has blanks at its ends, beside the item of
// the trimmed number: Save with the number box left as it was keeps the
// stored number, asks nothing, and leaves the other item and every reading
// row of both where they were.
TEST_F(CertificateWindows, AnUntouchedSaveOfAPaddedNumberKeepsTheNumberAndItsRows) {
  for (const ItemKind& k : kKinds) {
    SCOPED_TRACE(k.name);
    addItem(k, "G01");
    const qint64 id = addItem(k, "G01 ");
    const QString readings = k.kind == lists::kGauges ? "GaugeSave" : "InstrumentSave";
    const QString readingsBefore = k.kind == lists::kMasters ? QString() : testdb::tableBytes(db(), readings);
    const QString other = testdb::tableBytes(db(), k.table, "rowid <> ?", {id});
    choose(k, id);
    const hooks::CertificateResult result = open(k, [&](QWidget* w) {
      EXPECT_EQ(in<QLineEdit>(w, k.kind == lists::kGauges ? "txtGNum" : "txtInstNum")->text(), "G01 ");
      ri::click(in(w, "cmdSave"));
      EXPECT_FALSE(w->isVisible());
    });
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(seam::shown().isEmpty());
    EXPECT_EQ(testdb::column(db(), k.table, k.numberField), QStringList({"G01", "G01 "}));
    EXPECT_EQ(testdb::tableBytes(db(), k.table, "rowid <> ?", {id}), other);
    if (k.kind != lists::kMasters) {
      EXPECT_EQ(testdb::tableBytes(db(), readings), readingsBefore);
    }
    db().execute("DELETE FROM " + QString::fromLatin1(k.table));
    seam::clearShown();
  }
}

// An item whose stored number is longer than its number box holds (the box
// shows its start), and one whose number begins with a byte order mark
// beside the item of the number without it: Save with the box left as it
// was keeps the stored number whole, asks nothing, and leaves every reading
// row where it was.
TEST_F(CertificateWindows, AnUntouchedSaveOfANumberLongerThanItsBoxKeepsTheNumberAndItsRows) {
  const QString longNumber = QStringLiteral("G") + QString(40000, QLatin1Char('7'));
  const QString marked = QStringLiteral("\uFEFFG20");
  for (const ItemKind& k : kKinds) {
    for (const QString& number : {longNumber, marked}) {
      SCOPED_TRACE(std::string(k.name) + (number == marked ? ", byte order mark" : ", long"));
      if (number == marked) addItem(k, "G20");
      const qint64 id = addItem(k, number);
      const QString readings = k.kind == lists::kGauges ? "GaugeSave" : "InstrumentSave";
      const QString readingsBefore = k.kind == lists::kMasters ? QString() : testdb::tableBytes(db(), readings);
      choose(k, id);
      const hooks::CertificateResult result = open(k, [&](QWidget* w) {
        auto* box = in<QLineEdit>(w, k.kind == lists::kGauges ? "txtGNum" : "txtInstNum");
        if (number == longNumber) {
          EXPECT_LT(box->text().size(), longNumber.size());  // the box holds its start only
        }
        ri::click(in(w, "cmdSave"));
        EXPECT_FALSE(w->isVisible());
      });
      EXPECT_FALSE(result.cancelled);
      EXPECT_TRUE(seam::shown().isEmpty());
      EXPECT_EQ(db().scalar(QStringLiteral("SELECT hex(%1) = hex(?) FROM %2 WHERE rowid = ?").arg(k.numberField, k.table),
                            {number, id}).toInt(), 1);
      if (k.kind != lists::kMasters) {
        EXPECT_EQ(testdb::tableBytes(db(), readings), readingsBefore);
      }
      db().execute("DELETE FROM " + QString::fromLatin1(k.table));
      if (k.kind != lists::kMasters) db().execute("DELETE FROM " + readings);
      seam::clearShown();
    }
  }
}

// "[x]-G12", an Administrator's item (the prefix in lower case is no user
// entry), beside a User's "[X]-G12", each with reading rows: the User's
// Save of the gauge and of the instrument, left as they were opened, and
// the instrument's Clear the Grid on page 2 followed by a page change,
// leave the Administrator's item and its rows byte for byte; the User's
// item takes its date from its own rows.
TEST_F(CertificateWindows, AUsersSaveAndClearLeaveTheRowsOfTheNumberInOtherLetterCase) {
  vel::state().sUserLevel = QStringLiteral("User");
  const ItemKind& gauge = kKinds[1];
  const ItemKind& instrument = kKinds[2];
  // The User's, then the Administrator's: its rows stand later in the table.
  const qint64 users = addItem(gauge, "[X]-G12");
  addItem(gauge, "[x]-G12");
  db().execute("UPDATE GaugeSave SET Date = '02/02/2025', LeadGo = '2.0000' WHERE FixedGaugeNum = '[x]-G12' "
               "COLLATE BINARY");
  testdb::addRow(db(), "GaugeSave", {"[x]-G12", 9, "03/03/2026", "3.0000"});
  const QString admins = testdb::tableBytes(db(), "FixedGauges", "FixedGaugeNum = '[x]-G12' COLLATE BINARY") +
                         testdb::tableBytes(db(), "GaugeSave", "FixedGaugeNum = '[x]-G12' COLLATE BINARY");
  choose(gauge, users);
  chosen_.userEntry = true;
  open(gauge, [](QWidget* w) {
    EXPECT_EQ(in<QLineEdit>(w, "txtDate_0")->text(), "01/01/2024");
    ri::click(in(w, "cmdSave"));
    EXPECT_FALSE(w->isVisible());
  });
  EXPECT_TRUE(seam::shown().isEmpty());
  EXPECT_EQ(testdb::tableBytes(db(), "FixedGauges", "FixedGaugeNum = '[x]-G12' COLLATE BINARY") +
                testdb::tableBytes(db(), "GaugeSave", "FixedGaugeNum = '[x]-G12' COLLATE BINARY"),
            admins);
  EXPECT_EQ(db().scalar("SELECT group_concat(FixedGaugeNum || '|' || GridNum || '|' || Date) FROM GaugeSave "
                        "WHERE FixedGaugeNum = '[X]-G12' COLLATE BINARY")
                .toString(),
            "[X]-G12|1|01/01/2024");
  EXPECT_EQ(db().scalar("SELECT GaugeDate FROM FixedGauges WHERE rowid = ?", {users}).toString(), "01/01/2024");

  const qint64 usersInstrument = addItem(instrument, "[X]-I12");
  addItem(instrument, "[x]-I12");
  testdb::addRow(db(), "InstrumentSave", testdb::instrumentReading("[x]-I12", 2, 1, 5.0));
  auto adminsInstrument = [] {
    return testdb::tableBytes(db(), "Instruments", "InstrumentNum = '[x]-I12' COLLATE BINARY") +
           testdb::tableBytes(db(), "InstrumentSave", "InstrumentNum = '[x]-I12' COLLATE BINARY");
  };
  const QString adminsBefore = adminsInstrument();
  choose(instrument, usersInstrument);
  chosen_.userEntry = true;
  open(instrument, [](QWidget* w) {
    ri::click(in(w, "cmdSave"));
    EXPECT_FALSE(w->isVisible());
  });
  EXPECT_TRUE(seam::shown().isEmpty());
  EXPECT_EQ(adminsInstrument(), adminsBefore);

  // Page 2 (the User's has none), Clear the Grid, back to page 1 saving page 2.
  const QString beforeClear = adminsInstrument();
  open(instrument, [](QWidget* w) {
    auto* page = in<QComboBox>(w, "cmbPage");
    auto choosePage = [page](int answer) {
      ri::click(page);
      if (!page->view()->isVisible()) ri::key(Qt::Key_F4);
      ASSERT_TRUE(page->view()->isVisible());
      ri::key(page->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
      seam::queueAnswer(answer);
      ri::key(Qt::Key_Return);
    };
    choosePage(vbNo);
    ASSERT_EQ(page->currentText(), "P 2");
    seam::queueAnswer(vbYes);
    ri::click(in(w, "cmdClear"));
    choosePage(vbYes);
    ASSERT_EQ(page->currentText(), "P 1");
    ri::click(in(w, "cmdCancel"));
  });
  EXPECT_EQ(adminsInstrument(), beforeClear);
  EXPECT_EQ(testdb::count(db(), "InstrumentSave", "InstrumentNum = '[X]-I12' COLLATE BINARY"), 1);
}

// The memo typed in the memo dialog of an item opened for editing is kept by
// Cancel, in that item and no other of its number; the next opening shows it
// and its button blinks: resting picture first, then the other one.
TEST_F(CertificateWindows, CancelKeepsTheMemoEditedInTheItemOpened) {
  for (const ItemKind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const qint64 other = addItem(k, "A1");
    const qint64 opened = addItem(k, "A1");
    choose(k, opened);
    const qsizetype modals = seam::shownModals().size();
    seam::pushModalHandler("frmMemo", [](QWidget* memo) {
      EXPECT_TRUE(ri::activate(memo));
      ri::click(in(memo, "txtMemo"));
      ri::type("Checked at 20 C");
      ri::click(in(memo, "cmdClose"));
      return 0;
    });
    const hooks::CertificateResult result = open(k, [](QWidget* w) {
      ri::click(in(w, "cmdMemo"));
      EXPECT_TRUE(in<QTimer>(w, "tmrLoop")->isActive());
      ri::click(in(w, "cmdCancel"));
      EXPECT_FALSE(w->isVisible());
    });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(seam::shownModals().mid(modals), QStringList({k.window, "frmMemo"}));
    EXPECT_EQ(memoOf(k, opened), "Checked at 20 C");
    EXPECT_EQ(memoOf(k, other), " ");

    // Only a memo of blanks is no memo: one of a line break blinks on.
    choose(k, opened);
    open(k, [](QWidget* w) {
      auto* blink = in<QTimer>(w, "tmrLoop");
      EXPECT_TRUE(blink->isActive());
      for (const char* picture : {"M1", "M2", "M1"}) {
        QMetaObject::invokeMethod(blink, "timeout");
        EXPECT_TRUE(shows(w, picture)) << picture;
      }
      for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space)}) {
        seam::pushModalHandler("frmMemo", [key](QWidget* memo) {
          EXPECT_TRUE(ri::activate(memo));
          ri::click(in(memo, "txtMemo"));
          ri::ctrl(Qt::Key_A);
          ri::key(key);
          ri::click(in(memo, "cmdClose"));
          return 0;
        });
        ri::click(in(w, "cmdMemo"));
        seam::clearModalHandlers();
        EXPECT_EQ(blink->isActive(), key == Qt::Key_Return);
      }
      EXPECT_TRUE(shows(w, "M1"));
      ri::click(in(w, "cmdCancel"));
    });
    EXPECT_EQ(memoOf(k, opened), "Checked at 20 C");
    seam::clearShown();
  }
}

// Another station saves the memo of the item this window has open. Cancel
// writes no memo the window did not change, so the other station's stays,
// even after this window's Save was refused for that change; a memo changed
// here is refused as Save refuses it: one box, the other station's memo kept.
TEST_F(CertificateWindows, CancelNeverWritesItsMemoOverAnotherStationsSave) {
  for (const ItemKind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const qint64 id = addItem(k, "M02");
    const store::DatabasePtr otherStation = store::Database::open(db().path());
    const auto otherSavesMemo = [&](const QString& memo) {
      otherStation->execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(k.table, k.memoField),
                            {memo, id});
    };
    otherSavesMemo("memo2");
    const auto refusedAsChanged = [&k](const char* title) {
      ASSERT_EQ(seam::shown().size(), 1);
      EXPECT_EQ(seam::last().title, title);
      EXPECT_TRUE(seam::last().prompt.contains("changed or deleted by another station"))
          << seam::last().prompt.toStdString();
      seam::clearShown();
    };

    choose(k, id);
    open(k, [&](QWidget* w) {
      otherSavesMemo("memo2-B-EDITED");
      ri::click(in(w, "cmdCancel"));
    });
    EXPECT_TRUE(seam::shown().isEmpty());
    EXPECT_EQ(memoOf(k, id).toStdString(), "memo2-B-EDITED");

    choose(k, id);
    open(k, [&](QWidget* w) {
      otherSavesMemo("memo2-B-AGAIN");
      seam::queueAnswer(vbOK);
      ri::click(in(w, "cmdSave"));
      refusedAsChanged(k.savingTitle);
      ri::click(in(w, "cmdCancel"));
    });
    EXPECT_TRUE(seam::shown().isEmpty());
    EXPECT_EQ(memoOf(k, id).toStdString(), "memo2-B-AGAIN");

    // The memo dialog, "A" typed at the end of the memo (each opening of a
    // window clears the modal handlers at its end).
    const auto memoTypedAt = [] {
      seam::pushModalHandler("frmMemo", [](QWidget* memo) {
        EXPECT_TRUE(ri::activate(memo));
        ri::click(in(memo, "txtMemo"));
        ri::ctrl(Qt::Key_End);
        ri::type(" A");
        ri::click(in(memo, "cmdClose"));
        return 0;
      });
    };
    choose(k, id);
    memoTypedAt();
    open(k, [&](QWidget* w) {
      ri::click(in(w, "cmdMemo"));
      otherSavesMemo("memo2-B-THIRD");
      seam::queueAnswer(vbOK);
      ri::click(in(w, "cmdCancel"));
      EXPECT_FALSE(w->isVisible());
    });
    refusedAsChanged(k.savingTitle);
    EXPECT_EQ(memoOf(k, id).toStdString(), "memo2-B-THIRD");

    // Nobody else changed it: the memo changed here is kept.
    choose(k, id);
    memoTypedAt();
    open(k, [&](QWidget* w) {
      ri::click(in(w, "cmdMemo"));
      ri::click(in(w, "cmdCancel"));
    });
    EXPECT_TRUE(seam::shown().isEmpty());
    EXPECT_EQ(memoOf(k, id).toStdString(), "memo2-B-THIRD A");
  }
}

// The other station changes only the number of the item this window has
// open: Save refuses as for any other change (the row check takes in the
// number too), and the item keeps the other station's number and fields.
TEST_F(CertificateWindows, ASaveAfterAnotherStationRenumberedTheItemIsRefused) {
  for (const ItemKind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const qint64 id = addItem(k, "A1");
    choose(k, id);
    const store::DatabasePtr otherStation = store::Database::open(db().path());
    open(k, [&](QWidget* w) {
      otherStation->execute(QStringLiteral("UPDATE %1 SET %2 = 'A1-B' WHERE rowid = ?").arg(k.table, k.numberField),
                            {id});
      saveRefusedAsChangedElsewhere(w, k);
      EXPECT_TRUE(w->isVisible());
      ri::click(in(w, "cmdCancel"));
    });
    const QString stored =
        QStringLiteral("SELECT %1 || '|' || \"Procedure\" FROM %2 WHERE rowid = ?").arg(k.numberField, k.table);
    EXPECT_EQ(db().scalar(stored, {id}).toString().toStdString(), "A1-B|P1");
    db().execute("DELETE FROM " + QString::fromLatin1(k.table));
    seam::clearShown();
  }
}

// A User's list showed "[X]-A1"; another station renamed it to an
// Administrator's "A5" before GE / ME / IE was pressed: the window opens on
// it locked (Save off). Renamed after the window opened,
// the Save's row check refuses it.
TEST_F(CertificateWindows, AUserEntryOnAnItemRenamedWithoutThePrefixOpensLocked) {
  vel::state().sUserLevel = QStringLiteral("User");
  chosen_.userEntry = true;  // as the list's "[X]-A1" chose
  const store::DatabasePtr otherStation = store::Database::open(db().path());
  for (const ItemKind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const QString rename = QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(k.table, k.numberField);
    const QString stored =
        QStringLiteral("SELECT %1 || '|' || \"Procedure\" FROM %2 WHERE rowid = ?").arg(k.numberField, k.table);
    const qint64 id = addItem(k, "[X]-A1");
    choose(k, id);
    chosen_.userEntry = true;
    otherStation->execute(rename, {"A5", id});
    const hooks::CertificateResult locked = open(k, [&](QWidget* w) {
      EXPECT_FALSE(in(w, "cmdSave")->isEnabled());
      ri::click(in(w, "cmdCancel"));
    });
    EXPECT_TRUE(locked.cancelled);
    EXPECT_EQ(db().scalar(stored, {id}).toString().toStdString(), "A5|P1");
    // A letter case other than the prefix's is no user's item either.
    otherStation->execute(rename, {"[x]-A5", id});
    open(k, [&](QWidget* w) {
      EXPECT_FALSE(in(w, "cmdSave")->isEnabled());
      ri::click(in(w, "cmdCancel"));
    });

    otherStation->execute(rename, {"[X]-A1", id});
    open(k, [&](QWidget* w) {
      ASSERT_TRUE(in(w, "cmdSave")->isEnabled());
      otherStation->execute(rename, {"A5", id});
      saveRefusedAsChangedElsewhere(w, k);
      ri::click(in(w, "cmdCancel"));
    });
    EXPECT_EQ(db().scalar(stored, {id}).toString().toStdString(), "A5|P1");
    db().execute("DELETE FROM " + QString::fromLatin1(k.table));
    seam::clearShown();
  }
}

// The store refuses the Save (a full disk): one box titled as the window's
// saves are, the window stays open with what was typed, and nothing of the
// item changed.
TEST_F(CertificateWindows, ASaveTheStoreRefusesSaysSoOnceAndKeepsTheWindowOpen) {
  for (const ItemKind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const qint64 id = addItem(k, "A1");
    choose(k, id);
    testdb::addOwnTrigger(
        db(), QStringLiteral("CREATE TRIGGER full BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                  .arg(k.table));
    const hooks::CertificateResult result = open(k, [&k](QWidget* w) {
      auto* box = in<QLineEdit>(w, k.typedBox);
      ri::click(box);
      ri::key(Qt::Key_End);
      ri::type("-2");
      seam::queueAnswer(vbOK);
      ri::click(in(w, "cmdSave"));
      ASSERT_EQ(seam::shown().size(), 1);
      EXPECT_EQ(seam::last().title, k.savingTitle);
      EXPECT_TRUE(seam::last().prompt.contains("disk full")) << seam::last().prompt.toStdString();
      EXPECT_TRUE(w->isVisible());
      EXPECT_EQ(box->text(), "P1-2");
      ri::click(in(w, "cmdCancel"));
    });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT \"Procedure\" FROM %1").arg(k.table)).toString(), "P1");
    db().execute("DROP TRIGGER full");
    seam::clearShown();
  }
}

// A pick list's red Delete, asked and agreed to by Enter, by Enter held and
// by Space through the real box while another station is at work on the
// database (it holds the write lock): "Delete Error" shows after the
// question and stays on the screen until it is answered itself; the entry
// stays in its table and in its list. One list of each window.
TEST_F(CertificateWindows, TheKeyThatAgreedToAListDeleteNeverAnswersTheFailureAfterIt) {
  const struct {
    const char* list;
    const char* del;
    const char* table;
    const char* field;
    const char* word;
  } lists[] = {
      {"txtCalItem", "cmdDelCalItem", "Calibration", "CalItem", "calibration item"},
      {"txtGUser", "cmdDelUser", "Users", "Users", "user"},
      {"txtInstMake", "cmdDelMake", "InstrumentMake", "Make", "instrument make"},
  };
  qint64 ids[std::size(kKinds)];
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    ids[i] = addItem(kKinds[i], "A1");
    testdb::addRow(db(), lists[i].table, {"Kept"});
  }
  // This station waits for a lock no longer than a moment.
  const testdb::ShortLockWait shortWait;
  OpenCustomerDatabase();
  const store::DatabasePtr other = store::Database::open(db().path());
  other->execute("BEGIN IMMEDIATE");
  other->execute("INSERT INTO Deps (Departments) VALUES ('not yet saved')");
  const QString locked = QStringLiteral("'%1' is locked by another station or program, which is working on it "
                                        "(database is locked; waited 0.02 s).")
                             .arg(db().path());
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    const ItemKind& k = kKinds[i];
    const auto& l = lists[i];
    choose(k, ids[i]);
    open(k, [&](QWidget* w) {
      auto* list = in<QComboBox>(w, l.list);
      for (const auto& press : testenv::kAnswerKeys) {
        SCOPED_TRACE(std::string(k.name) + press.how);
        // A delete gives the list the focus again, which drops it where the
        // window is active by then: the user closes it first.
        if (QApplication::activePopupWidget()) ri::escape();
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        list->setEditText("Kept");
        seam::clearShown();
        const testenv::KeyedBoxes boxes =
            testenv::answerByKey(press.key, press.held, [&] { ri::click(in(w, l.del)); });
        ASSERT_EQ(boxes.asked.size(), 2) << boxes.asked.join(" | ").toStdString();
        EXPECT_EQ(boxes.asked[0], QStringLiteral("Are you sure you want to delete the\r\n%1 'Kept' ?").arg(l.word));
        EXPECT_EQ(boxes.asked[1], errorText(3005, locked));
        EXPECT_TRUE(boxes.stayed[1]) << "the key that answered the question closed the box after it";
        ASSERT_EQ(seam::shown().size(), 2);
        EXPECT_EQ(seam::shown()[0].title, "Delete?");
        EXPECT_EQ(seam::shown()[0].answer, vbYes);
        EXPECT_EQ(seam::last().title, "Delete Error");
        EXPECT_EQ(QApplication::activeModalWidget(), w);
        EXPECT_EQ(testdb::column(db(), l.table, l.field), QStringList{"Kept"});
        EXPECT_GE(list->findText("Kept"), 0);
        // Nothing was deleted: the item keeps the value it showed.
        EXPECT_EQ(list->currentText(), "Kept");
      }
      if (QApplication::activePopupWidget()) ri::escape();
      ri::click(in(w, "cmdCancel"));
    });
  }
}

// Another program stored the memo and one more text of the item as Latin-1
// bytes ("Größe", no UTF-8): the window shows them as replacement characters.
// A Save of another field, typed, leaves both texts' bytes as they were; and
// another station's change of such bytes while the window is open is seen
// by the row check as any other change, though both read the same on screen.
TEST_F(CertificateWindows, ASaveKeepsTheBytesOfTheFieldsItDidNotChange) {
  const char* const otherField[] = {"CalibrationItem", "Department", "Department"};
  const QByteArray grosse("Gr\xF6\xDF" "e");       // Latin-1
  const QByteArray gruesse("Gr\xFC\xDF" "e");      // Latin-1, read alike
  const QByteArray werkstatt("Werkst\xE4tte 3");  // Latin-1
  int i = 0;
  for (const ItemKind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const QString other = QString::fromLatin1(otherField[i++]);
    const qint64 id = addItem(k, "A1");
    choose(k, id);
    // CAST(? AS TEXT) stores a blob's bytes as they are, as a text.
    db().execute(QStringLiteral("UPDATE %1 SET %2 = CAST(? AS TEXT), %3 = CAST(? AS TEXT) WHERE rowid = ?")
                     .arg(k.table, k.memoField, other),
                 {grosse, werkstatt, id});
    auto bytes = [&](const QString& column) {
      return db()
          .scalar(QStringLiteral("SELECT typeof(%1) || ':' || hex(CAST(%1 AS BLOB)) FROM %2 WHERE rowid = ?")
                      .arg(column, k.table),
                  {id})
          .toString();
    };
    const QString memoBefore = bytes(k.memoField), otherBefore = bytes(other);
    ASSERT_EQ(memoBefore, "text:" + grosse.toHex().toUpper());

    // Another station changes the memo's bytes: refused, nothing written.
    const store::DatabasePtr otherStation = store::Database::open(db().path());
    open(k, [&](QWidget* w) {
      otherStation->execute(
          QStringLiteral("UPDATE %1 SET %2 = CAST(? AS TEXT) WHERE rowid = ?").arg(k.table, k.memoField),
          {gruesse, id});
      seam::queueAnswer(vbOK);
      typeAndSave(w, k);
      ASSERT_EQ(seam::shown().size(), 1);
      EXPECT_TRUE(seam::last().prompt.contains("changed or deleted by another station"))
          << seam::last().prompt.toStdString();
      ri::click(in(w, "cmdCancel"));
    });
    EXPECT_EQ(bytes(k.memoField), "text:" + gruesse.toHex().toUpper());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT \"Procedure\" FROM %1 WHERE rowid = ?").arg(k.table), {id}).toString(),
              "P1");
    seam::clearShown();

    // Opened again and saved: the typed field is written, the others keep their bytes.
    otherStation->execute(QStringLiteral("UPDATE %1 SET %2 = CAST(? AS TEXT) WHERE rowid = ?").arg(k.table, k.memoField),
                          {grosse, id});
    const hooks::CertificateResult result = open(k, [&](QWidget* w) {
      typeAndSave(w, k);
      EXPECT_FALSE(w->isVisible());
    });
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(seam::shown().isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT \"Procedure\" FROM %1 WHERE rowid = ?").arg(k.table), {id}).toString(),
              "P1-2");
    EXPECT_EQ(bytes(k.memoField), memoBefore);
    EXPECT_EQ(bytes(other), otherBefore);
    db().execute("DELETE FROM " + QString::fromLatin1(k.table));
    seam::clearShown();
  }
}
