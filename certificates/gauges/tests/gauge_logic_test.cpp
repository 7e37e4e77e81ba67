// The gauge window's rules without the window: reading pages, Save's
// checks and writes, the information sheet.
#include "certificates/gauges/gauge_pages.h"
#include "certificates/gauges/gauge_record.h"
#include "certificates/gauges/gauge_sheet.h"

#include "certificates/common/info_sheet.h"
#include "app/ui/printing/printing.h"
#include "tests/support/customer_db.h"
#include "tests/support/test_env.h"

#include <functional>

using namespace vel::gauges;

namespace {

// A cleared row with a date and a LeadGo reading. The default "1" is stored as "1.0000", which is
// why saved rows read back ending in ":1.0000".
GaugeRow dated(const QString& date, const QString& leadGo = "1") {
  GaugeRow r = GaugeRow::cleared();
  r.date = date;
  r.readings[LeadGo] = leadGo;
  return r;
}

// Fills every header field in GaugeHeader's order: number, department, user, item, procedure,
// standard, unit, frequency, nominal, GO max and min, NO GO max and min, status. checkGauge
// therefore passes until a case spoils one of them.
GaugeHeader fullHeader(const QString& number = "G1") {
  return {number, "Dep", "Usr", "Plug", "P1", "STD", "mm", "12", "10.000", "10.0100", "10.0000", "9.9900",
          "9.9800", "FIT FOR USE"};
}

// Each test gets an empty database file in its own scratch directory. The helpers read and write
// that file directly, beside the code under test.
class Customer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::scratch();
    db_ = testdb::createEmpty(dir_->filePath("Veltranor.mdb"));
  }
  // Positional insert: number, GridNum, date and LeadGo, then 2.0000 to 6.0000 for LeadNoGo,
  // CentreGo, CentreNoGo, TrailGo and TrailNoGo, in that column order.
  void addRow(const QString& number, int grid, const QString& date, const QString& leadGo = "1.0000") {
    db_->execute("INSERT INTO GaugeSave VALUES (?, ?, ?, ?, '2.0000', '3.0000', '4.0000', '5.0000', '6.0000')",
                 {number, grid, date, leadGo});
  }
  qint64 addGauge(const QString& number) {
    db_->execute("INSERT INTO FixedGauges (FixedGaugeNum, GaugeMemo, Status) VALUES (?, 'memo', 'FIT FOR USE')",
                 {number});
    // The rowid of the gauge just inserted serves as the record id that saves and reads name.
    return db_->scalar("SELECT last_insert_rowid()").toLongLong();
  }
  int count(const QString& sql, const store::Params& p = {}) { return db_->scalar(sql, p).toInt(); }
  // Rows of a gauge as "GridNum:Date:LeadGo", in GridNum order.
  QStringList rowsOf(const QString& number) {
    QStringList out;
    auto rs = db_->openQuery("SELECT GridNum, Date, LeadGo FROM GaugeSave WHERE FixedGaugeNum = ? ORDER BY GridNum",
                             {number});
    for (; !rs->eof(); rs->moveNext()) out << rs->text(0) + ":" + rs->text(1) + ":" + rs->text(2);
    return out;
  }
  // Held for the whole test so the database file stays in place.
  std::unique_ptr<QTemporaryDir> dir_;
  store::DatabasePtr db_;
};

}  // namespace

// ---------------------------------------------------------------- pages

TEST(GaugePagesGeometry, GridNumbersRunEightToAPage) {
  // The asserted values fit (page - 1) * 8 + n: page 3, row 1 gives 17. pageOffset(4) is the 24
  // rows that come before page 4.
  EXPECT_EQ(gridNum(1, 1), 1);
  EXPECT_EQ(gridNum(1, 8), 8);
  EXPECT_EQ(gridNum(2, 1), 9);
  EXPECT_EQ(gridNum(3, 1), 17);
  EXPECT_EQ(gridNum(4, 8), 32);
  EXPECT_EQ(pageOffset(4), 24);
}

