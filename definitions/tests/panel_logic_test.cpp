// The record panels' rules without the window: number texts, required fields,
// the values written, the grid order, and the duplicate tests of Save on the
// real tables.
#include "definitions/panel_logic.h"

#include "app/core/datafiles.h"
#include "app/core/password_hash.h"
#include "app/core/settings.h"
#include "app/core/program_state.h"
#include "app/store/database.h"
#include "tests/support/shared_folder.h"
#include "tests/support/test_env.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace vel::defs;

namespace {

TEST(NumberTexts, NumbersTakeTheFieldsPatternOtherTextStaysAsTyped) {
  struct Case {
    const char* typed;
    const char* pattern;
    const char* written;
  };
  const Case cases[] = {
      {"1.5", "0.00000", "1.50000"},  {"2", "0.000", "2.000"},         {"abc", "0.00000", "abc"},
      {"abc", "0.000", "abc"},        {".5", "0.00000", "0.50000"},    {"-1.25", "0.000", "-1.250"},
      {"1.234567", "0.00000", "1.23457"}, {"1e2", "0.000", "100.000"}, {"12 mm", "0.000", "12 mm"},
      {"1.2.3", "0.000", "1.2.3"},    {"", "0.000", ""},               {"0000.000", "0.000", "0.000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatIfNumber(QString::fromLatin1(c.typed), QString::fromLatin1(c.pattern)),
              QString::fromLatin1(c.written))
        << c.typed << " with " << c.pattern;
}

TEST(NumberTexts, TrimRemovesSpacesOnly) {
  EXPECT_EQ(trimSpaces(QStringLiteral("  mm  ")), QStringLiteral("mm"));
  EXPECT_EQ(trimSpaces(QStringLiteral("\tmm ")), QStringLiteral("\tmm"));
  EXPECT_EQ(trimSpaces(QStringLiteral("   ")), QString());
}

TEST(GridPanels, ValuesWrittenAreTrimmedAndFormattedByField) {
  const QStringList typed = {QStringLiteral("  Vernier "), QStringLiteral(" 7"), QStringLiteral(" mm "),
                             QString(), QStringLiteral("2"), QStringLiteral("1.5"), QStringLiteral("abc"),
                             QStringLiteral("   "), QString(), QStringLiteral("10.0006")};
  const FieldValues v = valuesToWrite(typesPanel(), typed);
  ASSERT_EQ(v.size(), 10u);
  const QStringList columns = {"InstrumentName", "Dimensions", "UnitType", "MeasurementWidthMin",
                               "MeasurementWidthMax", "1stNomSTD", "2ndNomSTD", "3rdNomSTD", "4thNomSTD",
                               "5thNomSTD"};
  const QStringList written = {"Vernier", "7", "mm", "", "2.000", "1.500", "abc", "", "", "10.001"};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(v[size_t(i)].first, columns[i]);
    EXPECT_EQ(v[size_t(i)].second.toString(), written[i]) << columns[i].toStdString();
  }
  const FieldValues f = valuesToWrite(formatsPanel(), {QStringLiteral(" 1.5 "), QStringLiteral("1.5"),
                                                       QStringLiteral("0.02"), QStringLiteral("x")});
  EXPECT_EQ(f[0].second.toString(), QStringLiteral("1.5"));  // the key is never formatted
  EXPECT_EQ(f[1].second.toString(), QStringLiteral("1.50000"));
  EXPECT_EQ(f[2].second.toString(), QStringLiteral("0.02000"));
  EXPECT_EQ(f[3].second.toString(), QStringLiteral("x"));
}

TEST(GridPanels, RequiredFieldsInTheirOrderOptionalOnesMayStayEmpty) {
  // Instrument types: name, dimension, unit and the first nominal standard only.
  QStringList all = {"T", "1", "mm", "", "", "1", "", "", "", ""};
  EXPECT_EQ(firstEmptyRequired(typesPanel(), all), -1);
  QStringList t = all;
  t[5] = QStringLiteral("  ");
  EXPECT_EQ(firstEmptyRequired(typesPanel(), t), 5);
  t[2] = QString();
  EXPECT_EQ(firstEmptyRequired(typesPanel(), t), 2);
  t[0] = QStringLiteral(" ");
  EXPECT_EQ(firstEmptyRequired(typesPanel(), t), 0);
  EXPECT_EQ(firstEmptyRequired(formatsPanel(), {"F", "1", "", ""}), 2);
  EXPECT_EQ(firstEmptyRequired(formatsPanel(), {"F", "1", "1", "1"}), -1);
}

TEST(GridPanels, RowsSortByFirstColumnThenSecondIgnoringCase) {
  std::vector<QStringList> rows = {{"beta", "1"}, {"Alpha", "2"}, {"gamma", "0"}, {"alpha", "1"}};
  sortRows(rows);
  EXPECT_EQ(rows[0], (QStringList{"alpha", "1"}));
  EXPECT_EQ(rows[1], (QStringList{"Alpha", "2"}));
  EXPECT_EQ(rows[2][0], QStringLiteral("beta"));
  EXPECT_EQ(rows[3][0], QStringLiteral("gamma"));
}

// Rows in random orders (fixed seeds), with case variants and ties, sort as
// a stable sort of them does, whether stored in order or not; a stop asked
// for stops the sorting at once, and one never asked for lets it finish.
TEST(GridPanels, RowsSortAsAStableSortDoesAndTheSortingStopsWhenAsked) {
  const QStringList words = {"alpha", "Alpha", "ALPHA", "beta", "Beta", QString::fromUtf8("\xC3\xA9t\xC3\xA9"),
                             QString::fromUtf8("\xC3\x89T\xC3\x89"), QString::fromUtf8("\xEF\xBB\xBF" "bom"), ""};
  for (quint32 seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    QRandomGenerator random(seed);
    std::vector<QStringList> rows;
    for (int i = 0; i < 60; ++i)
      rows.push_back({words[random.bounded(int(words.size()))], words[random.bounded(int(words.size()))],
                      QString::number(i)});
    std::vector<QStringList> expected = rows;
    std::stable_sort(expected.begin(), expected.end(), [](const QStringList& a, const QStringList& b) {
      const int c = QString::compare(a[0], b[0], Qt::CaseInsensitive);
      return c != 0 ? c < 0 : QString::compare(a[1], b[1], Qt::CaseInsensitive) < 0;
    });
    std::vector<QStringList> stopped = rows;
    int asked = 0;
    EXPECT_FALSE(sortRows(stopped, [&asked] { return ++asked > 5; }));
    EXPECT_EQ(asked, 6);
    EXPECT_TRUE(sortRows(rows, [] { return false; }));
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(sortRows(rows));  // in order already
    EXPECT_EQ(rows, expected);
  }
}

// ------------------------------------------------------------ Save on tables

struct TableCase {
  const char* name;
  QString table;
  QString key;
  // A full row of values for a key, as the panel writes it.
  std::function<FieldValues(const QString&)> row;
};

FieldValues oneField(const QString& column, const QString& key) { return {{column, key}}; }

std::vector<TableCase> tableCases() {
  return {
      {"units", "MeasurementUnits", "Unit", [](const QString& k) { return oneField("Unit", k); }},
      {"standards", "Standards", "Standards", [](const QString& k) { return oneField("Standards", k); }},
      {"formats", "DataFormats", "FormatDescription",
       [](const QString& k) { return valuesToWrite(formatsPanel(), {k, "1", "2", "3"}); }},
      {"types", "InstrumentTypes", "InstrumentName",
       [](const QString& k) { return valuesToWrite(typesPanel(), {k, "1", "mm", "0", "10", "5", "", "", "", ""}); }},
  };
}

class SaveOnTables : public testenv::Fresh {
 protected:
  void SetUp() override {
    Fresh::SetUp();
    vel::OpenCustomerDatabase();
    ASSERT_TRUE(vel::state().dbData);
  }
  std::unique_ptr<store::Recordset> open(const TableCase& c) { return vel::state().dbData->openTable(c.table); }
  QStringList keys(const TableCase& c) {
    QStringList out;
    auto rs = vel::state().dbData->openTable(c.table, store::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) out << rs->text(c.key);
    return out;
  }
};

TEST_F(SaveOnTables, DuplicateTestsOfEveryPanel) {
  for (const TableCase& c : tableCases()) {
    SCOPED_TRACE(c.name);
    auto rs = open(c);
    ASSERT_EQ(saveRecord(*rs, false, QString(), c.row("MM")), SaveResult::Added);
    ASSERT_EQ(saveRecord(*rs, false, QString(), c.row("cm")), SaveResult::Added);
    // "mm" against "MM": the search ignores letter case.
    EXPECT_EQ(saveRecord(*rs, false, QString(), c.row("mm")), SaveResult::DuplicateOnAdd);
    // A rename to a taken name, and a rename of the letter case only, are refused.
    EXPECT_EQ(saveRecord(*rs, true, "MM", c.row("CM")), SaveResult::DuplicateOnRename);
    EXPECT_EQ(saveRecord(*rs, true, "MM", c.row("mm")), SaveResult::DuplicateOnRename);
    EXPECT_EQ(keys(c), (QStringList{"MM", "cm"}));
    // An unchanged key rewrites the row; a free name renames it in place.
    EXPECT_EQ(saveRecord(*rs, true, "MM", c.row("MM")), SaveResult::Updated);
    EXPECT_EQ(saveRecord(*rs, true, "MM", c.row("km")), SaveResult::Updated);
    EXPECT_EQ(keys(c), (QStringList{"km", "cm"}));
  }
}

TEST_F(SaveOnTables, EditedRowThatIsGoneIsNeverReplacedByAnother) {
  for (const TableCase& c : tableCases()) {
    SCOPED_TRACE(c.name);
    auto rs = open(c);
    saveRecord(*rs, false, QString(), c.row("kept"));
    try {
      saveRecord(*rs, true, "gone", c.row("new"));
      ADD_FAILURE() << "no error";
    } catch (const store::StoreError& e) {
      EXPECT_EQ(e.number(), store::errNoCurrentRecord);
      // Named as the other station's change it is.
      EXPECT_TRUE(e.description().contains("'gone' is no longer in the list; another station renamed or deleted it"))
          << e.description().toStdString();
    }
    EXPECT_EQ(keys(c), QStringList{"kept"});
    EXPECT_FALSE(rs->editing());
  }
}

// Two stations add one entry. One added by the other station after this
// list was read, or committed while this station waits for the other's
// lock, is seen, and this station's Add is refused as a duplicate: every
// entry is stored once.
TEST_F(SaveOnTables, TwoStationsAddingOneEntryStoreItOnce) {
  for (const TableCase& c : tableCases()) {
    SCOPED_TRACE(c.name);
    auto rs = open(c);
    ASSERT_EQ(rs->recordCount(), 0);  // the list as this station read it
    const store::DatabasePtr other = store::Database::open(vel::state().dbData->path());
    auto otherRs = other->openTable(c.table);
    ASSERT_EQ(saveRecord(*otherRs, false, QString(), c.row("STD2")), SaveResult::Added);
    EXPECT_EQ(saveRecord(*rs, false, QString(), c.row("STD2")), SaveResult::DuplicateOnAdd);

    other->beginTransaction();
    ASSERT_EQ(saveRecord(*otherRs, false, QString(), c.row("cm")), SaveResult::Added);
    const testdb::OtherStationCommitsWhenMet commits(*other, *vel::state().dbData);
    EXPECT_EQ(saveRecord(*rs, false, QString(), c.row("cm")), SaveResult::DuplicateOnAdd);
    EXPECT_EQ(commits.met(), 1);
    EXPECT_EQ(keys(c), (QStringList{"STD2", "cm"}));
  }
}

// Two stations edit one Data Format: this one changes the Accuracy Class,
// the other has set the Mean since Edit; Save writes the Accuracy Class and
// keeps the other's Mean. A field both changed is refused (3197), nothing
// written.
TEST_F(SaveOnTables, AnEditWritesOnlyItsOwnChangesAndRefusesAFieldChangedElsewhere) {
  const QString path = vel::state().dbData->path();
  auto rs = vel::state().dbData->openTable("DataFormats");
  ASSERT_EQ(saveRecord(*rs, false, QString(), valuesToWrite(formatsPanel(), {"0.01 mm", "0.001", "0.5", "0.2"})),
            SaveResult::Added);
  const QStringList columns = {"FormatDescription", "AccuracyClass", "GraphRangeMean", "GraphRangeRange"};
  const auto editNow = [&](const QStringList& boxes) {
    EXPECT_TRUE(findKey(*rs, "FormatDescription", "0.01 mm"));
    return EditedRow{valuesToWrite(formatsPanel(), boxes), storedValues(*rs, columns)};
  };
  const auto stored = [&] {
    auto check = store::Database::open(path)->openQuery("SELECT * FROM DataFormats");
    QStringList out;
    for (int i = 0; i < 4; ++i) out << check->text(i);
    return out.join('|');
  };
  const QStringList shown = {"0.01 mm", "0.00100", "0.50000", "0.20000"};
  EditedRow edited = editNow(shown);
  store::Database::open(path)->execute("UPDATE DataFormats SET GraphRangeMean = '2.00000'");
  EXPECT_EQ(saveRecord(*rs, true, "0.01 mm", valuesToWrite(formatsPanel(), {"0.01 mm", "0.002", "0.50000", "0.20000"}),
                       &edited),
            SaveResult::Updated);
  EXPECT_EQ(stored(), "0.01 mm|0.00200|2.00000|0.20000");

  // Both stations change the Range: refused, the other's value kept.
  edited = editNow({"0.01 mm", "0.00200", "2.00000", "0.20000"});
  store::Database::open(path)->execute("UPDATE DataFormats SET GraphRangeRange = '0.30000'");
  try {
    saveRecord(*rs, true, "0.01 mm", valuesToWrite(formatsPanel(), {"0.01 mm", "0.00200", "2.00000", "0.4"}), &edited);
    ADD_FAILURE() << "the other station's Range was overwritten";
  } catch (const store::StoreError& e) {
    EXPECT_EQ(e.number(), store::errChangedElsewhere);
    EXPECT_EQ(e.description(), entryChangedText("0.01 mm"));
  }
  EXPECT_EQ(stored(), "0.01 mm|0.00200|2.00000|0.30000");
  EXPECT_FALSE(rs->editing());
  // A rename whose key the other station renamed meanwhile (letter case) is refused too.
  edited = editNow({"0.01 mm", "0.00200", "2.00000", "0.30000"});
  store::Database::open(path)->execute("UPDATE DataFormats SET FormatDescription = '0.01 MM'");
  EXPECT_THROW(
      saveRecord(*rs, true, "0.01 mm", valuesToWrite(formatsPanel(), {"0.02 mm", "0.00200", "2.00000", "0.30000"}),
                 &edited),
      store::StoreError);
  EXPECT_EQ(stored(), "0.01 MM|0.00200|2.00000|0.30000");
}

// A user edited on two stations: the level this station did not change stays
// as the other set it; a password changed by the other since Edit is refused.
TEST_F(SaveOnTables, AUserEditKeepsTheOtherStationsChange) {
  const QString file = vel::pathIn(vel::ProgramFolder(), vel::kPasswordDb);
  auto db = store::Database::open(file, vel::settings::passwordDbKey());
  auto rs = db->openTable("Passwords");
  ASSERT_EQ(saveUser(*rs, false, QString(), "Bob", "s3cret", "User"), SaveResult::Added);
  const QStringList columns = {"User", "Password", "Level"};
  ASSERT_TRUE(findKey(*rs, "User", "Bob"));
  EditedRow edited{{{"User", "Bob"}, {"Level", "User"}}, storedValues(*rs, columns)};
  auto other = store::Database::open(file, vel::settings::passwordDbKey());
  other->execute("UPDATE Passwords SET Level = 'Administrator'");
  EXPECT_EQ(saveUser(*rs, true, "Bob", "Bob", "n3w", "User", &edited), SaveResult::Updated);
  auto check = db->openTable("Passwords", store::RecordsetType::Snapshot);
  EXPECT_EQ(check->text("Level"), QStringLiteral("Administrator"));
  EXPECT_TRUE(vel::verifyPassword(check->text("Password"), "n3w"));

  ASSERT_TRUE(findKey(*rs, "User", "Bob"));
  edited = {{{"User", "Bob"}, {"Level", "Administrator"}}, storedValues(*rs, columns)};
  other->execute("UPDATE Passwords SET Password = 'other hash'");
  EXPECT_THROW(saveUser(*rs, true, "Bob", "Bob", "mine", "Administrator", &edited), store::StoreError);
  EXPECT_EQ(db->scalar("SELECT Password FROM Passwords").toString(), "other hash");
}

TEST_F(SaveOnTables, GridRowKeepsEveryColumnAsWritten) {
  auto rs = vel::state().dbData->openTable("InstrumentTypes");
  saveRecord(*rs, false, QString(), valuesToWrite(typesPanel(), {"Calliper", "7", "mm", "", "2", "1.5", "abc", "", "", ""}));
  auto check = vel::state().dbData->openTable("InstrumentTypes", store::RecordsetType::Snapshot);
  const QStringList expected = {"Calliper", "7", "mm", "", "2.000", "1.500", "abc", "", "", ""};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(check->text(i), expected[i]) << i;
}

TEST_F(SaveOnTables, NamesWithQuotesAreSearchedAsTheyStand) {
  auto rs = vel::state().dbData->openTable("Standards");
  EXPECT_EQ(saveRecord(*rs, false, QString(), oneField("Standards", "O'Neil's")), SaveResult::Added);
  EXPECT_EQ(saveRecord(*rs, false, QString(), oneField("Standards", "o'neil's")), SaveResult::DuplicateOnAdd);
  EXPECT_TRUE(deleteRecord(*rs, "Standards", "O'NEIL'S"));
  EXPECT_EQ(rs->recordCount(), 0);
}

TEST_F(SaveOnTables, DeleteRemovesTheFirstMatchingRowOnly) {
  vel::state().dbData->execute("INSERT INTO MeasurementUnits (Unit) VALUES ('mm'), ('MM'), ('cm')");
  auto rs = vel::state().dbData->openTable("MeasurementUnits");
  EXPECT_TRUE(deleteRecord(*rs, "Unit", "Mm"));
  EXPECT_FALSE(deleteRecord(*rs, "Unit", "in"));
  EXPECT_EQ(keys({"units", "MeasurementUnits", "Unit", {}}), (QStringList{"MM", "cm"}));
}

TEST_F(SaveOnTables, UsersAreStoredWithAHashThatTheLogOnVerifies) {
  auto db = store::Database::open(vel::pathIn(vel::ProgramFolder(), vel::kPasswordDb), vel::settings::passwordDbKey());
  auto rs = db->openTable("Passwords");
  EXPECT_EQ(saveUser(*rs, false, QString(), "Bob", "s3cret", "User"), SaveResult::Added);
  EXPECT_EQ(saveUser(*rs, false, QString(), "bob", "other", "Administrator"), SaveResult::DuplicateOnAdd);
  EXPECT_EQ(saveUser(*rs, true, "Bob", "BOB", "x", "User"), SaveResult::DuplicateOnRename);
  EXPECT_EQ(saveUser(*rs, true, "Bob", "Bob", "n3w", "Administrator"), SaveResult::Updated);
  auto check = db->openTable("Passwords", store::RecordsetType::Snapshot);
  ASSERT_EQ(check->recordCount(), 1);
  EXPECT_EQ(check->text("User"), QStringLiteral("Bob"));
  EXPECT_EQ(check->text("Level"), QStringLiteral("Administrator"));
  EXPECT_TRUE(vel::verifyPassword(check->text("Password"), "n3w"));
  EXPECT_FALSE(vel::verifyPassword(check->text("Password"), "s3cret"));
  EXPECT_EQ(maskedPassword(check->text("Password")), QStringLiteral("********"));
  EXPECT_EQ(maskedPassword(QString()), QString());
}

// A user name is one name whatever its letter case, beyond A to Z too, as
// the log-on takes it: "zoë" is the user "ZOË".
TEST_F(SaveOnTables, UserNamesAreOneNameWhateverTheirLetterCaseInFull) {
  auto db = store::Database::open(vel::pathIn(vel::ProgramFolder(), vel::kPasswordDb), vel::settings::passwordDbKey());
  auto rs = db->openTable("Passwords");
  ASSERT_EQ(saveUser(*rs, false, QString(), QString::fromUtf8("ZO\u00cb"), "s3cret", "User"), SaveResult::Added);
  ASSERT_EQ(saveUser(*rs, false, QString(), QString::fromUtf8("\u00c5sa"), "s3cret", "User"), SaveResult::Added);
  EXPECT_EQ(saveUser(*rs, false, QString(), QString::fromUtf8("zo\u00eb"), "other", "User"), SaveResult::DuplicateOnAdd);
  EXPECT_EQ(saveUser(*rs, true, QString::fromUtf8("\u00c5sa"), QString::fromUtf8("Zo\u00cb"), "x", "User"),
            SaveResult::DuplicateOnRename);
  EXPECT_TRUE(findUser(*rs, QString::fromUtf8("\u00e5SA")));
  EXPECT_FALSE(findUser(*rs, QStringLiteral("Zoe")));
  EXPECT_EQ(saveUser(*rs, false, QString(), QStringLiteral("Zoe"), "x", "User"), SaveResult::Added);
  EXPECT_EQ(db->openTable("Passwords", store::RecordsetType::Snapshot)->recordCount(), 3);
}

}  // namespace

