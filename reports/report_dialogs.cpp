#include "reports/report_dialogs.h"

#include "app/core/textfmt.h"
#include "app/ui/ui_seam.h"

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
  QStringList out;
  for (const List& l : kLists) {
    if (selectWhat != QLatin1String(l.key)) continue;
    auto rs = db.openQuery(QLatin1String(l.sql));
    for (; !rs->eof(); rs->moveNext()) {
      const QVariant v = rs->value(0);
      if (!v.isNull()) out << v.toString();
    }
    break;
  }
  return out;
}

}  // namespace vel::reports
