#include "button/colors.h"

#include <QApplication>
#include <QPalette>

namespace vel {

namespace {

QColor paletteColor(int index) {
  const QPalette pal = QApplication::palette();
  switch (index) {
    case 0: return pal.color(QPalette::Button);                       // scroll bar
    case 1: return pal.color(QPalette::Dark);                         // desktop
    case 2: return pal.color(QPalette::Highlight);                    // active caption
    case 3: return pal.color(QPalette::Mid);                          // inactive caption
    case 4: return pal.color(QPalette::Window);                       // menu
    case 5: return pal.color(QPalette::Base);                         // window
    case 6: return pal.color(QPalette::Shadow);                       // window frame
    case 7: return pal.color(QPalette::WindowText);                   // menu text
    case 8: return pal.color(QPalette::Text);                         // window text
    case 9: return pal.color(QPalette::HighlightedText);              // caption text
    case 10: return pal.color(QPalette::Window);                      // active border
    case 11: return pal.color(QPalette::Window);                      // inactive border
    case 12: return pal.color(QPalette::Mid);                         // application workspace
    case 13: return pal.color(QPalette::Highlight);                   // highlight
    case 14: return pal.color(QPalette::HighlightedText);             // highlighted text
    case 15: return pal.color(QPalette::Button);                      // button face
    case 16: return pal.color(QPalette::Dark);                        // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);    // grey text
    case 18: return pal.color(QPalette::ButtonText);                  // button text
    case 19: return pal.color(QPalette::Disabled, QPalette::WindowText);  // inactive caption text
    case 20: return pal.color(QPalette::Light);                       // 3-D highlight
    case 21: return pal.color(QPalette::Shadow);                      // 3-D dark shadow
    case 22: return pal.color(QPalette::Midlight);                    // 3-D light
    case 23: return pal.color(QPalette::ToolTipText);                 // tip text
    case 24: return pal.color(QPalette::ToolTipBase);                 // tip background
    default: return pal.color(QPalette::Window);
  }
}

}  // namespace

QColor toQColor(quint32 c) {
  if ((c & 0xFF000000u) == 0x80000000u) return paletteColor(int(c & 0xFF));
  return QColor(rgbOf(c));
}

quint32 sysColor(int index) { return toVbColor(paletteColor(index)); }

quint32 toVbColor(const QColor& c) {
  return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

}  // namespace vel
