// What the date-range and pick-list dialogs of the reports decide, without
// the windows: the checks of the two dates, and the values each pick list
// offers.
#pragma once

#include "app/store/database.h"

#include <QString>
#include <QStringList>

namespace vel::reports {

// The outcome of OK in the date-range dialog: accepted, or the message to
// show and the box (1 From, 2 To) that gets the focus.
struct DateCheck {
  bool ok = false;
  int focus = 0;
  QString message;
  QString title;
  int style = 0;  // message box buttons and icon
};
// Checks in order: From blank, To blank, From no date, To no date. A date
// is "dd/MM/yyyy" (d/M/yyyy taken too); the order of the two plays no part.
DateCheck checkReportDates(const QString& from, const QString& to);

// The values a pick list offers for selectWhat ("Dep", "User",
// "InstType", "Status", compared exactly), in order, each once as the
// windows show it (fmt::shownKey(): "MISSING " and "missing" are the one
// "MISSING" met first; a blank is offered as one space); Null values are
// left out. Any other key offers none.
// Throws store::StoreError when the list cannot be read.
QStringList pickListValues(store::Database& db, const QString& selectWhat);

}  // namespace vel::reports
