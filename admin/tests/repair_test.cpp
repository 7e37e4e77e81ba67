// Repair of a customer database with damaged pages: what the rebuild keeps
// and says, and what a repair that fails leaves behind (nothing it made).
#include "admin/admin_error.h"
#include "admin/maintenance.h"
#include "admin/tests/admin_fixture.h"
#include "app/core/file_faults.h"
#include "app/store/database.h"
#include "app/store/schema.h"
#include "app/ui/seams/ui_seam.h"
#include "tests/support/answer_keys.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>

#include <cerrno>

using namespace vel::admin;

namespace {

constexpr int kRepairMasters = 3000;

class RepairFiles : public testenv::Fresh {
 protected:
  void SetUp() override {
    testenv::Fresh::SetUp();
    dir = testenv::scratch();
    data = dir->path() + QStringLiteral("/data");
    admintest::makeCustomerDb(data, {});
    auto d = store::Database::open(db());
    store::Transaction tx(*d);
    for (int i = 0; i < kRepairMasters; ++i)
      d->execute(QStringLiteral("INSERT INTO Masters (InstrumentNumber, MasterMemo) VALUES (?, ?)"),
                 {QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0')), QString(60, QLatin1Char('m'))});
    tx.commit();
  }
  QString db() const { return data + QStringLiteral("/Veltranor.mdb"); }
  QStringList files() const { return QDir(data).entryList(QDir::Files | QDir::Hidden | QDir::System); }
  qint64 masters() const {
    return store::Database::open(db(), QString(), true)->scalar(QStringLiteral("SELECT COUNT(*) FROM Masters")).toLongLong();
  }

  std::unique_ptr<QTemporaryDir> dir;
  QString data;
};

}  // namespace

// A file cut short (by one page, by thirty), which the engine will not
// open: it is rebuilt from its bytes, the masters on the pages left are
// kept, and the file as it was found is kept beside the rebuilt one.
TEST_F(RepairFiles, AFileCutShortIsRebuiltFromWhatIsLeft) {
  const QByteArray sound = testenv::readFile(db());
  for (const int pages : {1, 30}) {
    SCOPED_TRACE(pages);
    const QByteArray cut = sound.left(sound.size() - qint64(pages) * 4096);
    testenv::writeFile(db(), cut);
    for (const QString& f : files())
      if (f.startsWith(QLatin1String("Veltranor.mdb.damaged"))) QFile::remove(data + QLatin1Char('/') + f);
    QString kept;
    std::vector<store::RebuiltTable> tables;
    ASSERT_FALSE(repairCustomerDatabase(data, nullptr, &kept, &tables));
    EXPECT_EQ(testenv::readFile(kept), cut);
    qint64 keptMasters = -1;
    for (const store::RebuiltTable& t : tables)
      if (t.name == QLatin1String("Masters")) {
        keptMasters = t.kept;
        EXPECT_LE(t.kept + t.unreadable, kRepairMasters);
      }
    EXPECT_GT(keptMasters, kRepairMasters / 2);
    EXPECT_EQ(masters(), keptMasters);
  }
}

// A damaged leaf in the middle of Masters: the rows after it are kept too,
// and the box says how many were kept and lost, and where the damaged file is.
TEST_F(RepairFiles, ARepairKeepsTheRowsPastADamagedPageAndSaysWhatWasLost) {
  ASSERT_GT(admintest::damageLeaf(db(), "Masters", 0.5), 0);
  QString kept;
  std::vector<store::RebuiltTable> tables;
  ASSERT_FALSE(repairCustomerDatabase(data, nullptr, &kept, &tables));
  const qint64 left = masters();
  EXPECT_GT(left, kRepairMasters - 100);
  EXPECT_LT(left, kRepairMasters);
  const QString text = repairedText(tables, kept);
  EXPECT_EQ(text, QStringLiteral("The database was damaged and has been rebuilt from what could be read:\n"
                                 "Masters: %1 kept, %2 could not be read\n"
                                 "The rows that could not be read are missing from the database. The damaged file "
                                 "is kept beside it, as it was found, as Veltranor.mdb.damaged.")
                      .arg(QLocale(QLocale::English).toString(left))
                      .arg(kRepairMasters - left));
  // The rebuilt file is the program's own: the index of master numbers too.
  auto out = store::Database::open(db(), QString(), true);
  EXPECT_EQ(out->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'ixMasters'")).toInt(), 1);
}

// A repair that fails after the damaged file was copied aside removes the
// copy (and the rebuilt file and its journal): the folder holds what it held.
// What an interrupted repair left (the rebuilt file, its journal) goes at the
// next repair.
TEST_F(RepairFiles, AFailedRepairLeavesNothingItMade) {
  ASSERT_GT(admintest::damageLeaf(db(), "Masters", 0.5), 0);
  const QByteArray damaged = testenv::readFile(db());
  {
    const testenv::FileFaults renameFails([this](vel::FileStep step, const QString& path) {
      return step == vel::FileStep::Rename && path == db() ? EIO : 0;
    });
    try {
      repairCustomerDatabase(data);
      ADD_FAILURE() << "repaired";
    } catch (const AdminError& e) {
      EXPECT_TRUE(e.description().endsWith(
          QStringLiteral("The database '%1' was not repaired and is kept as it was.").arg(db())))
          << e.description().toStdString();
    }
  }
  EXPECT_EQ(testenv::readFile(db()), damaged);
  EXPECT_EQ(files(), (QStringList{"Veltranor.mdb", "Veltranor.mdb-stations"}));  // beside it only its station lock

  for (const char* leftover : {"Veltranor.mdb.repair", "Veltranor.mdb.repair-journal"})
    testenv::writeFile(data + QLatin1Char('/') + QLatin1String(leftover), "cut off");
  QString kept;
  ASSERT_FALSE(repairCustomerDatabase(data, nullptr, &kept));
  EXPECT_EQ(files(), (QStringList{"Veltranor.mdb", "Veltranor.mdb-stations", "Veltranor.mdb.damaged"}));
  EXPECT_EQ(testenv::readFile(kept), damaged);
}

// A database without the program's indexes (as an earlier version's repair
// left it): Compact gives every one back.
TEST_F(RepairFiles, CompactGivesBackTheIndexesAFileLacks) {
  const auto indexes = [this] {
    QStringList out;
    auto d = store::Database::open(db(), QString(), true);
    store::Statement st(*d, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"));
    while (st.step()) out << st.text(0);
    return out;
  };
  const QStringList all = indexes();
  ASSERT_FALSE(all.isEmpty());
  {
    auto d = store::Database::open(db());
    for (const QString& index : all) d->execute(QStringLiteral("DROP INDEX %1").arg(store::quoteName(index)));
  }
  ASSERT_TRUE(indexes().isEmpty());
  compactCustomerDatabase(data);
  EXPECT_EQ(indexes(), all);
  EXPECT_EQ(masters(), kRepairMasters);
  EXPECT_EQ(files(), (QStringList{"Veltranor.mdb", "Veltranor.mdb-stations"}));
}


// A file none of whose pages holds a row of the program's tables (every
// byte after its header overwritten): the refusal says so in whole
// sentences and sends the user to the last disk copy, and the file stays as
// it was.
TEST_F(RepairFiles, AFileWithNothingReadableIsRefusedInWholeSentences) {
  QByteArray bytes = testenv::readFile(db());
  for (qsizetype i = 100; i < bytes.size(); ++i) bytes[i] = char(0xFF);
  testenv::writeFile(db(), bytes);
  try {
    repairCustomerDatabase(data);
    ADD_FAILURE() << "repaired";
  } catch (const AdminError& e) {
    EXPECT_EQ(e.description(),
              QStringLiteral("The database could not be rebuilt: no page of the file holds a row of the program's "
                             "tables. The database '%1' was not repaired and is kept as it was. Put back its last "
                             "disk copy with Admin > From.")
                  .arg(db()));
  }
  EXPECT_EQ(testenv::readFile(db()), bytes);
  EXPECT_EQ(files(), (QStringList{"Veltranor.mdb", "Veltranor.mdb-stations"}));
}

// A file a newer version upgraded, damaged or not, is that version's to
// repair: refused in the words every other write uses, and left byte for
// byte as it was, with nothing beside it.
TEST_F(RepairFiles, ANewerVersionsFileIsNeitherRebuiltNorReplaced) {
  {
    auto d = store::Database::open(db());
    d->execute(QStringLiteral("ALTER TABLE Masters ADD COLUMN \"Extra\" TEXT"));
    d->execute(QStringLiteral("UPDATE Masters SET \"Extra\" = 'newer'"));
    d->execute(QStringLiteral("PRAGMA user_version = %1").arg(store::customerLayoutVersion() + 1));
  }
  const QByteArray newer = testenv::readFile(db());
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "sound");
    if (damaged) {
      ASSERT_GT(admintest::damageLeaf(db(), "Masters", 0.5), 0);
    }
    const QByteArray before = testenv::readFile(db());
    try {
      repairCustomerDatabase(data);
      ADD_FAILURE() << "repaired";
    } catch (const AdminError& e) {
      EXPECT_EQ(e.number(), store::errUnrecognizedFormat);
      EXPECT_EQ(e.description(),
                QStringLiteral("'%1' was written by a newer version of the program (its layout %2; this version knows "
                               "the layouts up to %3). Nothing was written: a station of that version has upgraded "
                               "the shared files, and this station must be upgraded to it too. The database '%1' was "
                               "not repaired and is kept as it was.")
                    .arg(db())
                    .arg(store::customerLayoutVersion() + 1)
                    .arg(store::customerLayoutVersion()));
    }
    EXPECT_EQ(testenv::readFile(db()), before);
    EXPECT_EQ(files(), (QStringList{"Veltranor.mdb", "Veltranor.mdb-stations"}));
  }
  EXPECT_NE(testenv::readFile(db()), newer);  // the second pass was on the damaged file
}

// The damaged file cannot be kept beside the database (the disk is full):
// the box says why, and the database is kept as it was.
TEST_F(RepairFiles, ADamagedFileThatCannotBeKeptSaysWhy) {
  ASSERT_GT(admintest::damageLeaf(db(), "Masters", 0.5), 0);
  const QByteArray damaged = testenv::readFile(db());
  vel::setFileFault([](vel::FileStep step, const QString& path) {
    return step == vel::FileStep::Open && path.endsWith(QLatin1String(".damaged.part")) ? ENOSPC : 0;
  });
  try {
    repairCustomerDatabase(data);
    ADD_FAILURE() << "repaired";
  } catch (const AdminError& e) {
    EXPECT_EQ(e.description(), QStringLiteral("Could not keep the damaged database as '%1/Veltranor.mdb.damaged': the "
                                              "disk is full. The database was not repaired and is kept as it was.")
                                   .arg(data));
  }
  EXPECT_EQ(testenv::readFile(db()), damaged);
  EXPECT_EQ(files(), (QStringList{"Veltranor.mdb", "Veltranor.mdb-stations"}));
}

// The box after a rebuild: its last line says what is missing, and what was
// kept empty.
TEST(RepairedText, SaysWhatIsMissingAndWhatIsEmpty) {
  const auto table = [](qint64 lost, qint64 memos, qint64 values) {
    store::RebuiltTable t;
    t.name = QStringLiteral("Masters");
    t.kept = 10;
    t.unreadable = lost;
    t.memosLost = memos;
    t.valuesLost = values;
    return t;
  };
  const struct {
    qint64 lost, memos, values;
    const char* last;
  } cases[] = {
      {0, 0, 0, "Every row could be read. The damaged file is kept beside it as Veltranor.mdb.damaged."},
      {2, 0, 0, "The rows that could not be read are missing from the database. The damaged file is kept beside it, "
                "as it was found, as Veltranor.mdb.damaged."},
      {0, 1, 0, "The memos that could not be read are empty. The damaged file is kept beside it, as it was found, "
                "as Veltranor.mdb.damaged."},
      {2, 1, 0, "The rows that could not be read are missing from the database. The memos that could not be read "
                "are empty. The damaged file is kept beside it, as it was found, as Veltranor.mdb.damaged."},
      {0, 1, 2, "The memos that could not be read are empty. The other values that could not be read are empty. The "
                "damaged file is kept beside it, as it was found, as Veltranor.mdb.damaged."},
      {0, 0, 1, "The other values that could not be read are empty. The damaged file is kept beside it, as it was "
                "found, as Veltranor.mdb.damaged."},
  };
  for (const auto& c : cases) {
    const QStringList lines =
        repairedText({table(c.lost, c.memos, c.values)}, "/data/Veltranor.mdb.damaged").split('\n');
    EXPECT_EQ(lines.back(), QLatin1String(c.last));
    EXPECT_EQ(lines.contains("Masters: 1 memo could not be read"), c.memos == 1);
    EXPECT_EQ(lines.contains(QStringLiteral("Masters: %1 other value%2 could not be read")
                                 .arg(c.values)
                                 .arg(c.values == 1 ? "" : "s")),
              c.values > 0);
  }
}

// The box after a rebuild of a file damaged everywhere (every table lost
// an unknown number of rows, each that holds memos lost some, 250 readings
// are kept under new row ids, and rows fit no table) is the real box, shown
// and closed by Enter: it fits an 800x600 screen (a larger one on an X
// server), every line in it.
TEST(RepairedText, TheBoxFitsASmallScreenWithEveryTableDamaged) {
  // Counts of a realistic file, and of a file of millions of rows in every
  // table, whose every line wraps at the width a box keeps to.
  struct Counts {
    qint64 kept, unreadable, memos, moved;
  };
  for (const Counts n : {Counts{3000, 123, 12, 250}, Counts{1234567, 1234567, 123456, 1234}}) {
    SCOPED_TRACE(n.kept);
    std::vector<store::RebuiltTable> tables;
    for (const store::TableDef& t : store::customerTables()) {
      store::RebuiltTable r;
      r.name = QLatin1String(t.name);
      r.kept = t.name == QLatin1String("InstrumentSave") ? 16 * n.kept : n.kept;
      r.unreadable = n.unreadable;
      r.countKnown = false;
      for (const store::ColumnDef& c : t.columns) r.memosLost = c.kind == store::ColumnKind::Memo ? n.memos : r.memosLost;
      // Rows under a row id another row held: each was a line of its own once.
      for (qint64 i = 0; (n.kept > 3000 || t.name == QLatin1String("InstrumentSave")) && i < n.moved; ++i)
        r.moved.push_back({i, 20000000 + i});
      tables.push_back(r);
    }
    const QString text = repairedText(tables, "/data/Veltranor.mdb.damaged-12", 1234);
    // The box's size once it is up.
    class Sizes : public QObject {
     public:
      QSize seen;
      bool eventFilter(QObject* o, QEvent* e) override {
        // Its size as laid out for its text (the last before it shows).
        if (auto* box = qobject_cast<QMessageBox*>(o); box && e->type() == QEvent::Resize) seen = box->frameGeometry().size();
        return QObject::eventFilter(o, e);
      }
    } sizes;
    qApp->installEventFilter(&sizes);
    const testenv::KeyedBoxes boxes = testenv::answerByKey(
        Qt::Key_Return, false, [&] { vel::MsgBox(text, vel::vbExclamation | vel::vbOKOnly, "Repair Database"); });
    qApp->removeEventFilter(&sizes);
    ASSERT_EQ(boxes.asked, QStringList{text});
    ASSERT_TRUE(sizes.seen.isValid());
    // Headless the screen is 800 pixels wide, as the smallest the program
    // runs on: there the box must fit 800x600; on a larger X server, its
    // own screen.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const QSize room = screen.width() <= 800 ? QSize(800, 600) : screen;
    EXPECT_LE(sizes.seen.width(), room.width());
    EXPECT_LE(sizes.seen.height(), room.height() - 40) << "with room for a title bar";
  }
}