TEST_F(Customer, APageShowsItsOwnRowsInPlace) {
  // Page 3 covers GridNum 17 to 24. Row 9 shows on page 2, and rows 0 and 33 show on neither page
  // 1 nor page 4.
  addRow("G1", 17, "1/2/2003", "7");
  addRow("G1", 24, " ");
  addRow("G1", 9, "05/05/2005");
  addRow("G1", 0, "01/01/2001");
  addRow("G1", 33, "01/01/2001");
  addRow("g1", 18, "02/02/2002");  // the same number in another case
  addRow("G1", 18, "03/03/2003");  // a second row 18: the later one shows
  addRow("G2", 19, "04/04/2004");
  // Its readings are left Null, so the row shows its date with the readings of a cleared row.
  db_->execute("INSERT INTO GaugeSave (FixedGaugeNum, GridNum, Date) VALUES ('G1', 20, '06/06/2006')");

  GaugeReadings readings = GaugeReadings::opened(*db_, "G1");
  const PageRows p3 = readings.loadPage(3);
  // A stored "1/2/2003" shows with a two-digit day and month, and a stored "7" shows in 0.0000
  // form.
  EXPECT_EQ(p3[0].date, "01/02/2003");
  EXPECT_EQ(p3[0].readings[LeadGo], "7.0000");
  EXPECT_EQ(p3[0].readings[TrailNoGo], "6.0000");
  EXPECT_EQ(p3[1].date, "03/03/2003");
  // Row 19 belongs to G2, so this slot stays cleared.
  EXPECT_EQ(p3[2], GaugeRow::cleared());  // G2's row
  EXPECT_EQ(p3[3].date, "06/06/2006");
  EXPECT_EQ(p3[3].readings[LeadGo], "0000.0000");  // Null stays cleared
  EXPECT_EQ(p3[7].date, " ");                      // stored blank shows as blank
  EXPECT_EQ(readings.loadPage(2)[0].date, "05/05/2005");
  EXPECT_EQ(readings.loadPage(1), clearedPage());
  EXPECT_EQ(readings.loadPage(4), clearedPage());
}

TEST_F(Customer, APageChangeStoresDatedRowsInPlaceOfTheStoredOnes) {
  addRow("G1", 10, "10/10/2010", "9.0000");
  addRow("G1", 11, "11/11/2011", "9.0000");
  GaugeReadings readings = GaugeReadings::opened(*db_, "G1");
  // Slot 1 (row 10) stays cleared on screen and leaves stored row 10 alone. Slot 2 (row 11)
  // carries the delete mark "0" and replaces stored row 11.
  PageRows page = clearedPage();
  page[0] = dated("1/2/2003", "7");
  page[0].readings[CentreGo] = "";
  page[2] = dated("0", "-.25");
  // Saving the same page twice still leaves one row per GridNum. The third argument is the number
  // used when adding, so here it has no effect.
  readings.savePage(2, page, "ignored when editing");
  readings.savePage(2, page, "ignored when editing");

  EXPECT_EQ(rowsOf("G1"), QStringList({"9:01/02/2003:7.0000", "10:10/10/2010:9.0000", "11:0:-0.2500"}));
  // A reading emptied on screen is stored as a single blank. A cleared reading in a dated row is
  // stored as 0.0000.
  EXPECT_EQ(count("SELECT COUNT(*) FROM GaugeSave WHERE GridNum = 9 AND CentreGo = ' ' AND LeadNoGo = '0.0000'"), 1);
  const PageRows back = readings.loadPage(2);
  EXPECT_EQ(back[0].readings[CentreGo], " ");
  EXPECT_EQ(back[2].date, "0");  // the delete mark comes back as itself
}

// Readings at the ends of the range show with their sign, a number beyond
// the largest double as stored (never "inf"), and a page saved untouched
// keeps every stored value.
TEST_F(Customer, ReadingsAtTheEndsOfTheRangeShowAsTheyAreAndAnUntouchedSaveKeepsThem) {
  // -1e308 and the largest double are finite, while 1e999 and -1e999 overflow a double.
  db_->execute("INSERT INTO GaugeSave (FixedGaugeNum, GridNum, Date, LeadGo, LeadNoGo, CentreGo, CentreNoGo, TrailGo, "
               "TrailNoGo) VALUES ('G1', 1, '01/01/2020', '-1e308', '1e999', '-1e999', '1.7976931348623157e308', "
               "'-1.7976931348623157e308', '2.5')");
  const QStringList stored = {"-1e308", "1e999", "-1e999", "1.7976931348623157e308", "-1.7976931348623157e308", "2.5"};
  GaugeReadings readings = GaugeReadings::opened(*db_, "G1");
  const PageRows page = readings.loadPage(1);
  // A finite extreme shows as full fixed-point digits rather than an exponent; only the leading
  // digits are checked.
  EXPECT_TRUE(page[0].readings[LeadGo].startsWith("-10000000000000000109790636"));
  // An overflowing value has no finite number to format, so the stored text shows as it is.
  EXPECT_EQ(page[0].readings[LeadNoGo], "1e999");
  EXPECT_EQ(page[0].readings[CentreGo], "-1e999");
  EXPECT_TRUE(page[0].readings[TrailGo].startsWith("-1797693134862315708145274"));
  EXPECT_EQ(page[0].readings[TrailNoGo], "2.5000");
  for (const QString& cell : page[0].readings) EXPECT_FALSE(cell.contains("inf")) << cell.toStdString();

  // Saving the untouched page must write back values that compare equal as doubles, and never
  // "inf".
  readings.savePage(1, page, "ignored when editing");
  auto rs = db_->openQuery("SELECT LeadGo, LeadNoGo, CentreGo, CentreNoGo, TrailGo, TrailNoGo FROM GaugeSave");
  ASSERT_FALSE(rs->eof());
  for (int i = 0; i < kReadings; ++i) {
    EXPECT_EQ(rs->text(i).toDouble(), stored[i].toDouble()) << rs->text(i).left(40).toStdString();
    EXPECT_FALSE(rs->text(i).contains("inf")) << i;
  }
  EXPECT_EQ(rs->text(1), "1e999");  // no finite value to write: kept as stored
}

