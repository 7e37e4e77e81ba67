/*
 * Shows a borderless splash picture, sized from twips, in the middle of the primary screen, then
 * hands over to the main window's log-on. Showing the window starts the 1.5-second timer, and its
 * first tick stops it and calls showLogOnWindow.
 */
#include "program/frm_splash.h"

#include "program/frm_main.h"
#include "program/pictures.h"
#include "app/core/textfmt.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace vel {

FrmSplash::FrmSplash(FrmMain* main)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), main_(main), picture_(new QLabel(this)),
      tmrLong_(new QTimer(this)) {
  setObjectName(QStringLiteral("frmSplash"));
  setWindowTitle(QStringLiteral("Veltranor"));
  const int w = fmt::twipsToPixels(6000), h = fmt::twipsToPixels(3600);
  setFixedSize(w, h);
  picture_->setObjectName(QStringLiteral("picSplash"));
  picture_->setGeometry(0, 0, w, h);
  picture_->setPixmap(pictures::splash(w, h));
  // With no primary screen the window keeps its default position.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(w / 2, h / 2));
  tmrLong_->setObjectName(QStringLiteral("tmrLong"));
  tmrLong_->setInterval(1500);
  connect(tmrLong_, &QTimer::timeout, this, &FrmSplash::tmrLong_Timer);
}

void FrmSplash::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Started on show rather than in the constructor, so the 1500 ms counts from when the splash
  // appears.
  tmrLong_->start();
}

void FrmSplash::tmrLong_Timer() {
  // Fires once: the log-on window is modal and the timer would otherwise
  // keep firing beneath it.
  tmrLong_->stop();
  main_->showLogOnWindow();
}

}  // namespace vel
