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
// Enter once the rest of the key before them has come.
class BoxAnswerer : public QObject {
 public:
  // keyRunsStep: the key runs the step rather than answering its first box.
  BoxAnswerer(int key, bool held, KeyedBoxes& seen, bool keyRunsStep = false)
      : key_(key), held_(held), seen_(seen), keyRunsStep_(keyRunsStep) {
    qApp->installEventFilter(this);
  }
  ~BoxAnswerer() override { qApp->removeEventFilter(this); }
  bool keyDown() const { return keyDown_; }
  void setKeyDown(bool down) { keyDown_ = down; }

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
        keyDown_ = key_ != Qt::Key_Space;
        if (!keyDown_) realinput::release(key_);
        seen_.stayed << true;
        return;
      }
      if (keyDown_) {
        keyDown_ = false;
        if (held_) realinput::repeat(key_);
        realinput::release(key_);
      }
      const bool stayed = shown && shown->isVisible();
      seen_.stayed << stayed;
      if (stayed) realinput::enter();
    });
    return false;
  }

 private:
  int key_;
  bool held_;
  KeyedBoxes& seen_;
  bool keyRunsStep_;
  bool keyDown_ = false;
  int boxes_ = 0;  // boxes seen so far
  static constexpr const char* kSeen = "answerKeysSeen";
};

}  // namespace

KeyedBoxes answerByKey(int key, bool held, const std::function<void()>& step) {
  KeyedBoxes seen;
  vel::seam::setScripted(false);
  {
    BoxAnswerer answerer(key, held, seen);
    step();
    if (answerer.keyDown()) realinput::release(key);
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
    if (answerer.keyDown()) {
      if (held) realinput::repeat(key);
      // A command that runs as the key comes up (Space on a push button)
      // shows its boxes with no key down.
      answerer.setKeyDown(false);
      realinput::release(key);
    }
  }
  vel::seam::setScripted(true);
  return seen;
}

}  // namespace testenv
