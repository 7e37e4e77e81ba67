/*
 * Builds the master's information sheet as text lines. The shared head lines, titled "Master" and
 * dated with the given day, come first, then one labelled line for each of the seven fields, in
 * the order of the copy buffer.
 */
#include "certificates/masters/master_sheet.h"

#include "certificates/common/info_sheet.h"

namespace vel::masters {

namespace {

// Pads each name to 18 columns so all the colons line up; "Status" takes 12 spaces before its
// colon.
QString masterLine(const char* name, const QString& value) {
  return certs::sheet::label(QString::fromLatin1(name), 18, value);
}

}  // namespace

QStringList masterSheetLines(const MasterFields& f, const QString& today) {
  return certs::sheet::headText(QStringLiteral("Master"), today) +
         QStringList{masterLine("Instrument Number", f.number),
                     masterLine("Calibration Item", f.calItem),
                     masterLine("Reference Lab", f.refStd),
                     masterLine("Certificate Number", f.certificate),
                     masterLine("Calibration Freq.", f.frequency),
                     masterLine("Last Test", f.lastTest),
                     masterLine("Status", f.status)};
}

}  // namespace vel::masters
