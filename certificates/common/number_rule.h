// Texts of the certificate windows' header boxes: the trim they apply and the
// number an item is stored under. Items saved in user-entry mode carry the
// prefix "[X]-", which an edit outside that mode removes.
#pragma once

#include <QString>

namespace vel::certs {

// Leading and trailing space characters removed; tabs and the rest stay.
QString trim(const QString& text);
// A text field as stored: the trimmed text, or one space when nothing is left.
QString storedText(const QString& text);

// The stored number for the box's text (trimmed here):
//  adding, user-entry mode:  "[X]-" + N, whether or not N carries it already;
//  adding, otherwise:        N;
//  editing, user-entry mode: N when it carries the prefix, else "[X]-" + N;
//  editing, otherwise:       N without the prefix when it carries it, else N.
QString storedNumber(const QString& boxText, bool editing, bool xItemMode);

}  // namespace vel::certs
