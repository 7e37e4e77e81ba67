// The system ends the program (SIGTERM, SIGHUP as at log-out, SIGINT) while a
// pick list's red Delete button asks "Delete?" in the real box: nobody
// answered, so the entry stays in its table and its list, the customer
// database is byte for byte as it was, and the program ends as Quit does.
#include "app/core/program_state.h"
#include "app/ui/input/event_rules.h"
#include "app/ui/pick_list.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "certificates/common/pick_lists.h"
#include "tests/support/customer_db.h"
#include "tests/support/ending.h"

#include <QComboBox>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace vel;

class PickListEnding : public testdb::OpenCustomerDb {};

TEST_F(PickListEnding, ADeleteAskedWhenTheSystemEndsTheProgramKeepsTheEntryAndTheFile) {
  const struct {
    const certs::PickListSpec* spec;
    const char* entry;
    const char* prompt;
  } cases[] = {
      {&certs::kDepartments, "Stores", "Are you sure you want to delete the\r\ndepartment 'Stores' ?"},
      {&certs::kUsers, "Ann", "Are you sure you want to delete the\r\nuser 'Ann' ?"},
      {&certs::kMakes, "Acme", "Are you sure you want to delete the\r\ninstrument make 'Acme' ?"},
      {&certs::kCalItems, "Block", "Are you sure you want to delete the\r\ncalibration item 'Block' ?"},
  };
  store::Database& db = *vel::state().dbData;
  for (const auto& c : cases)
    testdb::addRow(db, QString::fromLatin1(c.spec->table), {QString::fromLatin1(c.entry)});
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.spec->table) + " " + std::to_string(signal));
      QWidget window;
      auto* list = new QComboBox(&window);
      list->setEditable(true);
      auto* remove = new Button(&window);
      auto table = std::make_shared<certs::PickListTable>(db, *c.spec);
      certs::PickListUpkeep upkeep(list, table, false);
      upkeep.connectButtons(nullptr, remove);
      upkeep.refill();
      list->setEditText(QString::fromLatin1(c.entry));
      window.show();
      const QByteArray before = testenv::readFile(db.path());
      const int quitsBefore = ending.quits();
      const QString asked = testenv::endWhileAsked(signal, [&] { remove->click(); });
      EXPECT_EQ(asked, QString::fromLatin1(c.prompt));
      EXPECT_EQ(ending.quits(), quitsBefore + 1);
      EXPECT_EQ(testenv::readFile(db.path()), before);
      EXPECT_EQ(testdb::column(db, QString::fromLatin1(c.spec->table), QString::fromLatin1(c.spec->field)),
                QStringList{QString::fromLatin1(c.entry)});
      EXPECT_EQ(list->count(), 1);
      EXPECT_EQ(table->values()->toList(), QStringList{QString::fromLatin1(c.entry)});
    }
  }
}

// The system ends the program while a list's table is read (the signal comes
// while no event loop runs, as it does during a long read): the reading
// stops and says so, giving no values at all, never the rows read so far;
// whichever way a list is filled from it (its upkeep's refill, or a window's
// fill keeping its text), the list is left with the entries and text it had,
// and the program ends as Quit does.
TEST_F(PickListEnding, AListTableReadWhenTheSystemEndsTheProgramGivesNothingAndTheListStaysAsItWas) {
  store::Database& db = *vel::state().dbData;
  const certs::PickListSpec* specs[] = {&certs::kDepartments, &certs::kUsers, &certs::kMakes, &certs::kCalItems};
  for (const certs::PickListSpec* spec : specs)
    for (const char* row : {"Stores", "assembly", "Lab"})
      testdb::addRow(db, QString::fromLatin1(spec->table), {QString::fromLatin1(row)});
  enum class Fill { Refill, SortedRefill, FillPickList, FillSortedPickList, FillBox };
  const struct {
    Fill fill;
    bool pick;
    const char* name;
  } ways[] = {
      {Fill::Refill, true, "refill"},
      {Fill::SortedRefill, true, "sorted refill"},
      {Fill::FillPickList, true, "pick list filled"},
      {Fill::FillSortedPickList, true, "sorted pick list filled"},
      {Fill::FillBox, false, "box filled"},
  };
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    for (const certs::PickListSpec* spec : specs) {
      for (const auto& way : ways) {
        SCOPED_TRACE(std::string(spec->table) + " " + way.name + " " + std::to_string(signal));
        QWidget window;
        QComboBox* list = nullptr;
        if (way.pick) {
          auto* pick = new PickList(&window);
          pick->setSortedEntries(way.fill == Fill::FillSortedPickList);
          pick->setEntries(QStringList{"Earlier", "entries"});
          list = pick;
        } else {
          list = new QComboBox(&window);
          list->setEditable(true);
          list->addItems({"Earlier", "entries"});
        }
        list->setEditText(QStringLiteral("shown"));
        auto table = std::make_shared<certs::PickListTable>(db, *spec);
        certs::PickListUpkeep upkeep(list, table, way.fill == Fill::SortedRefill);
        const int quitsBefore = ending.quits();
        std::optional<PickEntries> read;
        bool filled = true;
        testenv::endWhileRunning(signal, [&] {
          const EndingWatch watch;
          read = table->values(watch);
          switch (way.fill) {
            case Fill::Refill:
            case Fill::SortedRefill: filled = upkeep.refill(watch); break;
            default: filled = certs::fillList(list, *table, way.fill == Fill::FillSortedPickList, watch);
          }
        });
        EXPECT_EQ(ending.quits(), quitsBefore + 1);
        EXPECT_FALSE(read.has_value());
        EXPECT_FALSE(filled);
        QStringList entries;
        for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
        EXPECT_EQ(entries, QStringList({"Earlier", "entries"}));
        EXPECT_EQ(list->currentText(), "shown");
        // Without an ending, the same reading gives every row.
        ASSERT_TRUE(table->values().has_value());
        EXPECT_EQ(table->values()->size(), 3);
      }
    }
  }
}

}  // namespace
