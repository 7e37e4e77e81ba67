// What the three certificate windows share: the status texts they offer, the
// calibration frequencies of their pick lists, and how a status is shown.
#pragma once

#include <QString>
#include <QStringList>

namespace vel::certs {

inline constexpr const char* kFitForUse = "FIT FOR USE";
// The frequency that marks an item for the archive.
inline constexpr const char* kArchiveFrequency = "99";

// The statuses offered first, in this order.
const QStringList& standardStatuses();
// The status list: the standard statuses, then those of the Status table's
// rows not yet listed (compared exactly, blank rows left out), in table order.
QStringList statusList(const QStringList& tableRows);
// Every status other than "FIT FOR USE" is shown highlighted and bold.
bool isHighlightedStatus(const QString& status);

// The calibration frequencies (months) the pick lists offer, in this order.
const QStringList& calibrationFrequencies();

// Save's refusal of a frequency or a last date that give no due date the
// lists can show (lists::dueFault): the box's text and title. dateName names
// the date as the window shows it ("Last Test").
QString noDueDateText(bool frequencyFault, const QString& frequency, const QString& dateName, const QString& date);
inline constexpr const char* kNoDueDateTitle = "No Due Date";

}  // namespace vel::certs
