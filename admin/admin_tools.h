// What the administrator's tool windows do to the databases, without the
// windows: moving archived items back (Recycle), looking at and mending the
// reading rows of one gauge or instrument (Duplicates), and replacing one
// reference value by another in every item (Update Data).
#pragma once

#include "app/store/database.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace vel::admintools {

// ---- Archive restore ----------------------------------------------------

struct RecycleKind {
  const char* table;
  const char* numberField;
  const char* windowCaption;  // "Recycle - Masters"
  const char* buttonCaption;  // "Recycle back to - MASTERS"
  const char* listFormat;     // grid heading
};
// Kind 0 masters, 1 fixed gauges, 2 instruments.
const RecycleKind& recycleKind(int kind);

// One archived item: its row in the archive's table of the kind, and the
// number that row held when it was read, as stored.
struct ArchivedItem {
  qint64 rowId = 0;
  QString number, status, frequency;
};

// The archived items of the kind in the archive file, by number (rows of
// one number in the order they were archived).
std::vector<ArchivedItem> archivedItems(const QString& archivePath, int kind);

// The refusal of a restore whose number an item of the customer database
// carries again (letter case ignored, as the number column compares): the
// two items would share one number and their reading rows.
inline constexpr int kErrRecycleNumberInUse = 3022;
QString recycleNumberInUseText(int kind, const QString& number);

// Moves the archived item chosen, its own row and no other, back into the
// customer database: while the row of its id still holds the number read
// (byte for byte; a row id the engine gave to another item after the chosen
// one left is not it), else nothing moves and 0 is returned. A gauge's or
// instrument's reading rows that are its own (lists::ownRowsSql() among
// the archived items: by exact number where an archived item of the number
// in other letter case stands beside it) come with it, unless another
// archived item whose own they are too stays behind: they stay with that
// one, as Arc 99 takes them along only with the last item of their number.
// Copy and delete are one transaction: nothing leaves the archive unless it
// has arrived. Refused (StoreError kErrRecycleNumberInUse, nothing moved)
// when an item of the kind in the customer database carries the number the
// row holds (letter case ignored). Returns the item rows moved (1 or 0);
// throws StoreError when a step fails.
int restoreItem(store::Database& customer, const QString& archivePath, int kind, const ArchivedItem& chosen);

// ---- Duplicate readings -------------------------------------------------

enum class ReadingKind { Gauges, Instruments };

// The item numbers of the kind, ascending (a number held twice is listed twice).
QStringList itemNumbers(store::Database& db, ReadingKind kind);

// For row numbers 1 to 32: true when the item has an entry of that GridNum
// (instruments: on any page). Index 0 is unused.
std::array<bool, 33> rowsWithEntries(store::Database& db, ReadingKind kind, const QString& number);

// One stored reading row as the grid shows it.
struct Entry {
  qint64 rowId = 0;
  QStringList cells;    // gauges: Num, Date, LeadGo, LeadNoGo; instruments: Num, Page, Date, 1st, 2nd
  store::Params values;  // the same columns as stored (Num excepted)
};
std::vector<Entry> entries(store::Database& db, ReadingKind kind, const QString& number, int row);
// The grid's headings and column widths (twips) of the kind.
QString entriesFormat(ReadingKind kind);
std::vector<int> entriesWidths(ReadingKind kind);
int dateColumn(ReadingKind kind);

// Delete and Update write the entry shown only while its row still holds the
// item's number, the row number and the values shown: a row id alone may
// have gone to another item's reading since. False, with nothing written,
// when the entry is gone or changed.
bool deleteEntry(store::Database& db, ReadingKind kind, const QString& number, int row, const Entry& shown);

// Whether the date of entry `current` may be rewritten: an empty text when it
// may, else the message that refuses it (other entries of the same row, for
// instruments of the same page).
QString updateRefusal(ReadingKind kind, const std::vector<Entry>& shown, int current);
// Rewrites the entry's date as "dd/MM/yyyy"; false, changing nothing, when
// the text is no date or the entry is gone already.
bool updateEntryDate(store::Database& db, ReadingKind kind, const QString& number, int row, const Entry& shown,
                     const QString& date);
// The box of a Delete or Update that found its entry gone.
QString entryGoneText();

// ---- Bulk rename --------------------------------------------------------

struct RenamePanel {
  const char* caption;
  const char* oldLabel;
  const char* newLabel;
  std::vector<std::pair<const char*, const char*>> columns;  // table, column
};
const RenamePanel& renamePanel(int panel);  // 0 to 3

// Replaces the old value (any case) by the new one in every column of the
// panel, in one transaction; returns the rows changed. Throws StoreError.
int renameValues(store::Database& db, int panel, const QString& oldValue, const QString& newValue);

}  // namespace vel::admintools
