// The reading pages of a fixed gauge: four pages of eight dated rows of lead,
// centre and trail readings for GO and NO GO, stored in GaugeSave with
// GridNum 1 to 32, and how the gauge window loads and stores one page.
#pragma once

#include "app/store/database.h"

#include <QString>

#include <array>
#include <optional>
#include <map>
#include <memory>
#include <set>

namespace vel::gauges {

inline constexpr int kPages = 4;
inline constexpr int kRowsPerPage = 8;
inline constexpr int kReadings = 6;

// 0, 8, 16 or 24 for pages 1 to 4.
int pageOffset(int page);
// The stored row number of row 1 to 8 of a page: 8 x (page - 1) + row.
int gridNum(int page, int row);

// The readings of a row in their stored order.
enum Reading { LeadGo, LeadNoGo, CentreGo, CentreNoGo, TrailGo, TrailNoGo };
// GaugeSave's reading fields in that order.
const std::array<const char*, kReadings>& readingFields();

// One row as the window shows it.
struct GaugeRow {
  QString date;
  std::array<QString, kReadings> readings;
  static GaugeRow cleared();  // "00/00/0000" and six "0000.0000"
  bool operator==(const GaugeRow&) const = default;
};
using PageRows = std::array<GaugeRow, kRowsPerPage>;
PageRows clearedPage();

// A row whose date cell holds the placeholder is not in use: never stored.
bool rowInUse(const GaugeRow& row);
// A row holding a reading other than zero: typed, not the cleared "0000.0000".
bool rowHoldsReadings(const GaugeRow& row);
// The delete mark: a date cell holding "0".
bool rowMarkedForDeletion(const GaugeRow& row);
// The texts a row in use is stored with: the date as "dd/MM/yyyy" and the
// readings as "0.0000", each blank as one space.
GaugeRow rowAsStored(const GaugeRow& row);

// The reading rows of the gauge a window has open. A gauge opened for
// editing keeps its rows under its stored number; of its rows a store
// writes only those the window showed (by their row ids, each checked to be
// still as it was read) and adds a row where it showed none: a row of the
// same number it did not show (a second gauge of that number, a row number
// stored twice) is never replaced or deleted. A gauge being added has
// none at first: a page change stores its page under the number as Save
// will store it, and only the rows stored so are ever shown for it, so the
// rows of another gauge with that number never appear in the new one.
class GaugeReadings {
 public:
  static GaugeReadings opened(store::Database& db, const QString& storedNumber);
  static GaugeReadings adding(store::Database& db);

  bool adding() const { return adding_; }
  // The number the rows stand under (a gauge being added: the number of its
  // last page store, empty before one).
  const QString& key() const { return key_; }
  // The rows of a gauge being added that a page change stored: GridNum to
  // the row's id.
  const std::map<int, qint64>& storedRows() const { return stored_; }

  // The rows of a page as shown: dates as "dd/MM/yyyy", readings as
  // "0.0000"; rows not stored keep the cleared texts. Of two stored rows with
  // one GridNum the later one is shown. The rows shown are noted: they are
  // the ones a later store of the page writes.
  PageRows loadPage(int page);

  // The page change's store: every row in use is written under its GridNum,
  // into the row shown there (a row dated "0" is stored with that mark; a
  // reading still showing the text it was shown with keeps its stored
  // value, byte for byte), or
  // as a new row where none was shown (refused, errChangedElsewhere, when
  // another station stored a row there since). Rows not in use leave their stored
  // rows alone. A gauge opened stores under its stored number; a gauge being
  // added under `number`, the number as Save will store it, moving its
  // earlier page stores to it when it has changed. One transaction; a row
  // shown that another station changed or deleted since is refused
  // (errChangedElsewhere) with nothing written.
  void savePage(int page, const PageRows& rows, const QString& number);

  // Cancel of a gauge being added: the rows its page changes stored go
  // again. One transaction.
  void discardAdded();

  // The date text of each GridNum stored for the gauge (of two rows with
  // one GridNum the later one), as Save works out the gauge's date.
  std::map<int, QString> storedDates() const;

  // Save's part, inside the caller's transaction: the page on screen is
  // written (a row dated "0" deletes the stored row shown there, a row in
  // use is written into the row shown or added, a row not in use is left
  // alone), then the gauge's rows move to `number` (copied when another
  // gauge record keeps the old number). A caller whose transaction fails
  // puts back a copy of this object taken before.
  void writeForSave(int page, const PageRows& rows, const QString& number, bool oldNumberStillUsed);

 private:
  // The statements, each prepared once on first use and shared by copies.
  enum Sql {
    Select, Insert, LastId, RemoveId, MoveKey, MoveId, CopyKey, Dates, DateId, ReadId, LatestId, kSqlCount
  };
  using Prepared = std::array<std::unique_ptr<store::Statement>, kSqlCount>;

  GaugeReadings(store::Database& db, bool adding, const QString& key);
  store::Statement& sql(Sql which) const;
  // A row shown by a gauge opened: its row id, its columns as read and the
  // texts its cells showed.
  struct Shown {
    qint64 id = 0;
    store::Params values;
    GaugeRow texts;
  };
  void moveTo(const QString& number, bool copy);
  void removeStored(int gridNum);
  // The row as the window holds it: written into the row shown there, each
  // reading the window still shows as it showed it keeping its stored value,
  // or added (every cell in its stored form).
  void writeRow(int gridNum, const GaugeRow& row);
  void insertRow(int gridNum, const GaugeRow& stored);
  // The columns of one row now (FixedGaugeNum, GridNum, Date, readings).
  store::Params readRow(qint64 id) const;
  // Throws errChangedElsewhere unless the row shown is stored as it was read.
  void checkShown(const Shown& shown) const;
  // A page a gauge opened stores without having shown it is read first.
  void ensureShown(int page);

  store::Database* db_;
  std::shared_ptr<Prepared> prepared_ = std::make_shared<Prepared>();
  bool adding_;
  QString key_;
  std::map<int, qint64> stored_;
  std::map<int, Shown> shown_;  // a gauge opened: GridNum to the row shown
  std::set<int> emptyShown_;     // a gauge opened: the GridNums shown with no stored row
  std::set<int> pagesShown_;
};

}  // namespace vel::gauges
