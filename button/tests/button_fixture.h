// Shared pieces of the button tests: a sound player that records, event
// senders and a fixture that resets the program state around each test.
#pragma once

#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "button/sound.h"
#include "button/tooltip_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace buttontest {

class FakePlayer : public vel::SoundPlayer {
 public:
  void play(const QString& path) override { played << path; }
  QString takeLast() {
    if (played.isEmpty()) return QString();
    const QString last = played.last();
    played.clear();
    return last;
  }
  QStringList played;
};

// The button needs no program folder: only the message boxes and modal
// windows are reset.
class ButtonFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    vel::seam::reset();
    vel::setSoundPlayer(&sounds);
  }
  void TearDown() override {
    vel::ToolTipWindow::unload();
    vel::setSoundPlayer(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  FakePlayer sounds;
};

// A solid picture of a size and colour.
inline QPixmap solid(int w, int h, QColor c) {
  QPixmap p(w, h);
  p.fill(c);
  return p;
}

inline void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
                  Qt::MouseButtons held = Qt::NoButton) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

inline void key(QWidget* w, int k, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent down(QEvent::KeyPress, k, mods, text);
  QApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, k, mods, text);
  QApplication::sendEvent(w, &up);
}

// How many pixels of the face have exactly this colour.
inline int countColour(const QImage& img, QRgb c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == c) ++n;
  return n;
}

}  // namespace buttontest
