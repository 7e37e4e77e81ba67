#include "admin/admin_tools.h"

#include "app/core/datafiles.h"
#include "app/store/database.h"
#include "app/store/schema.h"
#include "tests/support/customer_db.h"
#include "tests/support/shared_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

using namespace vel::admintools;

namespace {

class ToolsDb : public testdb::OpenCustomerDb {
 protected:
  int count(const QString& sql, const store::Params& p = {}) { return db().scalar(sql, p).toInt(); }
  void gaugeReading(const QString& num, int grid, const QString& date, const QString& lead = "1.0000") {
    db().execute("INSERT INTO GaugeSave (FixedGaugeNum, GridNum, Date, LeadGo, LeadNoGo) VALUES (?,?,?,?,?)",
                 {num, grid, date, lead, "0.9000"});
  }
  void instrumentReading(const QString& num, int page, int grid, const QString& date, double one) {
    db().execute("INSERT INTO InstrumentSave (InstrumentNum, Page, GridNum, Date, One, Two) VALUES (?,?,?,?,?,?)",
                 {num, page, grid, date, one, 2.0});
  }
};

// The nth archived item of the kind listed under exactly this number.
ArchivedItem archived(const QString& arc, int kind, const QString& number, int nth = 0) {
  for (const ArchivedItem& item : archivedItems(arc, kind))
    if (item.number == number && nth-- == 0) return item;
  ADD_FAILURE() << number.toStdString() << " is not archived";
  return {};
}
int restore(store::Database& db, const QString& arc, int kind, const QString& number) {
  return restoreItem(db, arc, kind, archived(arc, kind, number));
}

}  // namespace

