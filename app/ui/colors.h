// Colours as the program stores them: &H00BBGGRR& (red in the low byte), or a
// system colour &H800000xx& naming an entry of the desktop's colour scheme.
#pragma once

#include <QColor>
#include <QtGlobal>

namespace vel {

// The named colours the windows use, as &H00BBGGRR&.
inline constexpr quint32 kBlack = 0x00000000;
inline constexpr quint32 kWhite = 0x00FFFFFF;
inline constexpr quint32 kRed = 0x000000FF;
inline constexpr quint32 kBlue = 0x00FF0000;
inline constexpr quint32 kNavy = 0x00800000;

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