TEST_F(Customer, AGaugeBeingAddedShowsOnlyTheRowsItStored) {
  // Gauge 12 already exists with rows 1 and 9, yet a window adding a new gauge starts from an
  // empty page.
  addGauge("12");
  addRow("12", 1, "01/01/2001", "8.0000");
  addRow("12", 9, "01/01/2001", "8.0000");
  GaugeReadings readings = GaugeReadings::adding(*db_);
  EXPECT_EQ(readings.loadPage(1), clearedPage());

  PageRows page = clearedPage();
  page[1] = dated("02/02/2002", "5");
  // Once the adding window has stored page 1 under "12", it shows only its own row 2 and not the
  // existing gauge's row 1.
  readings.savePage(1, page, "12");
  PageRows shown = readings.loadPage(1);
  EXPECT_EQ(shown[0], GaugeRow::cleared());  // the other gauge's row 1
  EXPECT_EQ(shown[1].readings[LeadGo], "5.0000");
  EXPECT_EQ(readings.loadPage(2), clearedPage());

  // Stored again under a number typed since: the rows follow the number.
  page[1] = dated("03/03/2003", "6");
  // Row 2 moves from "12" to "[X]-13", while the existing gauge's own rows under "12" stay where
  // they are.
  readings.savePage(1, page, "[X]-13");
  EXPECT_EQ(rowsOf("12"), QStringList({"1:01/01/2001:8.0000", "9:01/01/2001:8.0000"}));
  EXPECT_EQ(rowsOf("[X]-13"), QStringList({"2:03/03/2003:6.0000"}));
}

// ---------------------------------------------------------------- Save

TEST(GaugeSaveChecks, RefuseTheFirstMissingFieldInOrder) {
  // Most cases spoil one field together with a later one. This shows that only the first missing
  // field, in check order, is reported.
  struct Case {
    std::function<void(GaugeHeader&, QString&)> spoil;
    GaugeField field;
    const char* message;
    const char* title;
  };
  // The check order is number, reference standard, unit, frequency, nominal, the four limits, then
  // the first date. A blank frequency or " 0 " counts as missing. Text, a negative or a fraction
  // gets the whole-number message, quoting the trimmed entry. A limit of zero or below counts as
  // not entered, however it is written.
  const Case cases[] = {
      {[](GaugeHeader& h, QString&) { h.number = "  "; h.refStd = ""; }, GaugeField::Number,
       "Please Enter a Fixed Gauge Number", "No Number"},
      {[](GaugeHeader& h, QString&) { h.refStd = " "; h.unit = ""; }, GaugeField::RefStd,
       "Please select a Reference Standard", "No Standard"},
      {[](GaugeHeader& h, QString&) { h.unit = ""; h.frequency = ""; }, GaugeField::Unit,
       "Please select a Measurement Unit", "No Measurement Unit"},
      {[](GaugeHeader& h, QString&) { h.frequency = ""; }, GaugeField::Frequency,
       "Please Enter a Calibration Frequency", "No Calibration Frequency"},
      {[](GaugeHeader& h, QString&) { h.frequency = " 0 "; }, GaugeField::Frequency,
       "Please Enter a Calibration Frequency", "No Calibration Frequency"},
      {[](GaugeHeader& h, QString&) { h.frequency = "six"; }, GaugeField::Frequency,
       "A Calibration Frequency of \"six\" is not a whole number of months above 0.\n"
       "Please enter the number of months between calibrations.",
       "Calibration Frequency"},
      {[](GaugeHeader& h, QString&) { h.frequency = " -3 "; }, GaugeField::Frequency,
       "A Calibration Frequency of \"-3\" is not a whole number of months above 0.\n"
       "Please enter the number of months between calibrations.",
       "Calibration Frequency"},
      {[](GaugeHeader& h, QString&) { h.frequency = "1.5"; }, GaugeField::Frequency,
       "A Calibration Frequency of \"1.5\" is not a whole number of months above 0.\n"
       "Please enter the number of months between calibrations.",
       "Calibration Frequency"},
      {[](GaugeHeader& h, QString&) { h.nominal = ""; h.goMax = "0"; }, GaugeField::Nominal,
       "Please Enter a Nominal Measurement", "No Measurement"},
      {[](GaugeHeader& h, QString&) { h.goMax = "0000.0000"; }, GaugeField::GoMax,
       "Please Enter a Maximum GO Dimension", "No Dimension"},
      {[](GaugeHeader& h, QString&) { h.goMin = "0"; }, GaugeField::GoMin, "Please Enter a Minimum GO Dimension",
       "No Dimension"},
      {[](GaugeHeader& h, QString&) { h.noGoMax = "-0.00001"; }, GaugeField::NoGoMax,
       "Please Enter a Maximum NO GO Dimension", "No Dimension"},
      {[](GaugeHeader& h, QString&) { h.noGoMin = "0.0000"; }, GaugeField::NoGoMin,
       "Please Enter a Minimum NO GO Dimension", "No Dimension"},
      {[](GaugeHeader&, QString& d) { d = "00/00/0000"; }, GaugeField::FirstDate,
       "Please add at least one entry if you are on page one, otherwise you may click on the cancel button to exit "
       "because the data has already been saved.",
       "No Data"},
  };
  for (const Case& c : cases) {
    GaugeHeader h = fullHeader();
    QString first = "01/01/2020";
    c.spoil(h, first);
    const auto refusal = checkGauge(h, first, true);
    ASSERT_TRUE(refusal) << c.message;
    EXPECT_EQ(refusal->field, int(c.field));
    EXPECT_EQ(refusal->message, c.message);
    EXPECT_EQ(refusal->title, c.title);
  }
  GaugeHeader h = fullHeader();
  h.goMax = "";  // an emptied limit passes
  h.goMin = "0.0001";
  // With the third argument true, a first date of "0" passes, while "00/00/0000" in the cases
  // above is refused. With it false, the same call gives No Data.
  EXPECT_FALSE(checkGauge(h, "0", true));
  // No row holds a date (the rows on screen dated "0", none stored): nothing
  // to save.
  const auto noData = checkGauge(h, "0", false);
  ASSERT_TRUE(noData);
  EXPECT_EQ(noData->field, int(GaugeField::FirstDate));
  EXPECT_EQ(noData->title, "No Data");
}

