#include "app/ui/pick_list.h"

#include "app/ui/pick_entries_model.h"

#include "app/ui/shown_start.h"

#include "app/ui/input/leaving.h"
#include "app/ui/placement.h"

#include <QAbstractItemView>
#include <QListView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace vel {

PickList::PickList(QWidget* parent) : QComboBox(parent) {
  // The entries held compactly (a list of millions opens in bounded
  // memory); the dropped list lays its rows out as of one height, not each
  // measured.
  setModel(new PickEntriesModel(this));
  if (auto* rows = qobject_cast<QListView*>(view())) rows->setUniformItemSizes(true);
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);  // completion is ours
  setMaxVisibleItems(8);
  // A long entry drops down by its start; choosing it takes it whole.
  showStarts(this);
  view()->installEventFilter(this);
  lineEdit()->installEventFilter(this);
  // A value the window puts in is shown from its start, whether it fits or
  // not (the line edit would leave its caret at the end, and a long value
  // scrolled out of its first letters). Not while the list is being
  // visited: what is typed stays where it was typed, and the next key goes
  // on from there.
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
    if (!visited()) lineEdit()->setCursorPosition(0);
  });
}

namespace {

quint64 entryComparisons = 0;

// The order of a sorted list: alphabetical, letter case ignored.
bool entryBefore(QStringView a, QStringView b) {
  ++entryComparisons;
  return a.compare(b, Qt::CaseInsensitive) < 0;
}

// Each character of the entries folded once, as QString::compare() with the
// letter case ignored folds it (a low surrogate after a high one as the pair's
// code point), the folded texts one after another. False when a value does
// not fit a Unit.
template <typename Unit, typename Entries>
bool foldEntries(const Entries& list, std::vector<Unit>& folded, std::vector<size_t>& starts) {
  size_t total = 0;
  for (qsizetype e = 0; e < list.size(); ++e) total += size_t(list.at(e).size());
  folded.resize(total);
  starts.resize(size_t(list.size()) + 1);
  size_t at = 0;
  for (qsizetype e = 0; e < list.size(); ++e) {
    starts[size_t(e)] = at;
    const QStringView s = list.at(e);
    const char16_t* d = s.utf16();
    for (qsizetype i = 0, m = s.size(); i < m; ++i) {
      char32_t c = d[i];
      if (c < 0x80) {
        folded[at++] = Unit(c >= u'A' && c <= u'Z' ? c + 32 : c);
        continue;
      }
      if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(d[i - 1]))
        c = QChar::surrogateToUcs4(d[i - 1], char16_t(c));
      c = QChar::toCaseFolded(c);
      if (c > std::numeric_limits<Unit>::max()) return false;
      folded[at++] = Unit(c);
    }
  }
  starts[size_t(list.size())] = at;
  return true;
}

template <typename Unit>
std::vector<qsizetype> sortFolded(qsizetype n, const std::vector<Unit>& folded, const std::vector<size_t>& starts) {
  std::vector<qsizetype> order{};
  order.resize(size_t(n));
  std::iota(order.begin(), order.end(), qsizetype(0));
  // As QString::compare(): folded value by value, a text that is the start
  // of another before it.
  std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
    ++entryComparisons;
    return std::lexicographical_compare(folded.begin() + ptrdiff_t(starts[size_t(a)]),
                                        folded.begin() + ptrdiff_t(starts[size_t(a) + 1]),
                                        folded.begin() + ptrdiff_t(starts[size_t(b)]),
                                        folded.begin() + ptrdiff_t(starts[size_t(b) + 1]));
  });
  return order;
}

// The sorted list's order of the entries: folded once, not at every one of
// the n log n comparisons; in 16 bits each unless a character folds beyond
// them.
template <typename Entries>
std::vector<qsizetype> sortedOrder(const Entries& list) {
  {
    std::vector<char16_t> folded;
    std::vector<size_t> starts;
    if (foldEntries(list, folded, starts)) return sortFolded(list.size(), folded, starts);
  }
  std::vector<char32_t> folded;
  std::vector<size_t> starts;
  foldEntries(list, folded, starts);
  return sortFolded(list.size(), folded, starts);
}

