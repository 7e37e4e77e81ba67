/*
 * Builds the frameless, fixed-size about dialog, whose one coloured label covers its top band, and
 * closes it with accept() on any left click. A left press on the bare dialog reaches
 * mousePressEvent. A press on the label is caught by the event filter that the constructor
 * installs on it. When a primary screen exists, the dialog is centred in that screen's available
 * area.
 */
#include "button/about_box.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

#include "app/core/textfmt.h"
#include "app/ui/colors.h"

namespace vel {

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("dlgAbout"));
  setFixedSize(fmt::twipsToPixels(4470), fmt::twipsToPixels(1965));

  Label3 = new QLabel(QStringLiteral("Vandrel"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setGeometry(0, 0, fmt::twipsToPixels(4455), fmt::twipsToPixels(735));
  Label3->setAlignment(Qt::AlignCenter);
  Label3->setAutoFillBackground(true);
  QPalette pal = Label3->palette();
  pal.setColor(QPalette::Window, toQColor(0x00804F06));
  pal.setColor(QPalette::WindowText, toQColor(0x00FFFFFF));
  Label3->setPalette(pal);
  QFont f(QStringLiteral("Verdana"));
  f.setPointSizeF(14.25);
  f.setBold(true);
  Label3->setFont(f);
  // The filter lets eventFilter see the label's presses before the label handles them.
  Label3->installEventFilter(this);

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // With no primary screen the move is skipped and Qt's default placement stands.
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

void AboutBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton)
    accept();
  else
    QDialog::mousePressEvent(e);
}

bool AboutBox::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Label3 && e->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    accept();
    // Returning true ends the press here, so the label never receives it.
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace vel
