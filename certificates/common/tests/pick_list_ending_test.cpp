// The system ends the program (SIGTERM, SIGHUP as at log-out, SIGINT) while a
// pick list's red Delete button asks "Delete?" in the real box: nobody
// answered, so the entry stays in its table and its list, the customer
// database is byte for byte as it was, and the program ends as Quit does.
#include "app/core/program_state.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "certificates/common/pick_lists.h"
#include "tests/support/customer_db.h"
#include "tests/support/ending.h"

#include <QComboBox>
#include <QWidget>

#include <memory>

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
      EXPECT_EQ(table->values(), QStringList{QString::fromLatin1(c.entry)});
    }
  }
}

}  // namespace