template <typename Entries>
bool inOrder(const Entries& list) {
  for (qsizetype i = 1; i < list.size(); ++i)
    if (entryBefore(list.at(i), list.at(i - 1))) return false;
  return true;
}

// The search of findEntry() over any entries.
template <typename Entries>
int findIn(const Entries& entries, QStringView text) {
  const qsizetype n = entries.size();
  for (qsizetype k = 1; k <= n; ++k) {
    const qsizetype i = k % n;
    if (entries.at(i).startsWith(text, Qt::CaseInsensitive)) return int(i);
  }
  return -1;
}

}  // namespace

QStringList PickList::sortedEntries(const QStringList& list) {
  QStringList out;
  out.reserve(list.size());
  for (const qsizetype i : sortedOrder(list)) out << list[i];
  return out;
}

PickEntries PickList::sortedEntries(PickEntries list) {
  if (inOrder(list)) return list;
  return list.reordered(sortedOrder(list));
}

quint64 PickList::comparisonsSoFar() { return entryComparisons; }

const PickEntries& PickList::entryTexts() const { return static_cast<const PickEntriesModel*>(model())->entries(); }

void PickList::addEntry(const QString& text) {
  auto* entries = static_cast<PickEntriesModel*>(model());
  if (!sorted_) {
    entries->insertEntry(count(), text, false);
    return;
  }
  // After every entry that does not come after it.
  const PickEntries& held = entries->entries();
  int lo = 0, hi = count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (entryBefore(text, held.at(mid))) hi = mid;
    else lo = mid + 1;
  }
  entries->insertEntry(lo, text, true);
}

void PickList::setEntries(const QStringList& list) { setEntries(PickEntries(list)); }

void PickList::setEntries(PickEntries list) {
  const QString keep = currentText();
  clear();
  // Entries read in their order (the engine's ORDER BY of a list table) are
  // added as they come; others are sorted once.
  if (sorted_) list = sortedEntries(std::move(list));
  static_cast<PickEntriesModel*>(model())->fill(std::move(list), sorted_);
  showListValue(this, keep);
}

QStringList PickList::entries() const { return entryTexts().toList(); }

int PickList::findEntry(const QStringList& entries, const QString& text) { return findIn(entries, text); }

int PickList::entryBeginningWith(const QString& text) const {
  const auto* entries = static_cast<const PickEntriesModel*>(model());
  const PickEntries& held = entries->entries();
  const bool pairs = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
  if (!sorted_ || !entries->inOrder() || pairs || text.isEmpty()) return findIn(held, text);
  // In a sorted list the entries that begin with the text (letter case
  // ignored, which folds each character of a text without surrogates on its
  // own) stand together from the first not before it.
  const int n = count();
  const int first = entries->firstNotBefore(text);
  auto begins = [&](int i) { return i < n && held.at(i).startsWith(text, Qt::CaseInsensitive); };
  if (first == 0) return begins(1) ? 1 : begins(0) ? 0 : -1;
  return begins(first) ? first : -1;
}

namespace {

// Whether the focus was brought to the list by the user or by the window
// (Tab, Shift+Tab, a click, Enter moving on, a shortcut, the window's own
// move), not handed back to it as its window is activated again.
bool broughtHere(Qt::FocusReason reason) {
  switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason: return true;
    default: return false;
  }
}

}  // namespace

void PickList::focusInEvent(QFocusEvent* e) {
  QComboBox::focusInEvent(e);
  // The window given the keyboard back (the user coming back to it, or the
  // platform handing it back a moment after the dropped list has closed)
  // goes on with the visit the focus never left.
  const bool windowCameBack = e->reason() == Qt::ActiveWindowFocusReason && awayWithWindow_;
  awayWithWindow_ = false;
  // The text is whole selected however the list is entered, so that typing
  // replaces it; the click that brings the focus leaves it so. The focus
  // coming back as the dropped list closes, or with its window, selects
  // nothing: what is being typed stays as it is.
  if (broughtHere(e->reason())) lineEdit()->selectAll();
  pressSelects_ = e->reason() == Qt::MouseFocusReason;
  releaseSwallowed_ = false;
  if (!completing_) return;
  // The focus coming back as the list's own drop-down closes is no new
  // visit: dropping the list again would send the next keys to it.
  if (e->reason() == Qt::PopupFocusReason) return;
  // Nor is the window coming back: completion goes on as the visit left it,
  // ended by an Enter or not.
  if (windowCameBack) return;
  autoFill_ = true;
  // A window activated as it opens gives the focus where it was put: the
  // list stays up, or the next key would go to it wherever the window then
  // puts the focus.
  if (count() > 0 && isVisible() && broughtHere(e->reason())) {
    // A click drops the list once its button is released: the release would
    // otherwise go to the list it had just dropped, and close it.
    if (e->reason() == Qt::MouseFocusReason)
      dropOnRelease_ = true;
    else
      showPopup();
  }
}

