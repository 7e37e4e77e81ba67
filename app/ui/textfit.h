// Captions that fit their boxes. The windows are laid out in twips for a face
// this system may not have; the face found in its place can be wider.
#pragma once

#include <QStringList>

class QWidget;

namespace vel {

// The names of the labels and push buttons of the window whose caption is
// wider than the room its box gives it (word-wrapping labels are left out).
QStringList clippedCaptions(const QWidget* window);

// When a caption does not fit, makes every font of the window smaller by one
// common factor, so that all captions fit and keep their sizes relative to
// each other. Call it once the window's controls hold their design captions.
void fitCaptionsToBoxes(QWidget* window);

}  // namespace vel
