#include "app/ui/seams/ui_seam.h"

#include "app/ui/input/box_keys.h"
#include "app/ui/input/event_rules.h"
#include "app/ui/placement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace vel {

namespace {

struct SeamState {
  struct Answer {
    int answer = 0;
    int key = 0;  // the key whose press closes the box (0: a click)
  };
  bool scripted = false;
  QList<Answer> answers;
  QList<seam::ShownMessage> shown;
  struct Handler {
    QString name;
    seam::ModalHandler handler;
    bool used = false;
  };
  std::vector<Handler> handlers;
  QStringList modals;
  bool cancelProgress = false;
  bool expectBoxes = false;
  seam::StrictHandler strict;
};


SeamState& state() {
  static SeamState s;
  return s;
}

// Reports a box that nothing in the script was meant to answer.
void reportUnexpected(const QString& what) {
  SeamState& s = state();
  if (s.strict && !s.expectBoxes) s.strict(what);
}

struct ButtonSet {
  QList<int> results;  // in display order
};

ButtonSet buttonsFor(int style) {
  switch (style & 7) {
    case vbOKCancel: return {{vbOK, vbCancel}};
    case vbAbortRetryIgnore: return {{vbAbort, vbRetry, vbIgnore}};
    case vbYesNoCancel: return {{vbYes, vbNo, vbCancel}};
    case vbYesNo: return {{vbYes, vbNo}};
    case vbRetryCancel: return {{vbRetry, vbCancel}};
    default: return {{vbOK}};
  }
}

// The answer Escape (and the close box) gives: Cancel where the box has it,
// OK on a box with OK alone. A box of Yes / No or Abort / Retry / Ignore has
// none: Escape never chooses one of those answers for the user (0).
int escapeAnswer(int style) {
  const ButtonSet set = buttonsFor(style);
  if (set.results.contains(vbCancel)) return vbCancel;
  if (set.results.size() == 1) return set.results.first();
  return 0;
}

// The answer of a box closed with no button chosen (the program ended by the
// system while it showed, app/ui/input/event_rules.h): the one that goes on with
// nothing, as Escape, No or Cancel gives it (Abort on a box of Abort, Retry
// and Ignore; OK on a box of OK alone), whatever the default button. Nobody
// answered, so nothing asked about is done.
int unansweredAnswer(int style) {
  if (const int escape = escapeAnswer(style); escape != 0) return escape;
  const ButtonSet set = buttonsFor(style);
  if (set.results.contains(vbNo)) return vbNo;
  return vbAbort;
}

int defaultAnswer(int style) {
  const ButtonSet set = buttonsFor(style);
  int idx = 0;
  if (style & vbDefaultButton3) idx = 2;
  else if (style & vbDefaultButton2) idx = 1;
  if (idx >= set.results.size()) idx = 0;
  return set.results[idx];
}

QMessageBox::StandardButton standardFor(int result) {
  switch (result) {
    case vbOK: return QMessageBox::Ok;
    case vbCancel: return QMessageBox::Cancel;
    case vbAbort: return QMessageBox::Abort;
    case vbRetry: return QMessageBox::Retry;
    case vbIgnore: return QMessageBox::Ignore;
    case vbYes: return QMessageBox::Yes;
    case vbNo: return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

int resultFor(int standard) {
  switch (standard) {
    case QMessageBox::Ok: return vbOK;
    case QMessageBox::Cancel: return vbCancel;
    case QMessageBox::Abort: return vbAbort;
    case QMessageBox::Retry: return vbRetry;
    case QMessageBox::Ignore: return vbIgnore;
    case QMessageBox::Yes: return vbYes;
    case QMessageBox::No: return vbNo;
  }
  return vbCancel;
}

QMessageBox::Icon iconFor(int style) {
  switch (style & 0x70) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

// The rest of a scripted keystroke: its release, sent to the window that has
// the focus once the work queued so far has run, as the platform delivers a
// release that comes after the box has gone.
class ReleaseLater : public QObject {
 public:
  explicit ReleaseLater(int key) : QObject(qApp), key_(key) {}
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    QWindow* window = QGuiApplication::focusWindow();
    if (!window && QApplication::activeWindow()) window = QApplication::activeWindow()->windowHandle();
    if (window) {
      QKeyEvent release(QEvent::KeyRelease, key_, Qt::NoModifier, textOf(key_));
      QCoreApplication::sendEvent(window, &release);
    }
    deleteLater();
    return true;
  }

 private:
  static QString textOf(int key) {
    switch (key) {
      case Qt::Key_Return:
      case Qt::Key_Enter: return QStringLiteral("\r");
      case Qt::Key_Escape: return QStringLiteral("\x1b");
      case Qt::Key_Space: return QStringLiteral(" ");
    }
    return QString();
  }
  int key_;
};

void deliverReleaseLater(int key) {
  QCoreApplication::postEvent(new ReleaseLater(key), new QEvent(QEvent::User), Qt::LowEventPriority);
}

// A message box whose Escape key and close request do nothing when it has no
// Escape answer (the platform's box would take "No" for one).
class ProgramBox : public QMessageBox {
 public:
  ProgramBox(Icon icon, const QString& title, const QString& text, QWidget* parent, bool escapes)
      : QMessageBox(icon, title, text, QMessageBox::NoButton, parent), escapes_(escapes) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (!escapes_ && e->matches(QKeySequence::Cancel)) {
      e->accept();
      return;
    }
    QMessageBox::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    if (!escapes_ && !clickedButton()) {
      e->ignore();
      return;
    }
    QMessageBox::closeEvent(e);
  }

 private:
  bool escapes_;
};

// Once a box or modal window of the program has closed, the window that was
// active before it is made active again: without a window manager nothing
// else gives it the keyboard back, and keys would go to whatever lies under
// the pointer.
class ReactivateAfter {
 public:
  ReactivateAfter() : before_(QApplication::activeWindow()) {}
  ~ReactivateAfter() {
    if (!before_ || !before_->isVisible() || QApplication::activeWindow() == before_) return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != before_ && modal->isVisible()) return;
    before_->activateWindow();
  }
  ReactivateAfter(const ReactivateAfter&) = delete;
  ReactivateAfter& operator=(const ReactivateAfter&) = delete;

 private:
  QPointer<QWidget> before_;
};

// Ends a local event loop when the watched window hides or goes.
class HideWatcher : public QObject {
 public:
  HideWatcher(QWidget* w, QEventLoop* loop) : loop_(loop) { w->installEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Hide || e->type() == QEvent::Destroy) loop_->quit();
    return QObject::eventFilter(o, e);
  }