bool PickList::visited() const {
  if (hasFocus() || lineEdit()->hasFocus() || view()->isVisible()) return true;
  // The window that took the keyboard away with the focus still in the list
  // (another window in front a moment, or the platform handing the keyboard
  // back after the dropped list closed) leaves the visit going on: a key can
  // reach the list before its window hears that it has the keyboard again.
  QWidget* keysTo = window()->focusWidget();
  return awayWithWindow_ && isVisible() && (keysTo == this || keysTo == lineEdit());
}

int PickList::entryOfText() const {
  const QString text = currentText();
  if (text.isEmpty()) return -1;
  const int exact = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  return exact >= 0 ? exact : findText(text, Qt::MatchFixedString);
}

void PickList::showPopup() {
  dropOnRelease_ = false;
  // Dropping the list keeps the text's selection.
  QLineEdit* edit = lineEdit();
  const bool whole = edit->hasSelectedText() && edit->selectedText() == edit->text();
  QComboBox::showPopup();
  // However the list drops, it highlights the value it holds, or nothing
  // when that is no entry: never the entry it held last.
  droppedAt_ = entryOfText();
  QAbstractItemView* list = view();
  if (droppedAt_ >= 0) {
    const QModelIndex at = model()->index(droppedAt_, modelColumn(), rootModelIndex());
    list->setCurrentIndex(at);
    list->scrollTo(at, QAbstractItemView::PositionAtCenter);
  } else {
    list->selectionModel()->clear();
    list->setCurrentIndex(QModelIndex());
  }
  if (whole) edit->selectAll();
}

bool PickList::highlightMoved() const {
  const QModelIndex at = view()->currentIndex();
  return at.isValid() && at.row() != droppedAt_;
}

void PickList::focusOutEvent(QFocusEvent* e) {
  QComboBox::focusOutEvent(e);
  // The dropped list takes the focus for a moment, and the window losing the
  // focus to another keeps it here: neither is leaving the list.
  if (view()->isVisible() || e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) {
    if (e->reason() == Qt::ActiveWindowFocusReason) awayWithWindow_ = true;
    return;
  }
  awayWithWindow_ = false;
  pressSelects_ = false;
  dropOnRelease_ = false;
  autoFill_ = false;
  takeEntryText();
  lineEdit()->setCursorPosition(0);  // left, the value shows from its start
  emit left();
}

void PickList::complete() {
  QLineEdit* edit = lineEdit();
  const QString typed = edit->text().left(edit->cursorPosition());
  if (typed.isEmpty() || edit->cursorPosition() != edit->text().size()) return;
  const int i = entryBeginningWith(typed);
  if (i < 0) return;
  const QString entry = itemText(i);
  setCurrentIndex(i);
  // The typed part as typed, the completed rest selected so that the next
  // key replaces it.
  edit->setText(typed + entry.mid(typed.size()));
  edit->setSelection(int(edit->text().size()), int(typed.size() - edit->text().size()));
}

void PickList::takeEntryText() {
  const QString text = currentText();
  if (text.isEmpty()) return;
  // The entry completed last, else the first that matches the whole text.
  int i = currentIndex();
  if (i < 0 || QString::compare(itemText(i), text, Qt::CaseInsensitive) != 0)
    i = findText(text, Qt::MatchFixedString);  // letter case ignored
  if (i >= 0 && itemText(i) != text) setEditText(itemText(i));
}

void PickList::enterReleased() {
  switch (enterMode_) {
    case EnterMode::FirstEnter:
      if (autoFill_) {
        autoFill_ = false;
        focusNext(this);
      }
      break;
    case EnterMode::SecondEnter:
      if (autoFill_) autoFill_ = false;
      else focusNext(this);
      break;
    case EnterMode::Always: focusNext(this); break;
  }
}

