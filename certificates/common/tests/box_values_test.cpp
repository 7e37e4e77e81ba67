// What a save takes from a window's boxes and writes into the item's row: a
// box the user typed into or chose from gives its text, any other the value
// the window put into it, whole; only the columns whose value then differs
// from the value read are written.
#include "app/ui/pick_list.h"
#include "certificates/common/box_values.h"
#include "certificates/common/changed_columns.h"
#include "certificates/common/row_as_read.h"
#include "tests/support/real_input.h"
#include "tests/support/test_env.h"
#include "tests/support/window_test.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <functional>

namespace {

using namespace vel;

struct Texts {
  QString place, note;
};

class BoxValues : public testenv::Fresh {
 protected:
  void SetUp() override {
    Fresh::SetUp();
    dir_ = testenv::scratch();
    db_ = store::Database::create(dir_->filePath("items.db"));
    db_->execute("CREATE TABLE Items (Place TEXT, Note TEXT)");
  }
  std::unique_ptr<QTemporaryDir> dir_;
  store::DatabasePtr db_;
};

// Stored: a place in another letter case than the list's entry, with a byte
// that is no UTF-8, and a note longer than its box holds. Passed through,
// both keep their stored bytes; a value typed or chosen is written as the
// box holds it.
TEST_F(BoxValues, OnlyTheBoxesTheUserChangedAreWritten) {
  const QByteArray note(40000, 'n');
  const struct {
    const char* name;
    std::function<void(PickList*, QLineEdit*)> keys;
    const char* place;  // as stored after the save: hex
    qsizetype noteLength;
    bool placeTyped;    // what a save adds to the list's table
  } ways[] = {
      {"passed through by Tab", [](PickList*, QLineEdit*) { realinput::tab(); realinput::tab(); }, "7175616CFF", 40000,
       false},
      {"the list dropped and closed by Escape, left by a click",
       [](PickList* list, QLineEdit* box) {
         realinput::key(Qt::Key_Down, Qt::AltModifier);
         realinput::escape();
         realinput::click(box);
         (void)list;
       },
       "7175616CFF", 40000, false},
      {"an entry chosen by a click", [](PickList* list, QLineEdit*) {
         realinput::key(Qt::Key_Down, Qt::AltModifier);
         QAbstractItemView* view = list->view();
         realinput::click(view->viewport(), view->visualRect(view->model()->index(1, 0)).center());
       }, "5368656C66", 40000, true},
      {"a note typed", [](PickList*, QLineEdit* box) {
         realinput::click(box);
         realinput::key(Qt::Key_A, Qt::ControlModifier);
         realinput::type("short");
       }, "7175616CFF", 5, false},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    db_->execute("DELETE FROM Items");
    db_->execute("INSERT INTO Items VALUES (CAST(X'7175616CFF' AS TEXT), ?)", {QString::fromLatin1(note)});
    const qint64 id = db_->scalar("SELECT last_insert_rowid()").toLongLong();
    const std::optional<certs::RowAsRead> read = certs::RowAsRead::read(*db_, "Items", id);
    ASSERT_TRUE(read);
    const Texts put{read->value("Place").toString(), read->value("Note").toString()};

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new PickList(&window);
    list->setEntries({"QUAL\uFFFD", "Shelf"});
    auto* box = new QLineEdit(&window);
    auto* after = new QLineEdit(&window);
    for (QWidget* w : {static_cast<QWidget*>(list), static_cast<QWidget*>(box), static_cast<QWidget*>(after)})
      layout->addWidget(w);
    certs::UserChanges changes;
    changes.watch(list);
    changes.watch(box);
    showListValue(list, put.place);
    box->setText(put.note);
    ASSERT_EQ(box->text().size(), certs::kBoxCharacters);
    changes.forget();
    list->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(realinput::showActive(&window));
    if (QApplication::activePopupWidget()) realinput::escape();
    way.keys(list, box);
    realinput::click(after);

    const certs::BoxFields<Texts> fields{{list, &Texts::place}, {box, &Texts::note}};
    const std::optional<Texts> shown = put;
    const Texts now = certs::valuesToSave(changes, fields, Texts{list->currentText(), box->text()}, shown);
    const certs::RowWrite row{{"Place", now.place, certs::textChanged(shown, now, &Texts::place)},
                              {"Note", now.note, certs::textChanged(shown, now, &Texts::note)}};
    EXPECT_EQ(certs::updateChanged(*db_, "Items", row, id), 1);
    EXPECT_EQ(db_->scalar("SELECT hex(Place) || ' ' || length(Note) FROM Items").toString(),
              QStringLiteral("%1 %2").arg(QLatin1String(way.place)).arg(way.noteLength));
    EXPECT_EQ(certs::typedOrChosen(changes, list, list->currentText()).isEmpty(), !way.placeTyped);
  }
}

}  // namespace
