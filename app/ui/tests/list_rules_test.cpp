// The two rules of the lists every window builds on: a value loaded into a
// list shows as that value (showListValue), and Tab on a dropped list takes
// only the entry the user highlighted (installListTabRule).
#include "app/ui/input/entry_cell.h"
#include "app/ui/pick_list.h"
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>

#include <string>

using namespace vel;

namespace {

// A value read from a record, pasted or kept while the entries load again,
// shown in a list that showed another entry before: the entry it names
// becomes the list's own (its own letter case first), else none; the text is
// the value as loaded, never the entry shown before.
TEST(ShowListValue, ShowsTheValueLoadedAndNeverTheEntryShownBefore) {
  const struct {
    const char* name;
    bool editable;
    QString value;
    int entry;     // the list's own entry afterwards
    QString text;  // what the list shows
  } cases[] = {
      {"an entry", true, "Assembly", 1, "Assembly"},
      {"an entry but for its letter case", true, "ASSEMBLY", 1, "ASSEMBLY"},
      {"one of two entries differing in case", true, "paint", 3, "paint"},
      {"the other of the two", true, "Paint", 2, "Paint"},
      {"no entry", true, "Welding", -1, "Welding"},
      {"empty", true, "", -1, ""},
      {"an entry, in a list that takes no typing", false, "Assembly", 1, "Assembly"},
      {"no entry, in a list that takes no typing", false, "Welding", -1, ""},
      {"empty, in a list that takes no typing", false, "", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QComboBox list;
    list.setEditable(c.editable);
    list.addItems({"Quality", "Assembly", "Paint", "paint"});
    list.setCurrentIndex(0);
    ASSERT_EQ(list.currentText(), "Quality");
    showListValue(&list, c.value);
    EXPECT_EQ(list.currentIndex(), c.entry);
    EXPECT_EQ(list.currentText(), c.text);
  }
}

// A window with a box before and after the list under test.
class ListTabRule : public testenv::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window.resize(400, 300);
    first = new EntryCell(&window);
    first->setObjectName("first");
    first->move(0, 0);
    last = new EntryCell(&window);
    last->setObjectName("last");
    last->move(0, 200);
  }
  QWidget window;
  EntryCell* first = nullptr;
  EntryCell* last = nullptr;
};

// Tab and Shift+Tab on a dropped list, a pick list and a plain one, the
// highlight moved by the user or left where the list dropped: a moved
// highlight is chosen as Enter chooses it (the list's choice handled once),
// an untouched one leaves the value and makes no choice; either way the list
// closes and the focus moves on.
TEST_F(ListTabRule, TabTakesTheHighlightOnlyWhenTheUserMovedIt) {
  const QStringList entries{"Quality", "Assembly", "Paint"};
  ASSERT_TRUE(realinput::showActive(&window));
  for (const bool pick : {true, false}) {
    for (const bool moved : {false, true}) {
      for (const bool back : {false, true}) {
        SCOPED_TRACE(std::string(pick ? "a pick list" : "a plain list") + (moved ? ", highlight moved" : ", untouched") +
                     (back ? ", Shift+Tab" : ", Tab"));
        QComboBox* list = pick ? new PickList(&window) : new QComboBox(&window);
        list->setObjectName("list");
        list->move(0, 100);
        list->addItems(entries);
        showListValue(list, "Assembly");
        QWidget::setTabOrder(first, list);
        QWidget::setTabOrder(list, last);
        list->show();
        ASSERT_TRUE(realinput::activate(&window));
        first->setFocus();
        realinput::tab();  // a pick list drops as the focus comes
        if (!pick) realinput::key(Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(list->view()->isVisible());
        ASSERT_EQ(list->view()->currentIndex().row(), 1);
        QSignalSpy chosen(list, &QComboBox::activated);
        if (moved) realinput::key(Qt::Key_Down);
        if (back)
          realinput::backtab();
        else
          realinput::tab();
        EXPECT_FALSE(list->view()->isVisible());
        EXPECT_EQ(list->currentText(), moved ? "Paint" : "Assembly");
        EXPECT_EQ(chosen.count(), moved ? 1 : 0);
        EXPECT_EQ(realinput::focusedName(), back ? "first" : "last");
        delete list;
      }
    }
  }
}

}  // namespace
