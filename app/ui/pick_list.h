// One completing pick list for the certificate and R&R windows: an editable
// drop-down list whose entries the window loads. When it gets the focus its
// list drops down; typing completes the text from the first entry that
// begins with what was typed (letter case ignored, searched from the second
// entry on and the first tried last), the typed part kept and the rest
// selected; once completed (Enter, or leaving the list) a text that is an
// entry but for its letter case becomes the entry's own text. Enter closes
// the list or moves on. However it drops, the list highlights the value it
// holds; Enter or Tab keep that value unless the user moved the highlight
// or typed (Tab as installListTabRule(), app/ui/input/list_tab_rule.h, has
// it). An access key or window shortcut pressed while the list is down
// closes it, keeps its value and reaches the window.
#pragma once

#include "app/ui/pick_entries.h"

#include <QComboBox>
#include <QStringList>

namespace vel {

class PickList : public QComboBox {
  Q_OBJECT
 public:
  // When Enter moves on after the list got the focus: at the first Enter, or
  // at the second (the first only ends completion for this visit).
  enum class EnterMode { FirstEnter, SecondEnter, Always };

  explicit PickList(QWidget* parent = nullptr);

  void setEnterMode(EnterMode m) { enterMode_ = m; }
  EnterMode enterMode() const { return enterMode_; }
  // Whether the list drops down and completes (default on).
  void setCompleting(bool on) { completing_ = on; }
  // Keeps the entries in alphabetical order (letter case ignored) as they
  // are added; entries equal but for their letter case keep the order they
  // came in.
  void setSortedEntries(bool on) { sorted_ = on; }
  // Adds one entry, in a sorted list at its place (found by halving).
  void addEntry(const QString& text);
  // Replaces the entries, the value shown kept: a sorted list's are sorted
  // once (n log n comparisons) and all are added together, so that a list
  // of a million entries fills in well under a second. The list holds its
  // entries compactly (PickEntries): a list read straight into PickEntries
  // costs its characters and 8 bytes an entry.
  void setEntries(const QStringList& entries);
  void setEntries(PickEntries entries);
  QStringList entries() const;
  const PickEntries& entryTexts() const;
  // How often the sorted lists of the program have compared two entries:
  // what their filling costs, whatever the machine.
  static quint64 comparisonsSoFar();
  // The entries in a sorted list's order: QString::compare() with the letter
  // case ignored, entries equal so in the order they came.
  static QStringList sortedEntries(const QStringList& entries);
  static PickEntries sortedEntries(PickEntries entries);

  // True from the focus until Enter ends completion or the list is left.
  bool autoFill() const { return autoFill_; }

  // The entry the search picks for a text: the first, from index 1 to the
  // last and then index 0, that begins with the text, letter case ignored;
  // -1 when none does.
  static int findEntry(const QStringList& entries, const QString& text);
  // The entry typing `text` completes to: findEntry() over the list's
  // entries, found by halving in a sorted list.
  int entryBeginningWith(const QString& text) const;

  void showPopup() override;
  // The user moved the dropped list's highlight off the entry it dropped
  // with.
  bool highlightMoved() const;

 signals:
  // The list was left.
  void left();
  void keyUp(int keyCode, int shift);

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void complete();
  // A text that is an entry but for its letter case becomes the entry's text.
  void takeEntryText();
  void enterReleased();
  // Whether the user is in the list: it has the focus, its list is down, or
  // its window lost the keyboard with the focus in it.
  bool visited() const;
  // The entry whose text the list holds (its letter case first), or -1.
  int entryOfText() const;

  EnterMode enterMode_ = EnterMode::SecondEnter;
  bool completing_ = true;
  bool sorted_ = false;
  bool autoFill_ = false;
  bool pressSelects_ = false;  // the click that gave the focus selects the text
  bool releaseSwallowed_ = false;
  bool dropOnRelease_ = false;  // the click that gave the focus drops the list as it ends
  bool awayWithWindow_ = false;  // the focus went with the window, not out of the list
  int droppedAt_ = -1;          // the entry highlighted as the list dropped
};

// Shows a value loaded into a list (read from a record, pasted, kept while
// the entries are loaded again): the entry it names (its own letter case
// first, else any) becomes the list's own, so that the arrow keys and the
// dropped list go on from it; a value that is no entry is shown as it is (as
// empty in a list that takes no typing), with no entry of the list's own,
// never with another value's. An empty value leaves no entry chosen.
void showListValue(QComboBox* list, const QString& value);

}  // namespace vel
