// The information sheet of a master: one page of plain monospaced lines made
// from what the window shows, typed and unsaved values included, after the
// scheme of every certificate sheet (certificates/common/info_sheet.h).
#pragma once

#include "certificates/masters/master_record.h"

#include <QString>
#include <QStringList>

namespace vel::masters {

// The master sheet's ten lines.
QStringList masterSheetLines(const MasterFields& fields, const QString& today);

}  // namespace vel::masters
