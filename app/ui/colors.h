// Colours as the program stores them: &H00BBGGRR& (red in the low byte), or a
// system colour &H800000xx& naming an entry of the desktop's colour scheme.
#pragma once

#include <QColor>
#include <QtGlobal>

namespace vel {

// Colour of a &H00BBGGRR& value, or of a system colour &H800000xx&.
QColor toQColor(quint32 vbColor);

// The actual colour (&H00BBGGRR&) of system colour index 0..24 (button face
// 15, button shadow 16, grey text 17, button text 18, 3-D highlight 20, 3-D
// dark shadow 21, ...), taken from the application's palette.
quint32 sysColor(int index);

// A QColor as &H00BBGGRR&.
quint32 toVbColor(const QColor& c);

// Red, green and blue of the low three bytes, ignoring the high byte.
inline QRgb rgbOf(quint32 vbColor) {
  return qRgb(int(vbColor & 0xFF), int((vbColor >> 8) & 0xFF), int((vbColor >> 16) & 0xFF));
}

}  // namespace vel
