#include "app/ui/input/box_keys.h"

#include "app/ui/input/key_once.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcutEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace vel {

namespace {

// What is left of a keystroke that closed a box: the box closes on the key's
// press, and its repeats and release then go to the window under the box,
// where a control would take them for a key of its own (Enter moving on from
// the control the box gave the focus back to, which may open the box again).
// They are swallowed until the key is released.
//
// So is what is left of a keystroke that a box interrupted: Enter on a
// dropped list chooses at the key's first step (the override of shortcuts),
// and the choice may ask a question and then refuse; the key's press and
// release come after the boxes, to the control the refusal gave the focus
// to, and would move the focus on from it. The press that comes once the
// boxes are over is taken for that keystroke's, and its release (or the
// release the user gave while a box showed) is swallowed too.
class KeyTail : public QObject {
 public:
  static KeyTail& instance() {
    static QPointer<KeyTail> tail;
    if (!tail) {
      // Installed before this rule, the rule that a key acts once sees a
      // shortcut's key once this one has taken it for down.
      installKeyOnceRule();
      tail = new KeyTail(qApp);
      qApp->installEventFilter(tail);
    }
    return *tail;
  }
  void swallowRestOf(int key) { rests_.append({key, false}); }

  // A box opens: the keystrokes whose first step is under way (the box is
  // their doing) are the box's. A real box (one on the screen) also holds
  // over every key down as it opens: the key that answered the box before
  // it, or ran the step that asks, is released (or repeats) while this box
  // shows, and that is no answer to it.
  void boxOpens(bool onScreen) {
    ++boxes_;
    for (int key : inFlight_) rests_.append({key, true});
    inFlight_.clear();
    if (onScreen) holdKeysDown();
  }
  // Every key down now is held over what opens: its repeats and release are
  // not keys of their own.
  void holdKeysDown() {
    for (int key : down_)
      if (!hasRest(key, false)) rests_.append({key, false});
  }
  void boxCloses() { --boxes_; }

  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type type = e->type();
    if (type == QEvent::Shortcut) {
      shortcutTaken(static_cast<QShortcutEvent*>(e)->key());
      return QObject::eventFilter(o, e);
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
      return QObject::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    // Each keystroke reaches its window once, before the widget in it.
    const bool atWindow = o->isWindowType();
    if (type != QEvent::KeyRelease && !k->isAutoRepeat() && unmarkedRepeat(k)) {
      // A key held down repeats as a release and a press at one instant;
      // the platform marks them as repeats only when it reads both at once,
      // which a busy program (a copy running) does not. Such a press is the
      // held key's, never a keystroke of its own: it is no answer to a box,
      // and a rest its release took is the key's again.
      if (!atWindow) return false;
      if (type == QEvent::ShortcutOverride) return (heldOver_.contains(key) || boxes_ > 0) && comeAsPress(e);
      if (!down_.contains(key)) down_.append(key);
      if (heldOver_.contains(key) || boxes_ > 0) {
        heldOver_.removeAll(key);
        if (!hasRest(key, false)) rests_.append({key, false});
        heldOver_.append(key);
        return true;
      }
      return false;
    }
    if (atWindow && type == QEvent::KeyPress && !k->isAutoRepeat()) heldOver_.removeAll(key);
    if (atWindow && type == QEvent::KeyRelease && !k->isAutoRepeat()) {
      released_.insert(key, k->timestamp());
      heldOver_.removeAll(key);
      if (hasRest(key, false)) heldOver_.append(key);
    }
    if (atWindow && type == QEvent::ShortcutOverride && !k->isAutoRepeat()) {
      // A keystroke of its own, begun with no box open: one a box
      // interrupted earlier no longer comes on.
      if (boxes_ == 0) removeRests(key, true);
      if (!inFlight_.contains(key)) inFlight_.append(key);
      return false;
    }
    if (atWindow && type == QEvent::KeyPress && !k->isAutoRepeat()) {
      inFlight_.removeAll(key);
      if (!down_.contains(key)) down_.append(key);
    }
    if (atWindow && type == QEvent::KeyRelease && !k->isAutoRepeat()) {
      inFlight_.removeAll(key);
      down_.removeAll(key);
    }
    if (!hasRest(key, false) && !hasRest(key, true)) return false;
    if (k->isAutoRepeat()) return type != QEvent::ShortcutOverride || comeAsPress(e);
    if (type == QEvent::ShortcutOverride) return false;
    if (type == QEvent::KeyPress) {
      if (!atWindow) return false;
      if (boxes_ == 0 && hasRest(key, true)) {
        // The press of the keystroke a box interrupted, come on now that
        // the boxes are over: the box's, and so is its release.
        takeRest(key, true);
        rests_.append({key, false});
        return true;
      }
      // A fresh press: the release went elsewhere; this keystroke is a new
      // one.
      removeRests(key, false);
      return false;
    }
    // A release.
    if (hasRest(key, false)) {
      takeRest(key, false);
      return true;
    }
    // The release of a keystroke a box interrupted, given while the box
    // showed: its press is still to come.
    return atWindow;
  }

