// A list of a table's values, of any length (a million entries opens at
// once): the entries held compactly (PickEntries) behind PickEntriesModel,
// laid out as rows of one size, none measured on its own. That size is as
// wide as the widest entry as the list shows it (a long one by its start,
// ShownStartDelegate), reckoned from the texts rather than by laying out
// each row, so that the list scrolls sideways to the end of its longest
// entry. One entry is selected at a time; an entry's text is the whole value
// as stored.
#pragma once

#include "app/ui/pick_entries.h"

#include <QFont>
#include <QListView>
#include <QStringList>

namespace vel {

class PickEntriesModel;

class EntryList : public QListView {
  Q_OBJECT
 public:
  explicit EntryList(QWidget* parent = nullptr);

  // Replaces the entries; none is current or selected after. `ordered`: they
  // stand in a sorted list's order (QString::compare(), letter case ignored).
  void setEntries(PickEntries entries, bool ordered = false);
  void setEntries(const QStringList& entries, bool ordered = false);

  int count() const;
  QString text(int row) const;
  QStringList entries() const;
  // The first row whose text is `text` (its letter case too), or -1.
  int findEntry(const QString& text) const;
  // The current row (-1: none).
  int currentRow() const;
  // The row made current and the only one selected, as a click makes it;
  // -1 leaves none current or selected.
  void setCurrentRow(int row);
  // The selected entry's text; the empty text when none is selected.
  QString selectedText() const;
  // Where the row stands in the viewport.
  QRect entryRect(int row) const;

  // The widest entry as the list shows it in `font`, in pixels.
  int widestShown(const QFont& font) const;

 signals:
  // The selection changed, by the user or by the program.
  void entrySelectionChanged();

 private:
  PickEntriesModel* entries_;
  // widestShown() for the entries held, kept until they or the font change.
  mutable bool widestKnown_ = false;
  mutable QFont widestFont_;
  mutable int widest_ = 0;
};

// The widest of the entries as a list shows them (shownStart()) in the
// font, in pixels: every entry reckoned from its characters' own widths (a
// character measured once), then the entries reckoned widest measured
// whole as the text engine lays them out; the larger is taken, so that
// neither a kerned pair nor a character measured alone cuts one short.
int widestShownEntry(const PickEntries& entries, const QFont& font);

}  // namespace vel