TEST(GaugeSaveChecks, GaugeDateIsTheLastRowThatHoldsADateOnScreenOrStored) {
  PageRows p2 = clearedPage();  // page 2: GridNum 9 to 16
  p2[0].date = "01/01/2020";
  p2[1].date = "2/1/2020";
  p2[2].date = "03/01/2020";
  p2[4].date = "05/01/2020";  // GridNum 13: after a placeholder, stored all the same
  PageRows p1 = clearedPage();
  p1[0].date = "01/01/2020";
  // A two-digit year is read as 20xx: "2/1/20" comes back as "02/01/2020".
  p1[1].date = "2/1/20";
  p1[2].date = "0";  // the way out of an emptied date cell
  PageRows marked = clearedPage();
  marked[0].date = "0";
  // stored maps GridNum to stored date. The result is the date of the highest-numbered row that
  // holds a date, whether on screen or stored.
  const struct {
    const char* name;
    const PageRows& rows;
    int page;
    std::map<int, QString> stored;
    const char* expected;  // "" for no date
  } cases[] = {
      {"page only", p2, 2, {}, "05/01/2020"},
      {"stored before", p2, 2, {{11, "09/09/2009"}, {1, "08/08/2008"}}, "05/01/2020"},
      {"stored after", p2, 2, {{20, "09/09/2009"}}, "09/09/2009"},
      {"stored after, no date", p2, 2, {{20, " "}, {21, "0"}}, "05/01/2020"},
      {"a row marked 0 is never the last", p1, 1, {}, "02/01/2020"},
      {"a row marked 0 deletes its stored row", p1, 1, {{3, "04/04/2004"}}, "02/01/2020"},
      {"a row not in use keeps its stored row", clearedPage(), 1, {{4, "1/2/03"}}, "01/02/2003"},
      {"only rows marked 0", marked, 1, {{1, "01/01/2020"}}, ""},
      {"nothing dated", clearedPage(), 3, {{2, "00/00/0000"}, {3, " "}}, ""},
  };
  // "stored after" wins because row 20 lies past page 2's rows 9 to 16. Blanks, "0" and
  // "00/00/0000" never count as dates, and a "0" on screen also hides the stored row of the same
  // number.
  for (const auto& c : cases)
    EXPECT_EQ(gaugeDate(c.rows, c.page, c.stored).value_or(QString()), QString::fromLatin1(c.expected)) << c.name;
}