 private:
  QEventLoop* loop_;
};

}  // namespace

QString errorText(int number, const QString& description) {
  return QString::number(number) + QLatin1Char('\n') + description;
}

namespace {

// A character that ends a run of a prompt (a word, a path).
bool boxBlank(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t');
}

// A run that names a folder or file: a "/" beside anything but a digit (a
// date, 01/01/2026, is none). A box breaks such a run after any "/", and
// the line after the break reads as another path.
bool namesAPath(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i) != QLatin1Char('/')) continue;
    const bool digitBefore = i > 0 && text.at(i - 1).isDigit();
    const bool digitAfter = i + 1 < text.size() && text.at(i + 1).isDigit();
    const bool runStart = i == 0 || boxBlank(text.at(i - 1));
    if (runStart || !digitBefore || !digitAfter) return true;
  }
  return false;
}

// The prompt in lines no wider than width, broken at blanks only, so that
// the box breaks none itself: a run that does not fit on the rest of a line
// starts the next one whole. A run wider than a whole line fills the lines
// it needs from the start of a line: a path breaks after its last "/" that
// fits (the line ends in "/", plainly going on), any other run where it
// passes the width.
QString linesKeepingPaths(const QString& text, const QFontMetrics& metrics, int width) {
  const auto blank = [](QChar c) { return c != QLatin1Char('\n') && boxBlank(c); };
  const auto fits = [&](const QString& line) { return metrics.horizontalAdvance(line) <= width; };
  QString out;
  out.reserve(text.size() + text.size() / 16);
  qsizetype lineStart = 0;  // where the current line begins in out
  const auto newLine = [&] {
    out += QLatin1Char('\n');
    lineStart = out.size();
  };
  for (qsizetype i = 0; i < text.size();) {
    if (text.at(i) == QLatin1Char('\n')) {
      newLine();
      ++i;
      continue;
    }
    if (blank(text.at(i))) {
      out += text.at(i++);
      continue;
    }
    // A run without a blank (a word, a path, a number) goes where it fits
    // whole: on this line, else on the next.
    qsizetype end = i;
    while (end < text.size() && text.at(end) != QLatin1Char('\n') && !blank(text.at(end))) ++end;
    QString run = text.mid(i, end - i);
    i = end;
    if (fits(out.mid(lineStart) + run)) {
      out += run;
      continue;
    }
    const bool lineHasText = std::any_of(out.cbegin() + lineStart, out.cend(), [&](QChar c) { return !blank(c); });
    if (lineHasText) newLine();
    // Wider than a whole line: it fills the lines it needs. A path breaks
    // after a "/" (its lines end in "/", so the next one plainly goes on
    // with it), other runs where they pass the width.
    while (!fits(out.mid(lineStart) + run)) {
      const QString before = out.mid(lineStart);
      qsizetype lo = 1, hi = run.size();  // at least one character a line
      while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fits(before + run.left(mid))) lo = mid;
        else hi = mid - 1;
      }
      qsizetype cut = lo;
      const qsizetype slash = run.lastIndexOf(QLatin1Char('/'), cut - 1);
      if (slash > 0) cut = slash + 1;
      out += run.left(cut);
      newLine();
      run = run.mid(cut);
    }
    out += run;
  }
  return out;
}

