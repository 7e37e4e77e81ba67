#include "certificates/common/certificate_dialog.h"
#include "certificates/common/row_as_read.h"
#include "certificates/common/tool_pictures.h"
#include "app/ui/seams/ui_seam.h"
#include "tests/support/customer_db.h"
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"

#include <QPushButton>

namespace {

using namespace vel;
namespace ri = realinput;

// The smallest certificate window: a master's number and memo read with the
// row as read, Save writing nothing but the check, Cancel's memo written as
// the real windows write it (the row checked in the write's transaction).
class ProbeWindow final : public CertificateDialog {
 public:
  ProbeWindow(store::Database& db, const hooks::CertificateRequest& request)
      : CertificateDialog(nullptr, probeKind(), request), db_(db) {
    QPushButton* memo = certframe::toolButton(this, QStringLiteral("cmdMemo"),
                                              pictures::toolIcon(pictures::Tool::Memo), QStringLiteral("Memo"), 7920);
    buildFrame(QStringLiteral("Probe"), 8220, 8520, 1620, memo);
    memo->raise();
    load();
  }
  int memoWrites = 0;

 protected:
  std::optional<ItemShown> showItem(qint64 rowId) override {
    asRead_ = certs::RowAsRead::read(db_, QStringLiteral("Masters"), rowId);
    if (!asRead_) return std::nullopt;
    return ItemShown{asRead_->value(QStringLiteral("InstrumentNumber")).toString(),
                     asRead_->value(QStringLiteral("MasterMemo")).toString()};
  }
  ViewOnlyControls viewOnlyControls() const override { return {}; }
  std::optional<Written> writeItem() override {
    store::Transaction tx(db_, store::Transaction::Lock::Write);
    asRead_->check(db_);
    tx.commit();
    return Written{oldKey(), oldKey()};
  }
  void writeMemo(qint64 rowId, const QString& memo) override {
    ++memoWrites;
    store::Transaction tx(db_, store::Transaction::Lock::Write);
    asRead_->check(db_);
    db_.execute(QStringLiteral("UPDATE Masters SET MasterMemo = ? WHERE rowid = ?"), {memo, rowId});
    tx.commit();
  }

 private:
  static const Kind& probeKind() {
    static const Kind kind{QStringLiteral("frmProbe"), QStringLiteral("Probe"), QStringLiteral(" Editing"),
                           QStringLiteral(" Adding"), &ProgramState::sMastersUsed};
    return kind;
  }
  store::Database& db_;
  std::optional<certs::RowAsRead> asRead_;
};

class CertificateBase : public testenv::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    dir_ = testenv::scratch();
    vel::state().dbData = testdb::createEmpty(dir_->filePath("Veltranor.mdb"));
    vel::state().sUserLevel = "Administrator";
    otherStation_ = store::Database::open(db().path());
  }
  store::Database& db() { return *vel::state().dbData; }
  qint64 addMaster(const QString& number, const QString& memo) {
    db().execute("INSERT INTO Masters (InstrumentNumber, CalibrationItem, MasterMemo) VALUES (?, 'Block', ?)",
                 {number, memo});
    return db().scalar("SELECT last_insert_rowid()").toLongLong();
  }
  QString stored(const char* column, qint64 id) {
    return db().scalar(QStringLiteral("SELECT %1 FROM Masters WHERE rowid = ?").arg(column), {id}).toString();
  }
  // The memo dialog, " A" typed at the end of the memo.
  static void memoTyped() {
    seam::pushModalHandler("frmMemo", [](QWidget* memo) {
      EXPECT_TRUE(ri::activate(memo));
      ri::click(memo->findChild<QWidget*>("txtMemo"));
      ri::ctrl(Qt::Key_End);
      ri::type(" A");
      ri::click(memo->findChild<QWidget*>("cmdClose"));
      return 0;
    });
  }
  std::unique_ptr<QTemporaryDir> dir_;
  store::DatabasePtr otherStation_;
};

