// Texts of the certificate windows' header boxes: the trim they apply and the
// number an item is stored under. Items saved in user-entry mode carry the
// prefix "[X]-", which an edit outside that mode removes.
#pragma once

#include "app/store/database.h"

#include <QString>

#include <optional>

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
// The number Save stores for an item: storedNumber(), except that an item
// being edited whose rule gives its stored number trimmed keeps the stored
// number as it is, blanks at its ends included: its number was not changed,
// and its reading rows stand under the stored number. A box still showing
// what it showed at opening (`shown`) counts as holding the stored number
// whole: a number longer than the box holds was cut there, not changed.
QString numberToSave(const QString& boxText, bool editing, bool xItemMode, const QString& stored,
                     const std::optional<QString>& shown = std::nullopt);

// True when another item of the table carries the number a Save would store
// (letter case ignored, as the column compares), and the Save would give that
// number to an item: a new one (recordId 0), or one whose stored number
// changes. An item keeps a number it already carries, even when others
// carry it too. The item's reading rows, the main list's Edit and Delete all
// find an item by its number, so two items of one number would share them.
bool numberTakenByAnother(store::Database& db, const char* table, const char* numberField, const QString& number,
                          qint64 recordId);

}  // namespace vel::certs
