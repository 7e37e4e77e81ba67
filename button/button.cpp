#include "button/button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace vel {

QColor toQColor(quint32 c) {
  if ((c & 0xFF000000u) == 0x80000000u) {
    const QPalette pal = QApplication::palette();
    switch (c & 0xFF) {
      case 0x05: return pal.color(QPalette::Base);
      case 0x08: return pal.color(QPalette::Text);
      case 0x0F: return pal.color(QPalette::Button);
      case 0x10: return pal.color(QPalette::Dark);
      case 0x11: return pal.color(QPalette::Disabled, QPalette::Text);
      case 0x12: return pal.color(QPalette::ButtonText);
      case 0x14: return pal.color(QPalette::Light);
      case 0x15: return pal.color(QPalette::Shadow);
      default: return pal.color(QPalette::Window);
    }
  }
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

Button::Button(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

Button::Button(const QString& caption, QWidget* parent) : Button(parent) { setCaption(caption); }

void Button::setCaption(const QString& caption) {
  caption_ = caption;
  update();
}
void Button::setBorderStyle(int style) {
  borderStyle_ = style;
  update();
}
void Button::setBackColor(quint32 color) {
  backColor_ = color;
  update();
}
void Button::setForeColor(quint32 color) {
  foreColor_ = color;
  update();
}
void Button::setBorderHighlight(quint32 color) {
  borderHighlight_ = color;
  update();
}
void Button::setBorderShadow(quint32 color) {
  borderShadow_ = color;
  update();
}

void Button::click() {
  if (isEnabled()) emit Click();
}

void Button::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), toQColor(backColor_));
  p.setPen(toQColor(pressed_ ? borderShadow_ : borderHighlight_));
  p.drawLine(0, 0, width() - 1, 0);
  p.drawLine(0, 0, 0, height() - 1);
  p.setPen(toQColor(pressed_ ? borderHighlight_ : borderShadow_));
  p.drawLine(width() - 1, 0, width() - 1, height() - 1);
  p.drawLine(0, height() - 1, width() - 1, height() - 1);
  p.setPen(isEnabled() ? toQColor(foreColor_) : toQColor(0x80000011));
  QString text = caption_;
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QChar(1), QLatin1Char('&'));
  p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
}

void Button::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    pressed_ = true;
    update();
  }
}

void Button::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && pressed_) {
    pressed_ = false;
    update();
    if (rect().contains(e->position().toPoint())) click();
  }
}

void Button::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) click();
  else QWidget::keyPressEvent(e);
}

}  // namespace vel