// Cancel of an item opened for editing writes its memo only when it was
// changed in the window: a memo the other station saved meanwhile stays
// when this window's memo was left as loaded; one changed here is written
// only into the row as it was read, else refused in one box, the other
// station's change kept. The other station's change may be the number
// alone.
TEST_F(CertificateBase, CancelWritesOnlyAMemoChangedHereIntoTheRowAsRead) {
  struct Case {
    const char* what;
    const char* otherStation;  // its statement on the item; ? is the row id; none when null
    bool memoTyped;
    const char* memoAfter;
    const char* numberAfter;
    bool refused;
  } cases[] = {
      {"memo saved there, none here", "UPDATE Masters SET MasterMemo = 'theirs' WHERE rowid = ?", false, "theirs",
       "A1", false},
      {"number changed there, no memo here", "UPDATE Masters SET InstrumentNumber = 'A1-B' WHERE rowid = ?", false,
       "mine", "A1-B", false},
      {"memo saved there and here", "UPDATE Masters SET MasterMemo = 'theirs' WHERE rowid = ?", true, "theirs", "A1",
       true},
      {"number changed there, memo here", "UPDATE Masters SET InstrumentNumber = 'A1-B' WHERE rowid = ?", true,
       "mine", "A1-B", true},
      {"nothing there, memo here", nullptr, true, "mine A", "A1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().execute("DELETE FROM Masters");
    const qint64 id = addMaster("A1", "mine");
    ProbeWindow w(db(), {.kind = lists::kMasters, .rowId = id});
    ASSERT_FALSE(w.loadFailed());
    ASSERT_TRUE(ri::showActive(&w));
    if (c.otherStation) otherStation_->execute(QString::fromLatin1(c.otherStation), {id});
    if (c.memoTyped) {
      memoTyped();
      ri::click(w.findChild<QWidget*>("cmdMemo"));
    }
    if (c.refused) seam::queueAnswer(vbOK);
    ri::click(w.findChild<QWidget*>("cmdCancel"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.cancelled());
    EXPECT_EQ(w.memoWrites, c.memoTyped ? 1 : 0);
    if (c.refused) {
      ASSERT_EQ(seam::shown().size(), 1);
      EXPECT_EQ(seam::last().title, "Saving Error");
      EXPECT_TRUE(seam::last().prompt.contains("changed or deleted by another station"))
          << seam::last().prompt.toStdString();
    } else {
      EXPECT_TRUE(seam::shown().isEmpty());
    }
    EXPECT_EQ(stored("MasterMemo", id).toStdString(), c.memoAfter);
    EXPECT_EQ(stored("InstrumentNumber", id).toStdString(), c.numberAfter);
    // The memo dialog's handler was called; the next case pushes its own.
    EXPECT_TRUE(seam::leftovers().isEmpty()) << seam::leftovers().join(", ").toStdString();
    seam::clearModalHandlers();
    seam::clearShown();
  }
}

// The other station changed only the number of the item open here: Save
// refuses as for any other change, the window stays open, and the item
// keeps the other station's number.
TEST_F(CertificateBase, ASaveAfterTheNumberAloneChangedElsewhereIsRefused) {
  const qint64 id = addMaster("A1", "mine");
  ProbeWindow w(db(), {.kind = lists::kMasters, .rowId = id});
  ASSERT_TRUE(ri::showActive(&w));
  otherStation_->execute("UPDATE Masters SET InstrumentNumber = 'A1-B' WHERE rowid = ?", {id});
  seam::queueAnswer(vbOK);
  ri::click(w.findChild<QWidget*>("cmdSave"));
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, "Saving Error");
  EXPECT_TRUE(seam::last().prompt.contains("changed or deleted by another station"))
      << seam::last().prompt.toStdString();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(vel::state().sMastersUsed.numbers().isEmpty());
  ri::click(w.findChild<QWidget*>("cmdCancel"));
  EXPECT_EQ(stored("InstrumentNumber", id).toStdString(), "A1-B");
}

}  // namespace
