// A question answered by a key as fingers press and release it, and the
// boxes the step shows after it: each is seen on the screen once the rest of
// the keystroke before it has come, and is answered by a key of its own.
#pragma once

#include <QList>
#include <Qt>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace testenv {

// The ways a table of these tests answers a question, or runs a command:
// Enter pressed and released, Enter held (a repeat before its release),
// Space, and the access key (Alt and the letter) of the box's default button
// or of the command's button, held (the letter repeats once the next box is
// up, before the keys come up).
inline constexpr int kAccessKey = 0;  // AnswerKey::key: the access key of what is answered or run
struct AnswerKey {
  int key;
  bool held;
  const char* how;  // for the trace: " by Enter", ...
};
inline constexpr AnswerKey kAnswerKeys[] = {{Qt::Key_Return, false, " by Enter"},
                                            {Qt::Key_Return, true, " by Enter, held"},
                                            {Qt::Key_Space, false, " by Space"},
                                            {kAccessKey, true, " by its access key, held"}};

struct KeyedBoxes {
  QStringList asked;    // the prompt of every box the step showed, in order
  QList<bool> stayed;   // per box: on the screen, none of its buttons pressed, once the key before it was released
};

// Runs `step` (a click that asks a question) with the seam unscripted, so
// that every box shows in the real box. The first box is answered by `key`
// (Enter, Space, or kAccessKey: Alt and the letter of its default button's
// access key, which answers as the button's click comes, a moment after the
// letter went down; Enter where that button has none) through the platform:
// Enter answers as it goes down and
// its release (after a repeat of the key when `held`, as a key held a little
// longer repeats) comes once the next box is up (or once the step is over);
// Space answers as it comes up. Every later box is seen once the key before
// it was released and, while it is still there, answered by Enter, whose
// release comes as a finger's does, after the box has gone: once the next box
// is up, or once the step is over. Afterwards the seam is scripted again.
KeyedBoxes answerByKey(int key, bool held, const std::function<void()>& step);

// Runs the command of `control` (a button) by `key` pressed on it, the focus
// given to it first (kAccessKey: by Alt and the letter of its access key,
// which runs the command as the letter goes down). A command that runs as the key goes down (Enter, and
// Space on the program's own buttons) shows every box while the key is down,
// and its release (after a repeat when `held`) comes once the first box is
// up; one that runs as the key comes up (Space on a push button) shows them
// once it is up. Every box is seen then and, while it is still there,
// answered by Enter, released as answerByKey's.
KeyedBoxes runByKey(int key, bool held, QWidget* control);
// Whether a user can run the command of `control` by the key of `k`: any
// but kAccessKey, which only a control with an access key takes.
bool runsBy(const AnswerKey& k, QWidget* control);

}  // namespace testenv
