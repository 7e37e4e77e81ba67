// Placing the controls of the windows: positions and sizes in twips.
#pragma once

#include "app/core/textfmt.h"

#include <QWidget>

#include <utility>

namespace vel {

inline void place(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(fmt::twipsToPixels(left), fmt::twipsToPixels(top), fmt::twipsToPixels(width),
                 fmt::twipsToPixels(height));
}

// A new control on parent, with its name, at its place; args go to the
// control's constructor before the parent.
template <class T, class... Args>
T* control(QWidget* parent, const QString& name, int left, int top, int width, int height, Args&&... args) {
  auto* c = new T(std::forward<Args>(args)..., parent);
  c->setObjectName(name);
  place(c, left, top, width, height);
  return c;
}

}  // namespace vel