// The room a text takes wrapped at blanks within width.
QRect wrapped(const QString& text, const QFontMetrics& metrics, int width) {
  return metrics.boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20), Qt::TextWordWrap, text);
}

// A closing quote, bracket or stop, which never starts a line alone.
bool closesRun(QChar c) { return QStringLiteral("'\")]}.,:;!?").contains(c); }
}  // namespace

QString breakLongRuns(const QString& text, const QFontMetrics& metrics, int width) {
  width = std::max(width, 1);
  if (namesAPath(text)) return linesKeepingPaths(text, metrics, width);
  // Any other prompt keeps its lines: the box breaks them at blanks, and only
  // a run wider than the box goes on on the next line.
  QString out;
  out.reserve(text.size());
  qsizetype runStart = 0;  // where the current run begins in out
  for (const QChar c : text) {
    if (boxBlank(c)) {
      out += c;
      runStart = out.size();
      continue;
    }
    if (out.size() > runStart && metrics.horizontalAdvance(out.mid(runStart) + c) > width) {
      // A closing quote, bracket or stop never starts a line alone: the
      // last character before it goes down with it.
      qsizetype at = out.size();
      if (closesRun(c)) {
        while (at - 1 > runStart && closesRun(out[at - 1])) --at;
        if (at - 1 > runStart) --at;
      }
      out.insert(at, QLatin1Char('\n'));
      runStart = at + 1;
    }
    out += c;
  }
  return out;
}

int MsgBox(const QString& prompt, int style, const QString& title) {
  SeamState& s = state();
  const QString shownTitle = title.isEmpty() ? QString::fromLatin1(kAppTitle) : title;
  seam::ShownMessage m{prompt, style, shownTitle, 0};
  // Once the program is ending (the system's signal, or Quit) nobody is
  // there to answer: no box goes on the screen, not even for the instant
  // before the ending would close it, and the answer is the one a box the
  // ending closed gives, which goes on with nothing.
  if (EndingAsked()) {
    m.answer = unansweredAnswer(style);
    s.shown.append(m);
    return m.answer;
  }
  const boxkeys::BoxOpen open(!s.scripted);
  if (s.scripted) {
    int key = 0;
    if (s.answers.isEmpty()) {
      m.answer = defaultAnswer(style);
      reportUnexpected(QStringLiteral("unexpected message box \"%1\": %2").arg(shownTitle, prompt));
    } else {
      const SeamState::Answer a = s.answers.takeFirst();
      m.answer = a.answer;
      key = a.key;
      if (key == Qt::Key_Escape && escapeAnswer(style) != a.answer)
        reportUnexpected(QStringLiteral("Escape does not answer %1 on the box \"%2\": %3")
                             .arg(a.answer)
                             .arg(shownTitle, prompt));
    }
    s.shown.append(m);
    if (key != 0) {
      boxkeys::swallowRestOf(key);
      deliverReleaseLater(key);
    }
    return m.answer;
  }
  const int escape = escapeAnswer(style);
  const ReactivateAfter reactivate;
  ProgramBox box(iconFor(style), shownTitle, prompt, QApplication::activeWindow(), escape != 0);
  // The prompt as asked, before the lines are laid out for the screen.
  box.setProperty("prompt", prompt);
  // A box Escape cannot close has no close box either.
  setWindowFrame(&box, {.controlBox = escape != 0});
  // Within the width the box keeps its text to before it wraps (half the
  // screen, at most 500 pixels, less its margins), so that the box fits the
  // screen and shows every character.
  if (const QScreen* screen = box.screen()) {
    const QRect avail = screen->availableGeometry();
    int room = std::min(avail.width() / 2, 500) * 4 / 5;
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QFontMetrics metrics(label ? label->font() : box.font());
    // A text of many long lines (a repair's count of every table) that
    // would wrap past the bottom of the screen at that width is given the
    // greater part of the screen's width instead (less the box's icon and
    // margins), so that its lines wrap less and the box with its buttons
    // stays on the screen.
    if (label && wrapped(prompt, metrics, room).height() > avail.height() * 3 / 4) {
      room = std::max(room, avail.width() * 4 / 5 - 2 * metrics.height() - 64);
      label->setMinimumWidth(wrapped(prompt, metrics, room).width());
    }
    box.setText(breakLongRuns(prompt, metrics, room));
  }
  const ButtonSet set = buttonsFor(style);
  for (int r : set.results) box.addButton(standardFor(r));
  box.setDefaultButton(standardFor(defaultAnswer(style)));
  if (escape != 0) box.setEscapeButton(standardFor(escape));
  {
    const boxkeys::KeysDown keys(&box);
    box.exec();
  }
  QAbstractButton* clicked = box.clickedButton();
  m.answer = clicked ? resultFor(box.standardButton(clicked)) : unansweredAnswer(style);
  m.onScreen = true;
  s.shown.append(m);
  return m.answer;
}