namespace {

// The values of the first column read for the recordset, in the order
// given; the reading is stopped once `most` are read (-1: never).
QStringList readFirstColumn(store::Recordset& rs, qsizetype most = -1, bool* whole = nullptr) {
  QStringList out;
  const bool done = vel::defs::readRows(
      rs, {rs.fieldName(0)}, [&out](const store::Statement& st) { out << st.value(1).toString(); },
      [&] { return most >= 0 && out.size() >= most; });
  if (whole) *whole = done;
  return out;
}

}  // namespace

// A panel's rows are read in one statement, in the recordset's order (the
// table's, or an order of its own), each value as stored (a byte order mark,
// letter case); a row another station deleted after the recordset read its
// row ids is passed over, and one added since is not read; `stop` ends the
// reading between rows.
TEST_F(SaveOnTables, RowsAreReadInTheRecordsetsOrderPassingOverRowsDeletedSince) {
  store::Database& db = *vel::state().dbData;
  const QString bom = QString::fromUtf8("\xEF\xBB\xBF" "bom");
  for (const QString& orderBy : {QString(), QStringLiteral("Standards DESC")}) {
    SCOPED_TRACE(orderBy.toStdString());
    db.execute("DELETE FROM Standards");
    db.execute("INSERT INTO Standards VALUES ('beta'), ('ALPHA'), (?), ('Alpha'), ('gamma'), ('delta')", {bom});
    auto rs = db.openTable("Standards", store::RecordsetType::Dynaset, QString(), {}, orderBy);
    // What a walk of the recordset a row at a time reads, without the rows
    // deleted below.
    QStringList walked;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) walked << rs->text(0);
    walked.removeOne("ALPHA");
    walked.removeOne("gamma");
    ASSERT_EQ(walked.size(), 4);
    if (orderBy.isEmpty()) {
      EXPECT_EQ(walked, (QStringList{"beta", bom, "Alpha", "delta"}));
    }
    // Another station, after this one read the row ids.
    auto other = store::Database::open(db.path());
    other->execute("DELETE FROM Standards WHERE Standards COLLATE BINARY IN ('ALPHA', 'gamma')");
    other->execute("INSERT INTO Standards VALUES ('epsilon')");
    EXPECT_EQ(readFirstColumn(*rs), walked);
    EXPECT_TRUE(rs->eof());
    bool whole = true;
    EXPECT_EQ(readFirstColumn(*rs, 2, &whole), walked.mid(0, 2));
    EXPECT_FALSE(whole);
  }
}
