// The program's own push button: a caption, colours (&H00BBGGRR&, or system
// colours &H800000xx&), border style and highlight / shadow colours; raises
// Click.
#pragma once

#include <QWidget>

namespace vel {

class Button : public QWidget {
  Q_OBJECT
 public:
  explicit Button(QWidget* parent = nullptr);
  Button(const QString& caption, QWidget* parent = nullptr);

  QString caption() const { return caption_; }
  void setCaption(const QString& caption);
  int borderStyle() const { return borderStyle_; }
  void setBorderStyle(int style);
  quint32 backColor() const { return backColor_; }
  void setBackColor(quint32 color);
  quint32 foreColor() const { return foreColor_; }
  void setForeColor(quint32 color);
  quint32 borderHighlight() const { return borderHighlight_; }
  void setBorderHighlight(quint32 color);
  quint32 borderShadow() const { return borderShadow_; }
  void setBorderShadow(quint32 color);
  // Enabled and Visible are the widget's own.

  // Runs the click (as a user's click would, when enabled).
  void click();

 signals:
  void Click();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QString caption_;
  int borderStyle_ = 1;
  quint32 backColor_ = 0x8000000F;
  quint32 foreColor_ = 0x80000012;
  quint32 borderHighlight_ = 0x80000014;
  quint32 borderShadow_ = 0x80000010;
  bool pressed_ = false;
};

// Colour of a &H00BBGGRR& value, or of a system colour &H800000xx&.
QColor toQColor(quint32 vbColor);

}  // namespace vel
