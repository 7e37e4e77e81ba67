// The fonts the windows name ("MS Sans Serif", "Courier New"), or the nearest
// face of the same width this system has.
#pragma once

#include <QFont>

namespace vel {

QFont windowFont(const QString& face, double points, bool bold = false);

}  // namespace vel
