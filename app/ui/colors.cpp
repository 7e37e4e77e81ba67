#include "app/ui/colors.h"

#include <QApplication>
#include <QPalette>

namespace vel {

namespace {

// The palette entry standing for each system colour index 0..24.
struct SysEntry {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};
constexpr SysEntry kSysColours[25] = {
    {QPalette::Active, QPalette::Button},           // 0 scroll bar
    {QPalette::Active, QPalette::Dark},             // 1 desktop
    {QPalette::Active, QPalette::Highlight},        // 2 active caption
    {QPalette::Active, QPalette::Mid},              // 3 inactive caption
    {QPalette::Active, QPalette::Window},           // 4 menu
    {QPalette::Active, QPalette::Base},             // 5 window
    {QPalette::Active, QPalette::Shadow},           // 6 window frame
    {QPalette::Active, QPalette::WindowText},       // 7 menu text
    {QPalette::Active, QPalette::Text},             // 8 window text
    {QPalette::Active, QPalette::HighlightedText},  // 9 caption text
    {QPalette::Active, QPalette::Window},           // 10 active border
    {QPalette::Active, QPalette::Window},           // 11 inactive border
    {QPalette::Active, QPalette::Mid},              // 12 application workspace
    {QPalette::Active, QPalette::Highlight},        // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},  // 14 highlighted text
    {QPalette::Active, QPalette::Button},           // 15 button face
    {QPalette::Active, QPalette::Dark},             // 16 button shadow
    {QPalette::Disabled, QPalette::Text},           // 17 grey text
    {QPalette::Active, QPalette::ButtonText},       // 18 button text
    {QPalette::Disabled, QPalette::WindowText},     // 19 inactive caption text
    {QPalette::Active, QPalette::Light},            // 20 3-D highlight
    {QPalette::Active, QPalette::Shadow},           // 21 3-D dark shadow
    {QPalette::Active, QPalette::Midlight},         // 22 3-D light
    {QPalette::Active, QPalette::ToolTipText},      // 23 tip text
    {QPalette::Active, QPalette::ToolTipBase},      // 24 tip background
};

QColor paletteColor(int index) {
  const QPalette pal = QApplication::palette();
  if (index < 0 || index > 24) return pal.color(QPalette::Window);
  return pal.color(kSysColours[index].group, kSysColours[index].role);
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
