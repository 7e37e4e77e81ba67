// Storage of R&R studies in the customer database: one RRList row (counts,
// tolerance, date) and fifteen RRDetails rows (operator by trial: name and
// the ten readings) per study key, the item number followed by "G" for a
// fixed gauge or "I" for an instrument.
#pragma once

#include "app/store/database.h"
#include "rr/study.h"

#include <QString>

#include <functional>
#include <vector>

namespace rr {

// The study's settings as the window holds them: the texts of the two
// choice lists (empty while nothing is chosen), the tolerance and the date.
struct StudyHeader {
  QString operators;
  QString trials;
  QString sig = QStringLiteral("0.5");
  QString date = QStringLiteral("00/00/0000");
};

// Every stored row of a study key, RRList's then RRDetails', each with its
// row id and all its columns, as a window read them: a save checks the study
// against it, so that a study another station saved since is not replaced
// unseen.
using StudyRows = std::vector<store::Params>;

struct Study {
  StudyHeader header;
  OperatorData data;    // names and readings (cells 0 to 9) filled
  int headerRows = 1;   // more than 1: the key has duplicate RRList rows
  StudyRows asRead;     // the key's rows as stored when the load began
};

// The text of the refusal of a save (store::errChangedElsewhere).
QString studyChangedText();

// The error numbers of a study that cannot be read back after storing.
inline constexpr int errNoStudyHeader = -1;
inline constexpr int errNoStudyReadings = -2;

class StudyStore {
 public:
  explicit StudyStore(store::Database& db) : db_(db) {}

  // RRTablesExist: both tables can be read; false when one is missing.
  // Throws store::StoreError for any other failure (the file locked by
  // another station, damaged), which says nothing of the tables.
  bool tablesExist();
  // CreateRRTables: creates whichever of the two tables is missing (the
  // other keeps its rows), telling `progress` each table's name first.
  // Throws store::StoreError.
  void createMissingTables(const std::function<void(const QString& step)>& progress = {});

  // Reads the stored study of the key into `study`; false (nothing read)
  // when the key has no RRList row. Readings come back exactly as stored,
  // taken by their place in Operator, Trial order; the totals cells, ranges,
  // R-bars and averages are left alone. Throws store::StoreError: no reading
  // rows (errNoStudyReadings), fewer than fifteen, a null where a text or
  // number belongs, a count that is neither 2 nor 3; what was read before
  // the error stays in `study`.
  bool load(const QString& key, Study& study, const std::function<void(const QString& step)>& progress = {});

  // SaveRR: replaces the study of the key with the header and the records'
  // names and readings (cells 0 to 9 of all five trials of all three
  // operators), in one transaction: a failed save leaves the stored study as
  // it was. An empty count is stored as 2 operators, 3 trials. With asRead,
  // the key's rows must still be stored exactly so, checked under the
  // transaction's write lock (else errChangedElsewhere, nothing written).
  // Throws store::StoreError.
  void save(const QString& key, const StudyHeader& header, const OperatorData& data,
            const std::function<void(const QString& step)>& progress = {}, const StudyRows* asRead = nullptr);
  // The key's rows as stored now.
  StudyRows storedRows(const QString& key);

 private:
  store::Database& db_;
};

// The window's load into `study` (whose header holds the window's own
// values): the stored study of the key; when the key has none, a blank study
// (ClearRRData, the header as it stands) is stored first and read back. A
// failed blank save goes to onSaveError and the load goes on, ending in
// errNoStudyHeader when nothing was stored. Throws store::StoreError.
void openStudy(StudyStore& studies, const QString& key, Study& study,
               const std::function<void(const store::StoreError&)>& onSaveError = {},
               const std::function<void(const QString& step)>& progress = {});

// The text of an error of this window's boxes: "Error: " number, line break,
// description.
QString errorMessage(const store::StoreError& e);

}  // namespace rr