TEST_F(ToolsDb, RestoreMovesTheChosenRowBackWithItsReadings) {
  const QString arc = vel::pathIn(testenv::home(), "VelArc.mdb");
  store::createTemplate(arc);
  {
    store::DatabasePtr a = store::Database::open(arc);
    for (const char* n : {"G-1", "g-1", "G-2", "O'Brien"})
      a->execute("INSERT INTO FixedGauges (FixedGaugeNum, Status, CalibrationFrequency) VALUES (?, 'SCRAP', 99)",
                 {QString(n)});
    for (const auto& [n, row] : {std::pair{"G-1", 1}, {"G-1", 2}, {"G-2", 1}})
      a->execute("INSERT INTO GaugeSave (FixedGaugeNum, GridNum, LeadGo) VALUES (?, ?, '1.0000')", {QString(n), row});
    a->execute("INSERT INTO Instruments (InstrumentNum, CalibrationFrequency) VALUES ('I-1', '99')");
    a->execute("INSERT INTO InstrumentSave (InstrumentNum, Page, GridNum, One) VALUES ('I-1', 2, 3, 1.5)");
  }
  const std::vector<ArchivedItem> listed = archivedItems(arc, 1);
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0].number, "G-1");
  EXPECT_EQ(listed[0].frequency, "99");

  EXPECT_EQ(restore(db(), arc, 1, "G-1"), 1);  // that row alone, not its letter-case twin g-1
  EXPECT_EQ(restore(db(), arc, 1, "O'Brien"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM FixedGauges WHERE CalibrationFrequency = 99"), 2);
  EXPECT_EQ(archivedItems(arc, 1).size(), 2u);
  // The readings that archiving took along come back with their gauge; another gauge's stay.
  EXPECT_EQ(count("SELECT COUNT(*) FROM GaugeSave WHERE FixedGaugeNum = 'G-1' AND LeadGo = '1.0000'"), 2);
  // g-1 now meets G-1 in use.
  EXPECT_THROW(restore(db(), arc, 1, "g-1"), store::StoreError);
  EXPECT_EQ(restore(db(), arc, 2, "I-1"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM InstrumentSave WHERE InstrumentNum = 'I-1' AND Page = 2 AND One = 1.5"), 1);
  store::DatabasePtr a = store::Database::open(arc);
  EXPECT_EQ(a->scalar("SELECT COUNT(*) FROM GaugeSave").toInt(), 1);
  EXPECT_EQ(a->scalar("SELECT FixedGaugeNum FROM GaugeSave").toString(), "G-2");
  EXPECT_EQ(a->scalar("SELECT COUNT(*) FROM InstrumentSave").toInt(), 0);
}

TEST_F(ToolsDb, ARestoreThatCannotArriveLeavesTheArchiveWhole) {
  const QString arc = vel::pathIn(testenv::home(), "VelArc.mdb");
  store::createTemplate(arc);
  store::Database::open(arc)->execute("INSERT INTO Masters (InstrumentNumber, CalibrationFrequency) VALUES ('M-1', '99')");
  db().execute("DROP TABLE Masters");
  EXPECT_THROW(restore(db(), arc, 0, "M-1"), store::StoreError);
  EXPECT_EQ(archivedItems(arc, 0).size(), 1u);
  EXPECT_THROW(restoreItem(db(), arc + ".none", 0, archived(arc, 0, "M-1")), store::StoreError);
}

// The archived item chosen from the list, its row changed by another station
// since: nothing moves, whatever row now stands under its row id.
TEST_F(ToolsDb, ARestoreOfARowChangedSinceItWasListedMovesNothing) {
  const QString arc = vel::pathIn(testenv::home(), "VelArc.mdb");
  const struct {
    const char* name;
    QStringList change;  // on the archive, once the list was read
  } cases[] = {
      {"moved back by another station", {"DELETE FROM Masters WHERE InstrumentNumber = 'M-2'"}},
      {"its row id given to another item",
       {"DELETE FROM Masters WHERE InstrumentNumber = 'M-2'",
        "INSERT INTO Masters (InstrumentNumber, CalibrationFrequency) VALUES ('M-3', '99')"}},
      {"its number rewritten in other letter case", {"UPDATE Masters SET InstrumentNumber = 'm-2' WHERE rowid = 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(arc);
    store::createTemplate(arc);
    for (const char* n : {"M-1", "M-2"})
      store::Database::open(arc)->execute(
          "INSERT INTO Masters (InstrumentNumber, CalibrationFrequency) VALUES (?, '99')", {QString(n)});
    const ArchivedItem chosen = archived(arc, 0, "M-2");
    ASSERT_EQ(chosen.rowId, 2);
    for (const QString& sql : c.change) store::Database::open(arc)->execute(sql);
    const QString before = testdb::tableBytes(*store::Database::open(arc), "Masters");
    EXPECT_EQ(restoreItem(db(), arc, 0, chosen), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Masters"), 0);
    EXPECT_EQ(testdb::tableBytes(*store::Database::open(arc), "Masters"), before);
  }
}

// A restore meets another station's save: it waits for it, whether the save
// is in the archive or in the customer database; a lock kept past the wait
// names the file held, the archive or the customer database.
TEST_F(ToolsDb, ARestoreWaitsForAnotherStationsSaveAndNamesTheFileHeld) {
  const QString arc = vel::pathIn(testenv::home(), "VelArc.mdb");
  store::createTemplate(arc);
  const auto archiveMaster = [&](const QString& number) {
    store::Database::open(arc)->execute(
        "INSERT INTO Masters (InstrumentNumber, CalibrationFrequency) VALUES (?, '99')", {number});
  };
  const testdb::ShortLockWait wait{20};  // this station's own wait, once the other's save is met
  for (const QString& held : {arc, db().path()}) {
    SCOPED_TRACE(held.toStdString());
    const QString waits = "M-WAIT " + QFileInfo(held).fileName(), kept = "M-HELD " + QFileInfo(held).fileName();
    archiveMaster(waits);
    {
      const ArchivedItem waiting = archived(arc, 0, waits);
      const store::DatabasePtr other = store::Database::open(held);
      other->beginImmediate();
      other->execute("INSERT INTO Masters (InstrumentNumber) VALUES ('M-OTHER')");
      const testdb::OtherStationCommitsWhenMet commits(*other, db());
      EXPECT_EQ(restoreItem(db(), arc, 0, waiting), 1);
      EXPECT_EQ(commits.met(), 1);
    }
    archiveMaster(kept);
    const ArchivedItem keptItem = archived(arc, 0, kept);
    // Held by a save not yet committed, then while it is written out.
    for (const bool writingOut : {false, true}) {
      std::unique_ptr<testdb::HeldLock> writes;
      store::DatabasePtr saves;
      if (writingOut) {
        writes = std::make_unique<testdb::HeldLock>(held);
      } else {
        saves = store::Database::open(held);
        saves->beginImmediate();
      }
      try {
        restoreItem(db(), arc, 0, keptItem);
        ADD_FAILURE() << "restored while the file was held";
      } catch (const store::StoreError& e) {
        EXPECT_EQ(e.number(), store::errLocked);
        EXPECT_TRUE(e.description().startsWith("'" + held + "' is locked by another station"))
            << writingOut << ": " << e.description().toStdString();
      }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM Masters WHERE InstrumentNumber = ?", {kept}), 0);
    EXPECT_EQ(restoreItem(db(), arc, 0, keptItem), 1);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM Masters WHERE InstrumentNumber = 'M-OTHER'"), 1);
  EXPECT_EQ(archivedItems(arc, 0).size(), 1u);  // the other station's, saved there while it waited
}

TEST_F(ToolsDb, DuplicateEntriesAreListedByRowAndChangedByIdentity) {
  gaugeReading("G-1", 5, "02/01/2024");
  gaugeReading("G-1", 5, "01/01/2024");
  gaugeReading("G-1", 5, "01/01/2024");  // an exact copy
  gaugeReading("G-1", 2, "01/01/2024");
  gaugeReading("G-2", 5, "01/01/2024");

  const auto rows = rowsWithEntries(db(), ReadingKind::Gauges, "G-1");
  EXPECT_TRUE(rows[2]);
  EXPECT_TRUE(rows[5]);
  EXPECT_FALSE(rows[1]);
  auto e = entries(db(), ReadingKind::Gauges, "G-1", 5);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].cells, (QStringList{"G-1", "01/01/2024", "1.0000", "0.9000"}));
  EXPECT_EQ(e[2].cells.value(1), "02/01/2024");
  EXPECT_FALSE(updateRefusal(ReadingKind::Gauges, e, 0).isEmpty());

  // Deleting one of two exact copies takes exactly that one.
  EXPECT_TRUE(deleteEntry(db(), ReadingKind::Gauges, "G-1", 5, e[1]));
  EXPECT_FALSE(deleteEntry(db(), ReadingKind::Gauges, "G-1", 5, e[1]));
  EXPECT_TRUE(deleteEntry(db(), ReadingKind::Gauges, "G-1", 5, e[2]));
  e = entries(db(), ReadingKind::Gauges, "G-1", 5);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_TRUE(updateRefusal(ReadingKind::Gauges, e, 0).isEmpty());
  EXPECT_TRUE(updateEntryDate(db(), ReadingKind::Gauges, "G-1", 5, e[0], " 03/03/2024 "));
  EXPECT_EQ(entries(db(), ReadingKind::Gauges, "G-1", 5)[0].cells.value(1), "03/03/2024");
  // Only a date is stored, written as every reading date is; anything else leaves the row.
  for (const char* bad : {"31/02/2024", "hello", ""})
    EXPECT_FALSE(updateEntryDate(db(), ReadingKind::Gauges, "G-1", 5, e[0], bad)) << bad;
  e = entries(db(), ReadingKind::Gauges, "G-1", 5);
  EXPECT_TRUE(updateEntryDate(db(), ReadingKind::Gauges, "G-1", 5, e[0], "4/3/2024"));
  EXPECT_EQ(entries(db(), ReadingKind::Gauges, "G-1", 5)[0].cells.value(1), "04/03/2024");
  EXPECT_EQ(entries(db(), ReadingKind::Gauges, "G-2", 5)[0].cells.value(1), "01/01/2024");
}

// Another station deletes the entry shown and saves a reading of another item,
// which takes the freed row id: Delete and Update find the entry gone and
// leave the other item's reading alone; an entry changed since it was shown
// is refused too.
TEST_F(ToolsDb, AnEntryDeletedOrChangedSinceItWasShownIsNeitherDeletedNorRedated) {
  struct Case {
    const char* name;
    ReadingKind kind;
    bool update;
  };
  for (const Case& c : {Case{"gauge delete", ReadingKind::Gauges, false}, Case{"gauge update", ReadingKind::Gauges, true},
                        Case{"instrument delete", ReadingKind::Instruments, false},
                        Case{"instrument update", ReadingKind::Instruments, true}}) {
    SCOPED_TRACE(c.name);
    const bool g = c.kind == ReadingKind::Gauges;
    const QString table = g ? "GaugeSave" : "InstrumentSave", num = g ? "FixedGaugeNum" : "InstrumentNum";
    db().execute("DELETE FROM " + table);
    const auto shownOf = [&](const QString& item) {
      if (g) gaugeReading(item, 4, "01/02/2024");
      else instrumentReading(item, 1, 4, "01/02/2024", 1.5);
      const auto e = entries(db(), c.kind, item, 4);
      EXPECT_EQ(e.size(), 1u);
      return e.empty() ? Entry() : e.front();
    };
    const auto act = [&](const Entry& e) {
      return c.update ? updateEntryDate(db(), c.kind, "AG-2", 4, e, "01/01/2000") : deleteEntry(db(), c.kind, "AG-2", 4, e);
    };
    const Entry shown = shownOf("AG-2");
    {
      // The other station: its delete, then a new reading of another item.
      store::DatabasePtr other = store::Database::open(db().path());
      other->execute("DELETE FROM " + table + " WHERE rowid = ?", {shown.rowId});
      if (g) other->execute("INSERT INTO GaugeSave (FixedGaugeNum, GridNum, Date, LeadGo, LeadNoGo) VALUES "
                            "('G01', 4, '01/02/2024', '1.0000', '0.9000')");
      else other->execute("INSERT INTO InstrumentSave (InstrumentNum, Page, GridNum, Date, One, Two) VALUES "
                          "('G01', 1, 4, '01/02/2024', 1.5, 2.0)");
    }
    ASSERT_EQ(count("SELECT rowid FROM " + table + " WHERE " + num + " = 'G01'"), shown.rowId);
    EXPECT_FALSE(act(shown));
    EXPECT_EQ(count("SELECT COUNT(*) FROM " + table + " WHERE " + num + " = 'G01' AND Date = '01/02/2024'"), 1);

    // The entry still there under its row id, but with another reading now.
    db().execute("DELETE FROM " + table);
    const Entry changed = shownOf("AG-2");
    store::Database::open(db().path())
        ->execute("UPDATE " + table + (g ? " SET LeadGo = '1.5000'" : " SET One = 2.5") + " WHERE rowid = ?",
                  {changed.rowId});
    EXPECT_FALSE(act(changed));
    EXPECT_EQ(count("SELECT COUNT(*) FROM " + table + " WHERE Date = '01/02/2024'"), 1);
    // As shown, it is deleted or re-dated.
    const std::vector<Entry> again = entries(db(), c.kind, "AG-2", 4);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(act(again.front()));
    EXPECT_EQ(count("SELECT COUNT(*) FROM " + table + " WHERE Date = '01/02/2024'"), 0);
  }
}

// Recycle into a number that an item in use carries again (in any letter
// case) is refused by name, and nothing moves either way.
TEST_F(ToolsDb, ARecycleIntoANumberInUseIsRefusedAndMovesNothing) {
  const QString arc = vel::pathIn(testenv::home(), "VelArc.mdb");
  store::createTemplate(arc);
  {
    store::DatabasePtr a = store::Database::open(arc);
    a->execute("INSERT INTO Instruments (InstrumentNum, CalibrationFrequency) VALUES ('AI-2', '99')");
    a->execute("INSERT INTO InstrumentSave (InstrumentNum, Page, GridNum, One) VALUES ('AI-2', 1, 1, 7.5)");
    a->execute("INSERT INTO Masters (InstrumentNumber, CalibrationFrequency) VALUES ('M-2', '99')");
  }
  // Made by another station after the archived one left.
  store::DatabasePtr other = store::Database::open(db().path());
  other->execute("INSERT INTO Instruments (InstrumentNum, CalibrationFrequency) VALUES ('ai-2', '12')");
  other->execute("INSERT INTO InstrumentSave (InstrumentNum, Page, GridNum, One) VALUES ('ai-2', 1, 1, 1.5)");
  other->execute("INSERT INTO Masters (InstrumentNumber, CalibrationFrequency) VALUES ('M-2', '12')");
  for (const auto& [kind, number] : {std::pair{2, "AI-2"}, {0, "M-2"}}) {
    try {
      restore(db(), arc, kind, number);
      ADD_FAILURE() << number << " recycled beside the item in use";
    } catch (const store::StoreError& e) {
      EXPECT_EQ(e.number(), kErrRecycleNumberInUse);
      EXPECT_TRUE(e.description().contains(number)) << e.description().toStdString();
    }
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM Instruments"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM InstrumentSave"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Masters"), 1);
  EXPECT_EQ(archivedItems(arc, 2).size(), 1u);
  EXPECT_EQ(archivedItems(arc, 0).size(), 1u);
  EXPECT_EQ(store::Database::open(arc)->scalar("SELECT COUNT(*) FROM InstrumentSave").toInt(), 1);
  // Once the item in use has gone, the archived one comes back with its reading.
  other->execute("DELETE FROM Instruments");
  other->execute("DELETE FROM InstrumentSave");
  EXPECT_EQ(restore(db(), arc, 2, "AI-2"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM InstrumentSave WHERE One = 7.5"), 1);
}

TEST_F(ToolsDb, InstrumentEntriesOfOnePageRefuseADateUpdate) {
  instrumentReading("I-1", 2, 3, "01/01/2024", 1.5);
  instrumentReading("I-1", 2, 3, "02/01/2024", 1.5);
  instrumentReading("I-1", 1, 3, "01/01/2024", 1.0);
  const auto e = entries(db(), ReadingKind::Instruments, "I-1", 3);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].cells, (QStringList{"I-1", "1", "01/01/2024", "1", "2"}));
  EXPECT_EQ(e[1].cells.value(3), "1.5");
  EXPECT_TRUE(updateRefusal(ReadingKind::Instruments, e, 0).isEmpty());
  EXPECT_EQ(updateRefusal(ReadingKind::Instruments, e, 1),
            "You can only update the date if there are no duplicates.\nThere is more than one entry for page 2 .\n"
            "Please delete the duplicates first.");
}

TEST_F(ToolsDb, RenameReplacesAValueInEveryColumnOfItsPanel) {
  db().execute("INSERT INTO Masters (InstrumentNumber, ReferenceSTD) VALUES ('M', 'std-a')");
  db().execute("INSERT INTO FixedGauges (FixedGaugeNum, ReferenceSTD) VALUES ('G', 'STD-A')");
  db().execute("INSERT INTO Instruments (InstrumentNum, Standards, InstrumentType) VALUES ('I', 'Std-A', 'Std-A')");
  EXPECT_EQ(renameValues(db(), 0, "STD-A", "Std O'Neil"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Masters WHERE ReferenceSTD = 'Std O''Neil'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Instruments WHERE Standards = 'Std O''Neil' AND InstrumentType = 'Std-A'"), 1);
  // A panel whose table is missing changes nothing at all.
  db().execute("DROP TABLE FixedGauges");
  EXPECT_THROW(renameValues(db(), 2, "x", "y"), store::StoreError);
  db().execute("INSERT INTO Masters (InstrumentNumber, MeasurementUnit) VALUES ('M2', 'x')");
  EXPECT_THROW(renameValues(db(), 2, "x", "y"), store::StoreError);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Masters WHERE MeasurementUnit = 'x'"), 1);
}