int ShowModal(QWidget* window) {
  SeamState& s = state();
  s.modals.append(window->objectName());
  // Once the program is ending the window is not shown at all, and answers
  // as one the ending closed.
  if (EndingAsked()) {
    if (auto* d = qobject_cast<QDialog*>(window)) d->setResult(QDialog::Rejected);
    return QDialog::Rejected;
  }
  const ReactivateAfter reactivate;
  QPointer<QWidget> w(window);
  // A window placed over the main window stays on the screen with its frame.
  keepOnScreen(window);
  if (s.scripted) {
    seam::ModalHandler handler;
    for (auto& h : s.handlers) {
      if (h.name.isEmpty() || h.name == window->objectName()) {
        handler = h.handler;
        h.used = true;
        break;
      }
    }
    if (!handler && window->objectName() == QLatin1String("InputBox"))
      reportUnexpected(QStringLiteral("unexpected input box \"%1\"").arg(window->windowTitle()));
    else if (!handler)
      reportUnexpected(QStringLiteral("unexpected modal window \"%1\"").arg(window->objectName()));
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    QCoreApplication::processEvents();
    int result = 0;
    if (handler && w) result = handler(window);
    else if (auto* d = qobject_cast<QDialog*>(window)) result = d->result();
    if (w && w->isVisible()) w->close();
    QCoreApplication::processEvents();
    return result;
  }
  const int endingsBefore = endingsSoFar();
  int result = 0;
  {
    // A window closed by a key's press leaves its rest (the repeats and
    // release) to no one, as a box does.
    const boxkeys::KeysDown keys(window);
    boxkeys::holdKeysDownOverWindow();
    if (auto* d = qobject_cast<QDialog*>(window)) {
      result = d->exec();
    } else {
      window->setWindowModality(Qt::ApplicationModal);
      QEventLoop loop;
      HideWatcher watch(window, &loop);
      window->show();
      if (w && w->isVisible()) loop.exec();
    }
  }
  // The window's own close hides it before its loop returns: one still on
  // the screen, or one whose loop the program's ending came through, was
  // ended with the program (the system's signal, while it showed or before
  // it was shown). It goes from the screen as its Cancel takes it, and what
  // a key or click that came in with the ending did to its result does not
  // count: nobody chose, so it is never reported accepted.
  if (endingsSoFar() == endingsBefore && !(w && w->isVisible())) return result;
  if (auto* d = qobject_cast<QDialog*>(w.data())) d->setResult(QDialog::Rejected);
  if (w) w->hide();
  return QDialog::Rejected;
}

namespace seam {

void setScripted(bool on) { state().scripted = on; }
bool scripted() { return state().scripted; }
void queueAnswer(int answer) { state().answers.append({answer, 0}); }
void queueAnswerByKey(int answer, int key) { state().answers.append({answer, key}); }
void clearAnswers() { state().answers.clear(); }
const QList<ShownMessage>& shown() { return state().shown; }
void clearShown() { state().shown.clear(); }
ShownMessage last() { return state().shown.isEmpty() ? ShownMessage{} : state().shown.last(); }
void pushModalHandler(const QString& objectName, ModalHandler handler) {
  state().handlers.push_back({objectName, std::move(handler), false});
}
void clearModalHandlers() { state().handlers.clear(); }
const QStringList& shownModals() { return state().modals; }
void setCancelProgress(bool on) { state().cancelProgress = on; }
bool cancelProgress() { return state().cancelProgress; }
void setStrictHandler(StrictHandler handler) { state().strict = std::move(handler); }
void expectBoxes(bool on) { state().expectBoxes = on; }
QStringList leftovers() {
  QStringList out;
  for (const auto& a : state().answers) out << QStringLiteral("queued answer %1 never used").arg(a.answer);
  for (const auto& h : state().handlers)
    if (!h.used) out << QStringLiteral("modal handler for \"%1\" never called").arg(h.name);
  return out;
}
void reset() {
  SeamState& s = state();
  s.expectBoxes = false;
  s.cancelProgress = false;
  s.answers.clear();
  s.shown.clear();
  s.handlers.clear();
  s.modals.clear();
}

}  // namespace seam
}  // namespace vel
