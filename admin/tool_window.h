// The look the administrator's tool windows share: a fixed dialog of a size
// in twips on the light grey of the administration window.
#pragma once

#include "app/core/textfmt.h"
#include "app/ui/placement.h"

#include <QDialog>

namespace vel {

inline void setUpToolWindow(QDialog* w, const QString& name, const QString& caption, int widthTwips, int heightTwips,
                            bool closeBox) {
  w->setObjectName(name);
  w->setWindowTitle(caption);
  setWindowFrame(w, {.controlBox = closeBox});
  w->setFixedSize(fmt::twipsToPixels(widthTwips), fmt::twipsToPixels(heightTwips));
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

}  // namespace vel
