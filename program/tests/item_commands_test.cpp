#include "program/item_commands.h"
#include "tests/support/customer_db.h"
#include "tests/support/hostile_files.h"
#include "app/store/schema.h"
#include "app/ui/seams/ui_seam.h"

using namespace vel::cmds;
using vel::lists::kMasters;
using vel::lists::kGauges;
using vel::lists::kInstruments;
using testdb::addRow;
using testdb::count;

namespace {

TEST(ItemCommandRules, UserEntryPrefix) {
  EXPECT_TRUE(hasUserEntryPrefix("[X]-AB-7"));
  EXPECT_TRUE(hasUserEntryPrefix("[X]-"));
  EXPECT_FALSE(hasUserEntryPrefix("[x]-AB-7"));
  EXPECT_FALSE(hasUserEntryPrefix(" [X]-AB-7"));
  EXPECT_FALSE(hasUserEntryPrefix("[X]AB-7"));
  EXPECT_FALSE(hasUserEntryPrefix("AB-7"));
}

// The level matrix of Add, Edit / View, Delete and the launchers.
TEST(ItemCommandRules, LevelMatrix) {
  struct Case {
    const char* level;
    bool xMode;
    const char* number;
    Gate add, del, options, admin;
  };
  const Gate P = Gate::Proceed, R = Gate::Refuse, S = Gate::Stop;
  const Case cases[] = {
      {"Administrator", false, "AB-7", P, P, P, P},
      {"Administrator", false, "[X]-AB-7", P, P, P, P},
      {"User", false, "AB-7", R, R, R, R},
      {"User", true, "AB-7", P, R, R, R},
      {"User", false, "[X]-AB-7", R, P, R, R},
      {"User", false, "[x]-AB-7", R, R, R, R},
      {"Supervisor", false, "AB-7", P, P, S, R},  // a Passwords level of another name
      {"", false, "AB-7", P, P, S, R},
      {"user", false, "AB-7", P, P, S, R},        // levels compare exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1 %2 %3").arg(c.level).arg(c.xMode).arg(c.number).toStdString());
    EXPECT_EQ(addGate(c.level, c.xMode), c.add);
    EXPECT_EQ(deleteGate(c.level, c.number), c.del);
    EXPECT_EQ(optionsGate(c.level), c.options);
    EXPECT_EQ(administratorGate(c.level), c.admin);
  }
  EXPECT_EQ(editGate(""), Gate::Stop);
  EXPECT_EQ(editGate(" "), Gate::Proceed);  // only the empty text stops
  EXPECT_EQ(editGate("AB-7"), Gate::Proceed);
}

TEST(ItemCommandRules, DeleteQuestionsAndRefusal) {
  vel::seam::reset();
  vel::seam::queueAnswer(vel::vbCancel);
  EXPECT_FALSE(confirmDelete(kMasters));
  auto m = vel::seam::last();
  EXPECT_EQ(m.prompt, "To delete the Master, press the OK button.\r\n"
                      "Press the Cancel button if you don't want to delete the Master.");
  EXPECT_EQ(m.title, "Delete Master");
  EXPECT_EQ(m.style, vel::vbOKCancel | vel::vbQuestion);
  EXPECT_EQ(vel::seam::last().answer, vel::vbCancel);
  vel::seam::expectBoxes();  // the boxes below take their default button
  EXPECT_TRUE(confirmDelete(kInstruments));  // OK is the default
  EXPECT_EQ(vel::seam::last().title, "Delete Instrument");
  EXPECT_EQ(deleteQuestion(kGauges).firstLine, "To delete the Gauge, press the OK button.");
  showAccessDenied();
  m = vel::seam::last();
  EXPECT_EQ(m.prompt, "You do not have enough security clearance\nto access this option.");
  EXPECT_EQ(m.title, "Access Denied");
  EXPECT_EQ(m.style, vel::vbOKOnly | vel::vbInformation);
}

class DeleteItem : public testdb::OpenCustomerDb {};

TEST_F(DeleteItem, GaugeGoesWithExactlyItsReadingRowsOnEveryPage) {
  addRow(db(), "FixedGauges", testdb::gauge("G-1", 12));
  addRow(db(), "FixedGauges", testdb::gauge("G-2", 12));
  // 20 rows of G-1 over three pages (8 rows a page), G-2's rows between them.
  for (int r = 1; r <= 20; ++r) {
    addRow(db(), "GaugeSave", testdb::gaugeReading("G-1", r));
    if (r % 5 == 0) addRow(db(), "GaugeSave", testdb::gaugeReading("G-2", r));
  }
  store::createTable(db(), *store::findTable("RRList"));
  addRow(db(), "RRList", {"G-1G", 2, 2, " ", "01/01/2024"});
  EXPECT_EQ(deleteItem(db(), kGauges, "g-1"), DeleteOutcome::Deleted);
  EXPECT_EQ(testdb::column(db(), "FixedGauges", "FixedGaugeNum"), QStringList{"G-2"});
  EXPECT_EQ(count(db(), "GaugeSave", "FixedGaugeNum = 'G-1'"), 0);
  EXPECT_EQ(count(db(), "GaugeSave", "FixedGaugeNum = 'G-2'"), 4);
  EXPECT_EQ(count(db(), "RRList"), 1);  // R&R studies are not touched
}

TEST_F(DeleteItem, InstrumentReadingsOnThreePagesGo) {
  addRow(db(), "Instruments", testdb::instrument("I-1", "12"));
  addRow(db(), "Instruments", testdb::instrument("I-10", "12"));
  for (int page = 1; page <= 3; ++page)
    for (int r = 1; r <= 4; ++r) {
      addRow(db(), "InstrumentSave", testdb::instrumentReading("I-1", page, r));
      addRow(db(), "InstrumentSave", testdb::instrumentReading("I-10", page, r));
    }
  EXPECT_EQ(deleteItem(db(), kInstruments, "I-1"), DeleteOutcome::Deleted);
  EXPECT_EQ(testdb::column(db(), "Instruments", "InstrumentNum"), QStringList{"I-10"});
  EXPECT_EQ(count(db(), "InstrumentSave", "InstrumentNum = 'I-1'"), 0);
  EXPECT_EQ(count(db(), "InstrumentSave", "InstrumentNum = 'I-10'"), 12);
}

TEST_F(DeleteItem, NumbersWithQuotesAndMissingItems) {
  addRow(db(), "Masters", testdb::master("O'Neil's", "12"));
  addRow(db(), "Masters", testdb::master("M-2", "12"));
  addRow(db(), "FixedGauges", testdb::gauge("G-1", 12));
  addRow(db(), "GaugeSave", testdb::gaugeReading("G-9", 1));
  EXPECT_EQ(deleteItem(db(), kMasters, "o'neil's"), DeleteOutcome::Deleted);
  EXPECT_EQ(deleteItem(db(), kMasters, "x' OR '1'='1"), DeleteOutcome::NotFound);
  EXPECT_EQ(testdb::column(db(), "Masters", "InstrumentNumber"), QStringList{"M-2"});
  // A gauge that is not in the table: nothing goes, not even stray readings.
  EXPECT_EQ(deleteItem(db(), kGauges, "G-9"), DeleteOutcome::NotFound);
  EXPECT_EQ(count(db(), "GaugeSave"), 1);
  EXPECT_EQ(count(db(), "FixedGauges"), 1);
}

TEST_F(DeleteItem, ReadingsStayWhileAnotherItemHasTheNumber) {
  addRow(db(), "FixedGauges", testdb::gauge("G-1", 12));
  addRow(db(), "FixedGauges", testdb::gauge("G-1", 6));
  addRow(db(), "GaugeSave", testdb::gaugeReading("G-1", 1));
  EXPECT_EQ(deleteItem(db(), kGauges, "G-1"), DeleteOutcome::Deleted);
  EXPECT_EQ(testdb::column(db(), "FixedGauges", "CalibrationFrequency"), QStringList{"6"});
  EXPECT_EQ(count(db(), "GaugeSave"), 1);
  EXPECT_EQ(deleteItem(db(), kGauges, "G-1"), DeleteOutcome::Deleted);
  EXPECT_EQ(count(db(), "GaugeSave"), 0);
}

TEST_F(DeleteItem, TheRowChosenGoesAmongItemsOfOneNumber) {
  addRow(db(), "FixedGauges", testdb::gauge("G-1", 12));
  addRow(db(), "FixedGauges", testdb::gauge("G-1", 6));
  addRow(db(), "FixedGauges", testdb::gauge("G-2", 3));
  addRow(db(), "GaugeSave", testdb::gaugeReading("G-1", 1));
  // Row 2 is the second G-1; a row that now carries another number, or is
  // gone, is not found and nothing goes.
  EXPECT_EQ(deleteItem(db(), kGauges, "G-1", 3), DeleteOutcome::NotFound);
  EXPECT_EQ(deleteItem(db(), kGauges, "G-1", 99), DeleteOutcome::NotFound);
  EXPECT_EQ(count(db(), "FixedGauges"), 3);
  EXPECT_EQ(deleteItem(db(), kGauges, "g-1", 2), DeleteOutcome::Deleted);
  EXPECT_EQ(testdb::column(db(), "FixedGauges", "CalibrationFrequency"), QStringList({"12", "3"}));
  EXPECT_EQ(count(db(), "GaugeSave"), 1);
}

// A User deletes only items whose stored number carries the user-entry
// prefix exactly: "[x]-G05", another station's rename of the list's
// "[X]-G05", is no user's item, though the number compares without case.
TEST_F(DeleteItem, AUserDeletesOnlyAStoredNumberWithThePrefixExactly) {
  addRow(db(), "FixedGauges", testdb::gauge("[x]-G05", 12));
  addRow(db(), "FixedGauges", testdb::gauge("[X]-G06", 12));
  EXPECT_EQ(deleteItem(db(), kGauges, "[X]-G05", 1, true), DeleteOutcome::NotUserItem);
  EXPECT_EQ(deleteItem(db(), kGauges, "[X]-G05", 0, true), DeleteOutcome::NotUserItem);
  EXPECT_EQ(count(db(), "FixedGauges"), 2);
  EXPECT_EQ(deleteItem(db(), kGauges, "[X]-G06", 2, true), DeleteOutcome::Deleted);
  EXPECT_EQ(deleteItem(db(), kGauges, "[X]-G05", 1, false), DeleteOutcome::Deleted);  // an Administrator
  EXPECT_EQ(count(db(), "FixedGauges"), 0);
}

// An item whose stored number has blanks or other spaces at its ends is
// deleted with the rows under that number as stored: the rows of the
// trimmed number, another gauge's, stay; and the padded gauge's rows go
// even while the gauge of the trimmed number is there.
TEST_F(DeleteItem, APaddedNumberDeletesItsOwnRowsAndNotThoseOfTheTrimmedNumber) {
  for (const QString& pad : {QStringLiteral(" "), QStringLiteral("\u00A0"), QStringLiteral("\u3000"),
                             QStringLiteral("\u2028")}) {
    SCOPED_TRACE(QString::number(pad.at(0).unicode(), 16).toStdString());
    for (const bool paddedFirst : {true, false}) {
      db().execute("DELETE FROM FixedGauges");
      db().execute("DELETE FROM GaugeSave");
      const QString padded = pad + "G01" + pad;
      for (const QString& number : paddedFirst ? QStringList{padded, "G01"} : QStringList{"G01", padded}) {
        addRow(db(), "FixedGauges", testdb::gauge(number, 12));
        addRow(db(), "GaugeSave", testdb::gaugeReading(number, number == "G01" ? 1 : 2));
      }
      const QString kept = testdb::tableBytes(db(), "GaugeSave", "FixedGaugeNum = 'G01' COLLATE BINARY");
      const qint64 paddedRow = paddedFirst ? 1 : 2;
      EXPECT_EQ(deleteItem(db(), kGauges, "G01", paddedRow), DeleteOutcome::Deleted);
      EXPECT_EQ(testdb::column(db(), "FixedGauges", "FixedGaugeNum"), QStringList{"G01"});
      EXPECT_EQ(testdb::tableBytes(db(), "GaugeSave"), kept);
    }
  }
}

// A number another program stored in the open file as no text (binary data
// spelling "G01", a zero byte before other bytes, Latin-1) is not deleted:
// the Delete says why, and neither it nor the gauge G01 loses a row.
TEST_F(DeleteItem, ANumberThatIsNoTextIsRefusedAndNothingGoes) {
  for (const testdb::NumberNoText& number : testdb::numbersNoText()) {
    SCOPED_TRACE(number.name);
    db().execute("DELETE FROM FixedGauges");
    db().execute("DELETE FROM GaugeSave");
    addRow(db(), "FixedGauges", testdb::gauge("G01", 12));
    addRow(db(), "GaugeSave", testdb::gaugeReading("G01", 1));
    testdb::addNumberNoText(db(), "FixedGauges", "FixedGaugeNum", number);
    testdb::addNumberNoText(db(), "GaugeSave", "FixedGaugeNum", number);
    const QString before = testdb::tableBytes(db(), "FixedGauges") + testdb::tableBytes(db(), "GaugeSave");
    const QString listed = db().scalar("SELECT FixedGaugeNum FROM FixedGauges WHERE rowid = 2").toString();
    try {
      deleteItem(db(), kGauges, listed, 2);
      ADD_FAILURE() << "deleted";
    } catch (const store::StoreError& e) {
      EXPECT_EQ(e.number(), store::errUnrecognizedFormat);
      EXPECT_TRUE(e.description().startsWith("The item cannot be deleted: the gauge number in row 2 of its table "
                                             "FixedGauges is stored as the bytes " + number.bytesHex))
          << e.description().toStdString();
    }
    EXPECT_EQ(testdb::tableBytes(db(), "FixedGauges") + testdb::tableBytes(db(), "GaugeSave"), before);
    EXPECT_FALSE(db().inTransaction());
  }
}

// Two gauges whose numbers differ only in letter case each keep their own
// reading rows: a Delete of either takes only the rows under its number
// exactly, and leaves the other's byte for byte.
TEST_F(DeleteItem, NumbersDifferingInLetterCaseEachKeepTheirRows) {
  for (const bool userLevel : {true, false}) {
    db().execute("DELETE FROM FixedGauges");
    db().execute("DELETE FROM GaugeSave");
    for (const char* number : {"[x]-G12", "[X]-G12"}) {
      addRow(db(), "FixedGauges", testdb::gauge(number, 12));
      for (int r = 1; r <= 9; r += 8) addRow(db(), "GaugeSave", testdb::gaugeReading(number, r));
    }
    const QString admins = testdb::tableBytes(db(), "GaugeSave", "FixedGaugeNum = '[x]-G12' COLLATE BINARY");
    EXPECT_EQ(deleteItem(db(), kGauges, "[X]-G12", 2, userLevel), DeleteOutcome::Deleted);
    EXPECT_EQ(testdb::column(db(), "FixedGauges", "FixedGaugeNum"), QStringList{"[x]-G12"});
    EXPECT_EQ(testdb::tableBytes(db(), "GaugeSave"), admins);
  }
}

TEST_F(DeleteItem, AFailedStepDeletesNothing) {
  addRow(db(), "Instruments", testdb::instrument("I-1", "12"));
  db().execute("DROP TABLE InstrumentSave");
  EXPECT_THROW(deleteItem(db(), kInstruments, "I-1"), store::StoreError);
  EXPECT_EQ(count(db(), "Instruments"), 1);
  EXPECT_FALSE(db().inTransaction());
}

}  // namespace