TEST_F(Customer, AGaugeWhoseLastRowIsMarkedZeroKeepsItsLastRealDate) {
  const qint64 id = addGauge("G1");
  addRow("G1", 1, "01/01/2020");
  addRow("G1", 9, "0");  // a page change stored the mark
  GaugeReadings readings = GaugeReadings::opened(*db_, "G1");
  // The stored mark is reported like any date, yet it is never taken as the gauge's date.
  EXPECT_EQ(readings.storedDates(), (std::map<int, QString>{{1, "01/01/2020"}, {9, "0"}}));
  GaugeSaveRequest q{true, id, "G1", fullHeader("G1"), "", 1, readings.loadPage(1), {}};
  // Row 2 has no stored entry, so marking it leaves row 1's date as the last real one.
  q.rows[1] = dated("0");
  EXPECT_EQ(saveGauge(*db_, readings, q), "01/01/2020");
  EXPECT_EQ(count("SELECT COUNT(*) FROM FixedGauges WHERE GaugeDate = '01/01/2020'"), 1);

  // With no dated row left Save writes nothing.
  q.rows[0] = dated("0");
  // The refused save leaves every stored row in place, the stored mark included.
  EXPECT_THROW(saveGauge(*db_, readings, q), store::StoreError);
  EXPECT_EQ(rowsOf("G1"), QStringList({"1:01/01/2020:1.0000", "9:0:1.0000"}));
}

TEST_F(Customer, SavingAnEditedGaugeWritesTheRowOpenedAndKeepsAllItsRowsUnderANewNumber) {
  const qint64 other = addGauge("G2");
  const qint64 id = addGauge("G1");
  for (int g : {1, 2, 9, 17, 32}) addRow("G1", g, "01/01/2001");
  addRow("G2", 1, "02/02/2002");
  GaugeReadings readings = GaugeReadings::opened(*db_, "G1");

  GaugeSaveRequest q;
  q.editing = true;
  q.recordId = id;
  q.number = "g2";  // renumbered to another gauge's number: refused, nothing written
  q.header = fullHeader("g2");
  q.page = 1;
  q.rows = clearedPage();
  q.rows[0] = dated("3/3/2003", "4");
  // "g2" clashes with gauge G2 although the letter case differs. No date comes back, and the key,
  // the rows and the record stay as they were.
  EXPECT_EQ(saveGauge(*db_, readings, q), std::nullopt);
  EXPECT_EQ(readings.key(), "G1");
  EXPECT_EQ(rowsOf("G1").size(), 5);
  EXPECT_EQ(readGauge(*db_, id)->header.number, "G1");

  // Under a free number every stored row of G1 follows. Row 1 takes the screen row, and row 2,
  // marked "0", is deleted.
  q.number = "G3";
  q.header = fullHeader("G3");
  q.header.department = " DEP ";
  q.header.goMax = " 10.01";
  q.memo = " note ";
  q.page = 1;
  q.rows = clearedPage();
  q.rows[0] = dated("3/3/2003", "4");
  q.rows[1] = dated("0");
  EXPECT_EQ(saveGauge(*db_, readings, q), "01/01/2001");  // row 32 stored is the last

  EXPECT_EQ(rowsOf("G1"), QStringList());
  EXPECT_EQ(rowsOf("G2"), QStringList({"1:02/02/2002:1.0000"}));
  EXPECT_EQ(rowsOf("G3"), QStringList({"1:03/03/2003:4.0000", "9:01/01/2001:1.0000", "17:01/01/2001:1.0000",
                                       "32:01/01/2001:1.0000"}));
  auto rec = readGauge(*db_, id);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->header.number, "G3");
  // Header values are trimmed before storing, and a limit is stored in 0.0000 form.
  EXPECT_EQ(rec->header.goMax, "10.0100");
  EXPECT_EQ(rec->memo, "note");
  EXPECT_EQ(readGauge(*db_, other)->memo, "memo");
  EXPECT_EQ(count("SELECT COUNT(*) FROM FixedGauges"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM FixedGauges WHERE rowid = ? AND GaugeDate = '01/01/2001' AND "
                  "CalibrationFrequency = 12 AND Department = 'DEP'",
                  {id}),
            1);
}

TEST_F(Customer, ARenumberedGaugeLeavesTheRowsOfAnotherGaugeWithItsOldNumber) {
  addGauge("G1");
  // Two gauges share the number G1, and the second one is renumbered.
  const qint64 id = addGauge("G1");
  addRow("G1", 3, "01/01/2001");
  GaugeReadings readings = GaugeReadings::opened(*db_, "G1");
  GaugeSaveRequest q{true, id, "G5", fullHeader("G5"), "", 1, clearedPage(), {}};
  q.rows[0] = dated("02/02/2002");
  saveGauge(*db_, readings, q);
  // Another gauge still has the number G1, so its row 3 stays there. G5 gets the same row 3
  // alongside its new row 1.
  EXPECT_EQ(rowsOf("G1"), QStringList({"3:01/01/2001:1.0000"}));
  EXPECT_EQ(rowsOf("G5"), QStringList({"1:02/02/2002:1.0000", "3:01/01/2001:1.0000"}));
}