void PickList::keyPressEvent(QKeyEvent* e) {
  if (keys::isEnter(e)) {
    // Enter reaches the list (it closes a dropped list) but never the
    // window's default button; it completes the value.
    if (view()->isVisible()) hidePopup();
    takeEntryText();
    e->accept();
    return;
  }
  QComboBox::keyPressEvent(e);
  // Backspace takes back without completing again.
  if (autoFill_ && completing_ && keys::isTyping(e)) complete();
}

void PickList::keyReleaseEvent(QKeyEvent* e) {
  QComboBox::keyReleaseEvent(e);
  if (e->isAutoRepeat()) return;
  const int code = keys::keyCode(e);
  if (code == keys::kEnter) enterReleased();
  emit keyUp(code, keys::shiftState(e));
}

bool PickList::eventFilter(QObject* watched, QEvent* e) {
  if (watched == lineEdit() && e->type() == QEvent::MouseButtonPress && pressSelects_) {
    // Neither the press nor its release places the caret.
    pressSelects_ = false;
    releaseSwallowed_ = true;
    lineEdit()->selectAll();
    return true;
  }
  if (watched == lineEdit() && e->type() == QEvent::MouseButtonRelease && releaseSwallowed_) {
    releaseSwallowed_ = false;
    if (dropOnRelease_) showPopup();
    return true;
  }
  if (watched == view() && e->type() == QEvent::ShortcutOverride && keys::isEnter(static_cast<QKeyEvent*>(e)) &&
      !highlightMoved()) {
    // Enter on the value the list dropped with (or on no entry) closes the
    // list and keeps the value as it reads.
    hidePopup();
    return true;
  }
  if (watched == view() && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // While the list is down, the editing keys close it and edit the text
    // (Tab is the program's rule, installListTabRule()); the arrows, Enter
    // and Escape stay with the list.
    const int key = k->key();
    const bool editing = key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Left || key == Qt::Key_Right ||
                         key == Qt::Key_Delete || key == Qt::Key_Backspace || k->matches(QKeySequence::SelectAll);
    if (editing) {
      hidePopup();
      QKeyEvent copy(QEvent::KeyPress, key, k->modifiers(), k->text(), k->isAutoRepeat());
      QCoreApplication::sendEvent(lineEdit(), &copy);
      return true;
    }
    // An access key or a window shortcut (a key with Alt or Ctrl, the
    // list's own Alt+Up / Alt+Down aside) belongs to the window: the list
    // closes keeping its value, and the key reaches the window. A Ctrl key
    // no shortcut takes goes on to the list's box (a key the window watches).
    const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down;
    if ((k->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) && !arrow && !keys::isModifierKey(k)) {
      hidePopup();
      if (!runWindowShortcut(window(), k) && (k->modifiers() & Qt::ControlModifier) &&
          !(k->modifiers() & Qt::AltModifier)) {
        QKeyEvent copy(QEvent::KeyPress, key, k->modifiers(), k->text(), k->isAutoRepeat());
        QCoreApplication::sendEvent(this, &copy);
      }
      return true;
    }
  }
  if (watched == view() && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Typing while the list is down goes to the text; Enter picks the entry
    // and closes the list as usual, and its release counts as here.
    if (e->type() == QEvent::KeyPress && !keys::isEnter(k) && keys::isTyping(k)) {
      hidePopup();
      QKeyEvent copy(QEvent::KeyPress, k->key(), k->modifiers(), k->text());
      keyPressEvent(&copy);
      return true;
    }
    if (e->type() == QEvent::KeyRelease && keys::isEnter(k)) {
      if (!k->isAutoRepeat()) enterReleased();
      return true;
    }
  }
  return QComboBox::eventFilter(watched, e);
}

void showListValue(QComboBox* list, const QString& value) {
  int entry = -1;
  if (!value.isEmpty()) {
    entry = list->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry < 0) entry = list->findText(value, Qt::MatchFixedString);
  }
  list->setCurrentIndex(entry);
  // The entry's own text would replace a value that differs from it in
  // letter case: the value is shown as it was loaded.
  if (list->isEditable()) list->setEditText(value);
}

}  // namespace vel
