#include "app/core/datafiles.h"
#include "app/ui/printing/printing.h"
#include "app/core/program_state.h"
#include "app/ui/seams/ui_seam.h"
#include "certificates/common/info_sheet.h"
#include "certificates/common/number_rule.h"
#include "certificates/common/pick_lists.h"
#include "certificates/common/save_steps.h"
#include "tests/support/customer_db.h"
#include "tests/support/shared_folder.h"
#include "tests/support/test_env.h"

#include <QComboBox>

namespace {

using namespace vel;

TEST(NumberRule, Table) {
  struct Case {
    bool editing, xItem;
    const char* box;
    const char* stored;
  } cases[] = {
      {false, true, " 123 ", "[X]-123"},      {false, true, "[X]-123", "[X]-[X]-123"},
      {false, false, "[X]-123", "[X]-123"},   {false, false, "123", "123"},
      {true, true, "[X]-12", "[X]-12"},       {true, true, "12", "[X]-12"},
      {true, false, "[X]-12", "12"},          {true, false, "[x]-12", "[x]-12"},
      {true, false, "12", "12"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(certs::storedNumber(QString::fromLatin1(c.box), c.editing, c.xItem), QString::fromLatin1(c.stored))
        << c.box << " editing " << c.editing << " x " << c.xItem;
}

// The number Save stores for an item being edited: a box left as it showed
// the number keeps the stored number whole (blanks at its ends, a number
// longer than the box, its start only shown); a box changed gives the rule's
// number, also when it was changed back to the start it showed plus more.
TEST(NumberRule, AnUntouchedBoxKeepsTheStoredNumber) {
  const QString longNumber = QStringLiteral("G") + QString(40000, QLatin1Char('7'));
  const QString start = longNumber.left(32767);
  struct Case {
    const char* name;
    QString box, stored;
    std::optional<QString> shown;
    bool xItem;
    QString saved;
  } cases[] = {
      {"long, untouched", start, longNumber, start, false, longNumber},
      {"long, untouched, user entry", "[X]-" + start.left(32763), "[X]-" + longNumber, "[X]-" + start.left(32763), true,
       "[X]-" + longNumber},
      {"long, changed", start + "8", longNumber, start, false, start + "8"},
      {"long, nothing known of what was shown", start, longNumber, std::nullopt, false, start},
      {"blanks at the ends, untouched", "G01 ", "G01 ", "G01 ", false, "G01 "},
      {"changed to another number", "G02", "G01", "G01", false, "G02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(certs::numberToSave(c.box, true, c.xItem, c.stored, c.shown), c.saved);
  }
}

TEST(NumberRule, TrimKeepsTabsAndBlankIsOneSpace) {
  EXPECT_EQ(certs::trim(QStringLiteral("  a\t ")), QStringLiteral("a\t"));
  EXPECT_EQ(certs::storedText(QStringLiteral("   ")), QStringLiteral(" "));
  EXPECT_EQ(certs::storedText(QStringLiteral(" ab ")), QStringLiteral("ab"));
}

class SaveSteps : public testenv::Fresh {};

TEST_F(SaveSteps, SavedListAndDataChangedByLevel) {
  certs::noteSaved(vel::state().sInstrumentsUsed, QStringLiteral("A1"), true, QStringLiteral("Administrator"));
  certs::noteSaved(vel::state().sInstrumentsUsed, QStringLiteral("A1"), true, QStringLiteral("Administrator"));
  certs::noteSaved(vel::state().sInstrumentsUsed, QStringLiteral("A2"), false, QStringLiteral("Administrator"));
  certs::noteSaved(vel::state().sInstrumentsUsed, QStringLiteral("A3"), true, QStringLiteral("administrator"));
  EXPECT_EQ(vel::state().sInstrumentsUsed.numbers(), QStringList({"A1", "A1"}));

  EXPECT_EQ(certs::finishSave(QStringLiteral(" 12 "), QStringLiteral("User")), QStringLiteral("12"));
  EXPECT_FALSE(vel::state().bDataChanged);
  certs::finishSave(QStringLiteral("12"), QString());
  EXPECT_TRUE(vel::state().bDataChanged);
}

TEST(InfoSheet, SchemeLines) {
  namespace sheet = certs::sheet;
  EXPECT_EQ(sheet::rule(), QString(108, QChar(0x00AF)));
  EXPECT_EQ(sheet::label(QStringLiteral("Status"), 20, QStringLiteral("  FIT FOR USE ")),
            QStringLiteral("Status              :      FIT FOR USE"));
  EXPECT_EQ(sheet::label(QStringLiteral("Last Test"), 18, QString()), QStringLiteral("Last Test         :      "));
  const auto head = sheet::head(QStringLiteral("Master"), QStringLiteral("05/03/2004"));
  ASSERT_EQ(head.size(), 3);
  EXPECT_EQ(head[0].text, QStringLiteral("VELTRANOR"));
  EXPECT_EQ(head[1].text, QStringLiteral("Master Information (Printed: 05/03/2004)"));
}

class FailingPrinter : public RecordingPrinter {
 public:
  void print(const QString& text, bool newLine) override {
    if (text == QLatin1String("boom")) throw PrintError(QStringLiteral("Printer out of paper"));
    RecordingPrinter::print(text, newLine);
  }
};

class SheetPrint : public testenv::Fresh {};

TEST_F(SheetPrint, PrintsEachLineAtTheMarginAndAbandonsOnError) {
  RecordingPrinter printer;
  QList<bool> busy;
  EXPECT_TRUE(certs::sheet::print(printer, {{"a"}, {"b", true}}, [&](bool on) { busy << on; }));
  EXPECT_EQ(printer.texts(), QStringList({"a", "b"}));
  EXPECT_EQ(printer.ops[0].x, 200);
  EXPECT_EQ(printer.ops[0].font.name, QStringLiteral("Courier New"));
  EXPECT_TRUE(printer.ops[0].font.bold);
  EXPECT_FALSE(printer.ops[0].font.underline);
  EXPECT_TRUE(printer.ops[1].font.underline);
  EXPECT_EQ(printer.pagesEnded(), 1);
  EXPECT_EQ(busy, QList<bool>({true, false}));

  FailingPrinter bad;
  busy.clear();
  seam::queueAnswer(vbOK);
  EXPECT_FALSE(certs::sheet::print(bad, {{"a"}, {"boom"}}, [&](bool on) { busy << on; }));
  EXPECT_TRUE(bad.killed());
  EXPECT_EQ(bad.pagesEnded(), 0);
  EXPECT_EQ(busy, QList<bool>({true, false}));
  EXPECT_EQ(seam::last().prompt, QStringLiteral("Number: 482\nDescription: Printer out of paper"));
  EXPECT_EQ(seam::last().style, vbOKOnly);
}

// The sheets' rule of 108 characters runs off A4 and Letter at 10 points:
// the face shrinks so that every line ends on the page, the same size for
// every line so that the columns stay in line.
TEST_F(SheetPrint, EveryLineEndsWithinThePage) {
  for (double width : {11906.0 - 720, 12240.0 - 720}) {
    RecordingPrinter printer;
    printer.pageWidth = width;
    QList<certs::sheet::Line> lines = certs::sheet::head(QStringLiteral("Instrument"), QStringLiteral("05/03/2004"));
    lines.append({certs::sheet::label(QStringLiteral("Status"), 20, QStringLiteral("FIT FOR USE"))});
    ASSERT_TRUE(certs::sheet::print(printer, lines));
    ASSERT_EQ(printer.texts().size(), lines.size());
    for (const PrintOp& op : printer.ops) {
      if (op.kind != PrintOp::Text) continue;
      EXPECT_LE(op.x + op.text.size() * 120.0 * op.font.size / 10.0, width) << op.text.toStdString();
      EXPECT_EQ(op.font.size, printer.ops[0].font.size);
      EXPECT_GT(op.font.size, 8);
    }
  }
}

// Header values of real length (a customer's name with "&", accents and
// quotes; a page name of 390 characters) leave the table at its size: 10
// points where its widest line fits, the least size that fits otherwise,
// never below 8. The title wraps at the margin, a label's value under its
// own start, the rule is cut to the page, and nothing ends off the page.
TEST_F(SheetPrint, LongHeaderValuesWrapAndTheTableKeepsItsSize) {
  namespace sheet = certs::sheet;
  const QString customer =
      QStringLiteral("Müller & Söhne Präzisionsmesstechnik GmbH & Co. KG \"Werk Süd\" Kalibrierlabor Zürich");
  QString pageName;
  while (pageName.size() < 390) pageName += customer + QLatin1Char(' ');
  pageName.truncate(390);
  const struct {
    int tableChars;  // width of the sheet's widest table line
    double size;     // on A4 less 360-twip margins
  } cases[] = {{91, 10}, {105, 8.5}, {140, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tableChars);
    QList<sheet::Line> lines = sheet::head(QStringLiteral("Instrument"), QStringLiteral("05/03/2004"),
                                           QStringLiteral(" - P 1 - ") + pageName);
    lines.append({sheet::label(QStringLiteral("Department"), 20, customer + QStringLiteral(" Kalibrierdienst"))});
    lines.append({sheet::rule()});
    const QString table = QString(c.tableChars - 1, QLatin1Char('7')) + QLatin1Char('X');
    lines.append({table, true});
    RecordingPrinter printer;
    ASSERT_TRUE(certs::sheet::print(printer, lines));
    QStringList texts;
    for (const PrintOp& op : printer.ops) {
      if (op.kind != PrintOp::Text) continue;
      texts << op.text;
      EXPECT_LE(op.x + op.text.size() * 120.0 * op.font.size / 10.0, printer.pageWidth) << op.text.toStdString();
      EXPECT_EQ(op.font.size, c.size) << op.text.toStdString();
    }
    // The table line whole on one line; the title and the value whole over
    // their lines; the value's lines go on under its start (column 27).
    if (c.size > sheet::kMinSize) EXPECT_EQ(texts.last(), table);
    else EXPECT_EQ(texts.mid(texts.size() - 2).join(QString()), table);  // too wide even at 8: wrapped
    auto firstFrom = [&](qsizetype from, auto pred) {
      for (qsizetype i = from; i < texts.size(); ++i)
        if (pred(texts[i])) return i;
      return qsizetype(-1);
    };
    auto isRule = [](const QString& t) { return !t.isEmpty() && t.count(QChar(0xAF)) == t.size(); };
    const qsizetype title = 1, rule1 = firstFrom(1, isRule);
    const qsizetype dep = firstFrom(1, [](const QString& t) { return t.startsWith("Department "); });
    const qsizetype rule = firstFrom(dep, isRule);
    ASSERT_GT(rule1, title + 1) << texts.join('\n').toStdString();
    ASSERT_EQ(dep, rule1 + 1);
    ASSERT_GT(rule, dep + 1);
    EXPECT_EQ(texts.mid(title, rule1 - title).join(QLatin1Char(' ')).remove(QLatin1Char(' ')),
              QString(lines[1].text).remove(QLatin1Char(' ')));
    for (qsizetype i = dep + 1; i < rule; ++i) EXPECT_TRUE(texts[i].startsWith(QString(27, QLatin1Char(' '))));
    EXPECT_EQ(texts.mid(dep, rule - dep).join(QLatin1Char(' ')).simplified(), lines[3].text.simplified());
    EXPECT_LE(texts[rule].size(), sheet::kRuleLength);
  }
}

class PickLists : public testdb::OpenCustomerDb {
 protected:
  void SetUp() override {
    OpenCustomerDb::SetUp();
    if (HasFatalFailure()) return;
    for (const char* v : {"Stores", "Assembly"})
      vel::state().dbData->execute(QStringLiteral("INSERT INTO Deps (Departments) VALUES (?)"), {QString::fromLatin1(v)});
    table = std::make_shared<certs::PickListTable>(*vel::state().dbData, certs::kDepartments);
  }
  int rows(const QString& v) {
    return vel::state().dbData->scalar(QStringLiteral("SELECT COUNT(*) FROM Deps WHERE Departments=?"), {v}).toInt();
  }
  std::shared_ptr<certs::PickListTable> table;
};

TEST_F(PickLists, AddRuleTrimsIgnoresCaseAndKeepsOrder) {
  using Added = certs::PickListTable::AddResult;
  EXPECT_EQ(table->add(QStringLiteral("   ")), Added::Nothing);
  EXPECT_EQ(table->add(QStringLiteral("stores")), Added::Nothing);
  EXPECT_EQ(table->add(QStringLiteral("  Lab  ")), Added::Added);
  EXPECT_EQ(vel::state().dbData->scalar(QStringLiteral("SELECT Departments FROM Deps WHERE rowid=last_insert_rowid()"))
                .toString(),
            QStringLiteral("Lab"));
  EXPECT_EQ(table->add(QStringLiteral("Bench")), Added::Added);
  // Loaded rows in their order, then the added ones in the order added.
  EXPECT_EQ(table->values()->toList(), QStringList({"Assembly", "Stores", "Lab", "Bench"}));
  EXPECT_TRUE(table->remove(QStringLiteral("STORES")));
  EXPECT_FALSE(table->remove(QStringLiteral("Nowhere")));
  EXPECT_EQ(table->values()->toList(), QStringList({"Assembly", "Lab", "Bench"}));
  EXPECT_EQ(rows(QStringLiteral("Stores")), 0);
}

// Another station adds a value after this table was opened, and deletes
// one this table lists: the add stores the value once (the table is read
// again, and lists it); the list passes over the deleted row.
TEST_F(PickLists, AnotherStationsAdditionsAndDeletionsAreKept) {
  using Added = certs::PickListTable::AddResult;
  ASSERT_EQ(table->values()->toList(), QStringList({"Assembly", "Stores"}));  // read as the window opens
  const store::DatabasePtr other = store::Database::open(vel::state().dbData->path());
  other->execute(QStringLiteral("INSERT INTO Deps (Departments) VALUES ('DEPZ')"));
  other->execute(QStringLiteral("DELETE FROM Deps WHERE Departments = 'Stores'"));
  EXPECT_EQ(table->values()->toList(), QStringList({"Assembly"}));
  EXPECT_EQ(table->add(QStringLiteral("depz")), Added::AddedElsewhere);
  EXPECT_EQ(rows(QStringLiteral("DEPZ")), 1);
  EXPECT_EQ(table->values()->toList(), QStringList({"Assembly", "DEPZ"}));
}

// The list holds the rows of the table as it was opened, in that order,
// each with the value another station has since stored in it.
TEST_F(PickLists, EachRowKeepsItsPlaceWhateverAnotherStationStoresInIt) {
  const struct {
    const char* change;
    QStringList expected;
  } cases[] = {
      {"UPDATE Deps SET Departments = 'Yard' WHERE Departments = 'Stores'", {"Assembly", "Yard"}},
      {"UPDATE Deps SET Departments = 'Zeta' WHERE Departments = 'Assembly'", {"Zeta", "Stores"}},
      {"UPDATE Deps SET Departments = NULL WHERE Departments = 'Assembly'", {"Stores"}},
      {"DELETE FROM Deps WHERE Departments = 'Assembly'", {"Stores"}},
      {"INSERT INTO Deps (Departments) VALUES ('Annex')", {"Assembly", "Stores"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    vel::state().dbData->execute(QStringLiteral("DELETE FROM Deps"));
    for (const char* v : {"Stores", "Assembly"})
      vel::state().dbData->execute(QStringLiteral("INSERT INTO Deps (Departments) VALUES (?)"), {QString::fromLatin1(v)});
    table = std::make_shared<certs::PickListTable>(*vel::state().dbData, certs::kDepartments);
    ASSERT_EQ(table->values()->toList(), QStringList({"Assembly", "Stores"}));  // read as the window opens
    store::Database::open(vel::state().dbData->path())->execute(QString::fromLatin1(c.change));
    EXPECT_EQ(table->values()->toList(), c.expected);
  }
}

TEST_F(PickLists, SaveAndDeleteButtons) {
  QComboBox combo;
  combo.setEditable(true);
  QStringList written;
  certs::PickListUpkeep upkeep(&combo, table, false, [&](const QString& v) { written << v; });
  upkeep.refill();
  EXPECT_EQ(combo.count(), 2);

  combo.setEditText(QStringLiteral(" Lab "));
  upkeep.save();
  EXPECT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(2), QStringLiteral("Lab"));
  EXPECT_EQ(combo.currentText(), QStringLiteral(" Lab "));  // the typed text stays
  EXPECT_EQ(written, QStringList({"Lab"}));

  combo.setEditText(QStringLiteral("ASSEMBLY"));  // listed already: no row, the record still gets it
  upkeep.save();
  EXPECT_EQ(combo.count(), 3);
  EXPECT_EQ(rows(QStringLiteral("Assembly")), 1);
  EXPECT_EQ(written.last(), QStringLiteral("ASSEMBLY"));

  combo.setEditText(QStringLiteral("  "));
  upkeep.save();
  EXPECT_EQ(written.size(), 2);
  EXPECT_TRUE(seam::shown().isEmpty());

  combo.setEditText(QStringLiteral("Stores"));
  seam::queueAnswer(vbNo);
  upkeep.remove();
  EXPECT_EQ(seam::last().prompt, QStringLiteral("Are you sure you want to delete the\r\ndepartment 'Stores' ?"));
  EXPECT_EQ(seam::last().title, QStringLiteral("Delete?"));
  EXPECT_EQ(rows(QStringLiteral("Stores")), 1);

  seam::queueAnswer(vbYes);
  upkeep.remove();
  EXPECT_EQ(rows(QStringLiteral("Stores")), 0);
  EXPECT_EQ(combo.count(), 2);
  EXPECT_TRUE(combo.currentText().isEmpty());
}

// A delete the store refuses (another station is writing) deletes nothing,
// and the item keeps the value it showed in its list.
TEST_F(PickLists, ADeleteTheStoreRefusesKeepsTheValueShown) {
  const testdb::ShortLockWait shortWait;
  vel::state().dbData = store::Database::open(vel::state().dbData->path());
  table = std::make_shared<certs::PickListTable>(*vel::state().dbData, certs::kDepartments);
  QComboBox combo;
  combo.setEditable(true);
  certs::PickListUpkeep upkeep(&combo, table, false, {});
  upkeep.refill();
  const store::DatabasePtr other = store::Database::open(vel::state().dbData->path());
  other->execute(QStringLiteral("BEGIN IMMEDIATE"));
  other->execute(QStringLiteral("INSERT INTO Deps (Departments) VALUES ('Not yet saved')"));
  combo.setEditText(QStringLiteral("Stores"));
  seam::queueAnswer(vbYes);
  seam::queueAnswer(vbOK);
  upkeep.remove();
  other->execute(QStringLiteral("ROLLBACK"));
  EXPECT_EQ(seam::last().title, QStringLiteral("Delete Error"));
  EXPECT_EQ(rows(QStringLiteral("Stores")), 1);
  EXPECT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.currentText(), QStringLiteral("Stores"));
}

TEST_F(PickLists, SaveFailureShowsSavingError) {
  QComboBox combo;
  combo.setEditable(true);
  certs::PickListUpkeep upkeep(&combo, table, false, [](const QString&) {
    throw store::StoreError(3021, QStringLiteral("No current record."));
  });
  combo.setEditText(QStringLiteral("Lab"));
  seam::queueAnswer(vbOK);
  upkeep.save();
  EXPECT_EQ(seam::last().title, QStringLiteral("Saving Error"));
  EXPECT_EQ(seam::last().prompt, errorText(3021, QStringLiteral("No current record.")));
  EXPECT_EQ(rows(QStringLiteral("Lab")), 1);  // what was done before the error stays
}

}  // namespace