// A gauge renumbered beside its twin in other letter case (G1 beside g1, or
// g1 beside G1) takes its rows along: they are its own, not the twin's. Rows
// left under the old number would become the twin's once no gauge of that
// exact number is left (the twin then owns its number's rows in any case).
TEST_F(Customer, ARenumberedGaugeTakesItsRowsAlongFromBesideItsLetterCaseTwin) {
  for (const auto& [number, twin] : {std::pair<QString, QString>{"G1", "g1"}, {"g1", "G1"}}) {
    SCOPED_TRACE(number.toStdString());
    db_->execute("DELETE FROM FixedGauges");
    db_->execute("DELETE FROM GaugeSave");
    const qint64 id = addGauge(number);
    addGauge(twin);
    // Each gauge has its own row 3, with readings 7 and 8 to tell them apart.
    addRow(number, 3, "01/01/2001", "7.0000");
    addRow(twin, 3, "05/05/2005", "8.0000");
    GaugeReadings readings = GaugeReadings::opened(*db_, number);
    GaugeSaveRequest q{true, id, "G9", fullHeader("G9"), "", 1, clearedPage(), {}};
    q.rows[0] = dated("02/02/2002");
    ASSERT_TRUE(saveGauge(*db_, readings, q));
    EXPECT_EQ(rowsOf("G9"), QStringList({"1:02/02/2002:1.0000", "3:01/01/2001:7.0000"}));
    // COLLATE BINARY makes the count tell G1 from g1. This proves the exact old number has no rows
    // left while the twin kept its one row.
    const QString exact = "SELECT COUNT(*) FROM GaugeSave WHERE FixedGaugeNum = ? COLLATE BINARY";
    EXPECT_EQ(count(exact, {number}), 0);
    EXPECT_EQ(count(exact, {twin}), 1);
  }
}

