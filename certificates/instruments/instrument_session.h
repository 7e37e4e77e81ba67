// What one opening of the instrument window does to the store, without the
// window: which instrument it works on, under which number its pages are
// kept, the page saves and loads, and the writes of Save, Cancel and the
// pick-list buttons.
//
// One key for the reading rows: the stored number of the instrument opened;
// while a new instrument is added, the number as Save will store it. A save
// that changes the stored number takes every page along. Rows of another
// instrument are never shown or written: a number that another instrument
// carries is refused. A view-only window (the "User" level outside
// user-entry mode) writes nothing.
#pragma once

#include "app/store/database.h"
#include "certificates/common/row_as_read.h"
#include "certificates/instruments/instrument_record.h"
#include "certificates/instruments/page_store.h"

#include <QString>

#include <map>
#include <memory>
#include <set>
#include <optional>

namespace vel::inst {

class InstrumentSession {
 public:
  InstrumentSession(store::DatabasePtr db, bool editing, bool xItemMode, const QString& level);
  ~InstrumentSession();
  InstrumentSession(InstrumentSession&&) noexcept;
  InstrumentSession& operator=(InstrumentSession&&) noexcept;

  bool editing() const { return editing_; }
  bool viewOnly() const { return viewOnly_; }
  // The customer database; fails (91) when none is open.
  store::Database& database() const;

  // Edit mode: the row opened, by its row id, and its stored number.
  void openRow(qint64 rowId, const QString& storedNumber);
  // Edit mode: the row opened as the window read it; Save writes into it
  // only while it is still as read (else errChangedElsewhere). In user-entry
  // mode a row whose number does not carry the prefix makes the session
  // view-only.
  void openRow(const certs::RowAsRead& row);
  // Edit mode: the header and memo as the window showed them at opening;
  // Save then writes only the fields changed since, and the frequency the
  // window shows in place of a Null one.
  void keepShown(const Header& header, const QString& memo);
  std::optional<qint64> rowId() const { return rowId_; }
  const QString& storedNumber() const { return storedNumber_; }

  // The number the pages are stored under (empty while a new instrument has
  // none stored yet).
  const QString& pagesKey() const { return pagesKey_; }
  StoredPage loadPage(int page);
  // The page as it was last loaded (or stored by this window), nullptr when
  // it was not: a cell still showing its text keeps its stored value.
  const StoredPage* shownPage(int page) const;
  int totalPages();
  LastRow lastRow();

  enum class Outcome { Done, ViewOnly, Duplicate, NoEntries, NoDueDate };

  // Stores the page under the key for the number box (the user-entry rule in
  // add mode; the stored number in edit mode). In add mode a number is
  // claimed by the first window that stores anything under it: a number that
  // an instrument carries, or that holds reading rows this window did not
  // write (another station's page change), is refused (Duplicate). In edit
  // mode a page loaded before is stored only while its stored rows are still
  // as loaded (else errChangedElsewhere, nothing written).
  Outcome savePage(const QString& numberBox, int page, const QString& pageName, const PageGrid& grid);
  // Writes the Instruments row of the opened instrument (a new one in add
  // mode), moving its pages when the stored number changes, in one
  // transaction. Throws store::StoreError when the write fails.
  Outcome saveRecord(const QString& numberBox, const Header& header, const QString& memo, const QString& instDate);
  // Save as one transaction that holds the write lock from its start: the
  // row opened checked to be still as read, the page (savePage), the date of
  // the last reading row stored into `dateBox` (nullDate set, the box kept,
  // when that row's date is Null), then the Instruments row (saveRecord)
  // with that date. A date box holding no date ends it with NoEntries, the
  // page stored (the operator is asked for a date; the record is not
  // touched); so does a last date that gives no due date with the
  // frequency (NoDueDate). Any failure or refusal of a later step leaves the
  // page and the record as they were.
  Outcome save(const QString& numberBox, int page, const QString& pageName, const PageGrid& grid, const Header& header,
               const QString& memo, QString& dateBox, bool& nullDate);
  // Cancel of a new instrument: the rows its page changes stored go again
  // (those rows only, by their row ids), unless an instrument carries their
  // number by now.
  void discardAddedPages();
  // Cancel: keeps a memo that is not blank in the opened row. True when
  // written; throws StoreError when the row is no longer there, or no longer
  // holds what was read (errChangedElsewhere, checked as a save checks it).
  bool keepMemo(const QString& memo);
  // A pick-list value saved into the opened row, checked as a save checks it
  // (errChangedElsewhere when the row no longer holds what was read). True
  // when written.
  bool writeListField(Field f, const QString& value);

  // The number a save would store for the number box.
  QString saveKey(const QString& numberBox) const;

 private:
  PageStore& pages();
  store::DatabasePtr db_;
  bool editing_;
  bool xItemMode_;
  bool viewOnly_;
  std::optional<qint64> rowId_;
  QString storedNumber_;
  QString pagesKey_;
  std::set<int> addedPages_;  // pages a new instrument stored
  std::set<qint64> ownRows_;  // add mode: the row ids of the reading rows this window stored
  // Add mode: whether the number holds reading rows this window did not store.
  bool rowsOfAnotherUnder(const QString& key);
  // Add mode: the rows under the key, all this window's own, noted as such.
  void noteOwnRows(const QString& key);
  // Add mode: this window's own rows move to another number.
  void moveOwnRows(const QString& from, const QString& to);
  std::unique_ptr<PageStore> pages_;
  std::optional<certs::RowAsRead> asRead_;
  // The pages as loaded: in edit mode a page store finds them unchanged in
  // the store; in both modes a cell left as shown keeps its stored value.
  std::map<int, StoredPage> shown_;
  std::optional<Header> shownHeader_;  // edit mode: the header as shown (or as last saved)
  QString shownMemo_;
};

}  // namespace vel::inst
