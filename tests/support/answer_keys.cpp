#include "tests/support/answer_keys.h"

#include "app/ui/seams/ui_seam.h"
#include "tests/support/real_input.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace testenv {

namespace {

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
  // The step's key is down (true: pressed by the caller to run the step) or up.
  void setKeyDown(bool down) { pressed(down ? key_ : 0, held_); }
  // The rest of the key still down: a repeat when it is held, then its
  // release. A command that runs as the key comes up (Space on a push
  // button) shows its boxes with no key down.
  void releaseKey() {
    if (down_ == 0) return;
    const int key = down_;
    if (repeats_) realinput::repeat(key);
    pressed(0, false);
    realinput::release(key);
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
        realinput::press(key_);
        // Space answers as it comes up.
        if (key_ == Qt::Key_Space) realinput::release(key_);
        else pressed(key_, held_);
        seen_.stayed << true;
        return;
      }
      releaseKey();
      const bool stayed = shown && shown->isVisible();
      seen_.stayed << stayed;
      if (stayed) {
        realinput::press(Qt::Key_Return);
        pressed(Qt::Key_Return, false);
      }
    });
    return false;
  }

 private:
  void pressed(int key, bool repeats) {
    down_ = key;
    repeats_ = repeats;
  }
  int key_;
  bool held_;
  KeyedBoxes& seen_;
  bool keyRunsStep_;
  int down_ = 0;          // the key pressed and not yet released, or 0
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

KeyedBoxes runByKey(int key, bool held, QWidget* control) {
  KeyedBoxes seen;
  control->setFocus();
  realinput::settle();
  vel::seam::setScripted(false);
  {
    BoxAnswerer answerer(key, held, seen, true);
    answerer.setKeyDown(true);
    realinput::press(key);
    answerer.releaseKey();
  }
  vel::seam::setScripted(true);
  return seen;
}

}  // namespace testenv