TEST_F(Customer, AddModeSaveAfterAPageChangeKeepsOneRowPerNumber) {
  addGauge("7");
  addRow("7", 1, "01/01/2001", "8.0000");
  // Gauge 7 exists with its own row 1. The adding window stores its page changes under the number
  // Save will use.
  GaugeReadings readings = GaugeReadings::adding(*db_);
  PageRows p1 = clearedPage();
  p1[0] = dated("02/02/2002", "1");
  p1[1] = dated("03/03/2003", "2");
  readings.savePage(1, p1, "[X]-7");  // stored under the number as Save will store it
  PageRows p2 = clearedPage();
  p2[0] = dated("04/04/2004", "3");
  readings.savePage(2, p2, "[X]-7");

  // Back on page 1: the first row edited, the second marked for deletion.
  p1 = readings.loadPage(1);
  p1[0].readings[LeadGo] = "9";
  p1[1].date = "0";
  // Add mode (editing false, record id 0), saved as "[X]-8": the page-change rows move to the new
  // number, row 1 takes the edit and row 2 is deleted. Row 9's date therefore comes back as the
  // latest.
  GaugeSaveRequest q{false, 0, "[X]-8", fullHeader("8"), "", 1, p1, {}};
  EXPECT_EQ(saveGauge(*db_, readings, q), "04/04/2004");
  EXPECT_EQ(rowsOf("[X]-7"), QStringList());
  EXPECT_EQ(rowsOf("[X]-8"), QStringList({"1:02/02/2002:9.0000", "9:04/04/2004:3.0000"}));
  EXPECT_EQ(rowsOf("7"), QStringList({"1:01/01/2001:8.0000"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM FixedGauges WHERE FixedGaugeNum = '[X]-8'"), 1);
}

// Of a row number stored twice the window shows the later entry: a page
// change's store writes into it, and a row marked "0" deletes it, keeping
// the earlier one, which then counts for the gauge's date.
TEST_F(Customer, StoresWriteAndDeleteOnlyTheEntryShown) {
  const qint64 id = addGauge("HG3");
  addRow("HG3", 1, "01/01/2018");
  // Row 2 is stored twice; the later insert is the one the window shows.
  addRow("HG3", 2, "01/02/1999");
  addRow("HG3", 2, "01/01/2019");
  GaugeReadings readings = GaugeReadings::opened(*db_, "HG3");
  PageRows page = readings.loadPage(1);
  EXPECT_EQ(page[1].date, "01/01/2019");
  page[1].readings[LeadGo] = "5";
  readings.savePage(1, page, "HG3");
  EXPECT_EQ(rowsOf("HG3"), QStringList({"1:01/01/2018:1.0000", "2:01/02/1999:1.0000", "2:01/01/2019:5.0000"}));
  page = readings.loadPage(1);
  page[1].date = "0";
  GaugeSaveRequest q{true, id, "HG3", fullHeader("HG3"), "", 1, page, {}};
  // The shown row 2 is deleted and the earlier row 2 remains. As the highest row with a date, it
  // gives 01/02/1999 rather than row 1's 2018.
  EXPECT_EQ(saveGauge(*db_, readings, q), "01/02/1999");
  EXPECT_EQ(rowsOf("HG3"), QStringList({"1:01/01/2018:1.0000", "2:01/02/1999:1.0000"}));
}

// Two stations fill the same empty row: the second, by a page change or by
// Save, is refused rather than storing a second row under the row number.
TEST_F(Customer, ARowNumberFilledByAnotherStationSinceItWasShownEmptyIsRefused) {
  for (const bool bySave : {false, true}) {
    SCOPED_TRACE(bySave ? "Save" : "page change");
    db_->execute("DELETE FROM FixedGauges");
    db_->execute("DELETE FROM GaugeSave");
    const qint64 id = addGauge("G01");
    addRow("G01", 1, "01/01/2020");
    GaugeReadings readings = GaugeReadings::opened(*db_, "G01");
    // Page 2 is shown while row 9 is still empty.
    PageRows page = readings.loadPage(2);
    ASSERT_EQ(page[0], GaugeRow::cleared());
    // The other station stores row 9 meanwhile.
    store::Database::open(db_->path())
        ->execute("INSERT INTO GaugeSave VALUES ('G01', 9, '02/02/2020', '8.0000', '2.0000', '3.0000', '4.0000', "
                  "'5.0000', '6.0000')");
    // This station still believes row 9 is empty when it writes. Both ways of storing must throw
    // errChangedElsewhere and leave the other station's row as written.
    page[0] = dated("03/03/2020", "7");
    try {
      if (bySave) {
        GaugeSaveRequest q{true, id, "G01", fullHeader("G01"), "", 2, page, {}};
        saveGauge(*db_, readings, q);
      } else {
        readings.savePage(2, page, "G01");
      }
      ADD_FAILURE() << "a second row 9 stored";
    } catch (const store::StoreError& e) {
      EXPECT_EQ(e.number(), store::errChangedElsewhere);
    }
    EXPECT_EQ(rowsOf("G01"), QStringList({"1:01/01/2020:1.0000", "9:02/02/2020:8.0000"}));
    // Shown again, the row is the other station's, and this station's change goes into it.
    page = readings.loadPage(2);
    EXPECT_EQ(page[0].date, "02/02/2020");
    page[0] = dated("03/03/2020", "7");
    readings.savePage(2, page, "G01");
    EXPECT_EQ(rowsOf("G01"), QStringList({"1:01/01/2020:1.0000", "9:03/03/2020:7.0000"}));
  }
}

TEST_F(Customer, AFailedSaveWritesNothing) {
  const qint64 id = addGauge("G1");
  addRow("G1", 1, "01/01/2001");
  // The trigger aborts every update of GaugeSave, so the save fails when it comes to rewrite a
  // stored row.
  testdb::addOwnTrigger(*db_,
                        "CREATE TRIGGER full BEFORE UPDATE ON GaugeSave BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  GaugeReadings readings = GaugeReadings::opened(*db_, "G1");
  GaugeSaveRequest q{true, id, "G9", fullHeader("G9"), "changed", 1, clearedPage(), {}};
  q.rows[0] = dated("05/05/2005");
  // The failure leaves the readings keyed to G1, the stored row unchanged and the record still
  // numbered G1.
  EXPECT_THROW(saveGauge(*db_, readings, q), store::StoreError);
  EXPECT_EQ(readings.key(), "G1");
  EXPECT_EQ(rowsOf("G1"), QStringList({"1:01/01/2001:1.0000"}));
  EXPECT_EQ(readGauge(*db_, id)->header.number, "G1");

  // A record gone since it was opened is not replaced by another.
  db_->execute("DELETE FROM FixedGauges");
  db_->execute("DROP TRIGGER full");
  EXPECT_THROW(saveGauge(*db_, readings, q), store::StoreError);
  EXPECT_EQ(count("SELECT COUNT(*) FROM FixedGauges"), 0);
}

TEST_F(Customer, CancelAndThePickListButtonsWriteOnlyTheGaugeOpened) {
  const qint64 a = addGauge("A");
  const qint64 b = addGauge("B");
  // A blank memo leaves the stored one in place, and " new " is stored trimmed.
  writeGaugeMemo(*db_, a, "A", "   ");
  writeGaugeField(*db_, a, "A", "User", "Joe");
  writeGaugeMemo(*db_, b, "B", " new ");
  EXPECT_EQ(readGauge(*db_, a)->memo, "memo");
  EXPECT_EQ(readGauge(*db_, a)->header.user, "Joe");
  EXPECT_EQ(readGauge(*db_, b)->memo, "new");
  EXPECT_EQ(readGauge(*db_, b)->header.user, "");
  // Writing Status through writeGaugeField is refused with StoreError.
  EXPECT_THROW(writeGaugeField(*db_, a, "A", "Status", "x"), store::StoreError);
  // The row id of A now holds another gauge (A deleted, its id reused): neither write goes into it.
  for (const auto& write : {std::function<void()>([&] { writeGaugeMemo(*db_, a, "A", "lost"); }),
                            std::function<void()>([&] { writeGaugeField(*db_, a, "A", "User", "lost"); })}) {
    // Each pass renames record a to C first. The number given no longer matches, so the write is
    // refused as changed elsewhere.
    db_->execute("UPDATE FixedGauges SET FixedGaugeNum = 'C' WHERE rowid = ?", {a});
    try {
      write();
      ADD_FAILURE() << "written into another gauge";
    } catch (const store::StoreError& e) {
      EXPECT_EQ(e.number(), store::errChangedElsewhere);
    }
  }
  // Neither refused write reached the record.
  EXPECT_EQ(readGauge(*db_, a)->memo, "memo");
  EXPECT_EQ(readGauge(*db_, a)->header.user, "Joe");
}

// The gauge's frequency and its date (the last dated row) must give a due
// date the lists can show.
TEST(GaugeChecks, AFrequencyOrDateThatGiveNoDueDateAreRefused) {
  // A frequency or date that gives no due date is refused on the field that caused it; an empty
  // date passes.
  const struct {
    const char* frequency;
    const char* date;
    std::optional<GaugeField> field;
  } cases[] = {{"12", "31/12/2025", std::nullopt},
               {"999999999", "31/12/2025", GaugeField::Frequency},
               {"12", "31/12/9999", GaugeField::FirstDate},
               {"12", "01/01/0030", GaugeField::FirstDate},
               {"12", "", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frequency + std::string(" ") + c.date);
    GaugeHeader h = fullHeader();
    h.frequency = c.frequency;
    // The fourth argument is the gauge's date, while the first date shown is kept valid.
    const auto refusal = checkGauge(h, "01/01/2020", true, c.date);
    ASSERT_EQ(refusal.has_value(), c.field.has_value());
    if (!refusal) continue;
    EXPECT_EQ(refusal->field, int(*c.field));
    EXPECT_EQ(refusal->title, "No Due Date");
  }
}

// ---------------------------------------------------------------- sheets

TEST(InformationSheets, GaugeLinesAndReadingRows) {
  // The number is padded with blanks to show that the sheet trims it.
  GaugeHeader h = fullHeader(" G1 ");
  h.goMax = "0.1234";
  h.goMin = "0.1200";
  PageRows rows = clearedPage();
  rows[0].date = "01/02/2003";
  // The readings are in column order LeadGo, LeadNoGo, CentreGo, CentreNoGo, TrailGo, TrailNoGo:
  // two numbers, a negative, an empty cell, text and a whole number.
  rows[0].readings = {"0.5", "12.25", "-1.25", "", "abc", "7"};
  const QStringList lines = gaugeSheetLines(h, 3, rows, "14/12/2026");
  // 18 lines before the rows, plus three lines for each of the eight rows.
  ASSERT_EQ(lines.size(), 42);
  EXPECT_EQ(lines[1], "Gauge Information (Printed: 14/12/2026)");
  EXPECT_EQ(lines[3], "Gauge Number        :      G1");
  EXPECT_EQ(lines[12], "GO Dimensions       :      0.1234 (MAX)   0.1200 (MIN)");
  EXPECT_EQ(lines[13], "NO GO Dimensions    :      9.9900 (MAX)   9.9800 (MIN)");
  EXPECT_EQ(lines[15], "");
  EXPECT_EQ(lines[16], "   Date                 LEAD        CENTER      TRAIL    ");
  // Page 3 starts at row 17. The GO line takes LeadGo, CentreGo and TrailGo: 0.5, -1.25 and abc.
  EXPECT_EQ(lines[18], "17 01/02/2003   GO      0000.5000   -0001.2500   abc");
  // The empty CentreNoGo leaves two gaps side by side, six blanks in all.
  EXPECT_EQ(lines[19], "                NO GO   0012.2500      0007.0000");
  EXPECT_EQ(lines[20], vel::certs::sheet::rule());
  // A cleared row prints its placeholders: 24 columns before the readings, plus three readings of
  // 9 and two gaps of 3, makes 57 characters, the same width as its NO GO line.
  EXPECT_EQ(lines[21], "18 00/00/0000   GO      0000.0000   0000.0000   0000.0000");
  EXPECT_EQ(lines[21].size(), 57);
  EXPECT_EQ(lines[22].size(), 57);
  // Row 24, the last of page 3, sits at index 18 + 7 * 3 = 39.
  EXPECT_TRUE(lines[39].startsWith("24 "));
  // A one-digit row number is padded to three columns.
  EXPECT_TRUE(gaugeSheetLines(h, 1, rows, "")[18].startsWith("1  01/02/2003"));
}
