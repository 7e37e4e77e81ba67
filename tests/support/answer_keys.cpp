#include "tests/support/answer_keys.h"

#include "app/ui/seams/ui_seam.h"
#include "tests/support/real_input.h"

#include <QApplication>
#include <QEvent>
#include <QAbstractButton>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace testenv {

namespace {

// A keystroke as fingers make it: the key, and Alt held with it for an
// access key (pressed before the key and released after it).
struct Stroke {
  int key = 0;
  Qt::KeyboardModifiers mods;
};

// The access key of a box's default button, of a push button, or of the
// program's button (its shortcut); none (key 0) when it has none.
Stroke accessKeyOf(QWidget* w) {
  QKeySequence keys;
  if (auto* box = qobject_cast<QMessageBox*>(w)) {
    if (QPushButton* button = box->defaultButton()) keys = QKeySequence::mnemonic(button->text());
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    keys = button->shortcut();
  } else {
    for (QShortcut* shortcut : w->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
      if (shortcut->isEnabled() && !shortcut->key().isEmpty()) keys = shortcut->key();
  }
  if (keys.isEmpty()) return {};
  return {keys[0].key(), keys[0].keyboardModifiers()};
}

void pressStroke(const Stroke& s) {
  if (s.mods.testFlag(Qt::AltModifier)) realinput::press(Qt::Key_Alt, Qt::AltModifier);
  realinput::press(s.key, s.mods);
}

void releaseStroke(const Stroke& s, bool repeats) {
  if (repeats) realinput::repeat(s.key, s.mods);
  realinput::release(s.key, s.mods);
  if (s.mods.testFlag(Qt::AltModifier)) realinput::release(Qt::Key_Alt, Qt::AltModifier);
}

// Answers each box as it shows: the first by the key, the later ones by
// Enter once the rest of the key before them has come. A key's release comes
// after the box it answered has gone, as it does from fingers: once the next
// box is up, or once the step is over.
class BoxAnswerer : public QObject {
 public:
  // keyRunsStep: the key runs the step rather than answering its first box.
  BoxAnswerer(int key, bool held, KeyedBoxes& seen, bool keyRunsStep = false)
      : key_(key), held_(held), seen_(seen), keyRunsStep_(keyRunsStep) {
    qApp->installEventFilter(this);
  }
  ~BoxAnswerer() override { qApp->removeEventFilter(this); }
  // The step's keystroke is down (pressed by the caller to run the step).
  void setKeyDown(const Stroke& stroke) { pressed(stroke, held_); }
  // The rest of the keystroke still down: a repeat when it is held, then its
  // release. A command that runs as the key comes up (Space on a push
  // button) shows its boxes with no key down.
  void releaseKey() {
    if (down_.key == 0) return;
    const Stroke stroke = down_;
    const bool repeats = repeats_;
    pressed({}, false);
    releaseStroke(stroke, repeats);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    // A box is known by a mark of its own, never by its address: two boxes
    // one call shows one after the other are made at one place on the stack.
    if (event->type() != QEvent::Show || !box || box->property(kSeen).toBool()) return false;
    box->setProperty(kSeen, true);
    const bool first = ++boxes_ == 1 && !keyRunsStep_;
    QPointer<QMessageBox> shown(box);
    QTimer::singleShot(0, box, [this, shown, first] {
      ASSERT_TRUE(shown && realinput::activate(shown));
      seen_.asked << shown->property("prompt").toString();
      if (first) {
        Stroke stroke = key_ == kAccessKey ? accessKeyOf(shown) : Stroke{key_, {}};
        // A default button with no access key (OK in some platform themes)
        // is pressed by Enter.
        if (stroke.key == 0) stroke = {Qt::Key_Return, {}};
        seen_.stayed << true;
        pressStroke(stroke);
        // Space answers as it comes up.
        if (key_ == Qt::Key_Space) realinput::release(key_);
        else pressed(stroke, held_);
        return;
      }
      releaseKey();
      // A button pressed by its access key is down at once and clicks a
      // moment later: the box is answered then.
      const QList<QAbstractButton*> buttons = shown ? shown->buttons() : QList<QAbstractButton*>();
      const bool stayed = shown && shown->isVisible() &&
                          std::none_of(buttons.begin(), buttons.end(), [](QAbstractButton* b) { return b->isDown(); });
      seen_.stayed << stayed;
      if (stayed) {
        realinput::press(Qt::Key_Return);
        pressed({Qt::Key_Return, {}}, false);
      }
    });
    return false;
  }

 private:
  void pressed(const Stroke& stroke, bool repeats) {
    down_ = stroke;
    repeats_ = repeats;
  }
  int key_;
  bool held_;
  KeyedBoxes& seen_;
  bool keyRunsStep_;
  Stroke down_;           // the keystroke pressed and not yet released (key 0: none)
  bool repeats_ = false;  // it repeats before its release
  int boxes_ = 0;  // boxes seen so far
  static constexpr const char* kSeen = "answerKeysSeen";
};

}  // namespace

KeyedBoxes answerByKey(int key, bool held, const std::function<void()>& step) {
  KeyedBoxes seen;
  vel::seam::setScripted(false);
  {
    BoxAnswerer answerer(key, held, seen);
    const QPointer<QWidget> front = QApplication::activeWindow();
    step();
    // The key still down is released once the last box has gone, to the
    // window in front again. A window system gives that window the focus
    // back; the offscreen platform leaves it to none when two boxes came one
    // after the other (the window under the first box was not yet active
    // again as the second one opened), and a release with no window to take
    // it would be lost.
    realinput::settle();
    if (!QApplication::activeWindow() && front && front->isVisible()) {
      EXPECT_TRUE(realinput::activate(front));
    }
    answerer.releaseKey();
  }
  vel::seam::setScripted(true);
  return seen;
}

bool runsBy(const AnswerKey& k, QWidget* control) { return k.key != kAccessKey || accessKeyOf(control).key != 0; }

KeyedBoxes runByKey(int key, bool held, QWidget* control) {
  KeyedBoxes seen;
  control->setFocus();
  realinput::settle();
  const Stroke stroke = key == kAccessKey ? accessKeyOf(control) : Stroke{key, {}};
  if (stroke.key == 0) {
    ADD_FAILURE() << "the control has no access key";
    return seen;
  }
  vel::seam::setScripted(false);
  {
    BoxAnswerer answerer(key, held, seen, true);
    answerer.setKeyDown(stroke);
    pressStroke(stroke);
    answerer.releaseKey();
  }
  vel::seam::setScripted(true);
  return seen;
}

}  // namespace testenv
