// Where an instrument's pages of readings are kept: the table InstrumentSave,
// one row for each dated row of a page, keyed by the instrument's stored
// number, the page (1 to 10) and the row (1 to 30). The rows of a key are
// those lists::ownReadingRows() gives: where another instrument's number
// differs from the key only in letter case, the rows under the key exactly.
#pragma once

#include "app/store/database.h"
#include "certificates/instruments/readings.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>
#include <optional>

namespace vel::inst {

struct StoredPage {
  PageGrid grid;     // columns Date to Range of the stored rows; no labels
  QString pageName;  // empty when the page has no rows or no name
  // The name's bytes as stored (a text that is no UTF-8, a zero byte, a
  // leading byte order mark kept); nullopt when the page has no rows or a
  // Null name.
  std::optional<QByteArray> pageNameBytes;
  // Which rows 1 to 30 are stored, and their number cells' values as stored
  // (columns One to Range; invalid for Null), which a cell still showing
  // its text keeps.
  std::array<bool, kRows + 1> stored{};
  std::array<std::array<QVariant, kCols + 1>, kRows + 1> values{};
  // The row id of the stored row each row shows (of two stored rows with one
  // row number, the later one); 0 where none.
  std::array<qint64, kRows + 1> rowIds{};
};

// The date of an instrument's last reading row: the row with the highest
// row number over all pages, of the highest page among those that share it.
struct LastRow {
  bool found = false;
  QVariant date;  // as stored, Null possible
};

// Its statements are prepared on first use and kept while it lives.
class PageStore {
 public:
  explicit PageStore(store::Database& db);
  ~PageStore();
  PageStore(const PageStore&) = delete;
  PageStore& operator=(const PageStore&) = delete;

  StoredPage load(const QString& key, int page);
  // Replaces the stored rows 1 to 30 of the page with the grid's dated rows,
  // in one transaction. Given `shown`, only the rows it showed are replaced
  // (by their row ids): a stored row it did not show (a second row of one
  // row number) stays as it is. Rows whose date (trimmed) is no date are left out;
  // numbers are stored as they read, a blank as 0. A number cell of a row
  // stored whose text is the one `shown` (the page as loaded) gave it keeps
  // the value stored then, whatever it is (infinity, a text another program
  // wrote, Null). A page name that reads as `shown` gave it (its box left
  // as it was) keeps its stored bytes; any other is stored trimmed, a blank
  // one as Null.
  void save(const QString& key, int page, const QString& pageName, const PageGrid& grid,
            const StoredPage* shown = nullptr);
  // Removes the stored rows 1 to 30 of the page.
  void remove(const QString& key, int page);
  // The highest page with a stored row, 0 when none.
  int maxPage(const QString& key);
  LastRow lastRow(const QString& key);
  // Moves every stored row of one number to another.
  void renumber(const QString& from, const QString& to);

 private:
  store::Statement& prepared(std::unique_ptr<store::Statement>& slot, const char* sql);
  store::Database& db_;
  std::unique_ptr<store::Statement> load_, max_, delete_, deleteShown_, insert_, last_, renumber_;
};

}  // namespace vel::inst
