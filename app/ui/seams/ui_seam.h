// Message boxes and modal windows. Every box and every modal window of the
// program goes through here, so that tests can answer them without blocking.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QFontMetrics;
class QWidget;

namespace vel {

// Button sets, icons and default buttons of a message box (combine with |).
enum MsgStyle {
  vbOKOnly = 0,
  vbOKCancel = 1,
  vbAbortRetryIgnore = 2,
  vbYesNoCancel = 3,
  vbYesNo = 4,
  vbRetryCancel = 5,
  vbCritical = 16,
  vbQuestion = 32,
  vbExclamation = 48,
  vbInformation = 64,
  vbDefaultButton1 = 0,
  vbDefaultButton2 = 256,
  vbDefaultButton3 = 512,
};

// The button a message box was closed with.
enum MsgResult { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// The title a box gets when it has none of its own.
inline const char* const kAppTitle = "Veltranor";

// Shows a message box and returns the button pressed. An empty title gives
// the program's own title. Once the program is ending (EndingAsked(),
// app/ui/input/event_rules.h) no box is shown: the answer is the one that goes
// on with nothing (Cancel, No, Abort; OK on a box of OK alone).
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString());

// The box of a trapped error: number, a line break, description.
QString errorText(int number, const QString& description);

// The prompt as a box shows it: a run without a blank wider than width (in
// the font of metrics) goes on on the next line; a prompt naming a path is
// laid out in lines of width here, the path whole on one (see the source).
// Line breaks are only added: every character is kept, in order.
QString breakLongRuns(const QString& text, const QFontMetrics& metrics, int width);

// Shows a window modally and returns its result (QDialog::Accepted / Rejected
// for dialogs, 0 for other windows once they have closed). A window the
// program's ending closes (endOnSignals(), app/ui/input/event_rules.h) is
// hidden with nothing of its own run and answers Rejected (0), whatever came
// in with the ending; one asked for once the program is ending
// (EndingAsked()) is not shown at all and answers so too.
int ShowModal(QWidget* window);

namespace seam {

struct ShownMessage {
  QString prompt;
  int style = 0;
  QString title;  // as shown (the program's title when none was given)
  int answer = 0;
  bool onScreen = false;  // a real box was put on the screen for it (unscripted)
};

// While scripted, no box or modal window is really shown: boxes answer from
// the queue (or with their default button when it is empty) and modal windows
// go to the modal handler (or are shown without blocking and closed at once).
void setScripted(bool on);
bool scripted();

void queueAnswer(int answer);
// An answer given by a key, as a user closes a box with Enter or Escape: the
// box closes on the key's press, and the rest of that keystroke (its release)
// comes to the window with the focus after the box has returned and the work
// queued so far has run. A real box swallows that rest, and so does this one.
void queueAnswerByKey(int answer, int key);
void clearAnswers();
const QList<ShownMessage>& shown();
void clearShown();
// The last message shown, or an empty one.
ShownMessage last();

// Called instead of running a modal window's loop; the handler may work the
// window (click its buttons, fill its boxes) and returns the result.
using ModalHandler = std::function<int(QWidget*)>;
// Handlers stack per window object name: the first handler for a name wins,
// an empty name matches any window.
void pushModalHandler(const QString& objectName, ModalHandler handler);
void clearModalHandlers();
// The object names of the modal windows asked for, in order (one asked once
// the program is ending among them, though it was never shown).
const QStringList& shownModals();

// Progress dialogs (file copies) report Cancel at their first step while set.
void setCancelProgress(bool on);
bool cancelProgress();

// Strict scripting, for tests: a message box that finds no queued answer, or
// an input box or other modal window that finds no modal handler, is reported
// to the strict handler (it still answers with its default button, the window
// is shown and closed at once) unless boxes are expected.
using StrictHandler = std::function<void(const QString& what)>;
void setStrictHandler(StrictHandler handler);
// Boxes with no queued answer take their default button without a report
// (until reset).
void expectBoxes(bool on = true);
// What was set up and never used: queued answers left over, modal handlers
// that no window called. Empty when everything was used.
QStringList leftovers();

// Resets everything above (answers, shown lists, handlers, expectBoxes).
void reset();

}  // namespace seam
}  // namespace vel
