// A key pressed once acts once (installKeyOnceRule): a held key's repeats,
// marked by the platform or come unmarked as a release and a press at one
// instant, press no button, run no access key and no release rule again, and
// still type into a text box; an Alt+key that is no access key types
// nothing; a key typed right after an access key goes where its command put
// the focus.
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <functional>

#include "app/ui/input/entry_cell.h"
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"

using realinput::Repeats;

namespace {

// Two entry cells (Enter moves on as it comes up), a text box, a button with
// an access key whose command gives the text box the focus, and a command
// button without one that Enter and Space press.
class KeyOnce : public testenv::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    auto* layout = new QVBoxLayout(&window);
    first = new vel::EntryCell(&window);
    first->setObjectName("first");
    second = new vel::EntryCell(&window);
    second->setObjectName("second");
    name = new QLineEdit(&window);
    name->setObjectName("name");
    del = new QPushButton(QStringLiteral("&Delete"), &window);
    del->setObjectName("cmdDelete");
    compact = new QPushButton(QStringLiteral("Compact"), &window);
    compact->setObjectName("cmdCompact");
    compact->setAutoDefault(true);
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(second), static_cast<QWidget*>(name),
                       static_cast<QWidget*>(del), static_cast<QWidget*>(compact)})
      layout->addWidget(w);
    QObject::connect(del, &QPushButton::clicked, &window, [this] { name->setFocus(); });
    ASSERT_TRUE(realinput::showActive(&window));
  }
  QWidget window;
  vel::EntryCell* first = nullptr;
  vel::EntryCell* second = nullptr;
  QLineEdit* name = nullptr;
  QPushButton* del = nullptr;
  QPushButton* compact = nullptr;
};

const char* nameOf(Repeats kind) {
  switch (kind) {
    case Repeats::Marked:
      return "marked repeats";
    case Repeats::Unmarked:
      return "unmarked repeats";
    case Repeats::Mixed:
      return "marked and unmarked repeats";
  }
  return "";
}

// Each key held down with four repeats of each kind acts once.
TEST_F(KeyOnce, AHeldKeyActsOnce) {
  const struct {
    const char* name;
    const char* from;  // the control with the focus before the key
    int key;
    Qt::KeyboardModifiers mods;
    QString nameText;    // the text box's text before the key
    QString focusAfter;  // the control with the focus after the key
    int deletes;         // clicks on Delete
    int compactions;     // clicks on Compact
    QString nameAfter;   // the text box's text after the key
  } cases[] = {
      {"a button's access key", "first", Qt::Key_D, Qt::AltModifier, "Ann", "name", 1, 0, "Ann"},
      {"Enter in a box that moves on as Enter comes up", "first", Qt::Key_Return, Qt::NoModifier, "Ann", "second", 0, 0,
       "Ann"},
      {"Enter on a command button", "cmdCompact", Qt::Key_Return, Qt::NoModifier, "Ann", "cmdCompact", 0, 1, "Ann"},
      {"Space on a command button", "cmdCompact", Qt::Key_Space, Qt::NoModifier, "Ann", "cmdCompact", 0, 1, "Ann"},
      {"a letter in a text box: typed by each repeat", "name", Qt::Key_E, Qt::NoModifier, "", "name", 0, 0, "eeeee"},
      {"an Alt+letter that is no access key, in a text box", "name", Qt::Key_E, Qt::AltModifier, "Ann", "name", 0, 0,
       "Ann"},
  };
  for (const auto& c : cases) {
    for (const Repeats kind : {Repeats::Marked, Repeats::Unmarked, Repeats::Mixed}) {
      SCOPED_TRACE(std::string(c.name) + ", " + nameOf(kind));
      name->setText(c.nameText);
      name->end(false);
      window.findChild<QWidget*>(c.from)->setFocus();
      ASSERT_EQ(realinput::focusedName(), c.from);
      QSignalSpy deletes(del, &QPushButton::clicked);
      QSignalSpy compactions(compact, &QPushButton::clicked);
      realinput::hold(c.key, c.mods, kind);
      EXPECT_EQ(realinput::focusedName(), c.focusAfter);
      EXPECT_EQ(deletes.count(), c.deletes);
      EXPECT_EQ(compactions.count(), c.compactions);
      EXPECT_EQ(name->text(), c.nameAfter);
      EXPECT_EQ(first->text(), "");
      EXPECT_EQ(second->text(), "");
    }
  }
}

// A key typed at once after an access key goes where the button's command
// put the focus (the text box), not to the control that had it before.
TEST_F(KeyOnce, AKeyAfterAnAccessKeyGoesWhereItsCommandPutTheFocus) {
  first->setFocus();
  realinput::key(Qt::Key_D, Qt::AltModifier);
  realinput::type("I");
  EXPECT_EQ(name->text(), "I");
  EXPECT_EQ(first->text(), "");
}

}  // namespace
