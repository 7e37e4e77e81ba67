#include "reports/report_dialogs.h"

#include "app/core/shown_text.h"
#include "app/core/textfmt.h"
#include "app/ui/seams/ui_seam.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace vel::reports {

DateCheck checkReportDates(const QString& from, const QString& to) {
  const QString enterTitle = QStringLiteral("Enter a Date");
  const QString invalid = QStringLiteral("The date you entered is invalid.");
  const QString dateError = QStringLiteral("Date Error");
  if (from.trimmed().isEmpty())
    return {false, 1, QStringLiteral("Please enter a 'From' Date."), enterTitle, vbInformation | vbOKOnly};
  if (to.trimmed().isEmpty())
    return {false, 2, QStringLiteral("Please enter a 'To' Date."), enterTitle, vbInformation | vbOKOnly};
  if (!fmt::isDate(from.trimmed())) return {false, 1, invalid, dateError, vbCritical | vbOKOnly};
  if (!fmt::isDate(to.trimmed())) return {false, 2, invalid, dateError, vbCritical | vbOKOnly};
  return {true, 0, {}, {}, 0};
}

QStringList pickListValues(store::Database& db, const QString& selectWhat) {
  struct List {
    const char* key;
    const char* sql;
  };
  static const List kLists[] = {
      {"Dep", "SELECT Departments FROM Deps ORDER BY Departments"},
      {"User", "SELECT Users FROM Users ORDER BY Users"},
      {"InstType", "SELECT DISTINCT InstrumentType FROM Instruments ORDER BY InstrumentType"},
      {"Status", "SELECT DISTINCT Status FROM Instruments ORDER BY Status"},
  };
  // Each value once, as the windows show it: "MISSING " and "MISSING" are
  // one status, and the report finds both (readByValue). A value stored
  // without blanks at its ends stands for its group; the list is in the
  // order of the shown texts.
  struct Shown {
    QString key;
    QString text;
    bool asStored = false;
  };
  std::vector<Shown> shown;
  QHash<QString, size_t> byKey;
  for (const List& l : kLists) {
    if (selectWhat != QLatin1String(l.key)) continue;
    auto rs = db.openQuery(QLatin1String(l.sql));
    for (; !rs->eof(); rs->moveNext()) {
      const QVariant v = rs->value(0);
      if (v.isNull()) continue;
      const QString stored = v.toString();
      const QString text = stored.trimmed();
      const QString key = fmt::shownKey(text);
      const auto found = byKey.constFind(key);
      if (found == byKey.constEnd()) {
        byKey.insert(key, shown.size());
        shown.push_back({key, text, text == stored});
      } else if (!shown[*found].asStored && text == stored) {
        shown[*found].text = text;
        shown[*found].asStored = true;
      }
    }
    break;
  }
  std::stable_sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.key < b.key; });
  QStringList out;
  for (const Shown& s : shown) out << (s.text.isEmpty() ? QStringLiteral(" ") : s.text);  // a blank as the one space Save stores
  return out;
}

}  // namespace vel::reports
