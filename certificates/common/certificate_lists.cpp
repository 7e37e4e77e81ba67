/*
 * Supplies the choices the certificate windows offer: the fixed statuses, the status list with the
 * Status table's extra rows merged after them, the rule for which statuses are highlighted, the
 * text of the box for a calibration frequency that gives no due date, and the frequency choices.
 * Both fixed lists are built once and returned by reference.
 */
#include "certificates/common/certificate_lists.h"

#include <QSet>

namespace vel::certs {

const QStringList& standardStatuses() {
  static const QStringList list{QString::fromLatin1(kFitForUse),
                                QStringLiteral("NOT FIT FOR USE"),
                                QStringLiteral("REMOVE FROM SYSTEM"),
                                QStringLiteral("SCRAP"),
                                QStringLiteral("LIMITATION (SEE MEMO)"),
                                QStringLiteral("RESIGNED"),
                                QStringLiteral("NOT AVAIBLE FOR CALIBRATION"),
                                QStringLiteral("REMOVE FOR REPAIR"),
                                QStringLiteral("REMOVE FOR EXTERNAL CAL"),
                                QStringLiteral("MISSING")};
  return list;
}

// The fixed statuses come first and keep their order; each table row is trimmed, and blanks and
// repeats are dropped. For example, rows {" SCRAP", "LOANED", "LOANED "} add only "LOANED". The
// comparison is exact, so "Loaned" would be added as well.
QStringList statusList(const QStringList& tableRows) {
  QStringList out = standardStatuses();
  // Each status looked up once, however many rows the table holds.
  QSet<QString> listed(out.begin(), out.end());
  for (const QString& row : tableRows) {
    const QString status = row.trimmed();
    if (!status.isEmpty() && !listed.contains(status)) {
      listed.insert(status);
      out << status;
    }
  }
  return out;
}

// Blanks at the ends are not seen: "FIT FOR USE " stored by an import is
// shown, and counted, as FIT FOR USE.
bool isHighlightedStatus(const QString& status) { return status.trimmed() != QLatin1String(kFitForUse); }

QString noDueDateText(bool frequencyFault, const QString& frequency, const QString& dateName, const QString& date) {
  // A frequency fault names only the frequency. Otherwise the box names the date and the months,
  // which together give no due date.
  if (frequencyFault)
    return QStringLiteral("A Calibration Frequency of \"%1\" gives no due date.\n"
                          "Please enter the number of months between calibrations.")
        .arg(frequency.trimmed());
  return QStringLiteral("The %1 date %2 with a Calibration Frequency of %3 months gives no due date.\n"
                        "Please check the date and the frequency.")
      .arg(dateName, date.trimmed(), frequency.trimmed());
}

// The list is offered in this order, not sorted.
const QStringList& calibrationFrequencies() {
  static const QStringList list{QStringLiteral("3"), QStringLiteral("4"),  QStringLiteral("6"),  QStringLiteral("12"),
                                QStringLiteral("1"), QStringLiteral("2"),  QStringLiteral("5"),  QStringLiteral("7"),
                                QStringLiteral("8"), QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"),
                                QStringLiteral("24"), QStringLiteral("36"), QStringLiteral("99")};
  return list;
}

}  // namespace vel::certs
