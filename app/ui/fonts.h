// The fonts the windows name ("MS Sans Serif", "Courier New"), or the nearest
// face of the same width this system has.
#pragma once

#include <QFont>
#include <QString>

namespace vel {

QFont windowFont(const QString& face, double points, bool bold = false);

// The windows' own face, "MS Sans Serif", or the nearest.
inline QFont sansSerif(double points, bool bold = false) {
  return windowFont(QStringLiteral("MS Sans Serif"), points, bold);
}

}  // namespace vel