 private:
  struct Rest {
    int key;
    bool pressToCome;  // a keystroke a box interrupted: its press comes after the box
  };
  explicit KeyTail(QObject* parent) : QObject(parent) {}
  // A key whose first step reached its window was taken as a shortcut (a
  // button's access key, Alt+Y on a box): its press never reaches a window,
  // yet the key is down, and its repeats and release are held over a box as
  // any key's. A keystroke of its own: a rest of the key left from before
  // (its release went elsewhere) is over.
  void shortcutTaken(const QKeySequence& sequence) {
    if (sequence.isEmpty()) return;
    const int key = sequence[0].key();
    if (!inFlight_.contains(key)) return;
    inFlight_.removeAll(key);
    removeRests(key, false);
    if (!down_.contains(key)) down_.append(key);
  }
  // A step of a held key that would be taken as a shortcut (the access key
  // of the box or button now in front) comes as a press instead: the window
  // takes the override of shortcuts as accepted, and the press that follows
  // is the one this rule swallows.
  static bool comeAsPress(QEvent* e) {
    e->accept();
    return true;
  }
  bool hasRest(int key, bool pressToCome) const {
    return std::any_of(rests_.begin(), rests_.end(),
                       [&](const Rest& r) { return r.key == key && r.pressToCome == pressToCome; });
  }
  void takeRest(int key, bool pressToCome) {
    for (qsizetype i = 0; i < rests_.size(); ++i)
      if (rests_[i].key == key && rests_[i].pressToCome == pressToCome) {
        rests_.removeAt(i);
        return;
      }
  }
  void removeRests(int key, bool pressToCome) {
    rests_.removeIf([&](const Rest& r) { return r.key == key && r.pressToCome == pressToCome; });
  }
  QList<Rest> rests_;
  QList<int> inFlight_;  // keys whose first step reached their window, their press not yet
  QList<int> down_;      // keys whose press reached a window, their release not yet
  QHash<int, quint64> released_;  // when each key's last release reached its window
  QList<int> heldOver_;  // keys whose last release was a box's rest
  // A press of a key at the instant of its last release: the repeat of a
  // held key that the platform did not mark as one.
  bool unmarkedRepeat(const QKeyEvent* k) const {
    const auto at = released_.constFind(k->key());
    return k->timestamp() != 0 && at != released_.constEnd() && *at == k->timestamp();
  }
  int boxes_ = 0;        // boxes open
};

}  // namespace

void installBoxKeyRule() { KeyTail::instance(); }

namespace boxkeys {

BoxOpen::BoxOpen(bool onScreen) { KeyTail::instance().boxOpens(onScreen); }
BoxOpen::~BoxOpen() { KeyTail::instance().boxCloses(); }

void swallowRestOf(int key) { KeyTail::instance().swallowRestOf(key); }

void holdKeysDownOverWindow() { KeyTail::instance().holdKeysDown(); }

class KeysDown::Watch : public QObject {
 public:
  explicit Watch(QWidget* box) : box_(box) { qApp->installEventFilter(this); }
  // The keys down close the box: their rest is no one's.
  void handOver() {
    if (handed_) return;
    handed_ = true;
    for (int key : down_) swallowRestOf(key);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Hide && o == box_) handOver();
    // A key's first step (the override of shortcuts) counts as its press:
    // an access key taken as a shortcut (Alt+Y) never comes as one.
    const QEvent::Type type = e->type();
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride || type == QEvent::KeyRelease) &&
        o->isWindowType() && box_ && o == box_->windowHandle()) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (type == QEvent::KeyRelease && !k->isAutoRepeat()) down_.removeAll(k->key());
      else if (type != QEvent::KeyRelease && !k->isAutoRepeat() && !down_.contains(k->key())) down_.append(k->key());
    }
    return QObject::eventFilter(o, e);
  }

 private:
  QPointer<QWidget> box_;
  QList<int> down_;
  bool handed_ = false;
};

KeysDown::KeysDown(QWidget* box) : watch_(new Watch(box)) {}
KeysDown::~KeysDown() {
  watch_->handOver();
  delete watch_;
}

}  // namespace boxkeys
}  // namespace vel
