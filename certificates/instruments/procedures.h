// The procedure list Proc.dat of the program folder: procedure numbers and
// their descriptions, two items a procedure.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace vel::inst {

using Procedure = QPair<QString, QString>;  // number, description

// Items are separated by commas or line ends; blanks before an item are
// skipped; an item that begins with a double quote runs to the next double
// quote (commas included) without the quotes. A last number without a
// description gets an empty one.
QList<Procedure> parseProcedures(const QString& text);

// The list read from the file; a missing file gives the single row with an
// empty number and "No Procedure File"; an unreadable one an empty list.
QList<Procedure> readProcedureFile(const QString& path);

}  // namespace vel::inst
