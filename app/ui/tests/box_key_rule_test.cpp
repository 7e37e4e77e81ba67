// The keystrokes a box takes (installBoxKeyRule): the halves of a keystroke
// a box interrupted, a fresh keystroke after one a box took, and a held key's
// repeats that reach the program unmarked while a box is open.
#include "app/ui/input/entry_cell.h"
#include "app/ui/seams/ui_seam.h"
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

namespace seam = vel::seam;

namespace {

// A window of a box, a list and a button, each a control the focus may be
// given back to once a box has gone; every box shows for real.
class BoxKeyRule : public testenv::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    auto* layout = new QVBoxLayout(&window);
    first = new vel::EntryCell(&window);
    first->setObjectName("first");
    list = new QComboBox(&window);
    list->setObjectName("list");
    list->addItems({"Quality", "Assembly", "Paint"});
    button = new QPushButton(QStringLiteral("Ask"), &window);
    button->setObjectName("cmdAsk");
    button->setAutoDefault(true);  // Enter clicks it as the key goes down
    last = new vel::EntryCell(&window);
    last->setObjectName("last");
    for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(list), static_cast<QWidget*>(button),
                       static_cast<QWidget*>(last)})
      layout->addWidget(w);
    seam::setScripted(false);
    ASSERT_TRUE(realinput::showActive(&window));
  }
  void TearDown() override {
    seam::setScripted(true);
    WindowTest::TearDown();
  }
  // Asks a real box, and runs `work` on it once it is up and active.
  int ask(const std::function<void(QMessageBox*)>& work) {
    QTimer::singleShot(0, &window, [work] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_TRUE(box);
      ASSERT_TRUE(realinput::activate(box));
      work(box);
    });
    return vel::MsgBox(QStringLiteral("This department is not in the list."), vel::vbOKOnly | vel::vbExclamation,
                       QStringLiteral("Department"));
  }
  QWidget window;
  vel::EntryCell* first = nullptr;
  QComboBox* list = nullptr;
  QPushButton* button = nullptr;
  vel::EntryCell* last = nullptr;
};

// Enter on a dropped list chooses at the key's first step, and the choice
// asks a question (answered by a click, or by Enter of its own) and gives the
// focus to a button: the key's press and release, which come once the box
// has gone, are that keystroke's rest and never click the button. The
// user's next Enter does.
TEST_F(BoxKeyRule, ThePressOfAKeystrokeABoxInterruptedIsTheBoxs) {
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "the box answered by Enter" : "the box answered by a click");
    ASSERT_TRUE(realinput::activate(&window));
    QSignalSpy clicked(button, &QPushButton::clicked);
    int asked = 0;
    const QMetaObject::Connection asks = QObject::connect(list, &QComboBox::activated, &window, [&, byKey] {
      ++asked;
      if (byKey) {
        seam::setScripted(true);
        seam::queueAnswerByKey(vel::vbOK, Qt::Key_Return);
        vel::MsgBox(QStringLiteral("This department is not in the list."), vel::vbOKOnly | vel::vbExclamation,
                    QStringLiteral("Department"));
        seam::setScripted(false);
      } else {
        ask([](QMessageBox* box) { realinput::click(box->button(QMessageBox::Ok)); });
      }
      button->setFocus();
    });
    list->setCurrentIndex(0);
    list->setFocus();
    realinput::key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(list->view()->isVisible());
    realinput::key(Qt::Key_Down);
    realinput::press(Qt::Key_Return);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(realinput::activate(&window));  // back from the box, as the window system gives it back
    EXPECT_EQ(realinput::focusedName(), "cmdAsk");
    EXPECT_EQ(clicked.count(), 0) << "the keystroke the box interrupted clicked the button";
    realinput::release(Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 0);
    QObject::disconnect(asks);
    realinput::enter();  // a keystroke of its own
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(list->currentText(), "Assembly");
  }
}

// The same keystroke when its first step reaches the window itself (a
// control there takes the override and its choice asks): the platform sends
// the key's press to the window once the box has gone, and it never clicks
// the button the focus was given to; its release neither.
TEST_F(BoxKeyRule, ThePressThatComesToTheWindowAfterTheBoxIsTheBoxs) {
  QSignalSpy clicked(button, &QPushButton::clicked);
  first->setFocus();
  QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(window.windowHandle(), &override);
  ask([](QMessageBox* box) { realinput::click(box->button(QMessageBox::Ok)); });
  ASSERT_TRUE(realinput::activate(&window));
  button->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(window.windowHandle(), &press);
  realinput::settle();
  EXPECT_EQ(clicked.count(), 0) << "the keystroke the box interrupted clicked the button";
  realinput::release(Qt::Key_Return);
  EXPECT_EQ(clicked.count(), 0);
  realinput::enter();  // a keystroke of its own
  EXPECT_EQ(clicked.count(), 1);
}

// What is left of a keystroke a box took, when that rest never comes (its
// release went to another program; the press of a keystroke interrupted
// went to a window that is gone): the user's next keystroke of that key is
// one of its own, its press and its release.
TEST_F(BoxKeyRule, AFreshKeystrokeIsNeverTheRestOfOneABoxTook) {
  const struct {
    const char* name;
    std::function<void()> leave;  // leaves a rest of Enter that never comes
    bool onButton;                // the fresh Enter on the button, else on the entry box
  } cases[] = {
      // The box closes as Enter goes down; the release never reaches the
      // program. An entry box moves on as Enter comes up.
      {"the release of the key that closed a box",
       [this] { ask([](QMessageBox*) { realinput::press(Qt::Key_Return); }); }, false},
      // Enter's first step reaches the window and asks; the rest of the
      // keystroke never comes. The button clicks as Enter goes down.
      {"the press of a keystroke a box interrupted",
       [this] {
         QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
         QApplication::sendEvent(window.windowHandle(), &override);
         ask([](QMessageBox* box) { realinput::click(box->button(QMessageBox::Ok)); });
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(realinput::activate(&window));
    QWidget* control = c.onButton ? static_cast<QWidget*>(button) : first;
    control->setFocus();
    c.leave();
    ASSERT_TRUE(realinput::activate(&window));
    control->setFocus();
    ASSERT_EQ(realinput::focusedName(), control->objectName());
    QSignalSpy clicked(button, &QPushButton::clicked);
    realinput::enter();
    if (c.onButton)
      EXPECT_EQ(clicked.count(), 1) << "the fresh Enter was taken for the rest";
    else
      EXPECT_EQ(realinput::focusedName(), "list") << "the fresh Enter's release was taken for the rest";
  }
}

// A key held down from before a box opened, whose press the program never
// saw (it went down over another program's window), repeats while the box
// shows; a busy program reads each repeat as a release and a press at one
// instant, unmarked. No repeat answers the box: it stays until its user
// answers it.
TEST_F(BoxKeyRule, AnUnmarkedRepeatNeverAnswersAnOpenBox) {
  bool stayed = false;
  first->setFocus();
  EXPECT_EQ(ask([&](QMessageBox* box) {
              for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
                QKeyEvent half(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                half.setTimestamp(4000000);
                QApplication::sendEvent(box->windowHandle(), &half);
              }
              realinput::settle();
              realinput::release(Qt::Key_Return);
              stayed = box->isVisible();
              if (stayed) realinput::click(box->button(QMessageBox::Ok));
            }),
            vel::vbOK);
  EXPECT_TRUE(stayed) << "a repeat of the held key answered the box";
  ASSERT_TRUE(realinput::activate(&window));
  EXPECT_EQ(realinput::focusedName(), "first");
}

}  // namespace
