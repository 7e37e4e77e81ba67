// The pictures of the start-up and main windows, drawn by the program: the
// splash picture, the two states of the log-on window's light, the main
// window's banner (the letterhead is in app/ui/printing/letterhead.h).
#pragma once

#include <QPixmap>

namespace vel::pictures {

QPixmap splash(int width, int height);
QPixmap lightOff(int size);
QPixmap lightOn(int size);
QPixmap banner(int width, int height);

}  // namespace vel::pictures
