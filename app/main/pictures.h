// The pictures of the start-up and main windows, drawn by the program: the
// splash picture, the two states of the log-on window's light, the main
// window's banner and the letterhead of the printouts.
#pragma once

#include <QPixmap>

namespace vel::pictures {

QPixmap splash(int width, int height);
QPixmap lightOff(int size);
QPixmap lightOn(int size);
QPixmap banner(int width, int height);
// 5730 x 900 twips (382 x 60 pixels).
QPixmap letterhead();

}  // namespace vel::pictures
