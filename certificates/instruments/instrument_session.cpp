/*
 * InstrumentSession holds one window's save state for an instrument: its row id and stored number,
 * the key its pages are stored under, the pages as last loaded or saved, the header and memo as
 * shown, and, for a new item, the InstrumentSave rows it wrote. openRow and keepShown set this
 * state after a load. savePage and saveRecord write pages and the record under a write
 * transaction, and save runs both, restoring every member if the whole save does not complete.
 * discardAddedPages removes a new item's page rows when it is abandoned, while keepMemo and
 * writeListField write single fields of an opened row.
 */
#include "certificates/instruments/instrument_session.h"

#include "app/core/errors.h"
#include "app/core/items.h"
#include "app/core/levels.h"
#include "certificates/common/number_rule.h"

namespace vel::inst {

InstrumentSession::InstrumentSession(store::DatabasePtr db, bool editing, bool xItemMode, const QString& level)
    : db_(std::move(db)),
      editing_(editing),
      xItemMode_(xItemMode),
      viewOnly_(!xItemMode && level == QLatin1String("User")),
      pages_(db_ ? std::make_unique<PageStore>(database()) : nullptr) {}

InstrumentSession::~InstrumentSession() = default;

store::Database& InstrumentSession::database() const {
  if (!db_) throw objectNotSet(QStringLiteral("No customer database is open."));
  return *db_;
}

PageStore& InstrumentSession::pages() {
  database();
  return *pages_;
}
InstrumentSession::InstrumentSession(InstrumentSession&&) noexcept = default;
InstrumentSession& InstrumentSession::operator=(InstrumentSession&&) noexcept = default;

void InstrumentSession::openRow(qint64 rowId, const QString& storedNumber) {
  rowId_ = rowId;
  storedNumber_ = storedNumber;
  pagesKey_ = storedNumber;
}

void InstrumentSession::keepShown(const Header& header, const QString& memo) {
  shownHeader_ = header;
  shownMemo_ = memo;
  // A frequency stored as Null leaves its box at the window's "3": the box
  // shows a value that is not stored, so Save stores it (an untouched Save
  // that kept the Null would leave the item with no due date in any list).
  if (asRead_ && asRead_->value(QString::fromLatin1(fieldName(fCalib))).isNull()) shownHeader_->calib.clear();
}

void InstrumentSession::openRow(const certs::RowAsRead& row) {
  openRow(row.rowId(), row.value(QString::fromLatin1(fieldName(fNumber))).toString());
  // The row as read is kept so that save and the single-field writes can check it, and write
  // through it, against the row as it is now.
  asRead_ = row;
  // A user entry opened on an item whose stored number lost the prefix
  // (another station renamed it) is no user's item: nothing is written.
  if (xItemMode_ && !cmds::hasUserEntryPrefix(storedNumber_)) viewOnly_ = true;
}

QString InstrumentSession::saveKey(const QString& numberBox) const {
  // When editing, the key stays the stored number whatever the box now says; a new item takes its
  // key from the box.
  return editing_ ? storedNumber_ : certs::storedNumber(numberBox, false, xItemMode_);
}

StoredPage InstrumentSession::loadPage(int page) {
  // A new item that has saved nothing has no key, so it gets an empty page and nothing is cached.
  if (pagesKey_.isEmpty()) return {};
  StoredPage loaded = pages().load(pagesKey_, page);
  // The loaded copy is kept so that a later savePage can check that the stored page was not
  // changed by someone else in the meantime.
  shown_[page] = loaded;
  return loaded;
}

const StoredPage* InstrumentSession::shownPage(int page) const {
  const auto it = shown_.find(page);
  return it == shown_.end() ? nullptr : &it->second;
}

int InstrumentSession::totalPages() {
  if (pagesKey_.isEmpty()) return 0;
  return pages().maxPage(pagesKey_);
}

LastRow InstrumentSession::lastRow() {
  if (pagesKey_.isEmpty()) return {};
  return pages().lastRow(pagesKey_);
}

namespace {
bool samePage(const StoredPage& a, const StoredPage& b) {
  // Two pages match only when their names, name bytes, row ids and every cell from cDate to cRange
  // in all kRows rows are equal.
  if (a.pageName != b.pageName || a.pageNameBytes != b.pageNameBytes || a.rowIds != b.rowIds) return false;
  for (int r = 1; r <= kRows; ++r)
    for (int c = cDate; c <= cRange; ++c)
      if (a.grid.at(r, c) != b.grid.at(r, c)) return false;
  return true;
}

// An edit whose instrument could not be opened has nothing to write into.
void requireRow(bool editing, const std::optional<qint64>& rowId) {
  if (editing && !rowId) throw store::StoreError(store::errNoCurrentRecord, QStringLiteral("No current record."));
}
}  // namespace

bool InstrumentSession::rowsOfAnotherUnder(const QString& key) {
  store::Statement st(database(), QStringLiteral("SELECT rowid FROM InstrumentSave WHERE InstrumentNum=?"), {key});
  while (st.step())
    if (!ownRows_.count(st.integer(0))) return true;
  return false;
}

void InstrumentSession::noteOwnRows(const QString& key) {
  // The set is rebuilt from every row now under the key; it is called after this session's own
  // write, so it includes the rows just saved.
  ownRows_.clear();
  store::Statement st(database(), QStringLiteral("SELECT rowid FROM InstrumentSave WHERE InstrumentNum=?"), {key});
  while (st.step()) ownRows_.insert(st.integer(0));
}

void InstrumentSession::moveOwnRows(const QString& from, const QString& to) {
  store::Statement st(database(), QStringLiteral("UPDATE InstrumentSave SET InstrumentNum=? WHERE rowid=? AND "
                                                 "InstrumentNum=?"));
  // Each own row moves only if it is still under the old key, so rows renumbered elsewhere stay
  // put.
  for (const qint64 id : ownRows_) st.execute({to, id, from});
}

InstrumentSession::Outcome InstrumentSession::savePage(const QString& numberBox, int page, const QString& pageName,
                                                       const PageGrid& grid) {
  if (viewOnly_) return Outcome::ViewOnly;
  requireRow(editing_, rowId_);
  const QString key = saveKey(numberBox);
  // The number check and the write under one write lock.
  store::Transaction tx(database(), store::Transaction::Lock::Write);
  // Only a new item is checked for a duplicate here; an edited item saves under its stored number.
  if (!editing_ &&
      (InstrumentTable(database()).numberUsedElsewhere(key, std::nullopt) || rowsOfAnotherUnder(key)))
    return Outcome::Duplicate;
  // Pages stored under a number typed earlier go with the number now typed.
  if (!editing_ && !pagesKey_.isEmpty() && pagesKey_ != key) moveOwnRows(pagesKey_, key);
  const auto shown = shown_.find(page);
  // A page already loaded or saved is compared with the store before it is overwritten; a page
  // never shown is saved without that check and with no earlier copy.
  if (editing_ && shown != shown_.end() && !samePage(pages().load(key, page), shown->second))
    throw certs::changedElsewhere();
  pages().save(key, page, pageName, grid, shown != shown_.end() ? &shown->second : nullptr);
  std::optional<StoredPage> stored = pages().load(key, page);
  // The own-row set is replaced before commit, so its earlier value is kept to restore if the
  // commit throws.
  std::set<qint64> ownRowsBefore = ownRows_;
  if (!editing_) noteOwnRows(key);
  try {
    tx.commit();
  } catch (...) {
    ownRows_ = std::move(ownRowsBefore);
    throw;
  }
  // The reloaded page becomes the shown copy, so the next save of this page compares against what
  // this save wrote.
  if (stored) shown_[page] = std::move(*stored);
  if (!editing_) {
    pagesKey_ = key;
    // The key and the page are recorded so that discardAddedPages can later find and remove what
    // this new item wrote.
    addedPages_.insert(page);
  }
  return Outcome::Done;
}

void InstrumentSession::discardAddedPages() {
  // Only a new item that has added pages has anything to discard.
  if (editing_ || viewOnly_ || pagesKey_.isEmpty() || addedPages_.empty()) return;
  // When an Instruments row with this number now exists, its pages are left in place.
  if (InstrumentTable(database()).numberUsedElsewhere(pagesKey_, std::nullopt)) return;
  store::Transaction tx(database(), store::Transaction::Lock::Write);
  store::Statement remove(database(), QStringLiteral("DELETE FROM InstrumentSave WHERE rowid=? AND InstrumentNum=?"));
  for (const qint64 id : ownRows_) remove.execute({id, pagesKey_});
  tx.commit();
  addedPages_.clear();
  ownRows_.clear();
}

InstrumentSession::Outcome InstrumentSession::saveRecord(const QString& numberBox, const Header& header,
                                                         const QString& memo, const QString& instDate) {
  if (viewOnly_) return Outcome::ViewOnly;
  requireRow(editing_, rowId_);
  const QString number = certs::numberToSave(numberBox, editing_, xItemMode_, storedNumber_,
                                             shownHeader_ ? std::optional<QString>(shownHeader_->number) : std::nullopt);
  InstrumentTable table(database());
  // An edit counts as renumbered when the number differs from the stored one; a new item counts
  // when its pages were saved under a different key.
  const bool renumbered = editing_ ? number != storedNumber_ : (!pagesKey_.isEmpty() && pagesKey_ != number);
  store::Transaction tx(database(), store::Transaction::Lock::Write);
  // The duplicate check runs only for a new or renumbered item, and excludes the item's own row
  // id.
  if ((!editing_ || renumbered) && table.numberUsedElsewhere(number, rowId_)) return Outcome::Duplicate;
  if (!editing_ && rowsOfAnotherUnder(number)) return Outcome::Duplicate;
  std::optional<AsShown> shown;
  // The shown header is passed only when editing, so that only changed fields are written; the
  // memo counts as changed when it differs from the memo shown.
  if (editing_ && shownHeader_) shown = AsShown{*shownHeader_, storedNumber_, memo != shownMemo_};
  const qint64 id = table.write(rowId_, number, header, memo, instDate, shown);
  if (renumbered) {
    // An edited item moves all pages under its old number, while a new item moves only the rows it
    // wrote itself.
    if (editing_) pages().renumber(storedNumber_, number);
    else moveOwnRows(pagesKey_, number);
  }
  tx.commit();
  rowId_ = id;
  storedNumber_ = number;
  pagesKey_ = number;
  if (editing_) {
    shownHeader_ = header;
    shownMemo_ = memo;
  }
  // After the first successful save the session is in editing mode, so later saves update this row
  // by its id.
  editing_ = true;
  return Outcome::Done;
}

InstrumentSession::Outcome InstrumentSession::save(const QString& numberBox, int page, const QString& pageName,
                                                   const PageGrid& grid, const Header& header, const QString& memo,
                                                   QString& dateBox, bool& nullDate) {
  if (viewOnly_) return Outcome::ViewOnly;
  requireRow(editing_, rowId_);
  // What the steps change in this object, put back when the whole save is not kept.
  const bool editing = editing_;
  const std::optional<qint64> rowId = rowId_;
  const QString storedNumber = storedNumber_, pagesKey = pagesKey_;
  const std::set<int> addedPages = addedPages_;
  const std::set<qint64> ownRows = ownRows_;
  const std::map<int, StoredPage> shown = shown_;
  const std::optional<Header> shownHeader = shownHeader_;
  const QString shownMemo = shownMemo_;
  auto putBack = [&] {
    shown_ = shown;
    shownHeader_ = shownHeader;
    shownMemo_ = shownMemo;
    editing_ = editing;
    rowId_ = rowId;
    storedNumber_ = storedNumber;
    pagesKey_ = pagesKey;
    addedPages_ = addedPages;
    ownRows_ = ownRows;
  };
  try {
    store::Transaction tx(database(), store::Transaction::Lock::Write);
    // The row as read is checked before anything is written, so a throw from this check restores
    // the state with nothing written.
    if (editing_ && asRead_) asRead_->check(database());
    Outcome outcome = savePage(numberBox, page, pageName, grid);
    if (outcome != Outcome::Done) {
      putBack();
      return outcome;
    }
    const LastRow last = lastRow();
    // When the last stored row has a Null date, nullDate is set and the box is left unchanged;
    // otherwise the box takes the last row's date.
    nullDate = last.found && last.date.isNull();
    if (last.found && !nullDate) dateBox = last.date.toString();
    const std::optional<QString> instDate = instDateToStore(dateBox);
    if (!instDate) {
      // The page already written is committed but no record is written, and the state is not put
      // back, so the page stays saved.
      tx.commit();
      return Outcome::NoEntries;
    }
    if (lists::dueFault(lists::kInstruments, header.calib, *instDate) == lists::DueFault::LastDate) {
      tx.commit();
      return Outcome::NoDueDate;
    }
    // Runs inside the outer transaction, so a Duplicate result here restores the state before the
    // outer transaction is committed.
    outcome = saveRecord(numberBox, header, memo, *instDate);
    if (outcome != Outcome::Done) {
      putBack();
      return outcome;
    }
    tx.commit();
    return Outcome::Done;
  } catch (...) {
    putBack();
    throw;
  }
}

bool InstrumentSession::keepMemo(const QString& memo) {
  // A blank memo, a new item or a view-only session writes nothing and returns false.
  if (viewOnly_ || !editing_ || !rowId_ || certs::trim(memo).isEmpty()) return false;
  store::Transaction tx(database(), store::Transaction::Lock::Write);
  if (asRead_) asRead_->check(database());
  // Matching on both row id and stored number means a row that was deleted or renumbered since
  // reading raises an error instead of being silently missed.
  if (!InstrumentTable(database()).writeField(*rowId_, storedNumber_, fMemo, certs::trim(memo)))
    throw store::StoreError(store::errNoCurrentRecord,
                            QStringLiteral("The instrument's record is no longer in the database."));
  tx.commit();
  return true;
}

bool InstrumentSession::writeListField(Field f, const QString& value) {
  if (viewOnly_ || !editing_ || !rowId_) return false;
  // Written only into the instrument as this window read it (as Save
  // writes), which Save then finds again as it now is.
  if (asRead_) {
    asRead_->writeColumn(database(), QString::fromLatin1(fieldName(f)), value);
    return true;
  }
  // Without a row as read, the field is matched by row id and stored number, and false means no
  // such row remains.
  return InstrumentTable(database()).writeField(*rowId_, storedNumber_, f, value);
}

}  // namespace vel::inst
