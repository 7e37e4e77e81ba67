/*
 * Builds a QFont for the requested face and adds fallback families of similar width, so the
 * nearest installed face is used, then applies the point size and weight.
 */
#include "app/ui/fonts.h"

#include <QStringList>

namespace vel {

QFont windowFont(const QString& face, double points, bool bold) {
  QFont f;
  // A face starting with "Courier", in any letter case, gets monospace fallbacks.
  const bool fixed = face.startsWith(QLatin1String("Courier"), Qt::CaseInsensitive);
  if (fixed) {
    f.setFamilies({face, QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    f.setStyleHint(QFont::TypeWriter);
  } else {
    f.setFamilies({face, QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                   QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans Condensed")});
    f.setStyleHint(QFont::SansSerif);
  }
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

}  // namespace vel
